// Internal to the phase runner and the worker threads (frame_phase.cpp, workers.cpp): the dispatch
// block and the worker set. Not for other subsystems; they use core/frame_phase.h and core/workers.h.
#pragma once

#include "core/frame_phase.h"
#include "core/sync.h"
#include "core/thread.h"

#include <atomic>
#include <cstdint>

// Published by the main thread before it releases the workers.
struct DispatchBlock
{
    Job* jobs = nullptr;
    std::atomic<std::int32_t> count{0}; // -1 tells the workers to end
    alignas(64) std::atomic<std::int32_t> next{0};
    alignas(64) std::atomic<std::int32_t> completed{0};
    alignas(64) int phase = -1;
    bool countCompletions = true; // only barriers read the completed count
    // One thread takes every job of the run (a set of one, a phase of one job, a serial phase): it
    // claims them and counts them complete with plain loads and stores.
    bool soleRunner = true;
};

// How long a thread of the set keeps its processor while it waits inside a frame or between two
// phases before it sleeps. Waking a sleeping thread costs tens of microseconds, and on a busy machine
// the woken thread may wait milliseconds for its processor, holding up the whole phase; the waits at a
// barrier or for the last jobs of a phase last about one job. A set with more threads than processors
// spins only briefly, since its spinners would keep the threads with work off the processors.
inline constexpr std::uint32_t kPhaseSpinMicroseconds = 200;

struct WorkerSet
{
    int threadCount = 1;                    // T: the main thread plus the worker threads that run
    std::uint32_t spinMicroseconds = 0;     // kPhaseSpinMicroseconds, or 0 when oversubscribed
    alignas(64) std::int32_t idle = 1;      // threads waiting to be released (atomic access)
    alignas(64) Semaphore* start = nullptr; // read by every wait: kept off the idle count's line
    Semaphore* barrierRelease = nullptr;
    Semaphore* barrier = nullptr;
    Semaphore* done = nullptr;
    int workerIndex[kMaxWorkerThreads] = {}; // the index records handed to the threads
    ThreadRecord* threads[kMaxWorkerThreads] = {};
    std::uint64_t threadIds[kMaxWorkerThreads] = {};
    void* drawContexts[kMaxWorkerThreads] = {};
    bool running = false;
};

extern DispatchBlock g_dispatch;
extern WorkerSet g_workers;

// Takes jobs of the published dispatch block until none is left (workers and the main thread).
void Dispatch_RunJobs(int worker);
// Runs job `index` of the dispatch block and counts it complete.
void Dispatch_RunJob(int index, int worker);
// Waits until every thread of the set is idle.
void Workers_WaitAllIdle();
// Carves the static job area into the phase records (capacity + 1 entries each: the last is the
// terminator slot), or detaches them (null) when `attach` is false. Task buckets are left alone.
void Phases_AttachJobArrays(bool attach);
// Flush-to-zero and denormals-are-zero for the calling thread.
void Thread_FlushDenormals();
