#include "core/frame_phase.h"

#include "core/diagnostics.h"
#include "core/handle_table.h"
#include "core/lock.h"
#include "core/task_registry.h"
#include "core/worker_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

constexpr int SumCapacities()
{
    int total = 0;
    for (const FramePhaseSpec& spec : FramePhaseTable)
    {
        total += spec.capacity;
    }
    return total;
}
static_assert(SumCapacities() == kPhaseJobTotal, "the phase table fills the static job area exactly");
static_assert(11264 <= static_cast<int>(kJobWaitIndexMask), "every job index fits the wait field");

// One terminator slot per phase after its jobs, so the array is never written past its end.
Job g_jobArea[kPhaseJobTotal + kPhaseCount];
FramePhase g_phases[kPhaseCount];
// Phases that hold a barrier this frame: only they need the completed count kept per job.
std::atomic<bool> g_phaseHasBarrier[kPhaseCount];
// Slots at the end of each phase's array taken by run-at-build tasks this frame: adders stop short of
// them (atomic access; written by the main thread while it builds the phase).
std::int32_t g_runAtBuildSlots[kPhaseCount];
int g_currentPhase = -1;

PhaseRenderHooks g_renderHooks;
bool (*g_isPaused)() = nullptr;
void* g_renderContexts[kMaxWorkerThreads];
JobCallback g_collisionUpdateJob = nullptr;

inline void StoreFlags(Job& job, std::uint32_t flags)
{
    std::atomic_ref<std::uint32_t>(job.flags).store(flags, std::memory_order_release);
}

inline std::uint32_t LoadFlags(const Job& job)
{
    return __atomic_load_n(&job.flags, __ATOMIC_ACQUIRE);
}

inline void WriteJob(Job& job, JobCallback callback, void* data, std::uint32_t value, std::uint32_t flags)
{
    job.callback = callback;
    job.data = data;
    job.value = value;
    StoreFlags(job, flags);
}

inline void* IndexData(int index)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
}

bool ValidPhase(int phase, const char* who)
{
    if (phase < 0 || phase >= kPhaseCount)
    {
        Diag_Print("%s: no phase %d\n", who, phase);
        return false;
    }
    return true;
}

constexpr int kNoJobArray = -2;

bool IsSerialPhase(int phase)
{
    return phase == kPhaseCleanup || phase == kPhaseSystemSync;
}

std::atomic_ref<std::int32_t> JobCountOf(FramePhase& record)
{
    return std::atomic_ref<std::int32_t>(record.jobCount);
}

// The first slot past what adders may take: run-at-build tasks hold the slots after it.
int AddLimit(int phase)
{
    return g_phases[phase].capacity -
           std::atomic_ref<std::int32_t>(g_runAtBuildSlots[phase]).load(std::memory_order_acquire);
}

// The main thread's reservation bias. Most slots are taken by the main thread between phases, often
// thousands in a row, and an interlocked compare-exchange costs tens of cycles and drains the store
// queue each time: on eight threads the adds of a full phase come to several percent of running it.
// So the thread that started the workers holds a bias while no other thread reserves: it takes slots
// with a plain load and store of the count, inside a marked section. Any other thread first revokes the
// bias: it marks it revoking, has the kernel pass every running thread of the process through a full
// memory barrier (membarrier), so the main thread either sees the mark before it reserves or has its
// section visible, waits for that section to end, and then reserves with compare-exchange; from then
// on the main thread does too. The main thread takes the bias back at the start of a frame while no
// other thread is reserving, less often each time it is revoked soon after, so a program whose jobs add
// every frame pays for a revoke rarely. Without membarrier there is no bias.
enum : int
{
    kBiasShared,   // every thread reserves with compare-exchange
    kBiasHeld,     // the owner reserves with plain accesses; others must revoke first
    kBiasRevoking, // a thread is revoking; others wait until it is shared
};
constexpr int kRebiasMaxWait = 64; // frames

