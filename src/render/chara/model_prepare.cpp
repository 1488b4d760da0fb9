#include "render/chara/model_prepare.h"

#include "core/heap.h"
#include "render/model/render_model.h"
#include "render/name_table_cache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace model_prepare_cpp
{

std::atomic<const char* const*> g_positionNames{nullptr};
std::atomic<std::uint32_t> g_positionCount{0};

constexpr const char* kReflectionNames[4] = {"dummy_ref", "chara_ref", "chara_ref01", "chara_ref02"};
constexpr int kReflectionSlot = 6;
constexpr std::uint16_t kNoTexture = 0x7FFF;

// A name as text: the 30 key bytes with a terminator (a name that fills all 30 has none of its own).
struct NameText
{
    char text[kNameKeyLength + 1];
};

NameText TextOf(const NameKey& key)
{
    NameText out{};
    std::memcpy(out.text, key.name, kNameKeyLength);
    out.text[kNameKeyLength] = 0;
    return out;
}

// The name of every node (empty when the model has no node-name table or the node is unnamed).
class NodeNames
{
public:
    explicit NodeNames(const RenderModel* model) : model_(model)
    {
        if (model->nodeCount == 0)
            return;
        slots_ = new (std::nothrow) std::int32_t[model->nodeCount];
        if (slots_ == nullptr)
            return;
        for (std::uint32_t i = 0; i < model->nodeCount; ++i)
            slots_[i] = -1;
        if (model->nodeNames == nullptr || model->nodeIndexTable == nullptr)
            return;
        for (std::uint32_t s = 0; s < model->nodeNameCount; ++s)
        {
            const std::uint16_t node = model->nodeIndexTable[s];
            if (node < model->nodeCount)
                slots_[node] = static_cast<std::int32_t>(s);
        }
    }
    ~NodeNames() { delete[] slots_; }
    NodeNames(const NodeNames&) = delete;
    NodeNames& operator=(const NodeNames&) = delete;

    NameText Of(std::uint32_t node) const
    {
        if (slots_ == nullptr || node >= model_->nodeCount || slots_[node] < 0)
            return NameText{};
        return TextOf(NameTable_Entries(model_->nodeNames)[slots_[node]]);
    }
    // A mesh's name is the name of its node.
    NameText OfMesh(std::uint32_t mesh) const
    {
        return mesh < model_->meshCount ? Of(model_->meshes[mesh].node) : NameText{};
    }

private:
    const RenderModel* model_;
    std::int32_t* slots_ = nullptr;
};

void ClearRange(MeshRange* range)
{
    range->first = kMeshRangeEmpty;
    range->end = 0;
}

void Extend(MeshRange* range, std::uint16_t mesh)
{
    if (range->first == kMeshRangeEmpty)
    {
        range->first = mesh;
        range->end = mesh;
    }
    ++range->end;
}

bool LevelEmpty(const MeshRange (&level)[kMeshRangeKinds])
{
    for (const MeshRange& r : level)
        if (r.first != kMeshRangeEmpty)
            return false;
    return true;
}

// The model's kind data, made on first use; null when there is no memory for it, and then the model
// is drawn as plain meshes.
ModelKindData* KindData(RenderModel* model)
{
    if (model->kindData != nullptr)
        return static_cast<ModelKindData*>(model->kindData);
    const std::size_t bytes = sizeof(ModelKindData) + sizeof(std::uint32_t) * model->meshCount;
    void* block = Mem_AllocInHeap(16, bytes, kHeapResource);
    if (block == nullptr)
    {
        model->preparedKind = kModelKindMesh;
        return nullptr;
    }
    std::memset(block, 0, bytes);
    auto* data = new (block) ModelKindData{};
    data->meshCount = model->meshCount;
    data->meshWords = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(block) + sizeof(ModelKindData));
    for (std::uint32_t i = 0; i < model->meshCount; ++i)
        data->meshWords[i] = model->meshes[i].reserved;
    for (MeshRange& r : data->hmsh.unprefixed)
        ClearRange(&r);
    for (auto& level : data->hmsh.levels)
        for (MeshRange& r : level)
            ClearRange(&r);
    model->kindData = data;
    return data;
}

