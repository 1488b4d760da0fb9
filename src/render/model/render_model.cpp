#include "render/model/render_model.h"

#include "core/crc32.h"
#include "core/diagnostics.h"
#include "core/half_float.h"
#include "host/d3d9/d3d9_states.h"
#include "platform/mount_tree.h"
#include "platform/platform_allocator.h"
#include "render/builtin_shaders.h"
#include "render/device/graphics_lock.h"
#include "render/gpu_index_buffer.h"
#include "render/model/gpu_buffer.h"
#include "render/model/gsgm.h"
#include "render/model/model_table.h"
#include "render/model/vertex_data.h"
#include "render/name_table_cache.h"
#include "render/shader_effect.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace render_model_cpp
{

std::atomic<std::int32_t> g_live{0};

constexpr std::uint32_t kSectionAlign = 128;
constexpr std::uint32_t kNoPalette = 0xFFFFFFFFu;

bool Fail(const char* what)
{
    Diag_Print("render model: %s\n", what);
    return false;
}

std::size_t AlignUp(std::size_t n)
{
    return (n + kSectionAlign - 1) & ~std::size_t{kSectionAlign - 1};
}

// Sections of the block, each 128-byte aligned behind the header.
struct Layout
{
    std::size_t total = 0;
    std::size_t Add(std::size_t bytes)
    {
        const std::size_t at = AlignUp(total);
        total = at + bytes;
        return bytes == 0 ? 0 : at;
    }
};

Vec4 LoadVec4(const std::uint32_t* words)
{
    Vec4 v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

// Every reference the build follows, checked against the image's tables before anything is built.
bool CheckReferences(const GsgmHeader* m, std::uint32_t flags)
{
    const std::uint32_t limits[] = {m->nodeCount,   m->meshCount,  m->materialCount, m->colourCount,   m->textureCount,
                                    m->effectCount, m->groupCount, m->streamCount,   m->nodeNameCount, m->boneCount};
    for (std::uint32_t n : limits)
    {
        if (n > 0xFFFF)
            return Fail("a table holds more than 65535 records");
    }
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
    {
        const GsgmGroup& g = m->groups[i];
        if (g.stream >= m->streamCount || g.mesh >= std::max<std::uint32_t>(m->meshCount, 1) ||
            g.material >= std::max<std::uint32_t>(m->materialCount, 1))
            return Fail("a primitive group names a stream, mesh or material outside its table");
        const bool listOk = g.listStart <= m->indexCount && g.listCount <= m->indexCount - g.listStart;
        const bool stripOk = g.stripStart <= m->indexCount && g.stripCount <= m->indexCount - g.stripStart;
        if (!listOk || !stripOk || g.listCount > 0xFFFFFF || g.stripCount > 0xFFFFFF)
            return Fail("a primitive group's indices lie outside the index array");
        if (g.paletteFlag != 0 && (g.paletteOffset >= m->bonePaletteBytes ||
                                   m->bonePalettes[g.paletteOffset] >= m->bonePaletteBytes - g.paletteOffset))
            return Fail("a primitive group's bone palette lies outside the palette block");
    }
    for (std::uint32_t i = 0; i < m->materialCount; ++i)
    {
        const GsgmMaterial& mat = m->materials[i];
        if (mat.effect >= m->effectCount)
            return Fail("a material names an effect outside the effect name table");
        if (mat.textureCount > 8)
            return Fail("a material references more than eight textures");
        for (std::uint32_t t = 0; t < mat.textureCount; ++t)
        {
            if (mat.textures[t] >= m->textureCount)
                return Fail("a material names a texture outside the texture name table");
        }
        if (mat.colourIndex >= std::max<std::uint32_t>(m->colourCount, 1) || mat.firstGroup > m->groupCount ||
            mat.groupCount > m->groupCount - mat.firstGroup)
            return Fail("a material's colour record or group range lies outside its table");
    }
    for (std::uint32_t i = 0; i < m->nodeCount; ++i)
    {
        const GsgmNode& n = m->nodes[i];
        for (int link = 1; link <= 3; ++link)
        {
            const auto v = static_cast<std::int32_t>(n.words[link]);
            if (v >= static_cast<std::int32_t>(m->nodeCount))
                return Fail("a node links to a node outside the node table");
        }
        if ((flags & kRenderModelNoNodeNames) == 0 && n.words[6] >= std::max<std::uint32_t>(m->nodeNameCount, 1))
            return Fail("a node's name slot lies outside the node name table");
    }
    for (std::uint32_t i = 0; i < m->meshCount; ++i)
    {
        if (m->meshes[i].words[1] >= std::max<std::uint32_t>(m->nodeCount, 1) ||
            m->meshes[i].words[3] > m->meshNameBytes)
            return Fail("a mesh names a node or a name outside its table");
    }
    return true;
}

// The form a group is drawn in: strip (true) or list, and its index count.
bool ChooseStrip(const GsgmGroup& g, std::uint32_t flags)
{
    if ((flags & kRenderModelPaddedStrips) != 0)
        return true;
    if ((flags & (kRenderModelListOnly | kRenderModelMergeStreams)) != 0)
        return false;
    return g.stripCount <= g.listCount;
}

std::uint32_t GroupIndexCount(const GsgmGroup& g, bool strip, std::uint32_t flags)
{
    if (!strip)
        return g.listCount;
    if ((flags & kRenderModelPaddedStrips) != 0)
        return g.stripCount + 2 + (g.stripCount & 1);
    return g.stripCount;
}

// The positions of a stream as float3, for the bounds.
std::vector<float> Positions(const GsgmHeader* m, const GsgmVertexStream& s)
{
    std::uint64_t float3 = 0;
    VertexFormat_ParseName("GSP3VTX0", &float3, 1);
    std::vector<float> out(std::size_t{s.vertexCount} * 3);
    if (s.vertexCount == 0 || (GsgmStream_Code(s) & kVfPositionCount) == 0 ||
        !VertexData_Convert(out.data(), float3, m->vertexData.Get() + s.dataOffset, GsgmStream_Code(s), s.vertexCount))
        out.clear();
    return out;
}

void FreeResources(RenderModel* model)
{
    for (std::uint32_t i = 0; model->effectIds != nullptr && i < model->effectCount; ++i)
    {
        if (model->effectIds[i] >= 0)
            Effect_Release(model->effectIds[i]);
        model->effectIds[i] = -1;
    }
    for (std::uint32_t i = 0; model->textureIds != nullptr && i < model->textureCount; ++i)
    {
        if (model->textureIds[i] >= 0)
            RenderResource_Release(model->textureIds[i]);
        model->textureIds[i] = -1;
    }
    if (model->vertexBuffers != nullptr)
    {
        for (std::uint32_t i = 0; i < model->vertexBufferCount; ++i)
        {
            GpuBuffer_Unref(model->vertexBuffers[i]);
            model->vertexBuffers[i] = nullptr;
        }
    }
    GpuIndexBuffer_Unref(model->indexBuffer);
    model->indexBuffer = nullptr;
    if (model->nodeNames != nullptr)
    {
        GraphicsLockScope lock;
        if (--model->nodeNames->refCount == 0)
        {
            NameTable_Unlink(model->nodeNames);
            NameTable_Free(model->nodeNames);
        }
        model->nodeNames = nullptr;
    }
}

void Destroy(RenderModel* model)
{
    if (model->releaseHook != nullptr)
        model->releaseHook(model);
    ModelTable_Forget(model);
    FreeResources(model);
    model->~RenderModel();
    PlatformAllocator_Get()->FreeAligned(model);
    --g_live;
}

bool BuildVertexBuffers(RenderModel* model, const GsgmHeader* m)
{
    if ((model->flags & kRenderModelLayoutOnly) != 0)
        return true;
    for (std::uint32_t i = 0; i < m->streamCount; ++i)
    {
        if (m->streams[i].vertexCount == 0)
            continue;
        model->vertexBuffers[i] = GpuBuffer_CreateFromSection(&m->streams[i], m, 0, 0);
        if (model->vertexBuffers[i] == nullptr)
            return Fail("a vertex buffer cannot be created");
        model->gpuMemory += (model->vertexBuffers[i]->vertexCount * model->vertexBuffers[i]->stride + 4095u) & ~4095u;
    }
    return true;
}

// The name of a key as text (the key holds at most 30 bytes, not always terminated).
void KeyText(const NameKey& key, char (&text)[kNameKeyLength + 1])
{
    std::memcpy(text, key.name, kNameKeyLength);
    text[kNameKeyLength] = '\0';
}

// Every effect name bound to an effect with one reference: found by name, loaded from the shader
// folder, or for the "h_" family the "h_o1x" effect; any other missing effect fails the build.
bool BindEffects(RenderModel* model, const GsgmHeader* m)
{
    for (std::uint32_t i = 0; i < m->effectCount; ++i)
    {
        const NameKey& key = m->effectNames[i];
        std::int32_t id = Effect_FindByKey(key);
        if (id >= 0)
            Effect_AddRef(id);
        if (id < 0)
        {
            char name[kNameKeyLength + 1];
            KeyText(key, name);
            char path[260];
            if (ShaderDir_Format(path, sizeof path, "%s.fxo", name) != nullptr)
                id = Effect_LoadFile(path);
            if (id >= 0)
                Effect_Register(id, name);
        }
        if (id < 0 && key.name[0] == 'h' && key.name[1] == '_')
        {
            static constexpr NameKey kFallback = NameKey_Make("h_o1x");
            const EffectNode* fallback = Effect_FindBySignature(reinterpret_cast<const std::uint8_t*>(&kFallback));
            id = fallback != nullptr ? fallback->id : Effect_FindByKey(kFallback);
            if (id >= 0)
                Effect_AddRef(id);
        }
        if (id < 0)
        {
            char name[kNameKeyLength + 1];
            KeyText(key, name);
            Diag_Print("render model: effect \"%s\" cannot be found or loaded\n", name);
            return false;
        }
        model->effectIds[i] = id;
    }
    return true;
}

constexpr std::int32_t kTextureWhite = 3;
constexpr std::int32_t kTextureErrorWhite = 25;

std::int32_t Fallback(std::int32_t slot)
{
    TextureSlot_AddRef(slot);
    return slot;
}

// Every texture name bound to a texture with one reference; missing textures never fail the build.
void BindTextures(RenderModel* model, const GsgmHeader* m, const char* folder)
{
    for (std::uint32_t i = 0; i < m->textureCount; ++i)
    {
        const NameKey& key = m->textureNames[i];
        if ((model->flags & 0x8) != 0)
        {
            model->textureIds[i] = Fallback(kTextureWhite);
            continue;
        }
        const std::int32_t found = Texture_FindByName(key, model->group);
        if (found > 0)
        {
            TextureSlot_AddRef(found);
            model->textureIds[i] = found;
            continue;
        }
        if (found == 0)
        {
            model->textureIds[i] = Fallback(kTextureWhite);
            continue;
        }
        char name[kNameKeyLength + 1];
        KeyText(key, name);
        char path[520];
        std::snprintf(path, sizeof path, "%s%s.dds", folder != nullptr ? folder : "", name);
        if ((model->flags & 0x10) != 0)
        {
            DeviceId device{};
            std::int32_t file = -1;
            if (FileSystem_Resolve(path, &device, &file) != 0)
            {
                model->textureIds[i] = Fallback(kTextureErrorWhite);
                continue;
            }
        }
        const std::int32_t loaded = TextureSlot_CreateFromFileByName(path, model->group);
        model->textureIds[i] = loaded >= 0 ? loaded : Fallback(kTextureWhite);
    }
}

bool BuildGroups(RenderModel* model, const GsgmHeader* m)
{
    const std::uint32_t flags = model->flags;
    std::uint32_t running = 0;
    std::vector<std::vector<float>> positions(m->streamCount);
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
    {
        const GsgmGroup& g = m->groups[i];
        const bool strip = ChooseStrip(g, flags);
        const std::uint32_t count = GroupIndexCount(g, strip, flags);
        RenderModelGroup& out = model->groups[i];
        out.index = static_cast<std::uint16_t>(i);
        out.material = static_cast<std::uint16_t>(g.material);
        out.stream = static_cast<std::uint16_t>(g.stream);
        out.mesh = static_cast<std::uint16_t>(g.mesh);
        out.baseVertex = static_cast<std::int32_t>(g.baseVertex);
        out.indexStart = running;
        out.indexCountForm = (count & 0xFFFFFF) | (strip ? 1u << 24 : 0u);
        out.paletteOffset = g.paletteFlag != 0 ? g.paletteOffset : kNoPalette;
        running += count;
        if ((flags & kRenderModelVertexBounds) == 0 || model->groupBounds == nullptr)
            continue;
        std::vector<float>& p = positions[g.stream];
        if (p.empty())
            p = Positions(m, m->streams[g.stream]);
        const std::uint32_t first = strip ? g.stripStart : g.listStart;
        const std::uint32_t n = strip ? g.stripCount : g.listCount;
        Vec4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint16_t index = m->indices[first + k];
            const std::uint64_t v = std::uint64_t{index} + g.baseVertex;
            // The restart index widens nothing, nor does one past the stream.
            if (index == 0xFFFF || v >= p.size() / 3)
                continue;
            const float* q = &p[v * 3];
            lo = Vec4{std::min(lo.x, q[0]), std::min(lo.y, q[1]), std::min(lo.z, q[2]), 0.0f};
            hi = Vec4{std::max(hi.x, q[0]), std::max(hi.y, q[1]), std::max(hi.z, q[2]), 0.0f};
        }
        GroupBounds& b = model->groupBounds[i];
        b.boxMin = lo;
        b.boxMax = hi;
        const float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
        const float dx = hi.x - cx, dy = hi.y - cy, dz = hi.z - cz;
        b.sphere = Vec4{cx, cy, cz, std::sqrt(dx * dx + dy * dy + dz * dz)};
    }
    model->indexCount = running;
    return true;
}

bool RefillIndices(RenderModel* model, const GsgmHeader* m);

bool BuildIndexBuffer(RenderModel* model, const GsgmHeader* m)
{
    if ((model->flags & (kRenderModelMergeStreams | kRenderModelLayoutOnly)) != 0 || model->indexCount == 0)
        return true;
    model->indexBuffer = GpuIndexBuffer_Create(model->indexCount);
    if (model->indexBuffer == nullptr)
        return Fail("the index buffer cannot be created");
    model->gpuMemory += (model->indexCount * 2 + 4095u) & ~4095u;
    for (std::uint32_t i = 0; i < model->vertexBufferCount; ++i)
        GpuBuffer_SetIndexBuffer(model->vertexBuffers[i], model->indexBuffer);
    return RefillIndices(model, m);
}

// Writes every group's indices into the model's index buffer, in group order.
bool RefillIndices(RenderModel* model, const GsgmHeader* m)
{
    std::uint16_t* out = GpuIndexBuffer_Lock(model->indexBuffer, -1);
    if (out == nullptr)
        return Fail("the index buffer cannot be locked");
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
    {
        const GsgmGroup& g = m->groups[i];
        const RenderModelGroup& r = model->groups[i];
        std::uint16_t* at = out + r.indexStart;
        if (!RenderModelGroup_IsStrip(r))
        {
            std::memcpy(at, &m->indices[g.listStart], std::size_t{g.listCount} * 2);
            continue;
        }
        if ((model->flags & kRenderModelPaddedStrips) == 0)
        {
            std::memcpy(at, &m->indices[g.stripStart], std::size_t{g.stripCount} * 2);
            continue;
        }
        // Padded: the first index once more in front, the last once more behind (twice for odd lengths),
        // so strips can be joined into one draw.
        const std::uint16_t firstIndex = g.stripCount != 0 ? m->indices[g.stripStart] : 0;
        const std::uint16_t lastIndex = g.stripCount != 0 ? m->indices[g.stripStart + g.stripCount - 1] : 0;
        *at++ = firstIndex;
        std::memcpy(at, &m->indices[g.stripStart], std::size_t{g.stripCount} * 2);
        at += g.stripCount;
        *at++ = lastIndex;
        if ((g.stripCount & 1) != 0)
            *at = lastIndex;
    }
    GpuIndexBuffer_Unlock(model->indexBuffer);
    return true;
}

void BuildMaterials(RenderModel* model, const GsgmHeader* m)
{
    const GsgmMaterialExtra* extra = Gsgm_SectionG(m);
    for (std::uint32_t i = 0; i < m->materialCount; ++i)
    {
        const GsgmMaterial& in = m->materials[i];
        RenderModelMaterial& out = model->materials[i];
        out.id = static_cast<std::uint16_t>(in.id);
        out.effectSlot = static_cast<std::uint16_t>(in.effect);
        out.colourIndex = static_cast<std::uint16_t>(in.colourIndex);
        out.firstGroup = static_cast<std::uint16_t>(in.firstGroup);
        out.groupCount = static_cast<std::uint16_t>(in.groupCount);
        out.textureCount = static_cast<std::uint16_t>(in.textureCount);
        out.flags = m->version >= 0x10009 ? in.flags : 0;
        out.alphaReference = m->version >= 0x10009 ? in.bytes28[0] : 0;
        out.shaderKind = m->version >= 0x10009 ? in.bytes28[1] : 0;
        for (int t = 0; t < 8; ++t)
            out.textureSlots[t] =
                t < static_cast<int>(in.textureCount) ? static_cast<std::uint16_t>(in.textures[t]) : 0x7FFF;
        for (int v = 0; v < 4; ++v)
            out.constants[v] = LoadVec4(&in.textures[8 + 4 * v]);
        for (int v = 4; v < 8; ++v)
        {
            out.constants[v] = extra != nullptr && i < m->sectionGCount ? LoadVec4(&extra[i].words[4 * (v - 4)])
                                                                        : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            if (m->version < 0x10007 && v < 6)
                out.constants[v] = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
        }
        for (int v = 4; v < 6; ++v)
        {
            const Vec4& c = out.constants[v];
            if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f && c.w == 0.0f)
                out.constants[v] = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
        }
        const auto ones = [](const Vec4& c) { return c.x == 1.0f && c.y == 1.0f && c.z == 1.0f && c.w == 1.0f; };
        if (!ones(out.constants[4]) || !ones(out.constants[5]))
            out.flags |= 1u << 30;
    }
}