struct alignas(64) ReserveBias
{
    std::atomic<int> state{kBiasShared};
    std::atomic<const void*> owner{nullptr}; // the marker of the thread that may hold the bias
    bool available = false;                  // membarrier works here (main thread only)
    int rebiasWait = 1;                      // frames the next take-back waits (main thread only)
    int framesUntilRebias = 0;
};
ReserveBias g_bias;
// The owner is inside a plain reservation (written by the owner alone).
alignas(64) std::atomic<int> g_ownerReserving{0};
// Other threads between announcing a reservation and finishing it: the owner takes the bias back only
// while none is.
alignas(64) std::atomic<int> g_sharedReservers{0};
std::atomic<bool> g_biasRevoked{false}; // since the last frame start
thread_local char t_biasMarker;

long Membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0, 0);
}

bool MembarrierReady()
{
    static const bool ready = []
    {
        const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
               Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
    }();
    return ready;
}

bool HoldsBias()
{
    return g_bias.owner.load(std::memory_order_relaxed) == &t_biasMarker;
}

void WaitBriefly(int& spins)
{
    if (++spins % 256 == 0)
    {
        sched_yield();
    }
    else
    {
        __builtin_ia32_pause();
    }
}

// Another thread's way past the bias: afterwards the owner is outside any plain reservation and takes
// none until it takes the bias back, which it does not while this thread counts among the reservers.
void RevokeBias()
{
    int expected = kBiasHeld;
    int spins = 0;
    if (g_bias.state.compare_exchange_strong(expected, kBiasRevoking, std::memory_order_seq_cst))
    {
        if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        {
            // The process registered and tried it before taking the bias, so the kernel has no reason
            // to refuse now; should it, the owner's section might not be visible yet.
            Diag_Print("frame phases: membarrier failed after it had worked\n");
        }
        while (g_ownerReserving.load(std::memory_order_acquire) != 0)
        {
            WaitBriefly(spins);
        }
        g_biasRevoked.store(true, std::memory_order_relaxed);
        g_bias.state.store(kBiasShared, std::memory_order_release);
        return;
    }
    while (g_bias.state.load(std::memory_order_acquire) != kBiasShared)
    {
        WaitBriefly(spins);
    }
}

// The owner, outside any reservation: either a thread announcing a reservation sees the bias held (and
// revokes it) or this sees the reservation announced (and gives the bias up again).
void TakeBias()
{
    g_bias.state.store(kBiasHeld, std::memory_order_seq_cst);
    if (g_sharedReservers.load(std::memory_order_seq_cst) != 0)
    {
        int expected = kBiasHeld;
        g_bias.state.compare_exchange_strong(expected, kBiasShared, std::memory_order_seq_cst);
    }
}

// Frame start, main thread: takes the bias back when no other thread reserved lately.
void RestoreBias()
{
    if (!g_bias.available || !HoldsBias())
    {
        return;
    }
    if (g_bias.state.load(std::memory_order_relaxed) == kBiasHeld)
    {
        g_bias.rebiasWait = 1; // held through a whole frame
        return;
    }
    if (g_biasRevoked.exchange(false, std::memory_order_relaxed))
    {
        g_bias.rebiasWait = std::min(g_bias.rebiasWait * 2, kRebiasMaxWait);
        g_bias.framesUntilRebias = g_bias.rebiasWait;
    }
    if (g_bias.framesUntilRebias > 0)
    {
        g_bias.framesUntilRebias -= 1;
        return;
    }
    TakeBias();
}

// Workers start (the caller becomes the owner) or stop (nobody holds the bias).
void ResetBias(bool own)
{
    g_bias.state.store(kBiasShared, std::memory_order_seq_cst);
    g_bias.owner.store(own ? &t_biasMarker : nullptr, std::memory_order_relaxed);
    g_bias.available = own && MembarrierReady();
    g_bias.rebiasWait = 1;
    g_bias.framesUntilRebias = 0;
    g_biasRevoked.store(false, std::memory_order_relaxed);
    if (g_bias.available)
    {
        TakeBias();
    }
}

