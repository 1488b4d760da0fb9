#include "core/workers.h"

#include "core/diagnostics.h"
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/platform_init.h"
#include "core/task_registry.h"
#include "core/worker_set.h"

#include <algorithm>
#include <alloca.h>
#include <cstdio>
#include <xmmintrin.h>

DispatchBlock g_dispatch;
WorkerSet g_workers;

namespace workers_cpp
{

constexpr std::uint32_t kWorkerStackSize = 0x30000;
constexpr std::uint32_t kScratchRecordCapacity = 512;
// Rounds a waiting main thread spins before it backs off: the last worker usually turns idle within
// a few hundred nanoseconds of signalling done.
constexpr int kIdleSpinRounds = 20000;

DrawContextOps g_drawOps;
void* g_mainDrawContext = nullptr;
WorkerRenderHooks g_renderHooks;
int g_processorOverride = 0;
WorkerScratchRecord g_scratchRecords[kMaxWorkerThreads];

std::int32_t IdleCount()
{
    return __atomic_load_n(&g_workers.idle, __ATOMIC_ACQUIRE);
}

void AddIdle(std::int32_t delta)
{
    __atomic_fetch_add(&g_workers.idle, delta, __ATOMIC_ACQ_REL);
}

__attribute__((noinline)) std::uint32_t WorkerLoop(int index)
{
    AddIdle(1);
    Semaphore_Wait(g_workers.start);
    while (g_dispatch.count.load(std::memory_order_acquire) >= 0)
    {
        Dispatch_RunJobs(index);
        Semaphore_Release(g_workers.done, 1);
        AddIdle(1);
        // The next phase of the frame usually follows within microseconds.
        Semaphore_WaitSpinning(g_workers.start, g_workers.spinMicroseconds);
    }
    AddIdle(1);
    Mem_UnbindThread();
    return static_cast<std::uint32_t>(index);
}

std::uint32_t Worker_ThreadMain(void* indexRecord, void*)
{
    const int index = *static_cast<const int*>(indexRecord);
    Thread_SetWorkerIndex(index);
    // Offset each worker's stack differently so their hot frames do not share cache sets.
    volatile char* offset = static_cast<char*>(alloca(static_cast<std::size_t>(index) * 512 + 128));
    offset[0] = 0;
    Thread_FlushDenormals();
    Mem_BindThread();
    return WorkerLoop(index);
}

void CarveScratch()
{
    auto* base = static_cast<std::uint8_t*>(Platform_Scratch());
    const bool enough = base != nullptr && Platform_ScratchSize() >= kMaxWorkerThreads * kWorkerScratchStride +
                                                                         kMaxWorkerThreads * kWorkerSmallScratchSize;
    for (int i = 0; i < kMaxWorkerThreads; ++i)
    {
        std::uint8_t* area = enough ? base + i * kWorkerScratchStride + kWorkerScratchWorkArea : nullptr;
        g_scratchRecords[i] = {area, kScratchRecordCapacity, area, 0, 0};
    }
    if (enough)
    {
        for (int j = 0; j < kMaxWorkerThreads; ++j)
        {
            *reinterpret_cast<std::uint32_t*>(base + kMaxWorkerThreads * kWorkerScratchStride +
                                              j * kWorkerSmallScratchSize) = 0;
        }
    }
}

} // namespace workers_cpp

void Thread_FlushDenormals()
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero
}

void Workers_WaitAllIdle()
{
    const std::int32_t all = g_workers.threadCount;
    for (int i = 0; i < workers_cpp::kIdleSpinRounds; ++i)
    {
        if (workers_cpp::IdleCount() == all)
        {
            return;
        }
        __builtin_ia32_pause();
    }
    SpinWait_UntilEqual(&g_workers.idle, all);
}

void Workers_SetDrawContexts(void* mainContext, const DrawContextOps& ops)
{
    workers_cpp::g_mainDrawContext = mainContext;
    workers_cpp::g_drawOps = ops;
}

void Workers_SetRenderHooks(const WorkerRenderHooks& hooks)
{
    workers_cpp::g_renderHooks = hooks;
}

void Workers_OverrideProcessorCount(int processors)
{
    workers_cpp::g_processorOverride = processors;
}