void BuildNodes(RenderModel* model, const GsgmHeader* m)
{
    std::uint32_t skinned = 0;
    for (std::uint32_t i = 0; i < m->nodeCount; ++i)
    {
        const GsgmNode& in = m->nodes[i];
        RenderModelNode& out = model->nodes[i];
        out.id = static_cast<std::int16_t>(in.words[0]);
        out.parent = -1;
        out.firstChild = static_cast<std::int16_t>(in.words[2]);
        out.nextSibling = static_cast<std::int16_t>(in.words[3]);
        out.level = static_cast<std::uint16_t>(in.words[4]);
        out.kind = in.words[7];
        out.translation = LoadVec4(&in.words[8]);
        out.rotation = LoadVec4(&in.words[12]);
        out.scale = LoadVec4(&in.words[16]);
        const std::uint8_t stack = static_cast<std::uint8_t>(in.words[5] & 3);
        model->nodeFlags[i] = stack;
        out.flags = static_cast<std::uint16_t>((skinned & 0x3FF) | (std::uint32_t{stack} << 10));
        if (in.words[7] == 2)
            ++skinned;
        if (model->nodeTransforms != nullptr)
        {
            model->nodeTransforms[2 * i] = out.translation;
            model->nodeTransforms[2 * i + 1] = out.rotation;
        }
        if (model->nodeIndexTable != nullptr)
            model->nodeIndexTable[in.words[6]] = static_cast<std::uint16_t>(i);
    }
    model->skinnedNodeCount = static_cast<std::uint16_t>(skinned);
    // Parents from the child and sibling links (checked to lie in the table).
    for (std::uint32_t i = 0; i < m->nodeCount; ++i)
    {
        std::int32_t child = model->nodes[i].firstChild;
        for (std::uint32_t guard = 0; child >= 0 && guard < m->nodeCount; ++guard)
        {
            model->nodes[child].parent = static_cast<std::int16_t>(i);
            child = model->nodes[child].nextSibling;
        }
    }
    if (model->materialCount != 0 && m->streamCount != 0)
    {
        const std::uint64_t code = GsgmStream_Code(m->streams[0]);
        const std::uint32_t mode = (model->materials[0].flags >> 16) & 3;
        const bool packedNormal = (code & kVfNormal) != 0 && ((code >> kVfNormalTypeShift) & 3) == 3;
        if (packedNormal)
            model->defaultShaderPair = mode == 1   ? kShaderPairPackedNormalMode1
                                       : mode == 2 ? kShaderPairPackedNormalMode2
                                                   : kShaderPairPackedNormal;
        else
            model->defaultShaderPair = mode == 1 ? kShaderPairDefaultMode1 : kShaderPairDefault;
    }
}