// Slot 6 of every material that names one of the four reflection textures takes that entry of the
// light environment's table instead.
void PrepareReflectionSlots(RenderModel* model)
{
    if (model->materials == nullptr || model->textureNames == nullptr)
        return;
    for (std::uint32_t m = 0; m < model->materialCount; ++m)
    {
        std::uint16_t& slot = model->materials[m].textureSlots[kReflectionSlot];
        if (slot >= kNoTexture || slot >= model->textureCount)
            continue;
        const NameText name = TextOf(model->textureNames[slot]);
        for (std::uint16_t i = 0; i < 4; ++i)
            if (std::strcmp(name.text, kReflectionNames[i]) == 0)
            {
                slot = static_cast<std::uint16_t>(kEnvironmentTexture | i);
                break;
            }
    }
}

std::uint8_t NodeByte(std::uint16_t node)
{
    return static_cast<std::uint8_t>(node);
}

} // namespace model_prepare_cpp

void ModelPrepare_SetPositionKindNames(const char* const* names, std::uint32_t count)
{
    model_prepare_cpp::g_positionCount.store(0, std::memory_order_release);
    model_prepare_cpp::g_positionNames.store(names, std::memory_order_release);
    model_prepare_cpp::g_positionCount.store(names != nullptr ? count : 0, std::memory_order_release);
}

const ModelKindData* Model_KindData(const RenderModel* model)
{
    return model != nullptr ? static_cast<const ModelKindData*>(model->kindData) : nullptr;
}

void Model_ReleaseKindData(RenderModel* model)
{
    if (model == nullptr || model->kindData == nullptr)
        return;
    auto* data = static_cast<ModelKindData*>(model->kindData);
    data->~ModelKindData();
    Mem_Free(data);
    model->kindData = nullptr;
}

std::int32_t Mesh_LodClass(const char* name)
{
    if (name == nullptr)
        return -1;
    switch (name[0])
    {
    case 'h':
        return 0;
    case 'm':
        return 1;
    case 'l':
        return 2;
    case 'g':
        return 3;
    default:
        return -1;
    }
}

void Model_Prepare(RenderModel* model)
{
    namespace mp = model_prepare_cpp;
    if (model == nullptr || model->preparedKind != 0)
        return;
    model->releaseHook = &Model_ReleaseKindData;
    mp::PrepareReflectionSlots(model);
    switch (model->kindCode)
    {
    case kModelKindHmsh:
        Model_PrepareHmsh(model);
        break;
    case kModelKindMhud:
        Model_PrepareMhud(model);
        break;
    default:
        // Robot models need their mesh table, which this program does not build: drawn as plain meshes.
        model->preparedKind = kModelKindMesh;
        break;
    }
}

void Model_PrepareHmsh(RenderModel* model)
{
    namespace mp = model_prepare_cpp;
    ModelKindData* data = mp::KindData(model);
    if (data == nullptr)
        return;
    HmshArea& area = data->hmsh;
    for (auto& level : area.levels)
        for (MeshRange& r : level)
            mp::ClearRange(&r);
    area.hologramFlags = 0;
    const mp::NodeNames names(model);
    for (std::uint32_t i = 0; i < model->meshCount && i < kMeshRangeEmpty; ++i)
    {
        const mp::NameText name = names.OfMesh(i);
        const char* text = name.text;
        MeshRange(*group)[kMeshRangeKinds] = &area.unprefixed;
        if (text[0] != 0 && text[1] == '_')
        {
            const int level = text[0] == 'l' ? 0 : text[0] == 'm' ? 1 : text[0] == 's' ? 2 : text[0] == 'g' ? 3 : -1;
            if (level >= 0)
                group = &area.levels[level];
        }
        int range = kMeshRangePlain;
        if (text[0] != 0 && text[1] != 0 && text[2] == '_')
        {
            if (std::strncmp(text + 3, "sp_hair", 7) == 0)
                range = kMeshRangeHair;
            else if (std::strncmp(text + 3, "parts_", 5) == 0)
                range = kMeshRangeParts;
        }
        mp::Extend(&(*group)[range], static_cast<std::uint16_t>(i));
    }
    // Missing levels borrow the smallest level there is ("s", else "m", else "l", else the meshes
    // without a prefix); "g" is never filled.
    const MeshRange(*source)[kMeshRangeKinds] = &area.unprefixed;
    for (int level : {2, 1, 0})
        if (!mp::LevelEmpty(area.levels[level]))
        {
            source = &area.levels[level];
            break;
        }
    MeshRange copy[kMeshRangeKinds];
    std::memcpy(copy, *source, sizeof copy);
    for (int level = 0; level < 3; ++level)
        if (mp::LevelEmpty(area.levels[level]))
            std::memcpy(area.levels[level], copy, sizeof copy);
    model->preparedKind = kModelKindHmsh;
}