HRESULT Workers_Start()
{
    if (g_workers.running)
    {
        Diag_Print("Workers_Start: the workers run already\n");
        return S_OK;
    }
    Thread_SetWorkerIndex(0);
    TaskRegistry_Init();
    if (workers_cpp::g_renderHooks.builtinTexturesCreate != nullptr)
    {
        workers_cpp::g_renderHooks.builtinTexturesCreate();
    }
    Phases_AttachJobArrays(true);

    const int processors =
        workers_cpp::g_processorOverride > 0 ? workers_cpp::g_processorOverride : Thread_ProcessorCount();
    const int wanted = std::min(processors, kMaxWorkerThreads);
    g_workers = WorkerSet{};
    g_workers.threadIds[0] = Thread_CurrentId();
    g_workers.idle = 1;
    g_dispatch.count.store(0, std::memory_order_relaxed);
    g_workers.start = Semaphore_Create();
    g_workers.barrierRelease = Semaphore_Create();
    g_workers.barrier = Semaphore_Create();
    g_workers.done = Semaphore_Create();
    const bool haveSemaphores = g_workers.start != nullptr && g_workers.barrierRelease != nullptr &&
                                g_workers.barrier != nullptr && g_workers.done != nullptr;
    if (!haveSemaphores)
    {
        Diag_Print("Workers_Start: no semaphores; phases run on the main thread alone\n");
    }
    int threads = 1;
    for (int attempt = 1; attempt < wanted && haveSemaphores; ++attempt)
    {
        // A thread that cannot be created is left out of the set: barriers and releases count only
        // threads that run, so indices stay dense.
        const int index = threads;
        char name[32];
        std::snprintf(name, sizeof name, "core::worker_thread(%d)", index);
        g_workers.workerIndex[index] = index;
        ThreadRecord* record = Thread_Create(&workers_cpp::Worker_ThreadMain, &g_workers.workerIndex[index], nullptr,
                                             name, index, workers_cpp::kWorkerStackSize);
        if (record == nullptr)
        {
            Diag_Print("Workers_Start: worker %d could not be created\n", index);
            continue;
        }
        g_workers.threads[index] = record;
        g_workers.threadIds[index] = Thread_GetId(record);
        threads += 1;
    }
    g_workers.threadCount = threads;
    g_workers.spinMicroseconds = threads <= Thread_ProcessorCount() ? kPhaseSpinMicroseconds : 0;

    for (int i = 0; i < threads; ++i)
    {
        if (i == 0)
        {
            g_workers.drawContexts[0] = workers_cpp::g_mainDrawContext;
            if (workers_cpp::g_mainDrawContext != nullptr && workers_cpp::g_drawOps.addRef != nullptr)
            {
                workers_cpp::g_drawOps.addRef(workers_cpp::g_mainDrawContext);
            }
        }
        else if (workers_cpp::g_drawOps.create != nullptr)
        {
            g_workers.drawContexts[i] = workers_cpp::g_drawOps.create();
        }
    }
    workers_cpp::CarveScratch();
    HandleTable_Init();
    Thread_FlushDenormals();
    g_workers.running = true;
    return S_OK;
}

void Workers_Stop()
{
    if (!g_workers.running)
    {
        return;
    }
    const int threads = g_workers.threadCount;
    g_dispatch.count.store(-1, std::memory_order_release);
    Workers_WaitAllIdle();
    if (threads > 1)
    {
        workers_cpp::AddIdle(-(threads - 1));
        Semaphore_Release(g_workers.start, threads - 1);
    }
    Workers_WaitAllIdle();
    for (int i = 1; i < threads; ++i)
    {
        Thread_Join(g_workers.threads[i]);
        g_workers.threads[i] = nullptr;
    }
    Semaphore_Close(g_workers.start);
    Semaphore_Close(g_workers.barrierRelease);
    Semaphore_Close(g_workers.barrier);
    Semaphore_Close(g_workers.done);
    if (workers_cpp::g_renderHooks.releaseSharedRenderTexture != nullptr)
    {
        workers_cpp::g_renderHooks.releaseSharedRenderTexture();
    }
    for (void*& context : g_workers.drawContexts)
    {
        if (context != nullptr && workers_cpp::g_drawOps.release != nullptr)
        {
            workers_cpp::g_drawOps.release(context);
        }
        context = nullptr;
    }
    if (workers_cpp::g_renderHooks.builtinTexturesReleaseAll != nullptr)
    {
        workers_cpp::g_renderHooks.builtinTexturesReleaseAll();
    }
    Phases_AttachJobArrays(false);
    g_workers = WorkerSet{};
    g_dispatch.count.store(0, std::memory_order_relaxed);
    Thread_SetWorkerIndex(-1);
}

bool Workers_Running()
{
    return g_workers.running;
}

int Workers_ThreadCount()
{
    return g_workers.threadCount;
}

void* Workers_DrawContext(int worker)
{
    return worker >= 0 && worker < kMaxWorkerThreads ? g_workers.drawContexts[worker] : nullptr;
}

void* Worker_Scratch(int worker)
{
    auto* base = static_cast<std::uint8_t*>(Platform_Scratch());
    if (base == nullptr || worker < 0 || worker >= kMaxWorkerThreads ||
        workers_cpp::g_scratchRecords[worker].base == nullptr)
    {
        return nullptr;
    }
    return base + worker * kWorkerScratchStride;
}

WorkerScratchRecord* Worker_ScratchRecord(int worker)
{
    return worker >= 0 && worker < kMaxWorkerThreads ? &workers_cpp::g_scratchRecords[worker] : nullptr;
}

void* Worker_SmallScratch(int index)
{
    auto* base = static_cast<std::uint8_t*>(Platform_Scratch());
    if (base == nullptr || index < 0 || index >= kMaxWorkerThreads || workers_cpp::g_scratchRecords[0].base == nullptr)
    {
        return nullptr;
    }
    return base + kMaxWorkerThreads * kWorkerScratchStride + index * kWorkerSmallScratchSize;
}