void BuildMeshes(RenderModel* model, const GsgmHeader* m)
{
    for (std::uint32_t i = 0; i < m->meshCount; ++i)
    {
        const GsgmMesh& in = m->meshes[i];
        RenderModelMesh& out = model->meshes[i];
        out.id = in.words[0];
        out.node = in.words[1];
        out.nameOffset = in.words[3];
        const Vec4 a = LoadVec4(&in.words[4]);
        const Vec4 b = LoadVec4(&in.words[8]);
        if (m->version < 0x30002)
        {
            // Minimum and maximum stored: the sphere around them.
            const Vec4 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0.0f};
            const float dx = b.x - c.x, dy = b.y - c.y, dz = b.z - c.z;
            out.sphere = Vec4{c.x, c.y, c.z, std::sqrt(dx * dx + dy * dy + dz * dz)};
            out.boxMin = a;
            out.boxMax = b;
        }
        else
        {
            // Centre with radius, and the extent.
            out.sphere = a;
            out.boxMin = Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
            out.boxMax = Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
        }
    }
}

bool BuildNodeNames(RenderModel* model, const GsgmHeader* m)
{
    if ((model->flags & kRenderModelNoNodeNames) != 0)
        return true;
    if (m->nodeNames.Get() == nullptr || m->nodeNameCount == 0)
        return Fail("the model has no node-name table");
    model->nodeNames = NameTable_Intern(m->nodeNameCount, m->nodeNames.Get());
    if (model->nodeNames == nullptr)
        return Fail("the node-name table cannot be interned");
    if ((model->flags & kRenderModelLayoutOnly) == 0)
        model->nodeIndexCrc = Crc32(model->nodeIndexTable, std::size_t{m->nodeNameCount} * 2);
    return true;
}

