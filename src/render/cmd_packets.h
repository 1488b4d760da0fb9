// The packets of the render command lists: each a RenderPacket (its kind table first) followed by its
// fields, carved from the frame packet block by render/cmd_list.cpp and executed on the main thread by
// the draw-bucket submission through the device layer's caches.
//
//   auto* p = static_cast<CmdPacket_World*>(carve(sizeof(CmdPacket_World)));
//   p->head.kind = &kCmdKind_World;  std::memcpy(p->rows, rows, 48);
//   ... phase 38: p->head.kind->execute(&p->head) ...
//
// Packets are 16-byte granular so vector copies stay aligned; they refer to no list memory, only to
// long-lived device objects by handle or pointer (and the caller's light record).
// Thread contract: written by one recording thread; executed only on the main thread.
#pragma once

#include "core/vec4.h"
#include "platform/draw/frame_packets.h"
#include "render/cmd_list.h"
#include "render/debug_draw.h"

#include <cstddef>
#include <cstdint>

struct alignas(16) CmdPacket_Group
{
    RenderPacket head;
    std::uint32_t count;
    RenderPacket* packets[1]; // count entries
};

struct alignas(16) CmdPacket_BucketState
{
    RenderPacket head;
    std::uint32_t words[2];
};

struct alignas(16) CmdPacket_ShaderState
{
    RenderPacket head;
    std::uint32_t shaderWord;
    std::uint16_t valueA, maskA, valueB, maskB;
    VertexDecl* decl;
};

struct alignas(16) CmdPacket_ViewConstant
{
    RenderPacket head;
    float a, b;
};

struct CmdLightPairEntry
{
    std::uint32_t handle;
    Vec4 direction; // w: the record's intensity
};

struct alignas(16) CmdPacket_LightPair
{
    RenderPacket head;
    std::uint16_t state[2]; // 1 present, 2 absent, 0 unchanged
    CmdLightPairEntry records[2];
};

struct alignas(16) CmdPacket_ProjectorPair
{
    RenderPacket head;
    std::uint32_t changeBits;
    std::uint32_t handles[2];
};

struct CmdStagePair
{
    std::uint16_t handle;
    std::uint16_t stage;
};

struct alignas(16) CmdPacket_TextureStages
{
    RenderPacket head;
    std::uint32_t count;
    CmdStagePair pairs[kCmdListStages];
};

struct alignas(16) CmdPacket_Uploads
{
    RenderPacket head;
    std::uint16_t count;
    std::uint16_t boneFlag;
    std::uint32_t flags;
    CmdUpload entries[1]; // count entries
};

struct alignas(16) CmdPacket_World
{
    RenderPacket head;
    alignas(16) float rows[12];
};

struct alignas(16) CmdPacket_WorldIdentity
{
    RenderPacket head;
};

struct alignas(16) CmdPacket_ObjectParams
{
    RenderPacket head;
    Vec4 block[4];
};

struct alignas(16) CmdPacket_Extra
{
    RenderPacket head;
    std::uint32_t count; // 1 or 2 registers
    Vec4 values[2];
};

struct alignas(16) CmdPacket_LightConstants
{
    RenderPacket head;
    const Vec4* record;
    std::uint16_t firstVertex, vertexCount, firstPixel, pixelCount;
};

struct alignas(16) CmdPacket_DrawBuffer
{
    RenderPacket head;
    std::uint32_t args[6];
};

// User-memory draws: the vertices (and indices) follow the header inside the packet.
struct alignas(16) CmdPacket_UserDraw
{
    RenderPacket head;
    std::uint32_t vertexCount;
    std::uint32_t stride;
    std::uint32_t indexCount;
    std::uint32_t indexBytes; // indices padded to 16 bytes; the vertices follow them
    alignas(16) std::uint8_t data[1];
};

struct alignas(16) CmdPacket_SetTarget
{
    RenderPacket head;
    std::int32_t target;
    std::uint32_t clearFlag;
};

