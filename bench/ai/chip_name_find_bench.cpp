// ChipNameMap_Find over the 1043 chip names and as many misses, in one fixed shuffled order, against
// std::map<std::string, int>::find holding the same names (both built outside the timing).
#include "ai/chip_name_map.h"
#include "ai/chip_name_table.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Lookups()
{
    std::vector<std::string> names;
    for (int id = 0; id < kChipNameCount; ++id)
    {
        names.emplace_back(ChipNameTable[id]);
        // Misses that share a long prefix with a name, and misses by case.
        std::string miss = ChipNameTable[id];
        miss += (id % 2) != 0 ? "_X" : "";
        miss[0] = static_cast<char>(miss[0] ^ ((id % 2) != 0 ? 0 : 0x20));
        names.push_back(miss);
    }
    std::mt19937 random(1043);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

void Ours(benchmark::State& state)
{
    const std::vector<std::string> lookups = Lookups();
    long found = 0;
    for (auto _ : state)
    {
        long sum = 0;
        for (const std::string& name : lookups)
        {
            const ChipNameNode* node = ChipNameMap_Find(name.c_str());
            sum += node != nullptr ? static_cast<long>(node->chipId) : -1;
        }
        benchmark::DoNotOptimize(sum);
        found = sum;
    }
    state.counters["sum"] = static_cast<double>(found);
}

void Reference(benchmark::State& state)
{
    const std::vector<std::string> lookups = Lookups();
    std::map<std::string, int> map;
    for (int id = 0; id < kChipNameCount; ++id)
        map.emplace(ChipNameTable[id], id);
    long found = 0;
    for (auto _ : state)
    {
        long sum = 0;
        for (const std::string& name : lookups)
        {
            auto it = map.find(name);
            sum += it != map.end() ? it->second : -1;
        }
        benchmark::DoNotOptimize(sum);
        found = sum;
    }
    state.counters["sum"] = static_cast<double>(found); // equal to ours: same answers
}

} // namespace

BENCHMARK(Ours)->Name("chip_name_find/ours");
BENCHMARK(Reference)->Name("chip_name_find/ref");