// The node's extra word in each mesh record (version 0x1000C on) and, with flag 0x800, the node's
// four extra words in the mesh extra records.
void BuildMeshExtras(RenderModel* model, const GsgmHeader* m)
{
    if (m->version < 0x1000C)
        return;
    for (std::uint32_t i = 0; i < m->meshCount; ++i)
    {
        if (m->meshes[i].words[1] >= m->nodeCount)
            continue; // a model without nodes: nothing to copy
        const GsgmNode& node = m->nodes[m->meshes[i].words[1]];
        model->meshes[i].reserved = node.words[28];
        if (model->meshExtras != nullptr)
            std::memcpy(&model->meshExtras[4 * i], &node.words[28], 16);
    }
}

// Step 3: the bone palette block and, with it, the bone matrices.
void CopyBones(RenderModel* model, const GsgmHeader* m)
{
    if (m->bonePaletteBytes == 0)
        return;
    std::memcpy(model->bonePalettes, m->bonePalettes.Get(), m->bonePaletteBytes);
    if (model->boneMatrices != nullptr)
        std::memcpy(model->boneMatrices, m->bones.Get(), sizeof(GsgmBoneMatrix) * m->boneCount);
}

// Per-bone boxes: every vertex a group draws, moved by the matrix of each bone it names (through the
// group's palette), or by the group's mesh node when the stream carries no bone indices.
void BuildBoneBounds(RenderModel* model, const GsgmHeader* m)
{
    if (model->boneBounds == nullptr)
        return;
    for (std::uint32_t b = 0; b < m->boneCount; ++b)
    {
        model->boneBounds[2 * b] = Vec4{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
        model->boneBounds[2 * b + 1] = Vec4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    }
    std::vector<std::vector<float>> positions(m->streamCount);
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
    {
        const GsgmGroup& g = m->groups[i];
        const GsgmVertexStream& s = m->streams[g.stream];
        std::vector<float>& p = positions[g.stream];
        if (p.empty())
            p = Positions(m, s);
        VertexElement elements[kVertexElementsMax + 1];
        std::uint32_t stride = 0;
        const int count = VertexFormat_BuildElements(GsgmStream_Code(s), elements, &stride);
        std::int32_t indexOffset = -1;
        for (int e = 0; e < count; ++e)
        {
            // Blend indices are four bytes.
            if ((elements[e].usage & 0xFF) == D3DDECLUSAGE_BLENDINDICES && (elements[e].type >> 16) == 4 &&
                elements[e].offset + 4 <= stride)
                indexOffset = static_cast<std::int32_t>(elements[e].offset);
        }
        const std::uint8_t* palette = g.paletteFlag != 0 ? &m->bonePalettes[g.paletteOffset] : nullptr;
        const std::uint8_t* vertices = m->vertexData.Get() + s.dataOffset;
        const bool strip = ChooseStrip(g, model->flags);
        const std::uint32_t first = strip ? g.stripStart : g.listStart;
        const std::uint32_t n = strip ? g.stripCount : g.listCount;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint16_t index = m->indices[first + k];
            const std::uint64_t v = std::uint64_t{index} + g.baseVertex;
            if (index == 0xFFFF || v >= p.size() / 3)
                continue;
            std::uint32_t bones[4];
            int boneCount = 0;
            if (indexOffset >= 0)
            {
                for (int j = 0; j < 4; ++j)
                {
                    const std::uint8_t local = vertices[v * stride + static_cast<std::uint32_t>(indexOffset) + j];
                    if (palette == nullptr)
                        bones[boneCount++] = local;
                    else if (local < palette[0])
                        bones[boneCount++] = palette[1 + local];
                }
            }
            else if (g.mesh < m->meshCount)
            {
                bones[boneCount++] = m->meshes[g.mesh].words[1];
            }
            const float* q = &p[v * 3];
            for (int j = 0; j < boneCount; ++j)
            {
                if (bones[j] >= m->boneCount)
                    continue;
                const float* b = m->bones[bones[j]].m;
                const float x = q[0] * b[0] + q[1] * b[4] + q[2] * b[8] + b[12];
                const float y = q[0] * b[1] + q[1] * b[5] + q[2] * b[9] + b[13];
                const float z = q[0] * b[2] + q[1] * b[6] + q[2] * b[10] + b[14];
                Vec4& lo = model->boneBounds[2 * bones[j]];
                Vec4& hi = model->boneBounds[2 * bones[j] + 1];
                lo = Vec4{std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z), 0.0f};
                hi = Vec4{std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z), 0.0f};
            }
        }
    }
}

