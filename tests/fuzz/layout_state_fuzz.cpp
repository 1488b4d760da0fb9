// Fuzz target: the layout-state store's restore over an arbitrary store and chunk directory. Byte 0
// picks the layout version; byte 1 the number of chunk records, each 9 bytes {object entry, u32
// offset, u32 size}; the rest is the store (an exact-size copy, so a read past it is caught by the
// sanitizer). One stage object stands for every entry of the object table; every restorer must keep
// to its chunk and to the store.
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/keyed_map.h"
#include "core/task_registry.h"
#include "entity/entity_registry.h"
#include "game/game_state.h"
#include "game/layout_state_store.h"
#include "resource/resource_loader.h"
#include "stage/entity_layout_request.h"
#include "stage/stage_object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{

struct Fixture
{
    Fixture()
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        TaskRegistry_Init();
        HandleTable_Init();
        if (EntityRegistry_New() == nullptr)
            std::abort();
        state = new GameState;
        request = EntityLayoutRequest_Create("stage/fuzz/fuzz_obj.iel");
        if (state == nullptr || request == nullptr)
            std::abort();
        for (std::uint32_t entry = 0; entry < kLayoutEntryCount; ++entry)
            request->entries[entry].push_back({0x0E000000u + entry, entry & 1, (entry & 2) != 0});
        for (int phase = 0; phase < kLayoutObjectPhases; ++phase)
            EntityLayout_CreatePhaseObjects(request, phase);
        for (const std::vector<Entity*>& made : request->created)
        {
            for (Entity* entity : made)
            {
                StageObjectSave* save = StageObject_SaveFields(entity);
                save->words.assign(5, 0);
                save->pairs.assign(6, 0);
            }
        }
        LayoutState_ResetAll(state);
    }
    ~Fixture()
    {
        ResourceLoader_Release(request); // its objects go with it
        delete state;
        delete EntityRegistry_Get();
        Mem_ShutdownHeaps();
    }
    GameState* state = nullptr;
    EntityLayoutRequest* request = nullptr;
};

std::uint32_t Word(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size < 2 || size > (1u << 17))
        return 0;
    const std::size_t records = data[1] % 64;
    if (size < 2 + records * 9)
        return 0;
    fixture.request->version = (data[0] & 1) != 0 ? 0x20010 : 0x2000D;
    std::vector<std::uint8_t> store(data + 2 + records * 9, data + size);

    auto* record = new LayoutStateRecord{};
    record->key = fixture.request->key;
    record->value = record;
    static constexpr std::uint32_t kNoHeader[8] = {};
    PlaySave_InitDirectory(kNoHeader, &record->chunks, fixture.state);
    record->chunks.blockBase = store.data();
    record->size = static_cast<std::uint32_t>(store.size());
    for (std::size_t i = 0; i < records; ++i)
    {
        const std::uint8_t* at = data + 2 + i * 9;
        auto* entry = new SaveSectionEntry{};
        entry->key = 0x0E000000u + at[0] % kLayoutEntryCount;
        entry->value = entry;
        entry->offset = Word(at + 1);
        entry->size = Word(at + 5);
        if (!UIntMap_InsertPos(reinterpret_cast<UIntMapNode*>(entry), &record->chunks.tree).inserted)
            delete entry;
    }
    RBTreeSlot slot = RBTree_FindSlot(&fixture.state->layoutStateRecords, record,
                                      [](const LayoutStateRecord& a, const LayoutStateRecord& b)
                                      { return NameKey_Less(a.key, b.key); });
    RBTree_LinkAt(&fixture.state->layoutStateRecords, slot.parent, slot.asLeftChild, &record->links);

    for (int phase = 0; phase < kLayoutObjectPhases; ++phase)
        LayoutState_ApplyPhase(fixture.state, fixture.request, phase);

    LayoutState_ResetStore(fixture.state);
    return 0;
}
