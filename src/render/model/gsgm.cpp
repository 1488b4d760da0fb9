#include "render/model/gsgm.h"

#include "core/diagnostics.h"
#include "render/model/vertex_data.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gsgm_cpp
{

constexpr std::uint32_t kMagic = 0x4D475347u; // "GSGM" as the bytes lie in the file

std::uint32_t Load32(const std::uint8_t* at)
{
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

void Store32(std::uint8_t* at, std::uint32_t w)
{
    std::memcpy(at, &w, 4);
}

void Swap32(std::uint8_t* at)
{
    Store32(at, __builtin_bswap32(Load32(at)));
}

void Swap16(std::uint8_t* at)
{
    std::swap(at[0], at[1]);
}

// Plain shifts rather than byte moves, so the compiler can swap many words at once.
void Swap32s(std::uint8_t* at, std::uint64_t words)
{
    for (std::uint64_t i = 0; i < words; ++i)
    {
        std::uint32_t w;
        std::memcpy(&w, at + 4 * i, 4);
        w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
        std::memcpy(at + 4 * i, &w, 4);
    }
}

void Swap16s(std::uint8_t* at, std::uint64_t halves)
{
    for (std::uint64_t i = 0; i < halves; ++i)
    {
        std::uint16_t h;
        std::memcpy(&h, at + 2 * i, 2);
        h = static_cast<std::uint16_t>((h >> 8) | (h << 8));
        std::memcpy(at + 2 * i, &h, 2);
    }
}

// The image read in file order: words come out in host order whatever the file's.
struct FileView
{
    const std::uint8_t* base;
    bool swap;
    std::uint32_t Word(std::uint64_t at) const
    {
        const std::uint32_t w = Load32(base + at);
        return swap ? __builtin_bswap32(w) : w;
    }
    std::uint64_t Code(std::uint64_t at) const
    {
        std::uint64_t c;
        std::memcpy(&c, base + at, 8);
        return swap ? __builtin_bswap64(c) : c;
    }
    std::uint16_t Half(std::uint64_t at) const
    {
        std::uint16_t h;
        std::memcpy(&h, base + at, 2);
        return swap ? static_cast<std::uint16_t>(__builtin_bswap16(h)) : h;
    }
};

// The section table entries the fix-up follows: offset word, count word (or byte size), record size.
enum Section : int
{
    kNodes,
    kMeshes,
    kGroups,
    kMaterials,
    kColours,
    kBones,
    kStreams,
    kVertexData,
    kTextureNames,
    kEffectNames,
    kNodeNames,
    kIndices,
    kMeshNames,
    kPalettes,
    kSectionG,
    kLevels,
    kSectionH,
    kSectionCount
};

struct SectionRule
{
    std::uint32_t offsetWord;
    std::uint32_t countWord; // 0: none (a block whose extent is checked by its users)
    std::uint32_t recordSize;
    std::uint32_t align;
    std::uint32_t minVersion;
    bool countIsBytes;
    const char* name;
};

constexpr SectionRule kRules[kSectionCount] = {
    {48, 52, 128, 4, 0, false, "nodes"},
    {56, 60, 64, 4, 0, false, "meshes"},
    {64, 68, 64, 4, 0, false, "primitive groups"},
    {72, 76, 128, 4, 0, false, "materials"},
    {80, 84, 16, 4, 0, false, "colour records"},
    {88, 92, 64, 4, 0, false, "bone matrices"},
    {96, 100, 32, 4, 0, false, "vertex streams"},
    {104, 0, 1, 1, 0, false, "vertex data"},
    {112, 116, 32, 4, 0, false, "texture names"},
    {120, 124, 32, 4, 0, false, "effect names"},
    {128, 132, 32, 4, 0, false, "node names"},
    {136, 140, 2, 2, 0, false, "indices"},
    {144, 148, 2, 2, 0, true, "mesh name data"},
    {152, 156, 1, 1, 0, true, "bone palettes"},
    {208, 212, 128, 4, kGsgmVersionSectionG, false, "section G"},
    {216, 220, 2, 2, kGsgmVersionLevels, false, "levels"},
    {224, 212, 128, 4, kGsgmVersionSectionH, false, "section H"},
};

struct Plan
{
    bool swap = false;
    std::uint8_t mode = 0;
    std::uint32_t version = 0;
    std::uint32_t flags = 0;
    std::uint32_t offset[kSectionCount] = {};  // 0: absent (or not in this version)
    std::uint64_t records[kSectionCount] = {}; // records (elements for the 16-bit arrays)
};

bool Reject(const char* what)
{
    Diag_Print("gsgm: rejected: %s\n", what);
    return false;
}

bool RejectSection(const char* name, const char* what)
{
    Diag_Print("gsgm: rejected: %s %s\n", name, what);
    return false;
}

// Reads and checks everything the fix-up will touch; writes nothing.
bool MakePlan(const std::uint8_t* base, std::uint32_t size, Plan* plan)
{
    plan->swap = base[5] != 0;
    plan->mode = base[4];
    const FileView file{base, plan->swap};
    plan->version = file.Word(8);
    plan->flags = file.Word(252);
    for (int s = 0; s < kSectionCount; ++s)
    {
        const SectionRule& rule = kRules[s];
        if (plan->version < rule.minVersion)
            continue;
        const std::uint32_t offset = file.Word(rule.offsetWord);
        const std::uint32_t count = rule.countWord == 0 ? 0 : file.Word(rule.countWord);
        const std::uint64_t records = rule.countIsBytes ? count / rule.recordSize : count;
        const std::uint64_t bytes = rule.countIsBytes ? count : records * rule.recordSize;
        if (offset == 0)
        {
            // Section H shares its count with section G, which may come alone.
            if (records != 0 && s != kSectionH)
                return RejectSection(rule.name, "have a count but no offset");
            continue;
        }
        if (offset < kGsgmHeaderSize || offset % rule.align != 0)
            return RejectSection(rule.name, "start inside the header or misaligned");
        if (offset > size || bytes > size - offset)
            return RejectSection(rule.name, "run past the end of the image");
        plan->offset[s] = offset;
        plan->records[s] = records;
    }
    for (std::uint64_t i = 0; i < plan->records[kStreams]; ++i)
    {
        const std::uint64_t record = plan->offset[kStreams] + 32 * i;
        const std::uint32_t vertices = file.Word(record + 4);
        if (vertices == 0)
            continue;
        const std::uint32_t stride = VertexFormat_Stride(file.Code(record + 8));
        if (stride == 0)
            return Reject("a vertex stream has an unknown vertex code");
        if (plan->offset[kVertexData] == 0)
            return Reject("vertex streams without a vertex data block");
        const std::uint64_t start = std::uint64_t{plan->offset[kVertexData]} + file.Word(record + 16);
        if (start > size || std::uint64_t{vertices} * stride > size - start)
            return Reject("a vertex stream runs past the end of the image");
    }
    if (plan->version < 0x30007)
    {
        for (std::uint64_t i = 0; i < plan->records[kGroups]; ++i)
        {
            if (file.Word(plan->offset[kGroups] + 64 * i + 36) >= plan->records[kIndices])
                return Reject("a primitive group names an index outside the index array");
        }
    }
    if (plan->version < 0x30000)
    {
        for (std::uint64_t i = 0; i < plan->records[kMaterials]; ++i)
        {
            if (file.Word(plan->offset[kMaterials] + 128 * i + 8) >= plan->records[kEffectNames])
                return Reject("a material names an effect outside the effect name table");
        }
    }
    return true;
}

void SwapSections(std::uint8_t* base, const Plan& plan)
{
    auto at = [&](int s) { return base + plan.offset[s]; };
    Swap32s(at(kNodes), plan.records[kNodes] * 32);
    Swap32s(at(kMeshes), plan.records[kMeshes] * 16);
    Swap32s(at(kGroups), plan.records[kGroups] * 16);
    for (std::uint64_t i = 0; i < plan.records[kMaterials]; ++i)
    {
        std::uint8_t* record = at(kMaterials) + 128 * i;
        Swap32s(record, 7); // up to the four bytes at +28, which keep their order
        Swap32s(record + 32, (128 - 32) / 4);
    }
    for (std::uint64_t i = 0; i < plan.records[kSectionG]; ++i)
    {
        std::uint8_t* record = at(kSectionG) + 128 * i;
        Swap32s(record, 16);
        Swap16s(record + 64, 32);
    }
    for (std::uint64_t i = 0; i < plan.records[kSectionH]; ++i)
    {
        std::uint8_t* record = at(kSectionH) + 128 * i;
        Swap16s(record, 8);
        Swap32(record + 16);
    }
    for (std::uint64_t i = 0; i < plan.records[kColours]; ++i)
        Swap16s(at(kColours) + 16 * i, 2);
    Swap32s(at(kBones), plan.records[kBones] * 16);
    for (int s : {kTextureNames, kEffectNames, kNodeNames})
    {
        for (std::uint64_t i = 0; i < plan.records[s]; ++i)
            Swap16(at(s) + 32 * i);
    }
    Swap16s(at(kIndices), plan.records[kIndices]);
    Swap16s(at(kMeshNames), plan.records[kMeshNames]);
    Swap16s(at(kLevels), plan.records[kLevels]);
}

void SwapStreamRecord(std::uint8_t* record)
{
    Swap32(record + 0);
    Swap32(record + 4);
    std::uint64_t code;
    std::memcpy(&code, record + 8, 8);
    code = __builtin_bswap64(code);
    std::memcpy(record + 8, &code, 8);
    Swap32(record + 16);
    Swap32(record + 20);
    Swap32(record + 24);
}

// Older files stored byte 0 of the colour word on a scale eight times larger.
std::uint8_t RescaleColourByte(std::uint8_t b)
{
    float x = static_cast<float>(b) * 0.0313725508749485f;
    x *= 0.015625f;
    x = std::clamp(x, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::nearbyint(x * 255.0f));
}

void Upgrade(GsgmHeader* model, const Plan& plan)
{
    if (plan.version < 0x30007)
    {
        // Sections may overlap in a damaged file, so what was checked is checked again after the swaps.
        for (std::uint32_t i = 0; i < model->groupCount; ++i)
        {
            if (model->groups[i].indexSlot < model->indexCount)
                model->groups[i].firstIndex = model->indices[model->groups[i].indexSlot];
        }
    }
    if (plan.version < 0x30000)
    {
        for (std::uint32_t i = 0; i < model->materialCount; ++i)
        {
            GsgmMaterial& material = model->materials[i];
            if (material.effect >= model->effectCount)
                continue;
            const NameKey& effect = model->effectNames[material.effect];
            if (effect.name[1] != '_')
                continue;
            if (effect.name[0] == 't')
                material.flags |= 2u << 16;
            else if (effect.name[0] == 's')
                material.flags |= 1u << 16;
        }
    }
    const bool moveBytes = plan.version < 0x30001 || (plan.flags & 1) != 0;
    const bool rescale = plan.version < 0x3000A;
    if (!moveBytes && !rescale)
        return;
    for (std::uint32_t i = 0; i < model->colourCount; ++i)
    {
        std::uint32_t& w = model->colours[i].colours[2];
        if (moveBytes)
            w = 0xFF000000u | ((w >> 24) << 8) | (w & 0xFFu);
        if (rescale)
            w = (w & ~0xFFu) | RescaleColourByte(static_cast<std::uint8_t>(w & 0xFF));
    }
}

// Rechecked after the swaps: a stream record that overlaps another section reads differently now.
bool StreamFits(const GsgmVertexStream& stream, const GsgmHeader* model, std::uint32_t size)
{
    const std::uint8_t* data = model->vertexData.Get();
    const std::uint32_t stride = VertexFormat_Stride(GsgmStream_Code(stream));
    if (data == nullptr || stride == 0)
        return false;
    const std::uint64_t start =
        static_cast<std::uint64_t>(data - reinterpret_cast<const std::uint8_t*>(model)) + stream.dataOffset;
    return start <= size && std::uint64_t{stream.vertexCount} * stride <= size - start;
}

} // namespace gsgm_cpp

HRESULT Gsgm_Fixup(void* image, std::uint32_t size)
{
    auto* base = static_cast<std::uint8_t*>(image);
    if (base == nullptr || size < kGsgmHeaderSize || gsgm_cpp::Load32(base) != gsgm_cpp::kMagic)
        return E_FAIL;
    if (base[248] == kGsgmFixedUp)
        return 1;
    if (reinterpret_cast<std::uintptr_t>(base) % 4 != 0 || size > kFixUpImageMaxSize)
    {
        gsgm_cpp::Reject("image misaligned or too large");
        return E_FAIL;
    }
    gsgm_cpp::Plan plan;
    if (!gsgm_cpp::MakePlan(base, size, &plan))
        return E_FAIL;

    // Checked: from here on nothing can fail.
    if (plan.swap)
    {
        gsgm_cpp::Swap32(base + 8);
        gsgm_cpp::Swap32(base + 12);
        gsgm_cpp::Swap16(base + 16);
        gsgm_cpp::Swap32s(base + 48, 52);
        gsgm_cpp::SwapSections(base, plan);
    }
    for (int s = 0; s < gsgm_cpp::kSectionCount; ++s)
    {
        if (plan.offset[s] != 0)
            gsgm_cpp::Store32(base + gsgm_cpp::kRules[s].offsetWord,
                              plan.offset[s] - gsgm_cpp::kRules[s].offsetWord); // counted from the field
    }
    auto* model = reinterpret_cast<GsgmHeader*>(base);
    for (std::uint32_t i = 0; i < model->streamCount; ++i)
    {
        auto* record = reinterpret_cast<std::uint8_t*>(&model->streams[i]);
        if (plan.swap)
            gsgm_cpp::SwapStreamRecord(record);
        const GsgmVertexStream& stream = model->streams[i];
        if (stream.vertexCount != 0 && gsgm_cpp::StreamFits(stream, model, size))
            VertexData_ByteSwap(plan.mode, model->vertexData.Get() + stream.dataOffset, GsgmStream_Code(stream),
                                stream.vertexCount);
    }
    gsgm_cpp::Upgrade(model, plan);
    base[4] = 0;
    base[5] = 0;
    base[248] = kGsgmFixedUp;
    return 0;
}

HRESULT Gsgm_FixupStream(void* image, std::uint32_t size, GsgmVertexStream* record, std::uint8_t mode, bool bigEndian)
{
    auto* base = static_cast<std::uint8_t*>(image);
    auto* at = reinterpret_cast<std::uint8_t*>(record);
    if (base == nullptr || size < kGsgmHeaderSize || at < base || at - base > std::ptrdiff_t{size} - 32)
        return E_FAIL;
    const auto* model = reinterpret_cast<const GsgmHeader*>(base);
    const gsgm_cpp::FileView file{at, bigEndian};
    const std::uint32_t vertices = file.Word(4);
    const std::uint64_t code = file.Code(8);
    if (vertices != 0)
    {
        const std::uint32_t stride = VertexFormat_Stride(code);
        const std::uint8_t* data = model->vertexData.Get();
        if (stride == 0 || data == nullptr || data < base)
            return E_FAIL;
        const std::uint64_t start = static_cast<std::uint64_t>(data - base) + file.Word(16);
        if (start > size || std::uint64_t{vertices} * stride > size - start)
            return E_FAIL;
    }
    if (bigEndian)
        gsgm_cpp::SwapStreamRecord(at);
    if (vertices != 0)
        VertexData_ByteSwap(mode, model->vertexData.Get() + record->dataOffset, GsgmStream_Code(*record), vertices);
    return S_OK;
}

const GsgmMaterialExtra* Gsgm_SectionG(const GsgmHeader* model)
{
    return model->version >= kGsgmVersionSectionG ? model->sectionG.Get() : nullptr;
}

const GsgmMaterialExtraH* Gsgm_SectionH(const GsgmHeader* model)
{
    return model->version >= kGsgmVersionSectionH ? model->sectionH.Get() : nullptr;
}

const std::uint16_t* Gsgm_Levels(const GsgmHeader* model)
{
    return model->version >= kGsgmVersionLevels ? model->levels.Get() : nullptr;
}

int Material_UsesRenderTexture(const GsgmHeader* model, std::uint32_t material)
{
    if (model == nullptr || material >= model->materialCount)
        return 0;
    const GsgmMaterial& m = model->materials[material];
    const std::uint32_t count = std::min(m.textureCount, kGsgmMaterialTexturesMax);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (m.textures[i] < model->textureCount &&
            std::memcmp(model->textureNames[m.textures[i]].name, "render_texture", 14) == 0)
            return 1;
    }
    return 0;
}
