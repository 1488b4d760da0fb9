// entity_find: EntityRegistry_Find of random registered ids over 1,000 entities; with 8 threads
//   against a std::unordered_map behind one std::mutex, with 1 thread against an unlocked
//   std::unordered_map::find. Each iteration looks up the same 1,024 ids in both.
// module_get: typed getters on an entity with 20 modules against std::map::find on the same 20 keys.
// messenger_bit: uncontended Messenger_TestBit against the same read under a bare atomic exchange
//   (acquire) and store (release).
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "entity/messenger.h"
#include "entity/register/module_getters.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kEntities = 1000;
constexpr int kLookups = 1024;

class BenchEntity : public Entity
{
    HALVANE_ENTITY_CLASS(BenchEntity, Entity, 6)
};

// The registry with 1,000 entities, the same ids in a std::unordered_map, and per-thread id lists.
struct Population
{
    EntityRegistry* registry = nullptr;
    std::unordered_map<std::uint32_t, Entity*> map;
    std::mutex mutex;
    std::vector<std::vector<std::uint32_t>> lookups;

    Population()
    {
        Mem_InitHeaps();
        TaskRegistry_Init();
        HandleTable_Init();
        registry = static_cast<EntityRegistry*>(EntityRegistry_New());
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < kEntities; ++i)
        {
            auto* entity = new BenchEntity;
            EntityRegistry_Register(entity, registry);
            map.emplace(entity->id, entity);
            ids.push_back(entity->id);
        }
        for (int thread = 0; thread < 8; ++thread)
        {
            std::mt19937 random(static_cast<std::uint32_t>(1234 + thread));
            std::uniform_int_distribution<int> pick(0, kEntities - 1);
            std::vector<std::uint32_t> list(kLookups);
            for (std::uint32_t& id : list)
                id = ids[static_cast<std::size_t>(pick(random))];
            lookups.push_back(list);
        }
        // Both answer the same entities once, outside the timing.
        for (std::uint32_t id : lookups[0])
        {
            if (EntityRegistry_Find(registry, id) != map.find(id)->second)
                std::abort();
        }
    }
};

Population& Shared()
{
    static Population population;
    return population;
}

void EntityFindOurs(benchmark::State& state)
{
    Population& p = Shared();
    const std::vector<std::uint32_t>& ids = p.lookups[static_cast<std::size_t>(state.thread_index()) % 8];
    for (auto _ : state)
    {
        for (std::uint32_t id : ids)
            benchmark::DoNotOptimize(EntityRegistry_Find(p.registry, id));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void EntityFindLocked(benchmark::State& state)
{
    Population& p = Shared();
    const std::vector<std::uint32_t>& ids = p.lookups[static_cast<std::size_t>(state.thread_index()) % 8];
    for (auto _ : state)
    {
        for (std::uint32_t id : ids)
        {
            std::lock_guard<std::mutex> guard(p.mutex);
            benchmark::DoNotOptimize(p.map.find(id)->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void EntityFindUnlocked(benchmark::State& state)
{
    Population& p = Shared();
    const std::vector<std::uint32_t>& ids = p.lookups[0];
    for (auto _ : state)
    {
        for (std::uint32_t id : ids)
            benchmark::DoNotOptimize(p.map.find(id)->second);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// An entity with 20 modules, four of them read by typed getters.
struct ModuleSet
{
    Entity* entity = nullptr;
    std::map<std::int32_t, EntityModule*> map;
    ModuleSet()
    {
        Shared();
        entity = new BenchEntity;
        const std::int32_t keys[20] = {2, 3, 5, 6, 7, 12, 13, 14, 15, 16, 19, 46, 47, 50, 72, 83, 87, 106, 160, 214};
        for (std::int32_t key : keys)
        {
            EntityModule* module = nullptr;
            switch (key)
            {
            case 3:
                module = new WalkerAppearance;
                break;
            case 19:
                module = new Messenger;
                break;
            case 50:
                module = new Movement_NPC;
                break;
            case 72:
                module = new Core_NPC;
                break;
            default:
                module = new AutomataModule;
                break;
            }
            Entity_AttachModule(module, entity, key);
            map.emplace(key, module);
        }
        if (Entity_GetMessenger(entity) != map.find(19)->second || Entity_GetCoreNPC(entity) != map.find(72)->second)
            std::abort();
    }
};

ModuleSet& Modules()
{
    static ModuleSet set;
    return set;
}

void ModuleGetOurs(benchmark::State& state)
{
    const Entity* entity = Modules().entity;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Entity_GetMessenger(entity));
        benchmark::DoNotOptimize(Entity_GetWalkerAppearance(entity));
        benchmark::DoNotOptimize(Entity_GetMovementNPC(entity));
        benchmark::DoNotOptimize(Entity_GetCoreNPC(entity));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

void ModuleGetReference(benchmark::State& state)
{
    const std::map<std::int32_t, EntityModule*>& map = Modules().map;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(19)->second);
        benchmark::DoNotOptimize(map.find(3)->second);
        benchmark::DoNotOptimize(map.find(50)->second);
        benchmark::DoNotOptimize(map.find(72)->second);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

constexpr int kBitReads = 256;

void MessengerBitOurs(benchmark::State& state)
{
    auto* messenger = static_cast<Messenger*>(Entity_GetMessenger(Modules().entity));
    Messenger_SetBit(58, messenger, 1);
    for (auto _ : state)
    {
        for (int n = 0; n < kBitReads; ++n)
            benchmark::DoNotOptimize(Messenger_TestBit(messenger, n));
    }
    state.SetItemsProcessed(state.iterations() * kBitReads);
}

void MessengerBitReference(benchmark::State& state)
{
    auto* messenger = static_cast<Messenger*>(Entity_GetMessenger(Modules().entity));
    std::atomic<std::uint32_t> lock{0};
    const std::uint32_t* bits = messenger->bits;
    for (auto _ : state)
    {
        for (int n = 0; n < kBitReads; ++n)
        {
            while (lock.exchange(1, std::memory_order_acquire) != 0)
            {
            }
            const bool set = (bits[n >> 5] & (1u << (n & 31))) != 0;
            lock.store(0, std::memory_order_release);
            benchmark::DoNotOptimize(set);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBitReads);
}

} // namespace

BENCHMARK(EntityFindOurs)->Name("entity_find/ours")->Threads(8)->UseRealTime();
BENCHMARK(EntityFindLocked)->Name("entity_find/ref")->Threads(8)->UseRealTime();
BENCHMARK(EntityFindOurs)->Name("entity_find/ours")->Threads(1)->UseRealTime();
BENCHMARK(EntityFindUnlocked)->Name("entity_find/ref")->Threads(1)->UseRealTime();
BENCHMARK(ModuleGetOurs)->Name("module_get/ours");
BENCHMARK(ModuleGetReference)->Name("module_get/ref");
BENCHMARK(MessengerBitOurs)->Name("messenger_bit/ours");
BENCHMARK(MessengerBitReference)->Name("messenger_bit/ref");
