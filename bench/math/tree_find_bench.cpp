// The intrusive tree's lookup (UIntMap_Find) against std::map::find on the same keys, inserted in
// the same shuffled order, looked up in one fixed random order (hits and misses).
#include "core/keyed_map.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <vector>

namespace
{

struct Keys
{
    std::vector<uint32_t> inserted;
    std::vector<uint32_t> lookups;
};

Keys MakeKeys(int n)
{
    Keys keys;
    std::mt19937 random(777);
    for (int i = 0; i < n; ++i)
        keys.inserted.push_back(static_cast<uint32_t>(i) * 2u); // even keys present
    std::shuffle(keys.inserted.begin(), keys.inserted.end(), random);
    for (int i = 0; i < 4096; ++i)
        keys.lookups.push_back(static_cast<uint32_t>(random() % (2u * n))); // odd keys miss
    return keys;
}

void Ours(benchmark::State& state)
{
    Keys keys = MakeKeys(static_cast<int>(state.range(0)));
    std::vector<UIntMapNode> nodes(keys.inserted.size());
    RBTreeHeader map;
    RBTree_Init(&map);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].key = keys.inserted[i];
        nodes[i].value = &nodes[i];
        UIntMap_InsertPos(&nodes[i], &map);
    }
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t key : keys.lookups)
            sum += reinterpret_cast<uintptr_t>(UIntMap_Find(&map, key));
        benchmark::DoNotOptimize(sum);
    }
}

void Reference(benchmark::State& state)
{
    Keys keys = MakeKeys(static_cast<int>(state.range(0)));
    std::map<uint32_t, void*> map;
    for (uint32_t key : keys.inserted)
        map.emplace(key, &map);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t key : keys.lookups)
        {
            auto it = map.find(key);
            sum += reinterpret_cast<uintptr_t>(it == map.end() ? nullptr : it->second);
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(Ours)->Name("tree_find/ours")->Arg(1000)->Arg(100000);
BENCHMARK(Reference)->Name("tree_find/ref")->Arg(1000)->Arg(100000);
