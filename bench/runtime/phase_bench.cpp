// phase_jobs: 10,000 empty jobs in one phase at 1, 2 and all threads (at most 8), against oneTBB's
// task_group running the same empty callables in an arena of as many threads.
// frame41: a whole frame of 41 phases with one trivial job per thread (a figure; goal under 0.2 ms
// with 8 threads).
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/thread.h"
#include "core/workers.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

#if defined(HALVANE_BENCH_TBB)
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#endif

namespace
{

constexpr int kJobs = 10000;

void EmptyJob(void* data, std::uint32_t, std::uint64_t)
{
    benchmark::DoNotOptimize(data);
}

// Heaps and platform once; the worker set is rebuilt whenever a benchmark wants another size.
void UseThreads(int threads)
{
    static const bool ready = [] { return Mem_InitHeaps() == S_OK && Platform_Init() == S_OK; }();
    (void)ready;
    if (Workers_Running() && Workers_ThreadCount() == threads)
    {
        return;
    }
    Workers_Stop();
    Workers_OverrideProcessorCount(threads);
    Workers_Start();
}

int AllThreads()
{
    return std::min(Thread_ProcessorCount(), kMaxWorkerThreads);
}

void PhaseJobsOurs(benchmark::State& state)
{
    UseThreads(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        Phases_Reset();
        for (int i = 0; i < kJobs; ++i)
        {
            PhaseJob_Add(kPhaseRender, &EmptyJob, nullptr, 0);
        }
        Phases_RunDraw();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

#if defined(HALVANE_BENCH_TBB)
void PhaseJobsTbb(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        arena.execute(
            []
            {
                tbb::task_group group;
                for (int i = 0; i < kJobs; ++i)
                {
                    group.run([] { EmptyJob(nullptr, 0, 0); });
                }
                group.wait();
            });
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
#endif

void Frame41(benchmark::State& state)
{
    UseThreads(static_cast<int>(state.range(0)));
    const int threads = Workers_ThreadCount();
    for (auto _ : state)
    {
        Phases_Reset();
        for (int p = 0; p < kPhaseCount; ++p)
        {
            for (int t = 0; t < threads; ++t)
            {
                PhaseJob_Add(p, &EmptyJob, nullptr, 0);
            }
        }
        for (int p = 0; p <= kPhaseLastParallel; ++p)
        {
            Phases_RunParallel(p);
        }
        Phases_RunDrawPrepare();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
        Phases_RunSerial(kPhaseSystemSync);
    }
}

const int kRegistered = []
{
    std::vector<int> counts{1, 2, AllThreads()};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (int threads : counts)
    {
        if (threads > AllThreads())
        {
            continue;
        }
        benchmark::RegisterBenchmark("phase_jobs/ours", PhaseJobsOurs)->Arg(threads)->UseRealTime();
#if defined(HALVANE_BENCH_TBB)
        benchmark::RegisterBenchmark("phase_jobs/ref", PhaseJobsTbb)->Arg(threads)->UseRealTime();
#endif
    }
    benchmark::RegisterBenchmark("frame41/figure", Frame41)
        ->Arg(AllThreads())
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