int ReserveShared(std::atomic_ref<std::int32_t> jobCount, int count, int limit)
{
    std::int32_t current = jobCount.load(std::memory_order_relaxed);
    do
    {
        if (current + count > limit)
        {
            return -1;
        }
    } while (!jobCount.compare_exchange_weak(current, current + count, std::memory_order_acq_rel,
                                             std::memory_order_relaxed));
    return current;
}

// Reserves with compare-exchange: every thread but the owner, and the owner while it lacks the bias.
__attribute__((noinline)) int ReserveOutsideBias(std::atomic_ref<std::int32_t> jobCount, int count, int limit)
{
    if (HoldsBias())
    {
        return ReserveShared(jobCount, count, limit);
    }
    g_sharedReservers.fetch_add(1, std::memory_order_seq_cst);
    if (g_bias.state.load(std::memory_order_seq_cst) != kBiasShared)
    {
        RevokeBias();
    }
    const int index = ReserveShared(jobCount, count, limit);
    g_sharedReservers.fetch_sub(1, std::memory_order_release);
    return index;
}

constexpr int kNotHeld = -3;

// The owner's plain reservation: the first of `count` slots below `limit`, -1 when they do not fit,
// kNotHeld when this thread does not hold the bias (or lost it just now).
inline int ReserveHeld(std::atomic_ref<std::int32_t> jobCount, int count, int limit)
{
    if (!HoldsBias() || g_bias.state.load(std::memory_order_relaxed) != kBiasHeld)
    {
        return kNotHeld;
    }
    g_ownerReserving.store(1, std::memory_order_relaxed);
    // A revoker's membarrier orders this store before the load below.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (g_bias.state.load(std::memory_order_relaxed) != kBiasHeld)
    {
        g_ownerReserving.store(0, std::memory_order_relaxed);
        return kNotHeld;
    }
    const std::int32_t current = jobCount.load(std::memory_order_relaxed);
    const bool fits = current + count <= limit;
    if (fits)
    {
        jobCount.store(current + count, std::memory_order_release);
    }
    g_ownerReserving.store(0, std::memory_order_release);
    return fits ? current : -1;
}

// Reserves `count` consecutive jobs below `limit`; -1 when they do not fit (nothing is reserved then).
// Every slot of a phase is taken here, by adders and by the builders alike, so no two writers share one.
inline int Reserve(FramePhase& record, int count, int limit)
{
    std::atomic_ref<std::int32_t> jobCount = JobCountOf(record);
    const int index = ReserveHeld(jobCount, count, limit);
    return index != kNotHeld ? index : ReserveOutsideBias(jobCount, count, limit);
}

void ReportFull(int phase, int wanted)
{
    Diag_Print("phase \"%s\" is full (%d jobs): %d more refused\n", FramePhaseTable[phase].name,
               FramePhaseTable[phase].capacity, wanted);
}

// The first of `count` jobs reserved in the phase; kNoJobArray before the workers start, -1 when the
// phase is out of range or full (reported).
int ReserveJobs(int phase, int count, const char* who)
{
    if (!ValidPhase(phase, who))
    {
        return -1;
    }
    FramePhase& record = g_phases[phase];
    if (record.jobs == nullptr)
    {
        return kNoJobArray;
    }
    const int index = Reserve(record, count, AddLimit(phase));
    if (index < 0)
    {
        ReportFull(phase, count);
    }
    return index;
}

// What the adders return for a refused reservation: 0 without job arrays, else -1.
int Refused(int reserved)
{
    return reserved == kNoJobArray ? 0 : -1;
}

std::uint32_t RenderToken(int worker)
{
    if (g_dispatch.phase == kPhaseDraw && worker >= 0 && worker < kMaxWorkerThreads &&
        g_renderContexts[worker] != nullptr)
    {
        return static_cast<std::uint32_t>(worker) + 1;
    }
    return 0;
}