// Debug shapes: the colour word (parameter A), the segment value, the shading flag (parameter B), the
// world transform, then the shape: a cylinder, or a sphere in the second family.
struct alignas(16) CmdPacket_DrawShape
{
    RenderPacket head;
    std::uint32_t colour;
    std::uint32_t segments;
    std::uint32_t shaded;
    Mat44 transform;
    DebugCylinder shape;
};

struct alignas(16) CmdPacket_DrawShapeN
{
    RenderPacket head;
    std::uint32_t colour;
    std::uint32_t segments;
    std::uint32_t shaded;
    Mat44 transform;
    Vec4 shape; // centre x, y, z and the radius in w
};

extern const RenderPacketKind kCmdKind_Group;
extern const RenderPacketKind kCmdKind_BucketState;
extern const RenderPacketKind kCmdKind_ShaderState;
extern const RenderPacketKind kCmdKind_ViewConstant;
extern const RenderPacketKind kCmdKind_LightPair;
extern const RenderPacketKind kCmdKind_ProjectorPair;
extern const RenderPacketKind kCmdKind_TextureStages;
extern const RenderPacketKind kCmdKind_Uploads;
extern const RenderPacketKind kCmdKind_World;
extern const RenderPacketKind kCmdKind_WorldIdentity;
extern const RenderPacketKind kCmdKind_ObjectParams;
extern const RenderPacketKind kCmdKind_Extra;
extern const RenderPacketKind kCmdKind_LightConstants;
extern const RenderPacketKind kCmdKind_DrawIndexed;
extern const RenderPacketKind kCmdKind_DrawIndexedStrip;
extern const RenderPacketKind kCmdKind_DrawLineList;
extern const RenderPacketKind kCmdKind_DrawStrip;
extern const RenderPacketKind kCmdKind_UserIndexedStrip;
extern const RenderPacketKind kCmdKind_UserIndexedList;
extern const RenderPacketKind kCmdKind_UserLineStrip;
extern const RenderPacketKind kCmdKind_UserLines;
extern const RenderPacketKind kCmdKind_UserQuad;
extern const RenderPacketKind kCmdKind_UserStrip;
extern const RenderPacketKind kCmdKind_UserTriangles;
extern const RenderPacketKind kCmdKind_SpriteBatch;
extern const RenderPacketKind kCmdKind_SetTarget;
extern const RenderPacketKind kCmdKind_SetMainTarget;
extern const RenderPacketKind kCmdKind_DrawShape;
extern const RenderPacketKind kCmdKind_DrawShapeN;

// The carve when the list's chunk is used up, the list is past its limit or dropped.
void* CmdList_CarvePacketSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind);

// Carves `size` bytes (rounded to 16) for the list from the packet region and appends the packet;
// null when the list is past its packet limit or the region is full (the list is then dropped).
// Inline: recording carves several packets per draw, nearly always from the list's current chunk.
// The fast limit (CmdList::packetEnd) folds the dropped flag and the packet limit into the room test.
inline void* CmdList_CarvePacket(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    const std::uint32_t rounded = (size + 15u) & ~15u;
    std::uint8_t* p = list->packetCursor;
    // No chunk yet means a null cursor and end: no room, so the size test covers it.
    if (static_cast<std::size_t>(list->packetEnd - p) < rounded)
        return CmdList_CarvePacketSlow(list, size, kind);
    list->packetCursor = p + rounded;
    auto* packet = reinterpret_cast<RenderPacket*>(p);
    packet->kind = kind;
    list->packets[list->packetCount++] = packet;
    return p;
}
// The flush followed by one packet of `size` bytes and kind `kind` (not null), as a draw records
// them: the state packets and the packet carved in one step where the chunk has room for all of
// them; null as for CmdList_CarvePacket.
void* CmdList_FlushAndCarve(CmdList* list, std::uint32_t size, const RenderPacketKind* kind);
// Carves constant data from the constant region; null when it is full (the list is dropped).
void* CmdList_CarveConstants(CmdList* list, std::uint32_t size);

// The device-side caches the packets compare with beyond the device layer's own: the projector pair
// of slots 2 and 3 and the two active light slots.
void CmdPackets_ForgetDeviceCaches();
