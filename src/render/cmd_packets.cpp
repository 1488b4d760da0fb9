#include "render/cmd_packets.h"

#include "host/d3d9/d3d9.h"
#include "render/debug_draw.h"
#include "render/device/device.h"
#include "render/device/direct_constants.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/projector_table.h"
#include "render/render_targets.h"
#include "render/sprite_queue.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <cmath>
#include <cstring>

namespace cmd_packets_cpp
{

// What the packets last applied beyond the device layer's own caches.
struct PacketDeviceCache
{
    bool projectorValid[2];
    Vec4 projector[2][2];
    bool lightActive[2];
    DirectionalLightRecord light[2];
};
PacketDeviceCache g_cache{};

template <typename T>
const T* As(const RenderPacket* p)
{
    return reinterpret_cast<const T*>(p);
}

void ExecuteGroup(const RenderPacket* p)
{
    const auto* g = As<CmdPacket_Group>(p);
    for (std::uint32_t i = 0; i < g->count; ++i)
    {
        if (i + 4 < g->count)
            __builtin_prefetch(g->packets[i + 4]);
        const RenderPacket* packet = g->packets[i];
        packet->kind->execute(packet);
    }
}

void ExecuteBucketState(const RenderPacket* p)
{
    const auto* b = As<CmdPacket_BucketState>(p);
    const std::uint32_t w = b->words[0];
    BucketStateApply_Cull(static_cast<std::int32_t>(w & 0xFF));
    BucketStateApply_Depth(static_cast<std::int32_t>((w >> 8) & 0xFF));
    BucketStateRows& rows = BucketStateApply_Rows();
    const auto blend = static_cast<std::int32_t>((w >> 16) & 0xFF);
    if (rows.blend != blend && blend < kBlendRows)
    {
        rows.blend = blend;
        RenderState_SetBlendBlock(blend);
    }
    const auto extra = static_cast<std::int32_t>(w >> 24);
    // A row of 0 (alpha test off) carries no reference.
    const auto argument = extra == 0 ? 0 : static_cast<std::int32_t>(b->words[1] & 0xFF);
    if ((rows.alphaTest != extra || rows.alphaRef != argument) && extra < kAlphaTestRows)
    {
        rows.alphaTest = extra;
        rows.alphaRef = argument;
        RenderState_SetBlock(extra, static_cast<std::uint32_t>(argument));
    }
}

void ExecuteShaderState(const RenderPacket* p)
{
    const auto* s = As<CmdPacket_ShaderState>(p);
    const std::uint32_t entry = s->shaderWord & 0xFFFF;
    if (entry == 0xFFFF)
    {
        Device_SelectShaderEntry(0xFFFF);
    }
    else if ((entry & 0x7FFF) != Device_SelectedShaderEntry() || s->decl != Device_CurrentVertexFormat())
    {
        if (s->decl != nullptr)
            Device_SetVertexFormat(s->decl);
        Device_SelectShaderEntry(entry);
    }
    RenderResource_Select(s->shaderWord);
    ShaderOptionWords& o = ShaderOptions();
    o.vertex = (s->valueA & s->maskA) | (o.vertex & ~std::uint32_t{s->maskA});
    o.vertexChanged = o.vertex ^ o.vertexUploaded;
    o.pixel = (s->valueB & s->maskB) | (o.pixel & ~std::uint32_t{s->maskB});
}

void ExecuteViewConstant(const RenderPacket* p)
{
    const auto* v = As<CmdPacket_ViewConstant>(p);
    Constants_SetVector71(v->a, v->b);
}

void ExecuteLightPair(const RenderPacket* p)
{
    const auto* l = As<CmdPacket_LightPair>(p);
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        if (l->state[slot] == 1)
        {
            const Vec4 d = l->records[slot].direction;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float inv = length > 0.0f ? 1.0f / length : 0.0f;
            DirectionalLightRecord record{};
            std::memcpy(&record.p.y, &l->records[slot].handle, sizeof(std::uint32_t));
            record.p.w = d.w;
            record.direction = {d.x * inv, d.y * inv, d.z * inv, 0.0f};
            if (!g_cache.lightActive[slot] || std::memcmp(&record, &g_cache.light[slot], sizeof record) != 0)
            {
                g_cache.light[slot] = record;
                g_cache.lightActive[slot] = true;
                Light_SetDirectional(&record, slot);
            }
        }
        else if (l->state[slot] == 2 && g_cache.lightActive[slot])
        {
            g_cache.lightActive[slot] = false;
            Light_Clear(slot);
        }
    }
}