// A barrier-open job and T - 1 barrier-wait jobs at jobs[n...] of the phase; n moves past them.
void WriteBarrier(int phase, int& n, std::uint32_t openFlags, std::uint32_t waitFlags, int threads)
{
    g_phaseHasBarrier[phase].store(true, std::memory_order_relaxed);
    Job* jobs = g_phases[phase].jobs;
    const int open = n;
    WriteJob(jobs[n++], &PhaseBarrier_Open, IndexData(open), 0, openFlags | kJobBarrierOpen);
    for (int t = 1; t < threads; ++t)
    {
        WriteJob(jobs[n++], &PhaseBarrier_Wait, IndexData(open), 0, waitFlags);
    }
}

// Terminates the phase's n jobs and publishes them for the threads that take jobs. Jobs added while the
// phase runs may later fill the terminator slot; the run never reads past its own n jobs.
void PublishDispatch(int phase, int n, bool soleRunner)
{
    Job* jobs = g_phases[phase].jobs;
    StoreFlags(jobs[n], 0);
    g_dispatch.jobs = jobs;
    g_dispatch.phase = phase;
    // A serial phase may run barrier jobs carried from an earlier run: count completions always there.
    g_dispatch.countCompletions = IsSerialPhase(phase) || g_phaseHasBarrier[phase].load(std::memory_order_relaxed);
    g_dispatch.soleRunner = soleRunner;
    g_dispatch.next.store(0, std::memory_order_relaxed);
    g_dispatch.completed.store(0, std::memory_order_relaxed);
    g_dispatch.count.store(n, std::memory_order_release);
}

// A run consumes the jobs it ran: those added meanwhile (slots ran..count) move to the front of the
// array for the phase's next run, with the indices they hold of each other moved along. Main thread,
// after every thread of the run is done.
void CarryUnrunJobs(FramePhase& record, int ran)
{
    const int count = FramePhase_JobCount(&record);
    const int kept = count - ran;
    Job* jobs = record.jobs;
    for (int i = 0; i < kept; ++i)
    {
        Job job = jobs[ran + i];
        std::uint32_t flags = LoadFlags(job);
        if ((flags & kJobWaitForJob) != 0)
        {
            const int wanted = static_cast<int>((flags >> kJobWaitIndexShift) & kJobWaitIndexMask);
            flags &= ~(kJobWaitIndexMask << kJobWaitIndexShift);
            if (wanted >= ran)
            {
                flags |= static_cast<std::uint32_t>(wanted - ran) << kJobWaitIndexShift;
            }
            else
            {
                flags &= ~kJobWaitForJob; // it waited for a job that has run
            }
        }
        if (job.callback == &PhaseBarrier_Open || job.callback == &PhaseBarrier_Wait)
        {
            const auto open = static_cast<int>(reinterpret_cast<std::intptr_t>(job.data));
            job.data = IndexData(open >= ran ? open - ran : 0);
        }
        WriteJob(jobs[i], job.callback, job.data, job.value, flags);
    }
    JobCountOf(record).store(kept, std::memory_order_release);
}

void RunPhase(int phase)
{
    Workers_WaitAllIdle();
    g_currentPhase = phase;
    const int n = Phases_BuildJobs(phase);
    if (n == 0)
    {
        return;
    }
    ThreadingActive.store(1, std::memory_order_release);
    if (g_renderHooks.setJobsRunning != nullptr)
    {
        g_renderHooks.setJobsRunning(1);
    }
    const int threads = g_workers.threadCount;
    const int k = std::min(n, threads);
    PublishDispatch(phase, n, k == 1);
    if (k > 1)
    {
        std::atomic_ref<std::int32_t>(g_workers.idle).fetch_sub(k - 1, std::memory_order_acq_rel);
        Semaphore_Release(g_workers.start, k - 1);
    }
    if (phase == kPhaseRender && g_renderHooks.submitDraw != nullptr)
    {
        g_renderHooks.submitDraw();
    }
    Dispatch_RunJobs(0);
    // Every job is taken now. A worker that has not yet taken its release (still waking, or waiting
    // for a processor on a busy machine) would only find the jobs gone: take its release back instead
    // of waiting for it to be scheduled. It stays idle for the next phase.
    int running = k - 1;
    while (running > 0 && Semaphore_TryWait(g_workers.start))
    {
        running -= 1;
        std::atomic_ref<std::int32_t>(g_workers.idle).fetch_add(1, std::memory_order_acq_rel);
    }
    for (int i = 0; i < running; ++i)
    {
        Semaphore_WaitSpinning(g_workers.done, g_workers.spinMicroseconds);
    }
    if (g_renderHooks.setJobsRunning != nullptr)
    {
        g_renderHooks.setJobsRunning(0);
    }
    ThreadingActive.store(0, std::memory_order_release);
    CarryUnrunJobs(g_phases[phase], n);
    HandleTable_FlushPending();
}

} // namespace

