// bucket_sort: the draw-bucket sort job on 4,096 entries {sort key, command} with many equal keys (as
// draw lists have: a few hundred materials and depths), against std::stable_sort on the same entries.
// Both copy the unsorted entries in first.
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "platform/draw/draw_buckets.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{

constexpr int kEntries = 4096;
constexpr int kBucket = 4; // "opaque", 4096 entries

std::vector<DrawBucketEntry> Input()
{
    std::vector<DrawBucketEntry> entries(kEntries);
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < kEntries; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        entries[static_cast<std::size_t>(i)] = {x % 512u, static_cast<std::uint32_t>(i) * 16u};
    }
    return entries;
}

void BucketSortOurs(benchmark::State& state)
{
    Mem_InitHeaps();
    Platform_Init();
    Workers_OverrideProcessorCount(1);
    Workers_Start();
    DrawBuckets_InitStorage();
    const std::vector<DrawBucketEntry> input = Input();
    DrawBucketState* bucket = DrawBucket_State(kBucket);
    for (auto _ : state)
    {
        std::memcpy(bucket->entries, input.data(), sizeof(DrawBucketEntry) * kEntries);
        bucket->count.store(kEntries, std::memory_order_relaxed);
        DrawBucket_SortJob(reinterpret_cast<void*>(static_cast<std::intptr_t>(kBucket)), 0, JobContext_Make(0, 0));
        benchmark::DoNotOptimize(bucket->entries[0]);
    }
    DrawBuckets_ReleaseStorage();
    Workers_Stop();
    Platform_Shutdown();
    Mem_ShutdownHeaps();
}

void BucketSortRef(benchmark::State& state)
{
    const std::vector<DrawBucketEntry> input = Input();
    std::vector<DrawBucketEntry> entries(kEntries);
    for (auto _ : state)
    {
        std::memcpy(entries.data(), input.data(), sizeof(DrawBucketEntry) * kEntries);
        std::stable_sort(entries.begin(), entries.end(),
                         [](const DrawBucketEntry& a, const DrawBucketEntry& b) { return a.sortKey < b.sortKey; });
        benchmark::DoNotOptimize(entries[0]);
    }
}

BENCHMARK(BucketSortOurs)->Name("bucket_sort/ours");
BENCHMARK(BucketSortRef)->Name("bucket_sort/ref");

} // namespace