void ExecuteProjectorPair(const RenderPacket* p)
{
    const auto* pp = As<CmdPacket_ProjectorPair>(p);
    for (int i = 0; i < 2; ++i)
    {
        if ((pp->changeBits & (0xFFFFu << (16 * i))) == 0)
            continue;
        const std::uint32_t optionBit = i == 0 ? 0x2000u : 0x4000u;
        const ProjectorEntry* entry = ProjectorTable_Find(pp->handles[i]);
        if (entry == nullptr)
        {
            ShaderOptions_SetVertexBits(0, optionBit);
            continue;
        }
        if (!g_cache.projectorValid[i] || std::memcmp(g_cache.projector[i], entry->pair, sizeof entry->pair) != 0)
        {
            g_cache.projector[i][0] = entry->pair[0];
            g_cache.projector[i][1] = entry->pair[1];
            g_cache.projectorValid[i] = true;
            Projector_Set(entry->pair, 2 + static_cast<std::uint32_t>(i));
        }
        ShaderOptions_SetVertexBits(optionBit, 0);
    }
}

void ExecuteTextureStages(const RenderPacket* p)
{
    const auto* t = As<CmdPacket_TextureStages>(p);
    for (std::uint32_t i = 0; i < t->count && i < kCmdListStages; ++i)
    {
        const std::uint32_t stage = t->pairs[i].stage;
        const std::uint16_t handle = t->pairs[i].handle;
        if (handle == kCmdListNoTexture)
        {
            if (PixelStageBoundId[stage] != -1)
            {
                RenderState_SetIndexed(nullptr, stage, kPixelSamplerCode);
                PixelStageBoundId[stage] = -1;
            }
            continue;
        }
        Stage_BindSlot(stage, handle);
    }
}

void ExecuteUploads(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_Uploads>(p);
    for (std::uint32_t i = 0; i < u->count; ++i)
    {
        const CmdUpload& e = u->entries[i];
        if (e.bank == 0)
            ShaderConstant_UploadVertex(e.firstRegister, e.data, e.registerCount);
        else
            ShaderConstant_UploadPixel(e.firstRegister, e.data, e.registerCount);
    }
    if (u->boneFlag != 0)
        Constants_InvalidateWorld();
}

void ExecuteWorld(const RenderPacket* p)
{
    const auto* w = As<CmdPacket_World>(p);
    Mat44 transposed;
    std::memcpy(&transposed.r[0], w->rows, sizeof w->rows);
    transposed.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    World_SetTransposed(&transposed);
}

void ExecuteWorldIdentity(const RenderPacket*)
{
    World_SetIdentity();
}

void ExecuteObjectParams(const RenderPacket* p)
{
    const auto* o = As<CmdPacket_ObjectParams>(p);
    ShaderConstant_UploadVertex(32, o->block, 4);
}

void ExecuteExtra(const RenderPacket* p)
{
    const auto* e = As<CmdPacket_Extra>(p);
    Vec4* uploaded = Constants_UvAnimationUploaded();
    const std::uint32_t count = e->count == 2 ? 2 : 1;
    if (std::memcmp(uploaded, e->values, count * sizeof(Vec4)) == 0)
        return;
    std::memcpy(uploaded, e->values, count * sizeof(Vec4));
    ShaderConstant_UploadVertex(68, e->values, count);
}