void Phases_AttachJobArrays(bool attach)
{
    ResetBias(attach);
    int offset = 0;
    for (int p = 0; p < kPhaseCount; ++p)
    {
        FramePhase& record = g_phases[p];
        record.capacity = FramePhaseTable[p].capacity;
        JobCountOf(record).store(0, std::memory_order_relaxed);
        g_runAtBuildSlots[p] = 0;
        record.jobs = attach ? &g_jobArea[offset] : nullptr;
        offset += record.capacity + 1;
    }
}

FramePhase* Phases_Record(int phase)
{
    return &g_phases[phase];
}

int Phases_CurrentPhase()
{
    return g_currentPhase;
}

void* JobContext_RenderContext(std::uint64_t context)
{
    const std::uint32_t token = static_cast<std::uint32_t>(context >> 32);
    return token >= 1 && token <= kMaxWorkerThreads ? g_renderContexts[token - 1] : nullptr;
}

void Phases_SetRenderHooks(const PhaseRenderHooks& hooks)
{
    g_renderHooks = hooks;
}

void Phases_SetPausedQuery(bool (*isPaused)())
{
    g_isPaused = isPaused;
}

void Phases_SetRenderContext(int worker, void* renderContext)
{
    if (worker >= 0 && worker < kMaxWorkerThreads)
    {
        g_renderContexts[worker] = renderContext;
    }
}

void Phases_SetCollisionUpdateJob(JobCallback job)
{
    g_collisionUpdateJob = job;
}

namespace
{

__attribute__((noinline)) int AddJob(int phase, JobCallback callback, void* data, std::uint32_t value)
{
    const int index = ReserveJobs(phase, 1, "PhaseJob_Add");
    if (index < 0)
    {
        return Refused(index);
    }
    WriteJob(g_phases[phase].jobs[index], callback, data, value, 0);
    return index;
}

} // namespace

// The main thread adds most jobs, often thousands in a row between two phases: its way under the bias
// makes no call, so the add is a handful of instructions instead of a frame with six saved registers.
// Everything else (other threads, a full phase, no job array, a bad phase) takes the general way.
int PhaseJob_Add(int phase, JobCallback callback, void* data, std::uint32_t value)
{
    if (phase >= 0 && phase < kPhaseCount && g_phases[phase].jobs != nullptr)
    {
        FramePhase& record = g_phases[phase];
        const int index = ReserveHeld(JobCountOf(record), 1, AddLimit(phase));
        if (index >= 0)
        {
            WriteJob(record.jobs[index], callback, data, value, 0);
            return index;
        }
    }
    return AddJob(phase, callback, data, value);
}

int PhaseJob_AddAfter(int phase, int after, JobCallback callback, void* data)
{
    const int index = ReserveJobs(phase, 1, "PhaseJob_AddAfter");
    if (index < 0)
    {
        return Refused(index);
    }
    std::uint32_t flags = 0;
    if (after >= 0 && after < index)
    {
        flags = (static_cast<std::uint32_t>(after) << kJobWaitIndexShift) | kJobWaitForJob;
    }
    else
    {
        // Waiting for itself or a later job could hold every thread for ever.
        Diag_Print("PhaseJob_AddAfter: job %d of phase %d cannot wait for job %d; it runs without waiting\n", index,
                   phase, after);
    }
    WriteJob(g_phases[phase].jobs[index], callback, data, 0, flags);
    return index;
}

