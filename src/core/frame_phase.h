// The 41 frame phases and their jobs.
//
// Each frame the main thread resets the phases, then runs them in order:
//
//   Phases_Reset();
//   for (int p = 0; p <= 36; ++p) Phases_RunParallel(p);   // jobs spread over the main thread + workers
//   Phases_RunDrawPrepare();                                // phase 37 "draw"
//   Phases_RunDraw();                                       // phase 38 "render"
//   Phases_RunSerial(kPhaseCleanup);                        // 39 and 40 on the main thread alone
//   Phases_RunSerial(kPhaseSystemSync);
//
// A phase's jobs are its registered tasks (core/task_registry.h) plus jobs added during the frame:
//
//   int a = PhaseJob_Add(kPhaseAfterCameraNormal, &Upload, buffer, 0);
//   PhaseJob_AddAfter(kPhaseAfterCameraNormal, a, &Consume, buffer);   // waits until job a is done
//   PhaseJob_AddBarriered(kPhaseAfterCameraNormal, &Merge, lists, 0); // runs after every earlier job
//
// A job is called as (data, value, job context); the context's low 32 bits are job index x 8 + worker
// index, so `JobContext_Worker(context)` picks per-worker scratch. A job should be at least a few
// thousand cycles: taking one costs an interlocked increment on a shared line.
//
// Thread contract:
// - Phases_* run on the main thread only, between phases no worker runs.
// - PhaseJob_Add and its variants may be called from any job; jobs added to a later phase run there.
//   Jobs added to the running phase take slots after every job of that run, so they never replace a
//   job or a barrier still waiting; the run does not see them. A run consumes the jobs it ran and moves
//   those added meanwhile to the front for the phase's next run. Phases_Reset drops what waits in a
//   parallel phase but leaves the serial phases (39, 40) alone, so a deferred destroy queued at any
//   time runs at the next cleanup.
// - While a parallel phase runs, `ThreadingActive` is 1: recursive locks lock and Object_Destroy defers.
// - Capacities are fixed by the phase table; a full phase refuses further jobs with a diagnostic
//   (PhaseJob_Add returns -1) instead of overrunning its array.
#pragma once

#include <cstdint>

struct TaskNode;

inline constexpr int kPhaseCount = 41;
inline constexpr int kPhaseStaticCollisionUpdate = 9;
inline constexpr int kPhaseSystemCullingSetup = 31;
inline constexpr int kPhaseLastParallel = 36;
inline constexpr int kPhaseDraw = 37;
inline constexpr int kPhaseRender = 38;
inline constexpr int kPhaseCleanup = 39;
inline constexpr int kPhaseSystemSync = 40;
inline constexpr int kPhaseAfterCameraNormal = 34;

inline constexpr int kMaxWorkerThreads = 8; // the main thread is worker 0

using JobCallback = void (*)(void* data, std::uint32_t value, std::uint64_t jobContext);

// Job flags.
inline constexpr std::uint32_t kJobBarrierBefore = 0x1;   // on tasks: a barrier is placed before the job
inline constexpr std::uint32_t kJobBarrierAfter = 0x2;    // on tasks: a barrier is placed after the job
inline constexpr std::uint32_t kJobBarrierOpen = 0x4;     // the barrier-open job
inline constexpr std::uint32_t kJobRunAtBuild = 0x8;      // on tasks: run at once on the building thread
inline constexpr std::uint32_t kJobRunWhilePaused = 0x10; // on tasks: runs while the game is paused
inline constexpr std::uint32_t kJobWaitForJob = 0x20;     // wait for job (flags >> 16) & 0x3FFF first
inline constexpr std::uint32_t kJobBarrierWait = 0x100;   // a barrier-wait job placed before a task
inline constexpr std::uint32_t kJobDone = 0x8000;         // set once the job has run
inline constexpr std::uint32_t kJobWaitIndexShift = 16;
inline constexpr std::uint32_t kJobWaitIndexMask = 0x3FFF;
static_assert((kJobWaitIndexMask << kJobWaitIndexShift & (kJobDone | 0x1FF)) == 0, "wait index and flags overlap");

struct Job
{
    JobCallback callback;
    void* data;
    std::uint32_t value;
    std::uint32_t flags; // the done bit is set by the thread that ran it (atomically)
};

// One record per phase: the count of slots taken (jobs waiting or run this frame), capacity, job array
// and the registered tasks.
struct FramePhase
{
    std::int32_t jobCount; // slots taken this frame; changed only by interlocked operations
    std::int32_t capacity;
    Job* jobs;          // null until the workers start
    TaskNode* taskHead; // the phase bucket of the task registry
};

// The phase's job count, read atomically (jobs of other threads may be adding).
inline std::int32_t FramePhase_JobCount(const FramePhase* record)
{
    return __atomic_load_n(&record->jobCount, __ATOMIC_ACQUIRE);
}

