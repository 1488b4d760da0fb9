// motion_load_vs_copy: loading a motion file of 200 motions of 60 bones (about 1 MiB: a private copy
// in the relocatable heap, every track converted, 200 track tables built and compacted, then the
// release that unloads it again) against memcpy of the same bytes, the physical limit of the copy
// the load makes.
#include "motion_bench_support.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{

const motionw::Bytes& LargeFile()
{
    static const motionw::Bytes file = []
    {
        std::vector<motionw::MotionSpec> motions;
        for (std::uint16_t m = 0; m < 200; ++m)
            motions.push_back(motionw::PoseMotion(static_cast<std::uint16_t>(1000 + m), 60, 10, 10));
        return motionw::WriteMotionFile(motions);
    }();
    return file;
}

void BM_LoadOurs(benchmark::State& state)
{
    if (!motionbench::Ready())
    {
        state.SkipWithError("heaps");
        return;
    }
    MotionSet* set = motionbench::SharedSet();
    const motionw::Bytes& file = LargeFile();
    const auto size = static_cast<std::int32_t>(file.size());
    Diag_SetSink([](const char*) {});
    if (MotionSet_LoadMotionFile(set, 0, 9, file.data(), size) != 0 || !MotionSet_IsMotionLoaded(1199, set) ||
        MotionSet_GetOrAddMotion(1100, set)->trackCount != 240)
    {
        state.SkipWithError("the file does not load");
        return;
    }
    MotionSet_ReleaseMotionFile(0, set, 9);
    for (auto _ : state)
    {
        MotionSet_LoadMotionFile(set, 0, 9, file.data(), size);
        MotionSet_ReleaseMotionFile(0, set, 9);
    }
    Diag_SetSink(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_LoadCopy(benchmark::State& state)
{
    const motionw::Bytes& file = LargeFile();
    std::vector<std::uint8_t> target(file.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), file.data(), file.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

BENCHMARK(BM_LoadOurs)->Name("motion_load_vs_copy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCopy)->Name("motion_load_vs_copy/ref")->Unit(benchmark::kMicrosecond);

} // namespace