int PhaseJob_AddBarriered(int phase, JobCallback callback, void* data, std::uint32_t value)
{
    const int threads = g_workers.threadCount;
    int n = ReserveJobs(phase, threads + 1, "PhaseJob_AddBarriered");
    if (n < 0)
    {
        return Refused(n);
    }
    WriteBarrier(phase, n, 0, kJobBarrierWait, threads);
    WriteJob(g_phases[phase].jobs[n], callback, data, value, 0);
    return n;
}

int PhaseJob_AddCollisionUpdate(void* data, std::uint32_t value)
{
    if (g_collisionUpdateJob == nullptr)
    {
        Diag_Print("PhaseJob_AddCollisionUpdate: no static collision update job is set\n");
        return -1;
    }
    const int threads = g_workers.threadCount;
    const int index = ReserveJobs(kPhaseStaticCollisionUpdate, threads + 1, "PhaseJob_AddCollisionUpdate");
    if (index < 0)
    {
        return Refused(index);
    }
    Job* jobs = g_phases[kPhaseStaticCollisionUpdate].jobs;
    WriteJob(jobs[index], g_collisionUpdateJob, data, value, 0);
    int n = index + 1;
    WriteBarrier(kPhaseStaticCollisionUpdate, n, 0, kJobBarrierWait, threads);
    return index;
}

void PhaseBarrier_Open(void* data, std::uint32_t, std::uint64_t)
{
    const auto index = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    if (index != 0)
    {
        Semaphore_WaitSpinning(g_workers.barrier, g_workers.spinMicroseconds);
    }
    if (g_workers.threadCount > 1)
    {
        Semaphore_Release(g_workers.barrierRelease, g_workers.threadCount - 1);
    }
}

void PhaseBarrier_Wait(void*, std::uint32_t, std::uint64_t)
{
    Semaphore_WaitSpinning(g_workers.barrierRelease, g_workers.spinMicroseconds);
}

void Job_WaitDone(const Job* job)
{
    while ((LoadFlags(*job) & kJobDone) == 0)
    {
        sched_yield();
    }
}

namespace
{

// A job that waits for an earlier one of the run: waits until that one is done, or reports a wait
// that could never end and lets the job run.
__attribute__((noinline)) void WaitForWantedJob(int index, std::uint32_t flags)
{
    const int count = g_dispatch.count.load(std::memory_order_relaxed);
    const int wanted = static_cast<int>((flags >> kJobWaitIndexShift) & kJobWaitIndexMask);
    const Job& other = g_dispatch.jobs[wanted];
    if (wanted != index && (wanted < count || (LoadFlags(other) & kJobDone) != 0))
    {
        Job_WaitDone(&other);
    }
    else
    {
        Diag_Print("job %d of phase %d waits for job %d, which does not run; it runs without waiting\n", index,
                   g_dispatch.phase, wanted);
    }
}

// Counts a job of a run with barriers complete.
__attribute__((noinline)) void CountCompletion()
{
    const int count = g_dispatch.count.load(std::memory_order_relaxed);
    int completed;
    if (g_dispatch.soleRunner)
    {
        completed = g_dispatch.completed.load(std::memory_order_relaxed);
        g_dispatch.completed.store(completed + 1, std::memory_order_relaxed);
    }
    else
    {
        completed = g_dispatch.completed.fetch_add(1, std::memory_order_acq_rel);
    }
    // Every job before a barrier-open job is done: let the barrier open. Past the run's last job sit
    // only jobs added meanwhile, whose barriers belong to a later run.
    if (completed + 1 < count && (LoadFlags(g_dispatch.jobs[completed + 1]) & kJobBarrierOpen) != 0)
    {
        Semaphore_Release(g_workers.barrier, 1);
    }
}

// Inlined into the claim loops: a job that neither waits nor counts costs a load of its record, the
// call and the store of its done bit, with no frame of its own between two jobs.
__attribute__((always_inline)) inline void RunJobAt(int index, int worker)
{
    Job& job = g_dispatch.jobs[index];
    const std::uint32_t flags = LoadFlags(job);
    if ((flags & kJobWaitForJob) != 0)
    {
        WaitForWantedJob(index, flags);
    }
    job.callback(
        job.data, job.value,
        JobContext_Make(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(worker), RenderToken(worker)));
    // Only the thread running a job writes its flags while the phase runs: a store suffices.
    StoreFlags(job, flags | kJobDone);
    if (g_dispatch.countCompletions)
    {
        CountCompletion();
    }
}

} // namespace

