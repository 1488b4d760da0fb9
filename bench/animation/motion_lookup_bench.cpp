// motion_lookup: MotionSet_FindMotion of random resident ids against std::unordered_map::find over
// the same ids and records. Both answers are compared once before timing.
#include "motion_bench_support.h"

#include <benchmark/benchmark.h>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kResident = 4000;
constexpr int kQueries = 8192;

struct LookupInput
{
    std::vector<std::int32_t> queries;
    std::unordered_map<std::int32_t, const MotionRecord*> map;
};

const LookupInput& Input(MotionSet* set)
{
    static const LookupInput input = [set]
    {
        LookupInput in;
        std::mt19937 random(31);
        std::uniform_int_distribution<std::int32_t> id(0, static_cast<std::int32_t>(kMotionIdCount) - 1);
        std::vector<std::int32_t> ids;
        while (static_cast<int>(ids.size()) < kResident)
        {
            const std::int32_t candidate = id(random);
            if (in.map.count(candidate) != 0)
                continue;
            MotionRecord* record = MotionSet_GetOrAddMotion(candidate, set);
            record->flags |= kMotionFlagResident; // resident without tracks: the look-up alone is timed
            in.map.emplace(candidate, record);
            ids.push_back(candidate);
        }
        std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
        for (int i = 0; i < kQueries; ++i)
            in.queries.push_back(ids[pick(random)]);
        return in;
    }();
    return input;
}

void BM_LookupOurs(benchmark::State& state)
{
    if (!motionbench::Ready())
    {
        state.SkipWithError("heaps");
        return;
    }
    MotionSet* set = motionbench::SharedSet();
    const LookupInput& in = Input(set);
    for (std::int32_t id : in.queries)
    {
        if (MotionSet_FindMotion(set, 0, id) != in.map.at(id))
        {
            state.SkipWithError("the look-ups disagree");
            return;
        }
    }
    for (auto _ : state)
    {
        std::uintptr_t sum = 0;
        for (std::int32_t id : in.queries)
            sum += reinterpret_cast<std::uintptr_t>(MotionSet_FindMotion(set, 0, id));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kQueries);
}

void BM_LookupMap(benchmark::State& state)
{
    if (!motionbench::Ready())
    {
        state.SkipWithError("heaps");
        return;
    }
    const LookupInput& in = Input(motionbench::SharedSet());
    for (auto _ : state)
    {
        std::uintptr_t sum = 0;
        for (std::int32_t id : in.queries)
        {
            const auto it = in.map.find(id);
            sum += reinterpret_cast<std::uintptr_t>(it != in.map.end() ? it->second : nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kQueries);
}

BENCHMARK(BM_LookupOurs)->Name("motion_lookup/ours");
BENCHMARK(BM_LookupMap)->Name("motion_lookup/ref");

} // namespace
