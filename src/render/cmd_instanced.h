// The instanced draw of the render command lists: an instance set (render/model/instance_set.h)
// recorded as one packet and drawn at execution with the set's vertex shader, its geometry repeated
// for the count from stream 0 and its instance data stepped once per instance from stream 1.
//
//   CmdList_Begin(&list, kBucketOpaque, key);
//   CmdList_DrawInstanced(&list, set, 300);   // requests the set's shader pair, flushes, records
//   CmdList_PushState(&list);
//
// The packet points at the set: the caller keeps the set alive until the frame's lists have executed
// (as it does for every draw record a packet names).
// Thread contract: as every list operation (render/cmd_list.h): recording on any thread into its own
// list, execution on the main thread.
#pragma once

#include "platform/draw/frame_packets.h"

#include <cstdint>

struct CmdList;
struct InstanceSet;

struct alignas(16) CmdPacket_DrawInstanced
{
    RenderPacket head;
    InstanceSet* set;
    std::uint32_t count;
};

extern const RenderPacketKind kCmdKind_DrawInstanced;

// Requests the set's shader pair as the list's shader word (the explicit declaration cleared, so the
// shader's two-stream declaration is used), runs the flush and appends the draw. Nothing for a null
// set or a count of 0.
void CmdList_DrawInstanced(CmdList* list, InstanceSet* set, std::uint32_t count);