void Dispatch_RunJob(int index, int worker)
{
    RunJobAt(index, worker);
}

// Jobs a thread takes with one interlocked add while plenty remain: a quarter of its share of the
// rest, so that claims get fewer as the run goes on and the last jobs still spread one at a time. An
// interlocked add of the shared index moves its line between the threads and waits for the claimer's
// stores, the last job's result among them, so the next job cannot start while the last one ends:
// claiming at most 16 at a time made 10,000 jobs of 3,000 cycles 7% slower on two threads. The cap
// bounds what one claim takes when the first jobs are far heavier than the rest. A phase with a
// barrier takes one at a time, since a thread holding two barrier-wait jobs would wait in the first
// with the second never taken. Waits for an earlier job cannot deadlock with batches: the lowest job
// not done is always running or about to.
constexpr int kDispatchMaxBatch = 256;

int Dispatch_BatchSize(int count, int threads)
{
    if (g_dispatch.countCompletions)
    {
        return 1;
    }
    const int left = count - g_dispatch.next.load(std::memory_order_relaxed);
    return std::clamp(left / (4 * std::max(threads, 1)), 1, kDispatchMaxBatch);
}

namespace
{

// The sole runner's way through a run: nobody else takes its jobs, so a claim is a plain store. An
// interlocked add waits for every store before it, the last job's result among them, and holds the next
// job's loads behind it (a few cycles a job when claimed in runs, about half a percent of a run of
// 3,000-cycle jobs claimed one by one). Each claim is stored before its job runs, so a job that takes
// the next one itself finds it claimed.
int ClaimAlone()
{
    const int index = g_dispatch.next.load(std::memory_order_relaxed);
    g_dispatch.next.store(index + 1, std::memory_order_relaxed);
    return index;
}

void RunJobsAlone(int count, int worker)
{
    for (int index = ClaimAlone(); index < count; index = ClaimAlone())
    {
        RunJobAt(index, worker);
    }
}

} // namespace

void Dispatch_RunJobs(int worker)
{
    const int count = g_dispatch.count.load(std::memory_order_acquire);
    if (g_dispatch.soleRunner)
    {
        RunJobsAlone(count, worker);
        return;
    }
    const int threads = g_workers.threadCount;
    for (;;)
    {
        const int batch = Dispatch_BatchSize(count, threads);
        const int first = g_dispatch.next.fetch_add(batch, std::memory_order_acq_rel);
        if (first >= count)
        {
            return;
        }
        const int end = std::min(first + batch, count);
        for (int index = first; index < end; ++index)
        {
            RunJobAt(index, worker);
        }
    }
}

bool Phases_RunNextJob()
{
    const int count = g_dispatch.count.load(std::memory_order_acquire);
    if (g_dispatch.next.load(std::memory_order_relaxed) >= count)
    {
        return false;
    }
    const int index = g_dispatch.soleRunner ? ClaimAlone() : g_dispatch.next.fetch_add(1, std::memory_order_acq_rel);
    if (index >= count)
    {
        return false;
    }
    Dispatch_RunJob(index, 0);
    return true;
}