void ExecuteLightConstants(const RenderPacket* p)
{
    const auto* l = As<CmdPacket_LightConstants>(p);
    const std::uint32_t firstV = l->vertexCount != 0 ? l->firstVertex - 36u : 4u;
    const std::uint32_t firstP = l->pixelCount != 0 ? l->firstPixel - 36u : 4u;
    Constants_SetVectorRanges(firstV, l->vertexCount, l->record, firstP, l->pixelCount);
}

void BufferDraw(D3DPRIMITIVETYPE type, bool indexed, const std::uint32_t* a)
{
    DynamicBatch_Flush();
    Device_CommitDraw();
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return;
    if (indexed)
        device->DrawIndexedPrimitive(type, static_cast<std::int32_t>(a[0]), a[1], a[2], a[3], a[4]);
    else
        device->DrawPrimitive(type, a[0], a[1]);
}

void ExecuteDrawIndexed(const RenderPacket* p)
{
    const auto* d = As<CmdPacket_DrawBuffer>(p);
    const auto type = static_cast<D3DPRIMITIVETYPE>(d->args[0]);
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return;
    BufferDraw(type, true, d->args + 1);
}

void ExecuteDrawIndexedStrip(const RenderPacket* p)
{
    BufferDraw(D3DPT_TRIANGLESTRIP, true, As<CmdPacket_DrawBuffer>(p)->args);
}

void ExecuteDrawLineList(const RenderPacket* p)
{
    BufferDraw(D3DPT_LINELIST, false, As<CmdPacket_DrawBuffer>(p)->args);
}

void ExecuteDrawStrip(const RenderPacket* p)
{
    BufferDraw(D3DPT_TRIANGLESTRIP, false, As<CmdPacket_DrawBuffer>(p)->args);
}

const std::uint8_t* Vertices(const CmdPacket_UserDraw* u)
{
    return u->data + u->indexBytes;
}

const std::uint16_t* Indices(const CmdPacket_UserDraw* u)
{
    return reinterpret_cast<const std::uint16_t*>(u->data);
}

void ExecuteUserIndexedStrip(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawIndexedTriangleStripUP(Vertices(u), u->vertexCount, u->stride, Indices(u), u->indexCount);
}

void ExecuteUserIndexedList(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawIndexedTriangleListUP(Vertices(u), u->vertexCount, u->stride, Indices(u), u->indexCount);
}

void ExecuteUserLineStrip(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawLineStripUP(Vertices(u), u->vertexCount, u->stride);
}

void ExecuteUserLines(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawLineListUP(Vertices(u), u->vertexCount, u->stride);
}

void ExecuteUserQuad(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawUserPrimitives(Vertices(u), u->vertexCount, u->stride);
}

void ExecuteUserStrip(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawTriangleStripUP(Vertices(u), u->vertexCount, u->stride);
}

void ExecuteUserTriangles(const RenderPacket* p)
{
    const auto* u = As<CmdPacket_UserDraw>(p);
    Device_DrawTriangleListUP(Vertices(u), u->vertexCount, u->stride);
}

void ExecuteSetTarget(const RenderPacket* p)
{
    const auto* t = As<CmdPacket_SetTarget>(p);
    Device_SetRenderTarget(t->target, 0);
    if (t->clearFlag == 0)
        Device_Clear(0xFF000000u, D3DCLEAR_TARGET); // opaque black, bytes R, G, B, A from the lowest
}

void ExecuteSetMainTarget(const RenderPacket*)
{
    Device_SetRenderTarget(kTargetOpaque, 0);
}

// What the list takes the shape drawing to leave on the device (CmdList_DrawShape), made true here:
// the primitives draw with their own shaders, so the shader word and stage 0's texture are set after.
void LeaveShapeState()
{
    Device_SelectShaderEntry(kCmdListShapeShaderWord & 0xFFFF);
    RenderResource_Select(kCmdListShapeShaderWord);
    Stage_BindSlot(0, 0);
}