struct FramePhaseSpec
{
    const char* name;
    std::int32_t capacity;
};
inline constexpr FramePhaseSpec FramePhaseTable[kPhaseCount] = {
    {"system_high", 16},
    {"system_above_normal", 64},
    {"system_normal", 512},
    {"system_below_normal", 16},
    {"system_low", 16},
    {"after_system_normal", 2048},
    {"before_static_collision_update_high", 3072},
    {"before_static_collision_update_normal", 2048},
    {"before_static_collision_update_low", 2048},
    {"static_collision_update", 4096},
    {"static_collision_dynamics_update", 1024},
    {"after_static_collision_update", 1024},
    {"before_physics_high", 2048},
    {"before_physics_above_normal", 1024},
    {"before_physics_normal", 2048},
    {"before_physics_below_normal", 1024},
    {"before_physics_low", 1024},
    {"physics_setup", 16},
    {"physics", 1024},
    {"after_physics_high", 2048},
    {"after_physics_below_high", 128},
    {"after_physics_above_normal", 1024},
    {"after_physics_normal", 3072},
    {"after_physics_below_normal", 1024},
    {"after_physics_low", 1024},
    {"before_camera_high", 1024},
    {"before_camera_above_normal", 1024},
    {"before_camera_normal", 1024},
    {"before_camera_below_normal", 1024},
    {"before_camera_low", 1024},
    {"camera", 32},
    {"system_culling_setup", 1024},
    {"after_camera_high", 1024},
    {"after_camera_above_normal", 2048},
    {"after_camera_normal", 2048},
    {"after_camera_below_normal", 1024},
    {"after_camera_low", 1024},
    {"draw", 4096},
    {"render", 11264},
    {"cleanup", 4096},
    {"system_sync", 16},
};
inline constexpr int kPhaseJobTotal = 65328; // sum of the capacities

// The phase records (program-wide).
FramePhase* Phases_Record(int phase);
// Number of the phase being run, -1 between frames.
int Phases_CurrentPhase();

// Job context: low 32 bits job index x 8 + worker index; high 32 bits a render-context token during
// phase 37 (resolve it with JobContext_RenderContext), else 0.
constexpr std::uint64_t JobContext_Make(std::uint32_t jobIndex, std::uint32_t worker, std::uint32_t renderToken = 0)
{
    return (static_cast<std::uint64_t>(renderToken) << 32) | (jobIndex << 3) | (worker & 7);
}
constexpr int JobContext_Worker(std::uint64_t context)
{
    return static_cast<int>(context & 7);
}
constexpr std::uint32_t JobContext_JobIndex(std::uint64_t context)
{
    return static_cast<std::uint32_t>(context) >> 3;
}
void* JobContext_RenderContext(std::uint64_t context);

// Appends {callback, data, value, 0}; returns the job index. A phase without a job array (before the
// workers start) adds nothing and returns 0; a full phase adds nothing, reports it and returns -1.
int PhaseJob_Add(int phase, JobCallback callback, void* data, std::uint32_t value);
// Appends {callback, data, 0, (after << 16) | 0x20}: runs once job `after` of the phase is done.
int PhaseJob_AddAfter(int phase, int after, JobCallback callback, void* data);
// Reserves T + 1 jobs: a barrier-open job, T - 1 barrier-wait jobs and the job; returns the job's index.
int PhaseJob_AddBarriered(int phase, JobCallback callback, void* data, std::uint32_t value);
// Phase 9: the static collision update job, then a barrier (T + 1 jobs).
int PhaseJob_AddCollisionUpdate(void* data, std::uint32_t value);

void PhaseBarrier_Open(void* data, std::uint32_t value, std::uint64_t context);
void PhaseBarrier_Wait(void* data, std::uint32_t value, std::uint64_t context);
// Waits until the job's done bit is set.
void Job_WaitDone(const Job* job);

// Frame start: current phase -1, the job count of every parallel phase 0 (serial phases keep the jobs
// that wait for their next run), then the render layer's reset hook.
void Phases_Reset();
// Phases 0..36.
void Phases_RunParallel(int phase);
// Phase 37: as a parallel phase, each thread's render context in the job context.
void Phases_RunDrawPrepare();
// Phase 38: as a parallel phase; the main thread runs the draw submission hook (which helps with jobs
// through Phases_RunNextJob) and then any remaining jobs.
void Phases_RunDraw();
// Phases 39 and 40: every job and task in order on the main thread, without threading.
void Phases_RunSerial(int phase);
// During phase 38 on the main thread: takes and runs the next job; false when none is left.
bool Phases_RunNextJob();

// Builds the job list of a phase from its tasks, taking their slots from the phase's count so that
// jobs added later go after them (run by the phase runners; exposed for tests).
int Phases_BuildJobs(int phase);

// The render layer's part of the phases, set before the workers start.
struct PhaseRenderHooks
{
    void (*frameReset)() = nullptr;                // Phases_Reset: view jobs of phase 31, occlusion counters
    void (*setJobsRunning)(int running) = nullptr; // the device's jobs-running flag around parallel phases
    void (*submitDraw)() = nullptr;                // phase 38 submission loop on the main thread
};
void Phases_SetRenderHooks(const PhaseRenderHooks& hooks);
// Whether the game is paused (mode word bit 0); null means never paused.
void Phases_SetPausedQuery(bool (*isPaused)());
// The per-thread render contexts handed to phase-37 jobs (worker 0..7; null clears).
void Phases_SetRenderContext(int worker, void* renderContext);
// The static collision update job that PhaseJob_AddCollisionUpdate queues (set by the collision layer).
void Phases_SetCollisionUpdateJob(JobCallback job);