int Phases_BuildJobs(int phase)
{
    if (!ValidPhase(phase, "Phases_BuildJobs"))
    {
        return 0;
    }
    FramePhase& record = g_phases[phase];
    Job* jobs = record.jobs;
    if (jobs == nullptr)
    {
        return 0;
    }
    const int capacity = record.capacity;
    const int threads = g_workers.threadCount;
    const std::uint32_t required = (g_isPaused != nullptr && g_isPaused()) ? kJobRunWhilePaused : 0u;
    std::atomic_ref<std::int32_t> atEndSlots(g_runAtBuildSlots[phase]);
    int atEnd = 0;
    atEndSlots.store(0, std::memory_order_release);
    int refused = 0;
    for (const TaskNode* task = record.taskHead; task != nullptr; task = task->bucketNext)
    {
        const std::uint32_t flags = task->flags;
        if ((flags & required) != required)
        {
            continue;
        }
        if ((flags & kJobRunAtBuild) != 0)
        {
            const int index = capacity - 1 - atEnd;
            if (index < FramePhase_JobCount(&record))
            {
                refused += 1;
                continue;
            }
            // Claimed before the task runs: a job it adds to this phase stops short of the slot.
            atEnd += 1;
            atEndSlots.store(atEnd, std::memory_order_release);
            Job& job = jobs[index];
            WriteJob(job, task->callback, task->data, task->value, flags);
            job.callback(job.data, job.value, JobContext_Make(static_cast<std::uint32_t>(index), 0));
            StoreFlags(job, flags | kJobDone);
            continue;
        }
        const int needed =
            1 + ((flags & kJobBarrierBefore) != 0 ? threads : 0) + ((flags & kJobBarrierAfter) != 0 ? threads : 0);
        int n = Reserve(record, needed, capacity - atEnd);
        if (n < 0)
        {
            refused += 1;
            continue;
        }
        if ((flags & kJobBarrierBefore) != 0)
        {
            WriteBarrier(phase, n, flags, flags | kJobBarrierWait, threads);
        }
        WriteJob(jobs[n++], task->callback, task->data, task->value, flags);
        if ((flags & kJobBarrierAfter) != 0)
        {
            WriteBarrier(phase, n, flags, flags, threads);
        }
    }
    if (refused > 0)
    {
        ReportFull(phase, refused);
    }
    return FramePhase_JobCount(&record);
}

void Phases_Reset()
{
    g_currentPhase = -1;
    for (int p = 0; p < kPhaseCount; ++p)
    {
        if (IsSerialPhase(p))
        {
            // What waits here was added after the phase's last run (a deferred destroy among it).
            continue;
        }
        JobCountOf(g_phases[p]).store(0, std::memory_order_relaxed);
        std::atomic_ref<std::int32_t>(g_runAtBuildSlots[p]).store(0, std::memory_order_relaxed);
        g_phaseHasBarrier[p].store(false, std::memory_order_relaxed);
    }
    RestoreBias();
    if (g_renderHooks.frameReset != nullptr)
    {
        g_renderHooks.frameReset();
    }
}

void Phases_RunParallel(int phase)
{
    if (phase < 0 || phase > kPhaseLastParallel)
    {
        Diag_Print("Phases_RunParallel: phase %d is not a parallel phase\n", phase);
        return;
    }
    RunPhase(phase);
}

void Phases_RunDrawPrepare()
{
    RunPhase(kPhaseDraw);
}

void Phases_RunDraw()
{
    RunPhase(kPhaseRender);
}

void Phases_RunSerial(int phase)
{
    if (!IsSerialPhase(phase))
    {
        Diag_Print("Phases_RunSerial: phase %d is not a serial phase\n", phase);
        return;
    }
    Workers_WaitAllIdle();
    g_currentPhase = phase;
    FramePhase& record = g_phases[phase];
    if (record.jobs == nullptr)
    {
        return;
    }
    int refused = 0;
    for (const TaskNode* task = record.taskHead; task != nullptr; task = task->bucketNext)
    {
        const int index = Reserve(record, 1, record.capacity);
        if (index < 0)
        {
            refused += 1;
            continue;
        }
        WriteJob(record.jobs[index], task->callback, task->data, task->value, task->flags & ~kJobDone);
    }
    if (refused > 0)
    {
        ReportFull(phase, refused);
    }
    const int n = FramePhase_JobCount(&record);
    if (n == 0)
    {
        return;
    }
    PublishDispatch(phase, n, true);
    Dispatch_RunJobs(0);
    HandleTable_FlushPending();
    CarryUnrunJobs(record, n);
}