// Step 13: each material into bin (shader kind * 2 + alpha bit + 8 * flag bit 26), in material order.
void BuildBins(RenderModel* model)
{
    if (model->bins == nullptr)
        return;
    std::uint16_t* store = reinterpret_cast<std::uint16_t*>(model->bins + kRenderModelBins);
    for (std::uint32_t b = 0; b < kRenderModelBins; ++b)
    {
        RenderModelMaterialBin& bin = model->bins[b];
        bin = RenderModelMaterialBin{};
        bin.shaderKind = static_cast<std::uint8_t>(b / 2 % 4);
        bin.alphaTested = static_cast<std::uint8_t>(b & 1);
        bin.flagBit = static_cast<std::uint8_t>(b / 8);
        bin.materials = store;
        for (std::uint32_t i = 0; i < model->materialCount; ++i)
        {
            const RenderModelMaterial& mat = model->materials[i];
            const bool alpha = (model->flags & kRenderModelBinsByAlphaTest) != 0 ? mat.alphaReference != 0
                                                                                 : (mat.flags & 0x8000000u) != 0;
            const std::uint32_t bit = (mat.flags >> 26) & 1;
            // Kinds above 3 share the last pair of bins rather than running past the table.
            const std::uint32_t kind = std::min<std::uint32_t>(mat.shaderKind, 3);
            if (kind * 2 + (alpha ? 1 : 0) + 8 * bit == b)
                store[bin.count++] = static_cast<std::uint16_t>(i);
        }
        store += bin.count;
    }
}

