// The packets of the render command lists as they lie in the frame packet block: each a RenderPacket
// (its kind table first) followed by its fields. Recording (render/cmd_list.h) writes them, partly in
// code inlined into drawing code; execution (render/cmd_packets.cpp) reads them on the main thread.
//
//   auto* p = static_cast<CmdPacket_World*>(CmdList_CarvePacket(list, sizeof(CmdPacket_World), &kCmdKind_World));
//   std::memcpy(p->rows, rows, 48);
//   ... phase 38: p->head.kind->execute(&p->head) ...
//
// Packets are 16-byte granular so vector copies stay aligned; they refer to no list memory, only to
// long-lived device objects by handle or pointer (and the caller's light record). The layouts are the
// format the execute side reads: a change here is a change of both sides.
// Thread contract: written by one recording thread; executed only on the main thread.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"
#include "platform/draw/frame_packets.h"
#include "render/debug_draw.h"

#include <cstddef>
#include <cstdint>

struct VertexDecl;

inline constexpr std::uint32_t kCmdListStages = 16;

// Upload entry: one push of shader constants, the data copied into the constant region.
struct CmdUpload
{
    std::uint8_t bank; // 0 vertex shader, 1 pixel shader
    std::uint8_t firstRegister;
    std::uint8_t registerCount;
    std::uint8_t reserved;
    const Vec4* data;
};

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
