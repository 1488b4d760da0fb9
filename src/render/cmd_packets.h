// The execution side of the render command lists and the general carve: the packets' layouts are in
// render/cmd_packet_layout.h, written by recording (render/cmd_list.h) and executed on the main thread
// by the draw-bucket submission through the device layer's caches.
//
//   auto* p = static_cast<CmdPacket_World*>(CmdList_CarvePacket(list, sizeof(CmdPacket_World), &kCmdKind_World));
//   ... phase 38: p->head.kind->execute(&p->head) ...
//
// Thread contract: carving on the list's recording thread; execution and the device caches only on the
// main thread.
#pragma once

#include "platform/draw/frame_packets.h"
#include "render/cmd_list.h"
#include "render/cmd_packet_layout.h"

#include <cstdint>

// The flush followed by one packet of `size` bytes and kind `kind` (not null), as a draw records
// them: the state packets and the packet carved in one step where the chunk has room for all of
// them; null as for CmdList_CarvePacket.
void* CmdList_FlushAndCarve(CmdList* list, std::uint32_t size, const RenderPacketKind* kind);

// The device-side caches the packets compare with beyond the device layer's own: the projector pair
// of slots 2 and 3 and the two active light slots.
void CmdPackets_ForgetDeviceCaches();