void Model_PrepareMhud(RenderModel* model)
{
    namespace mp = model_prepare_cpp;
    ModelKindData* data = mp::KindData(model);
    if (data == nullptr)
        return;
    MhudArea& area = data->mhud;
    std::memset(&area, 0, sizeof area);
    std::memset(area.bulletMeshes, kMeshNone, sizeof area.bulletMeshes);
    std::memset(area.magazineMeshes, kMeshNone, sizeof area.magazineMeshes);
    for (int j = 0; j < kPosNodeNumbers; ++j)
        for (int k = 0; k < kPosNodeKinds; ++k)
        {
            const std::uint16_t node = Model_FindPosNode(k, j, model, kPosNodeFormat, -1);
            area.positionNodes[j][k] = mp::NodeByte(node);
            area.positionCounts[j] += node != 0 ? 1 : 0;
        }
    for (int n = 0; n < kMountSlots; ++n)
        for (int m = 0; m < 2; ++m)
            for (int k = 0; k < 2; ++k)
            {
                const std::uint16_t magazine = Model_FindPosNode(k, m, model, kMagazinePosNodeFormat, n);
                area.magazines[n].nodes[m][k] = mp::NodeByte(magazine);
                area.magazines[n].counts[m] += magazine != 0 ? 1 : 0;
                const std::uint16_t bullet = Model_FindPosNode(k, m, model, kBulletPosNodeFormat, n);
                area.bullets[n].nodes[m][k] = mp::NodeByte(bullet);
                area.bullets[n].counts[m] += bullet != 0 ? 1 : 0;
            }
    NameKey key;
    NameKey_FromString("oanim_n", &key);
    const std::int32_t objectNode = RenderModel_FindNode(model, key);
    NameKey_FromString("manim_n", &key);
    const std::int32_t magazineNode = RenderModel_FindNode(model, key);
    std::memset(area.objectAnimationNode, objectNode > 0 ? objectNode : 0, kMountSlots);
    std::memset(area.magazineAnimationNode, magazineNode > 0 ? magazineNode : 0, kMountSlots);

    // LOD masks: each letter's own level, then the missing levels covered by their neighbours.
    const mp::NodeNames names(model);
    bool has[4] = {};
    for (std::uint32_t i = 0; i < model->meshCount; ++i)
    {
        const std::int32_t c = Mesh_LodClass(names.OfMesh(i).text);
        if (c >= 0)
            has[c] = true;
    }
    std::uint32_t mask[4] = {1, 2, 4, 8}; // 'h', 'm', 'l', 'g'
    constexpr int h = 0, m = 1, l = 2, g = 3;
    if (!has[h])
    {
        if (has[m])
            mask[m] = 3;
        else if (has[l])
            mask[l] = 5;
    }
    if (!has[m])
    {
        if (has[l])
            mask[l] |= 2;
        else if (has[h])
            mask[h] = 3;
    }
    if (!has[l])
    {
        if (has[m])
            mask[m] |= 4;
        else if (has[h])
            mask[h] |= 4;
    }
    if (!has[g])
    {
        if (has[l])
            mask[l] |= 8;
        else if (has[m])
            mask[m] |= 8;
        else if (has[h])
            mask[h] |= 8;
    }
    for (std::uint32_t i = 0; i < model->meshCount; ++i)
    {
        const std::int32_t c = Mesh_LodClass(names.OfMesh(i).text);
        data->meshWords[i] = c >= 0 ? mask[c] : 0;
    }

    // Bullet and magazine meshes: a high-detail mesh takes its slot over, a medium one only fills an
    // empty slot.
    for (std::uint32_t i = 0; i < model->meshCount && i < kMeshNone; ++i)
    {
        const mp::NameText name = names.OfMesh(i);
        const std::int32_t c = Mesh_LodClass(name.text);
        if (c != 0 && c != 1)
            continue;
        for (int e = 0; e < kMountSlots; ++e)
        {
            char bullet[32];
            char magazine[32];
            std::snprintf(bullet, sizeof bullet, "%s%d_n", "bullet", e);
            std::snprintf(magazine, sizeof magazine, "%s%d_n", "mag", e);
            const auto mesh = static_cast<std::uint8_t>(i);
            if (std::strstr(name.text, bullet) != nullptr && (c == 0 || area.bulletMeshes[e] == kMeshNone))
                area.bulletMeshes[e] = mesh;
            if (std::strstr(name.text, magazine) != nullptr && (c == 0 || area.magazineMeshes[e] == kMeshNone))
                area.magazineMeshes[e] = mesh;
        }
    }
    model->preparedKind = kModelKindMhud;
}

