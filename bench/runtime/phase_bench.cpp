// phase_jobs: 10,000 jobs of a few thousand cycles of real work each (a dependent integer mixing
// chain whose result the job stores) in one phase at 1, 2 and all threads (at most 8), against
// oneTBB's parallel_for over the same 10,000 indexes running the same work in an arena of as many
// threads. The arena and the workers are started before timing; both sides' results are compared
// once. Goal at most 1.0 at every thread count.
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
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <vector>

namespace
{

constexpr int kJobs = 10000;
constexpr std::uint32_t kMixSteps = 700; // about four cycles a step: a few thousand cycles a job

std::vector<std::uint64_t> g_results(kJobs);

// The work of job `index`: a chain of multiply-xorshift steps no compiler can shorten.
std::uint64_t Mix(std::uint32_t index)
{
    std::uint64_t x = 0x9E3779B97F4A7C15ull ^ index;
    for (std::uint32_t i = 0; i < kMixSteps; ++i)
    {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
    }
    return x;
}

void WorkJob(void* data, std::uint32_t index, std::uint64_t)
{
    static_cast<std::uint64_t*>(data)[index] = Mix(index);
}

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

void RunOurs()
{
    Phases_Reset();
    for (int i = 0; i < kJobs; ++i)
    {
        PhaseJob_Add(kPhaseRender, &WorkJob, g_results.data(), static_cast<std::uint32_t>(i));
    }
    Phases_RunDraw();
}

void RunTbb(tbb::task_arena& arena)
{
    arena.execute(
        []
        { tbb::parallel_for(0, kJobs, [](int i) { WorkJob(g_results.data(), static_cast<std::uint32_t>(i), 0); }); });
}

// Every job's result after one run of `run`; false when a job was skipped or wrong.
template <typename Run>
bool AllJobsDone(Run run)
{
    std::fill(g_results.begin(), g_results.end(), 0);
    run();
    for (int i = 0; i < kJobs; ++i)
    {
        if (g_results[static_cast<std::size_t>(i)] != Mix(static_cast<std::uint32_t>(i)))
        {
            return false;
        }
    }
    return true;
}

void PhaseJobsOurs(benchmark::State& state)
{
    UseThreads(static_cast<int>(state.range(0)));
    if (!AllJobsDone(&RunOurs))
    {
        state.SkipWithError("the phase runner left jobs undone");
        return;
    }
    for (auto _ : state)
    {
        RunOurs();
    }
    benchmark::DoNotOptimize(g_results.data());
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void PhaseJobsTbb(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    arena.initialize();
    // The arena's threads join on its first work, which stays outside the timing.
    if (!AllJobsDone([&arena] { RunTbb(arena); }))
    {
        state.SkipWithError("parallel_for left jobs undone");
        return;
    }
    for (auto _ : state)
    {
        RunTbb(arena);
    }
    benchmark::DoNotOptimize(g_results.data());
    state.SetItemsProcessed(state.iterations() * kJobs);
}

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
        benchmark::RegisterBenchmark("phase_jobs/ref", PhaseJobsTbb)->Arg(threads)->UseRealTime();
    }
    benchmark::RegisterBenchmark("frame41/figure", Frame41)
        ->Arg(AllThreads())
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
