// LayoutState_WriteLayout of a layout of 2,000 stage objects into the layout-state store against a
// std::map of the object ids to std::vector copies of the same chunks: each object found by its id in
// the entity registry and its ten state words copied into the vector. The objects (all of the generic
// kind, spread over eight entries), the registry and the request are made outside the timing; both
// keep the same bytes, compared once.
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/entity_registry.h"
#include "game/game_state.h"
#include "game/layout_state_store.h"
#include "stage/entity_layout_request.h"
#include "stage/stage_object.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{

constexpr int kObjects = 2000;
// Entries of the generic kind, each with the class byte of its own kind of placement (so each is a
// run of ascending ids, the runs in no particular order), as a stage's object table has them.
constexpr int kEntries[] = {1, 2, 5, 7, 9, 11, 12, 13};
constexpr std::uint32_t kEntryClasses[] = {0x31, 0x0E, 0x22, 0x15, 0x40, 0x09, 0x2A, 0x1C};

struct Fixture
{
    Fixture()
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        TaskRegistry_Init();
        HandleTable_Init();
        registry = static_cast<EntityRegistry*>(EntityRegistry_New());
        state = new GameState;
        request = EntityLayoutRequest_Create("stage/bench/bench_obj.iel");
        if (registry == nullptr || state == nullptr || request == nullptr)
            std::abort();
        for (int i = 0; i < kObjects; ++i)
        {
            const std::uint32_t id = kEntryClasses[i % 8] << 24 | static_cast<std::uint32_t>(i / 8);
            const int entry = kEntries[i % 8];
            request->entries[entry].push_back({id, 0, false});
            auto* object = new StageObject;
            object->flags |= kEntityLayoutId;
            if (!EntityRegistry_RegisterWithId(registry, object, id))
                std::abort();
            object->save.stateA = id;
            object->save.transform1 = Vec4{1, 2, 3, static_cast<float>(i)};
            object->save.words.assign(4, id);
            objects.push_back(object);
        }
        LayoutState_ResetAll(state);
    }
    GameState* state = nullptr;
    EntityRegistry* registry = nullptr;
    EntityLayoutRequest* request = nullptr;
    std::vector<StageObject*> objects;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

std::uint32_t g_oursBytes = 0;
std::uint32_t g_refBytes = 0;

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    static constexpr std::uint32_t kNoHeader[8] = {};
    LayoutStateRecord record{};
    PlaySave_InitDirectory(kNoHeader, &record.chunks, f.state);
    for (auto _ : s)
    {
        std::uint8_t* end = LayoutState_WriteLayout(f.state->stateBuffer, kLayoutStoreSize, &record, f.request);
        benchmark::DoNotOptimize(end);
        g_oursBytes = record.size;
        s.PauseTiming();
        PlaySave_ClearDirectory(&record.chunks);
        s.ResumeTiming();
    }
    if (record.chunks.tree.count != 0)
        PlaySave_ClearDirectory(&record.chunks);
}

void Reference(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        std::map<std::uint32_t, std::vector<std::uint8_t>> chunks;
        std::uint32_t bytes = 0;
        for (int entry = 0; entry < kLayoutEntryCount; ++entry)
        {
            for (const LayoutObject& object : f.request->entries[entry])
            {
                const StageObjectSave* o = StageObject_SaveFields(EntityRegistry_Find(f.registry, object.id));
                if (o == nullptr)
                    continue;
                std::uint32_t words[10] = {o->stateA, o->stateB};
                std::memcpy(words + 2, &o->transform1, 16);
                std::memcpy(words + 6, &o->transform2, 16);
                std::vector<std::uint8_t>& chunk = chunks[object.id];
                chunk.assign(reinterpret_cast<const std::uint8_t*>(words),
                             reinterpret_cast<const std::uint8_t*>(words + 10));
                bytes += static_cast<std::uint32_t>(chunk.size());
            }
        }
        benchmark::DoNotOptimize(chunks);
        g_refBytes = bytes;
        s.PauseTiming();
        chunks.clear();
        s.ResumeTiming();
    }
    if (g_oursBytes != 0 && g_oursBytes != g_refBytes)
        s.SkipWithError("the store and the map keep different amounts");
}

} // namespace

BENCHMARK(Ours)->Name("layout_capture/ours");
BENCHMARK(Reference)->Name("layout_capture/ref");