std::uint16_t Model_FindPosNode(std::int32_t kindIndex, std::int32_t number, const RenderModel* model,
                                const char* format, std::int32_t magazine)
{
    namespace mp = model_prepare_cpp;
    const std::uint32_t count = mp::g_positionCount.load(std::memory_order_acquire);
    const char* const* names = mp::g_positionNames.load(std::memory_order_acquire);
    if (model == nullptr || format == nullptr || names == nullptr || kindIndex < 0 ||
        static_cast<std::uint32_t>(kindIndex) >= count || names[kindIndex] == nullptr)
        return 0;
    char text[96];
    const int written = magazine >= 0 ? std::snprintf(text, sizeof text, format, magazine, names[kindIndex], number)
                                      : std::snprintf(text, sizeof text, format, names[kindIndex], number);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof text)
        return 0;
    NameKey key;
    NameKey_FromString(text, &key);
    const std::int32_t node = RenderModel_FindNode(model, key);
    return node > 0 ? static_cast<std::uint16_t>(node) : 0;
}

std::uint32_t* TextureRemap_Build(const RenderModel* model, const TextureReplacement* entries, std::uint32_t count)
{
    if (model == nullptr || model->textureCount == 0 || model->textureIds == nullptr)
        return nullptr;
    auto* remap =
        static_cast<std::uint32_t*>(Mem_AllocInHeap(16, sizeof(std::uint32_t) * model->textureCount, kHeapEntity));
    if (remap == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < model->textureCount; ++i)
        remap[i] = static_cast<std::uint32_t>(model->textureIds[i]);
    const auto find = [&](const NameKey& name) -> std::int32_t
    {
        if (model->textureNames == nullptr)
            return -1;
        for (std::uint32_t i = 0; i < model->textureCount; ++i)
            if (std::memcmp(&model->textureNames[i], &name, sizeof name) == 0)
                return static_cast<std::int32_t>(i);
        return -1;
    };
    for (std::uint32_t e = 0; entries != nullptr && e < count; ++e)
    {
        const std::int32_t a = find(entries[e].a);
        const std::int32_t b = find(entries[e].b);
        if (a < 0 || b < 0)
            continue;
        remap[a] = b > 32766 ? 0u : static_cast<std::uint32_t>(model->textureIds[b]);
    }
    return remap;
}

void TextureRemap_Release(std::uint32_t** remap)
{
    if (remap == nullptr)
        return;
    Mem_Free(*remap);
    *remap = nullptr;
}

std::uint16_t* Model_MapPartMeshes(const RenderModel* model, const PartPiece* pairs, std::uint32_t count)
{
    const ModelKindData* data = Model_KindData(model);
    if (data == nullptr || model->preparedKind != kModelKindHmsh || (count != 0 && pairs == nullptr))
        return nullptr;
    const std::size_t entries = std::size_t{kModelLodLevels} * (count != 0 ? count : 1);
    auto* map = static_cast<std::uint16_t*>(Mem_AllocInHeap(16, sizeof(std::uint16_t) * entries, kHeapEntity));
    if (map == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < entries; ++i)
        map[i] = kMeshRangeEmpty;
    for (int level = 0; level < kModelLodLevels; ++level)
    {
        const MeshRange& parts = data->hmsh.levels[level][kMeshRangeParts];
        if (parts.first == kMeshRangeEmpty)
            continue;
        for (std::uint32_t p = 0; p < count; ++p)
        {
            // A stored 0xFF names no part or piece and never matches.
            if (pairs[p].part == 0xFF || pairs[p].piece == 0xFF)
                continue;
            for (std::uint32_t i = parts.first; i < parts.end && i < data->meshCount; ++i)
            {
                const std::uint32_t word = data->meshWords[i];
                if ((word >> 24) == pairs[p].part && ((word >> 16) & 0xFF) == pairs[p].piece)
                {
                    map[std::size_t{static_cast<std::uint32_t>(level)} * count + p] = static_cast<std::uint16_t>(i);
                    break;
                }
            }
        }
    }
    return map;
}

void PartMeshMap_Release(std::uint16_t** map)
{
    if (map == nullptr)
        return;
    Mem_Free(*map);
    *map = nullptr;
}