void CopyColours(RenderModel* model, const GsgmHeader* m)
{
    const std::uint32_t copies = (model->layoutFlags & kRenderModelOneColourCopy) != 0 ? 1 : 2;
    for (std::uint32_t copy = 0; copy < copies && m->colourCount != 0; ++copy)
    {
        GsgmColour* out = model->colours + copy * m->colourCount;
        std::memcpy(out, m->colours.Get(), sizeof(GsgmColour) * m->colourCount);
        if (m->version < 0x10004)
        {
            for (std::uint32_t i = 0; i < m->colourCount; ++i)
            {
                if (Float_FromHalf(out[i].half0) < 1.0f)
                    out[i].half0 = 0x3C00;
            }
        }
    }
}

// Step 14: the model's own bounds from the image header (version below 0x30002: a centre and an
// extent; from 0x30002 on: a sphere and a box).
void CopyModelBounds(RenderModel* model, const GsgmHeader* m)
{
    // An image that stores no bounds keeps the open ones (an infinite sphere is never culled).
    bool stored = false;
    for (std::uint32_t word : m->words160)
        stored = stored || word != 0;
    if (!stored)
        return;
    const Vec4 a = LoadVec4(&m->words160[0]);
    const Vec4 b = LoadVec4(&m->words160[4]);
    const Vec4 c = LoadVec4(&m->words160[8]);
    if (m->version < 0x30002)
    {
        model->sphere = Vec4{a.x, a.y, a.z, std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z)};
        model->boxMin = Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
        model->boxMax = Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
    }
    else
    {
        model->sphere = a;
        model->boxMin = b;
        model->boxMax = c;
    }
}

