#include "render/model/model_table.h"

#include "render/device/graphics_lock.h"
#include "render/model/gsgm.h"
#include "render/model/render_model.h"

#include <cstring>

namespace model_table_cpp
{

constexpr std::uint32_t kBuckets = 1024;

struct Table
{
    RenderModel* slots[kModelTableSlots] = {};
    // Key chains per kind: bucket heads and the next slot of each slot's chain (-1 ends a chain).
    std::int32_t heads[kModelKeyKinds][kBuckets];
    std::int32_t next[kModelTableSlots];
    std::int32_t count = 0;
    Table()
    {
        for (auto& kind : heads)
            for (std::int32_t& h : kind)
                h = -1;
        for (std::int32_t& n : next)
            n = -1;
    }
};

Table& TheTable()
{
    static Table table;
    return table;
}

std::uint32_t Bucket(const NameKey& key)
{
    return ((std::uint32_t{key.sum} * 4) & 0xFFF) / 4;
}

std::int32_t Find(const NameKey& key, std::uint32_t kind)
{
    if (kind >= kModelKeyKinds)
        return -1;
    Table& t = TheTable();
    for (std::int32_t s = t.heads[kind][Bucket(key)]; s >= 0; s = t.next[s])
    {
        if (t.slots[s] != nullptr && std::memcmp(&t.slots[s]->name, &key, sizeof key) == 0)
            return s;
    }
    return -1;
}

void Unchain(const RenderModel* model)
{
    Table& t = TheTable();
    const std::int32_t slot = model->tableSlot;
    if (model->tableKind >= kModelKeyKinds)
        return;
    std::int32_t* link = &t.heads[model->tableKind][Bucket(model->name)];
    while (*link >= 0 && *link != slot)
        link = &t.next[*link];
    if (*link == slot)
        *link = t.next[slot];
    t.next[slot] = -1;
}

} // namespace model_table_cpp

bool ModelTable_ImageKey(const void* image, std::uint32_t size, NameKey* key)
{
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    if (bytes == nullptr || size < kGsgmHeaderSize || std::memcmp(bytes, "GSGM", 4) != 0)
        return false;
    std::memcpy(key, bytes + 16, sizeof *key);
    // Before the fix-up a big-endian image stores the sum high byte first.
    if (bytes[248] != kGsgmFixedUp && bytes[5] != 0)
        key->sum = static_cast<std::uint16_t>((key->sum >> 8) | (key->sum << 8));
    return true;
}

std::int32_t ModelTable_Register(std::int32_t slot, void* image, std::uint32_t size, const char* path,
                                 std::uint32_t flags, std::uint32_t kind)
{
    namespace mt = model_table_cpp;
    if (kind >= kModelKeyKinds || slot < -1 || slot >= kModelTableSlots)
        return -1;
    GraphicsLockScope lock;
    mt::Table& t = mt::TheTable();
    NameKey key{};
    const bool keyed = ModelTable_ImageKey(image, size, &key);
    if (slot == -1)
    {
        if (keyed)
        {
            const std::int32_t found = mt::Find(key, kind);
            if (found >= 0)
            {
                ++t.slots[found]->refCount;
                return found;
            }
        }
        for (std::int32_t s = kModelTableSlots - 1; s >= 0 && slot == -1; --s)
        {
            if (t.slots[s] == nullptr)
                slot = s;
        }
        if (slot == -1)
            return -1;
    }
    else if (t.slots[slot] != nullptr)
    {
        return -1; // a taken slot is never overwritten: its model would leak
    }
    if (!keyed)
        return -1; // only GSGM images build models
    RenderModel* model = RenderModel_Create(image, size, path, flags, -1, 0);
    if (model == nullptr)
        return -1;
    model->tableSlot = slot;
    model->tableKind = kind;
    t.slots[slot] = model;
    const std::uint32_t bucket = mt::Bucket(model->name);
    t.next[slot] = t.heads[kind][bucket];
    t.heads[kind][bucket] = slot;
    ++t.count;
    return slot;
}

RenderModel* ModelTable_Acquire(void* image, std::uint32_t size, const char* path)
{
    NameKey key{};
    if (ModelTable_ImageKey(image, size, &key))
    {
        if (RenderModel* found = ModelTable_FindAddRef(key))
            return found;
    }
    const std::int32_t slot = ModelTable_Register(-1, image, size, path, 0, 0);
    GraphicsLockScope lock;
    return slot >= 0 ? model_table_cpp::TheTable().slots[slot] : nullptr;
}

std::int32_t ModelTable_FindIndex(const NameKey& key, std::uint32_t kind)
{
    GraphicsLockScope lock;
    return model_table_cpp::Find(key, kind);
}

std::int32_t ModelTable_FindIndexAddRef(const NameKey& key, std::uint32_t kind)
{
    GraphicsLockScope lock;
    const std::int32_t slot = model_table_cpp::Find(key, kind);
    if (slot >= 0)
        ++model_table_cpp::TheTable().slots[slot]->refCount;
    return slot;
}

RenderModel* ModelTable_FindAddRef(const NameKey& key)
{
    GraphicsLockScope lock;
    const std::int32_t slot = model_table_cpp::Find(key, 0);
    if (slot < 0)
        return nullptr;
    RenderModel* model = model_table_cpp::TheTable().slots[slot];
    ++model->refCount;
    return model;
}

RenderModel* RenderObject_FindByKey(const NameKey& key, bool* built)
{
    GraphicsLockScope lock;
    RenderModel* model = ModelTable_FindAddRef(key);
    if (built != nullptr)
        *built = model != nullptr && model->built != 0;
    return model;
}

RenderModel* ModelTable_GetAddRef(std::int32_t slot)
{
    if (slot < 0 || slot >= kModelTableSlots)
        return nullptr;
    GraphicsLockScope lock;
    RenderModel* model = model_table_cpp::TheTable().slots[slot];
    if (model != nullptr)
        ++model->refCount;
    return model;
}

std::int32_t ModelTable_AddRefIndex(std::int32_t slot)
{
    if (slot < 0 || slot >= kModelTableSlots)
        return 0;
    GraphicsLockScope lock;
    RenderModel* model = model_table_cpp::TheTable().slots[slot];
    return model != nullptr ? ++model->refCount : 0;
}

std::int32_t ModelTable_ReleaseIndex(std::int32_t slot)
{
    if (slot < 0 || slot >= kModelTableSlots)
        return 0;
    RenderModel* model = nullptr;
    {
        GraphicsLockScope lock;
        model = model_table_cpp::TheTable().slots[slot];
    }
    return model != nullptr ? RenderResource_ReleaseObject(model) : 0;
}

std::int32_t ModelTable_Count()
{
    GraphicsLockScope lock;
    return model_table_cpp::TheTable().count;
}

void ModelTable_Forget(RenderModel* model)
{
    if (model == nullptr || model->tableSlot < 0 || model->tableSlot >= kModelTableSlots)
        return;
    GraphicsLockScope lock;
    model_table_cpp::Table& t = model_table_cpp::TheTable();
    if (t.slots[model->tableSlot] != model)
        return;
    model_table_cpp::Unchain(model);
    t.slots[model->tableSlot] = nullptr;
    --t.count;
    model->tableSlot = -1;
}