void ExecuteDrawShape(const RenderPacket* p)
{
    const auto* s = As<CmdPacket_DrawShape>(p);
    DebugDraw_SetColour(s->colour, s->shaded);
    DebugDraw_Cylinder(&s->transform, s->shape, s->segments);
    LeaveShapeState();
}

void ExecuteDrawShapeN(const RenderPacket* p)
{
    const auto* s = As<CmdPacket_DrawShapeN>(p);
    DebugDraw_SetColour(s->colour, s->shaded);
    DebugDraw_Sphere(&s->transform, s->shape, s->segments);
    LeaveShapeState();
}

} // namespace cmd_packets_cpp

const RenderPacketKind kCmdKind_Group{&cmd_packets_cpp::ExecuteGroup};
const RenderPacketKind kCmdKind_BucketState{&cmd_packets_cpp::ExecuteBucketState};
const RenderPacketKind kCmdKind_ShaderState{&cmd_packets_cpp::ExecuteShaderState};
const RenderPacketKind kCmdKind_ViewConstant{&cmd_packets_cpp::ExecuteViewConstant};
const RenderPacketKind kCmdKind_LightPair{&cmd_packets_cpp::ExecuteLightPair};
const RenderPacketKind kCmdKind_ProjectorPair{&cmd_packets_cpp::ExecuteProjectorPair};
const RenderPacketKind kCmdKind_TextureStages{&cmd_packets_cpp::ExecuteTextureStages};
const RenderPacketKind kCmdKind_Uploads{&cmd_packets_cpp::ExecuteUploads};
const RenderPacketKind kCmdKind_World{&cmd_packets_cpp::ExecuteWorld};
const RenderPacketKind kCmdKind_WorldIdentity{&cmd_packets_cpp::ExecuteWorldIdentity};
const RenderPacketKind kCmdKind_ObjectParams{&cmd_packets_cpp::ExecuteObjectParams};
const RenderPacketKind kCmdKind_Extra{&cmd_packets_cpp::ExecuteExtra};
const RenderPacketKind kCmdKind_LightConstants{&cmd_packets_cpp::ExecuteLightConstants};
const RenderPacketKind kCmdKind_DrawIndexed{&cmd_packets_cpp::ExecuteDrawIndexed};
const RenderPacketKind kCmdKind_DrawIndexedStrip{&cmd_packets_cpp::ExecuteDrawIndexedStrip};
const RenderPacketKind kCmdKind_DrawLineList{&cmd_packets_cpp::ExecuteDrawLineList};
const RenderPacketKind kCmdKind_DrawStrip{&cmd_packets_cpp::ExecuteDrawStrip};
const RenderPacketKind kCmdKind_UserIndexedStrip{&cmd_packets_cpp::ExecuteUserIndexedStrip};
const RenderPacketKind kCmdKind_UserIndexedList{&cmd_packets_cpp::ExecuteUserIndexedList};
const RenderPacketKind kCmdKind_UserLineStrip{&cmd_packets_cpp::ExecuteUserLineStrip};
const RenderPacketKind kCmdKind_UserLines{&cmd_packets_cpp::ExecuteUserLines};
const RenderPacketKind kCmdKind_UserQuad{&cmd_packets_cpp::ExecuteUserQuad};
const RenderPacketKind kCmdKind_UserStrip{&cmd_packets_cpp::ExecuteUserStrip};
const RenderPacketKind kCmdKind_UserTriangles{&cmd_packets_cpp::ExecuteUserTriangles};
const RenderPacketKind kCmdKind_SetTarget{&cmd_packets_cpp::ExecuteSetTarget};
const RenderPacketKind kCmdKind_SetMainTarget{&cmd_packets_cpp::ExecuteSetMainTarget};
const RenderPacketKind kCmdKind_DrawShape{&cmd_packets_cpp::ExecuteDrawShape};
const RenderPacketKind kCmdKind_DrawShapeN{&cmd_packets_cpp::ExecuteDrawShapeN};

void CmdPackets_ForgetDeviceCaches()
{
    cmd_packets_cpp::g_cache = cmd_packets_cpp::PacketDeviceCache{};
}