// The block's layout for an image and build flags; null when out of memory. Nothing is built yet.
RenderModel* Allocate(const GsgmHeader* m, std::uint32_t flags, std::int32_t value, std::uint32_t group)
{
    Layout layout;
    layout.Add(sizeof(RenderModel) + 128u * (flags >> 24));
    const std::size_t vertexBuffers = layout.Add(sizeof(GpuBuffer*) * m->streamCount);
    const std::size_t effectIds = layout.Add(4u * m->effectCount);
    const std::size_t textureIds = layout.Add(4u * m->textureCount);
    const std::uint32_t levelCount = Gsgm_Levels(m) != nullptr ? m->levelCount : 1;
    const std::size_t levels = layout.Add(2u * levelCount);
    const std::size_t materials = layout.Add(sizeof(RenderModelMaterial) * m->materialCount);
    const std::uint32_t colourCopies = (flags & kRenderModelOneColourCopy) != 0 ? 1 : 2;
    const std::size_t colours = layout.Add(sizeof(GsgmColour) * m->colourCount * colourCopies);
    const std::size_t nodes = layout.Add(sizeof(RenderModelNode) * m->nodeCount);
    const std::size_t meshes = layout.Add(sizeof(RenderModelMesh) * m->meshCount);
    const std::size_t meshExtras = (flags & kRenderModelMeshExtras) != 0 ? layout.Add(16u * m->meshCount) : 0;
    const bool hasBones = m->bonePaletteBytes != 0 && m->boneCount != 0;
    const std::size_t bones = hasBones ? layout.Add(sizeof(GsgmBoneMatrix) * m->boneCount) : 0;
    const std::size_t transforms =
        (flags & kRenderModelNoNodeTransforms) != 0 ? 0 : layout.Add(2 * sizeof(Vec4) * m->nodeCount);
    const std::size_t nodeFlags = layout.Add(m->nodeCount);
    const std::size_t textureNames = layout.Add(sizeof(NameKey) * m->textureCount);
    const std::size_t groups = layout.Add(sizeof(RenderModelGroup) * m->groupCount);
    const std::size_t groupBounds = (flags & (kRenderModelGroupBounds | kRenderModelVertexBounds)) != 0
                                        ? layout.Add(sizeof(GroupBounds) * m->groupCount)
                                        : 0;
    const std::size_t nodeIndex = (flags & kRenderModelNoNodeNames) != 0 ? 0 : layout.Add(2u * m->nodeNameCount);
    const std::size_t boneBounds =
        (flags & kRenderModelBoneBounds) != 0 && hasBones ? layout.Add(2 * sizeof(Vec4) * m->boneCount) : 0;
    const std::size_t palettes = layout.Add(m->bonePaletteBytes);
    const std::size_t meshNames = layout.Add(m->meshNameBytes);
    const std::size_t bins = layout.Add(sizeof(RenderModelMaterialBin) * kRenderModelBins +
                                        2u * std::max<std::uint32_t>(m->materialCount, 1));
    const std::size_t total = AlignUp(layout.total);

    void* block = PlatformAllocator_Get()->AllocAligned(total, kSectionAlign);
    if (block == nullptr)
    {
        Fail("out of memory");
        return nullptr;
    }
    std::memset(block, 0, total);
    auto* model = new (block) RenderModel{};
    ++g_live;
    auto* base = static_cast<std::uint8_t*>(block);
    auto at = [&](std::size_t offset) { return offset == 0 ? nullptr : base + offset; };
    model->refCount = 1;
    model->tableSlot = -1;
    model->flags = flags;
    model->layoutFlags = flags;
    model->value = value;
    model->group = group;
    model->version = m->version;
    model->kindCode = m->words228[0];
    model->totalSize = static_cast<std::uint32_t>(total);
    model->name = m->name;
    model->defaultShaderPair = kShaderPairDefault;
    model->nodeCount = static_cast<std::uint16_t>(m->nodeCount);
    model->boneCount = static_cast<std::uint16_t>(m->boneCount);
    model->meshCount = static_cast<std::uint16_t>(m->meshCount);
    model->materialCount = static_cast<std::uint16_t>(m->materialCount);
    model->colourCount = static_cast<std::uint16_t>(m->colourCount);
    model->textureCount = static_cast<std::uint16_t>(m->textureCount);
    model->effectCount = static_cast<std::uint16_t>(m->effectCount);
    model->groupCount = static_cast<std::uint16_t>(m->groupCount);
    model->vertexBufferCount = static_cast<std::uint16_t>(m->streamCount);
    model->nodeNameCount = static_cast<std::uint16_t>(m->nodeNameCount);
    model->levelCount = static_cast<std::uint16_t>(levelCount);
    model->vertexBuffers = reinterpret_cast<GpuBuffer**>(at(vertexBuffers));
    model->effectIds = reinterpret_cast<std::int32_t*>(at(effectIds));
    model->textureIds = reinterpret_cast<std::int32_t*>(at(textureIds));
    for (std::uint32_t i = 0; i < m->effectCount; ++i)
        model->effectIds[i] = -1;
    for (std::uint32_t i = 0; i < m->textureCount; ++i)
        model->textureIds[i] = -1;
    model->levels = reinterpret_cast<std::uint16_t*>(at(levels));
    if (const std::uint16_t* source = Gsgm_Levels(m); source != nullptr && m->levelCount != 0)
        std::memcpy(model->levels, source, 2u * m->levelCount);
    model->materials = reinterpret_cast<RenderModelMaterial*>(at(materials));
    model->colours = reinterpret_cast<GsgmColour*>(at(colours));
    model->nodes = reinterpret_cast<RenderModelNode*>(at(nodes));
    model->meshes = reinterpret_cast<RenderModelMesh*>(at(meshes));
    model->meshExtras = reinterpret_cast<std::uint32_t*>(at(meshExtras));
    model->boneMatrices = reinterpret_cast<GsgmBoneMatrix*>(at(bones));
    model->nodeTransforms = reinterpret_cast<Vec4*>(at(transforms));
    model->nodeFlags = at(nodeFlags);
    model->textureNames = reinterpret_cast<NameKey*>(at(textureNames));
    if (m->textureCount != 0)
        std::memcpy(model->textureNames, m->textureNames.Get(), sizeof(NameKey) * m->textureCount);
    model->groups = reinterpret_cast<RenderModelGroup*>(at(groups));
    model->groupBounds = reinterpret_cast<GroupBounds*>(at(groupBounds));
    model->nodeIndexTable = reinterpret_cast<std::uint16_t*>(at(nodeIndex));
    model->boneBounds = reinterpret_cast<Vec4*>(at(boneBounds));
    model->bonePalettes = at(palettes);
    model->bonePaletteBytes = m->bonePaletteBytes;
    model->meshNameData = reinterpret_cast<std::uint16_t*>(at(meshNames));
    model->meshNameBytes = m->meshNameBytes;
    model->bins = reinterpret_cast<RenderModelMaterialBin*>(at(bins));
    model->boxMin = Vec4{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    model->boxMax = Vec4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    model->sphere = Vec4{0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    return model;
}

// A block laid out for this image: the same key and counts.
bool SameLayout(const RenderModel* model, const GsgmHeader* m)
{
    return std::memcmp(&model->name, &m->name, sizeof(NameKey)) == 0 && model->nodeCount == m->nodeCount &&
           model->boneCount == m->boneCount && model->meshCount == m->meshCount &&
           model->materialCount == m->materialCount && model->colourCount == m->colourCount &&
           model->textureCount == m->textureCount && model->effectCount == m->effectCount &&
           model->groupCount == m->groupCount && model->vertexBufferCount == m->streamCount &&
           model->nodeNameCount == m->nodeNameCount && model->bonePaletteBytes == m->bonePaletteBytes &&
           model->meshNameBytes == m->meshNameBytes;
}

// The image of a build or refresh, fixed up and checked; null when it cannot serve this block.
const GsgmHeader* CheckedImage(void* image, std::uint32_t size, const RenderModel* model, std::uint32_t flags)
{
    if (model == nullptr || FAILED(Gsgm_Fixup(image, size)))
        return nullptr;
    const auto* m = static_cast<const GsgmHeader*>(image);
    if (!SameLayout(model, m) || ((flags ^ model->layoutFlags) & kRenderModelLayoutFlags) != 0)
    {
        Fail("the image or the flags do not fit the model's layout");
        return nullptr;
    }
    return CheckReferences(m, flags) ? m : nullptr;
}

} // namespace render_model_cpp

RenderModel* RenderModel_Create(void* image, std::uint32_t size, const char* textureFolder, std::uint32_t flags,
                                std::int32_t value, std::uint32_t group)
{
    namespace rm = render_model_cpp;
    if (FAILED(Gsgm_Fixup(image, size)))
        return nullptr;
    const auto* m = static_cast<const GsgmHeader*>(image);
    if (!rm::CheckReferences(m, flags))
        return nullptr;
    RenderModel* model = rm::Allocate(m, flags, value, group);
    if (model == nullptr)
        return nullptr;
    if (FAILED(RenderModel_Build(image, size, model, textureFolder, flags)))
    {
        rm::Destroy(model);
        return nullptr;
    }
    return model;
}

HRESULT RenderModel_Build(void* image, std::uint32_t size, RenderModel* model, const char* textureFolder,
                          std::uint32_t flags)
{
    namespace rm = render_model_cpp;
    const GsgmHeader* m = rm::CheckedImage(image, size, model, flags);
    if (m == nullptr || model->built != 0)
        return E_INVALIDARG;
    model->flags = flags;
    model->gpuMemory = 0;
    const bool layoutOnly = (flags & kRenderModelLayoutOnly) != 0;
    bool ok = rm::BuildVertexBuffers(model, m);
    if (ok && !layoutOnly)
    {
        ok = rm::BindEffects(model, m);
        if (ok)
            rm::BindTextures(model, m, textureFolder);
    }
    if (ok && !layoutOnly)
        rm::CopyBones(model, m);
    ok = ok && rm::BuildGroups(model, m) && rm::BuildIndexBuffer(model, m);
    if (ok && !layoutOnly)
    {
        rm::BuildBoneBounds(model, m);
        rm::BuildMaterials(model, m);
        RenderModel_BuildMaterialAnimation(model, m);
        rm::CopyColours(model, m);
        rm::BuildNodes(model, m);
        rm::BuildMeshes(model, m);
        rm::BuildMeshExtras(model, m);
        if (m->meshNameBytes != 0)
            std::memcpy(model->meshNameData, m->meshNameData.Get(), m->meshNameBytes);
    }
    // A block laid out before keeps the node-name table it interned then.
    ok = ok && (model->nodeNames != nullptr || rm::BuildNodeNames(model, m));
    if (!ok)
        return E_FAIL;
    if (!layoutOnly)
    {
        rm::BuildBins(model);
        rm::CopyModelBounds(model, m);
        model->built = 1;
    }
    return S_OK;
}

HRESULT RenderModel_Refresh(void* image, std::uint32_t size, RenderModel* model, std::uint32_t flags)
{
    namespace rm = render_model_cpp;
    // The refresh keeps the block's own flags for what it lays out; a bone-bounds request without
    // bones has nothing to do.
    flags = (flags & ~kRenderModelLayoutFlags) | (model != nullptr ? model->layoutFlags & kRenderModelLayoutFlags : 0);
    const GsgmHeader* m = rm::CheckedImage(image, size, model, flags);
    if (m == nullptr || model->built == 0)
        return E_INVALIDARG;
    const std::uint32_t saved = model->flags;
    model->flags = (saved & ~kRenderModelRebuild) | (flags & kRenderModelRebuild);
    if ((flags & kRenderModelRebuild) == 0)
    {
        if (m->bonePaletteBytes == 0)
            model->flags &= ~kRenderModelBoneBounds;
        if ((saved & (kRenderModelMergeStreams | kRenderModelLayoutOnly)) == 0)
        {
            for (std::uint32_t i = 0; i < m->streamCount; ++i)
            {
                if (model->vertexBuffers[i] != nullptr &&
                    FAILED(GpuBuffer_UploadSection(&m->streams[i], model->vertexBuffers[i], m)))
                {
                    model->flags = saved;
                    return rm::Fail("a vertex buffer cannot be refilled"), E_FAIL;
                }
            }
        }
        rm::CopyBones(model, m);
        // The index buffer is refilled in place: the same groups give the same total.
        GpuIndexBuffer* indices = model->indexBuffer;
        model->indexBuffer = nullptr;
        const std::uint32_t gpuMemory = model->gpuMemory;
        bool ok = rm::BuildGroups(model, m);
        if (ok && indices != nullptr)
        {
            model->indexBuffer = indices;
            ok = rm::RefillIndices(model, m);
        }
        model->gpuMemory = gpuMemory;
        if (!ok)
        {
            model->flags = saved;
            return E_FAIL;
        }
        rm::BuildBoneBounds(model, m);
        rm::BuildMaterials(model, m);
        RenderModel_BuildMaterialAnimation(model, m);
        rm::CopyColours(model, m);
    }
    else if (model->boneMatrices != nullptr && m->bonePaletteBytes != 0)
    {
        std::memcpy(model->boneMatrices, m->bones.Get(), sizeof(GsgmBoneMatrix) * m->boneCount);
    }
    rm::BuildNodes(model, m);
    rm::BuildMeshes(model, m);
    rm::BuildMeshExtras(model, m);
    if ((flags & kRenderModelRebuild) == 0 && m->meshNameBytes != 0)
        std::memcpy(model->meshNameData, m->meshNameData.Get(), m->meshNameBytes);
    if ((flags & kRenderModelNoNodeNames) == 0 && model->nodeIndexTable != nullptr)
        model->nodeIndexCrc = Crc32(model->nodeIndexTable, std::size_t{m->nodeNameCount} * 2);
    if ((flags & kRenderModelRebuild) == 0)
        rm::BuildBins(model);
    model->flags = saved;
    return S_OK;
}

std::int32_t RenderModel_AddRef(RenderModel* model)
{
    return GraphicsLock_AddRef(model);
}

std::int32_t RenderResource_ReleaseObject(RenderModel* model)
{
    if (model == nullptr)
        return 0;
    std::int32_t remaining = 0;
    {
        GraphicsLockScope lock;
        remaining = --model->refCount;
    }
    if (remaining > 0)
        return remaining;
    render_model_cpp::Destroy(model);
    return 0;
}

std::int32_t RenderModel_LiveCount()
{
    return render_model_cpp::g_live.load();
}

std::int32_t RenderModel_FindNode(const RenderModel* model, const NameKey& key)
{
    if (model == nullptr || model->nodeNames == nullptr || model->nodeIndexTable == nullptr)
        return -1;
    const NameKey* keys = NameTable_Entries(model->nodeNames);
    const NameKey* end = keys + model->nodeNameCount;
    const NameKey* found = std::lower_bound(keys, end, key, NameKey_Less);
    if (found == end || std::memcmp(found, &key, sizeof key) != 0)
        return -1;
    return model->nodeIndexTable[found - keys];
}

HRESULT Material_DrawGroups(RenderModel* model, std::uint32_t material)
{
    if (model == nullptr || material >= model->materialCount)
        return E_FAIL;
    const RenderModelMaterial& mat = model->materials[material];
    HRESULT result = S_OK;
    for (std::uint32_t i = mat.firstGroup; i < std::uint32_t{mat.firstGroup} + mat.groupCount; ++i)
    {
        const HRESULT hr = RenderModelGroup_Draw(model, model->groups[i]);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT RenderModelGroup_Draw(const RenderModel* model, const RenderModelGroup& g)
{
    return DrawIndexed_Triangles(model->vertexBuffers[g.stream], model->indexBuffer, RenderModelGroup_IndexCount(g),
                                 g.indexStart, g.baseVertex, RenderModelGroup_IsStrip(g));
}

HRESULT RenderModel_DrawGroups(RenderModel* model)
{
    return RenderModel_DrawEachMaterial(model, [model](std::uint32_t i) { return Material_DrawGroups(model, i); });
}
