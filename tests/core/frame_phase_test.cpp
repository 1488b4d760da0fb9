#include "core/frame_phase.h"
#include "core/handle_object.h"
#include "core/lock.h"
#include "core/platform_init.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "core/worker_set.h"
#include "core/workers.h"
#include "runtime_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Record
{
    std::mutex mutex;
    std::vector<int> order; // values in the order the jobs ran
    std::set<int> workers;  // worker indices seen
    std::atomic<int> count{0};
    std::atomic<int> threading{0};

    void Add(int value, std::uint64_t context)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(value);
        workers.insert(JobContext_Worker(context));
        EXPECT_EQ(JobContext_Worker(context), Thread_WorkerIndex());
        threading += static_cast<int>(ThreadingActive.load());
        count += 1;
    }
};

void RecordJob(void* data, std::uint32_t value, std::uint64_t context)
{
    static_cast<Record*>(data)->Add(static_cast<int>(value), context);
}

// Runs long enough for other threads to take later jobs meanwhile.
void SlowRecordJob(void* data, std::uint32_t value, std::uint64_t context)
{
    volatile unsigned sink = 0;
    for (int i = 0; i < 20000; ++i)
    {
        sink = sink + static_cast<unsigned>(i);
    }
    RecordJob(data, value, context);
}

using Phases = WorkersTest;

void Nothing(void*, std::uint32_t, std::uint64_t) {}

TEST_F(Phases, ThreadCountIsTheProcessorsUpToEight)
{
    struct Case
    {
        int processors;
        int threads;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{16, 8}})
    {
        Workers_Stop();
        Workers_OverrideProcessorCount(c.processors);
        ASSERT_EQ(Workers_Start(), S_OK);
        EXPECT_EQ(Workers_ThreadCount(), c.threads) << c.processors << " processors";
    }
}

TEST_F(Phases, WorkersCarryTheirNames)
{
    std::set<std::string> names;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name))
            {
                names.insert(name);
            }
        }
        closedir(tasks);
    }
    // The kernel keeps 15 characters of "core::worker_thread(%d)".
    EXPECT_EQ(names.count("core::worker_th"), 1u);
}

TEST_F(Phases, OneJobRunsOnTheMainThreadAlone)
{
    Record record;
    PhaseJob_Add(3, &RecordJob, &record, 1);
    Phases_RunParallel(3);
    EXPECT_EQ(record.count.load(), 1);
    EXPECT_EQ(record.workers, std::set<int>{0});
    EXPECT_EQ(record.threading.load(), 1);
    EXPECT_EQ(ThreadingActive.load(), 0u);
}

TEST_F(Phases, EveryJobRunsOnceAcrossTheThreads)
{
    Record record;
    for (int i = 0; i < 400; ++i)
    {
        EXPECT_EQ(PhaseJob_Add(22, &SlowRecordJob, &record, static_cast<std::uint32_t>(i)), i);
    }
    Phases_RunParallel(22);
    ASSERT_EQ(record.count.load(), 400);
    std::vector<int> sorted = record.order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_EQ(sorted[i], i);
    }
    EXPECT_EQ(record.threading.load(), 400);
    for (int i = 0; i < 400; ++i)
    {
        EXPECT_NE(Phases_Record(22)->jobs[i].flags & kJobDone, 0u);
    }
}

TEST_F(Phases, RunAtBuildTasksRunFirstAndAreNotCounted)
{
    Record record;
    PhaseJob_Add(5, &RecordJob, &record, 1);
    TaskNode* task = TaskRegistry_Add(5, &RecordJob, &record, 0);
    task->flags |= kJobRunAtBuild;
    EXPECT_EQ(Phases_BuildJobs(5), 1);
    EXPECT_EQ(record.order, std::vector<int>{0});
    EXPECT_NE(Phases_Record(5)->jobs[FramePhaseTable[5].capacity - 1].flags & kJobDone, 0u);
    TaskNode_Free(task);
}

TEST_F(Phases, WhilePausedOnlyTasksFlaggedToRunWhilePausedRun)
{
    Record record;
    TaskNode* plain = TaskRegistry_Add(12, &RecordJob, &record, 1);
    TaskNode* paused = TaskRegistry_Add(12, &RecordJob, &record, 2);
    paused->flags |= kJobRunWhilePaused;
    Phases_SetPausedQuery([] { return true; });
    Phases_RunParallel(12);
    EXPECT_EQ(record.order, std::vector<int>{2});
    TaskNode_Free(paused);
    record.order.clear();
    Phases_RunParallel(12);
    EXPECT_TRUE(record.order.empty());
    Phases_SetPausedQuery(nullptr);
    Phases_RunParallel(12);
    EXPECT_EQ(record.order, std::vector<int>{1});
    TaskNode_Free(plain);
}

struct BarrierCheck
{
    std::atomic<int> before{0};
    std::atomic<int> after{0};
    int beforeSeenByBarriered = -1;
    int afterSeenByBarriered = -1;
};

void CountBefore(void* data, std::uint32_t, std::uint64_t)
{
    volatile unsigned sink = 0;
    for (int i = 0; i < 5000; ++i)
    {
        sink = sink + static_cast<unsigned>(i);
    }
    static_cast<BarrierCheck*>(data)->before += 1;
}

void CountAfter(void* data, std::uint32_t, std::uint64_t)
{
    static_cast<BarrierCheck*>(data)->after += 1;
}

void Barriered(void* data, std::uint32_t, std::uint64_t)
{
    auto* check = static_cast<BarrierCheck*>(data);
    check->beforeSeenByBarriered = check->before.load();
    check->afterSeenByBarriered = check->after.load();
}

TEST_F(Phases, BarrieredTasksRunAloneBetweenTheOtherJobs)
{
    BarrierCheck check;
    for (int i = 0; i < 64; ++i)
    {
        PhaseJob_Add(14, &CountBefore, &check, 0);
    }
    // Tasks are listed newest first: the kind-3 task comes first, the counters after it.
    TaskNode* after = TaskRegistry_Add(14, &CountAfter, &check, 0);
    TaskNode* lone = TaskRegistry_AddKind3(14, &Barriered, &check);
    const int threads = Workers_ThreadCount();
    EXPECT_EQ(Phases_BuildJobs(14), 64 + 1 + 2 * threads + 1);
    Phases_Reset();
    for (int i = 0; i < 64; ++i)
    {
        PhaseJob_Add(14, &CountBefore, &check, 0);
    }
    Phases_RunParallel(14);
    EXPECT_EQ(check.beforeSeenByBarriered, 64);
    EXPECT_EQ(check.afterSeenByBarriered, 0);
    EXPECT_EQ(check.after.load(), 1);
    TaskNode_Free(after);
    TaskNode_Free(lone);
}

TEST_F(Phases, AddBarrieredRunsAfterEveryEarlierJob)
{
    BarrierCheck check;
    for (int i = 0; i < 100; ++i)
    {
        PhaseJob_Add(19, &CountBefore, &check, 0);
    }
    const int index = PhaseJob_AddBarriered(19, &Barriered, &check, 0);
    EXPECT_EQ(index, 100 + Workers_ThreadCount());
    PhaseJob_Add(19, &CountAfter, &check, 0);
    Phases_RunParallel(19);
    EXPECT_EQ(check.beforeSeenByBarriered, 100);
    EXPECT_EQ(check.after.load(), 1);
}

struct Dependency
{
    std::atomic<int> firstDone{0};
    int seen = -1;
};

void First(void* data, std::uint32_t, std::uint64_t)
{
    volatile unsigned sink = 0;
    for (int i = 0; i < 200000; ++i)
    {
        sink = sink + static_cast<unsigned>(i);
    }
    static_cast<Dependency*>(data)->firstDone = 1;
}

void Second(void* data, std::uint32_t, std::uint64_t)
{
    auto* d = static_cast<Dependency*>(data);
    d->seen = d->firstDone.load();
}

TEST_F(Phases, AddAfterWaitsForTheNamedJob)
{
    Dependency d;
    const int first = PhaseJob_Add(25, &First, &d, 0);
    const int second = PhaseJob_AddAfter(25, first, &Second, &d);
    EXPECT_EQ(Phases_Record(25)->jobs[second].flags, (static_cast<std::uint32_t>(first) << 16) | kJobWaitForJob);
    Phases_RunParallel(25);
    EXPECT_EQ(d.seen, 1);
}

TEST_F(Phases, ImpossibleWaitsAreReportedInsteadOfHanging)
{
    DiagCapture capture;
    Record record;
    const int index = PhaseJob_AddAfter(26, 5, &RecordJob, &record); // names a job that does not exist
    EXPECT_EQ(Phases_Record(26)->jobs[index].flags & kJobWaitForJob, 0u);
    // A hand-made wait for a job past the end of the run.
    const int other = PhaseJob_Add(26, &RecordJob, &record, 1);
    Phases_Record(26)->jobs[other].flags = (1000u << 16) | kJobWaitForJob;
    Phases_RunParallel(26);
    EXPECT_EQ(record.count.load(), 2);
    EXPECT_TRUE(capture.Contains("does not run"));
}

TEST_F(Phases, FullPhasesRefuseMoreJobsWithoutOverrunning)
{
    DiagCapture capture;
    Record record;
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_EQ(PhaseJob_Add(0, &RecordJob, &record, static_cast<std::uint32_t>(i)), i);
    }
    EXPECT_EQ(PhaseJob_Add(0, &RecordJob, &record, 99), -1);
    EXPECT_EQ(PhaseJob_AddBarriered(0, &RecordJob, &record, 99), -1);
    TaskNode* task = TaskRegistry_Add(0, &RecordJob, &record, 77);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(0)), 16);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(1)), 0);
    Phases_RunParallel(0);
    EXPECT_EQ(record.count.load(), 16);
    EXPECT_TRUE(capture.Contains("is full"));
    TaskNode_Free(task);
    // A barriered add that does not fit reserves nothing.
    Phases_Reset();
    for (int i = 0; i < 16 - Workers_ThreadCount(); ++i)
    {
        PhaseJob_Add(0, &RecordJob, &record, 0);
    }
    EXPECT_EQ(PhaseJob_AddBarriered(0, &RecordJob, &record, 0), -1);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(0)), 16 - Workers_ThreadCount());
}

TEST_F(Phases, SerialPhasesRunJobsThenTasksInOrderOnTheMainThread)
{
    Record record;
    TaskNode* task = TaskRegistry_Add(kPhaseCleanup, &RecordJob, &record, 3);
    PhaseJob_Add(kPhaseCleanup, &RecordJob, &record, 1);
    PhaseJob_Add(kPhaseCleanup, &RecordJob, &record, 2);
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(record.order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(record.workers, std::set<int>{0});
    EXPECT_EQ(record.threading.load(), 0);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhaseCleanup)), 0);
    TaskNode_Free(task);
}

struct Later
{
    Record* record;
    TaskNode* victim;
};

void AddLaterPhaseJob(void* data, std::uint32_t, std::uint64_t)
{
    auto* later = static_cast<Later*>(data);
    PhaseJob_Add(30, &RecordJob, later->record, 30);
    TaskNode_Free(later->victim);
}

TEST_F(Phases, WorkAddedDuringAPhaseReachesLaterPhasesOfTheFrame)
{
    Record record;
    Later later{&record, TaskRegistry_Add(31, &RecordJob, &record, 31)};
    PhaseJob_Add(20, &AddLaterPhaseJob, &later, 0);
    for (int p = 0; p <= kPhaseLastParallel; ++p)
    {
        Phases_RunParallel(p);
    }
    // The job added to phase 30 ran; the task freed before phase 31 began did not.
    EXPECT_EQ(record.order, std::vector<int>{30});
}

// A task of the running phase that adds jobs to that same phase.
struct SamePhaseAdder
{
    Record* record;
    int phase;
    int adds;
    int firstAdded = -2;
};

void AddToOwnPhase(void* data, std::uint32_t value, std::uint64_t context)
{
    auto* adder = static_cast<SamePhaseAdder*>(data);
    RecordJob(adder->record, value, context);
    for (int i = 0; i < adder->adds; ++i)
    {
        const int index = PhaseJob_Add(adder->phase, &RecordJob, adder->record, 100 + static_cast<std::uint32_t>(i));
        if (i == 0)
        {
            adder->firstAdded = index;
        }
    }
}

class PhasesOnOneThread : public WorkersTest
{
protected:
    int Threads() const override { return 1; }
};

TEST_F(PhasesOnOneThread, JobsAddedToTheRunningPhaseNeverTakeTheSlotOfAJobStillToRun)
{
    // Tasks are listed newest first: A (which adds two jobs) runs before B.
    Record record;
    SamePhaseAdder adder{&record, 5, 2};
    PhaseJob_Add(5, &RecordJob, &record, 0);
    TaskNode* b = TaskRegistry_Add(5, &RecordJob, &record, 2);
    TaskNode* a = TaskRegistry_Add(5, &AddToOwnPhase, &adder, 1);
    Phases_RunParallel(5);
    EXPECT_EQ(record.order, (std::vector<int>{0, 1, 2})) << "the added jobs are not part of this run";
    EXPECT_EQ(adder.firstAdded, 3) << "added after every job of the run";
    // They wait for the phase's next run: after this frame's, they are all that is left.
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(5)), 2);
    TaskNode_Free(a);
    TaskNode_Free(b);
    record.order.clear();
    Phases_RunParallel(5);
    EXPECT_EQ(record.order, (std::vector<int>{100, 101}));
    record.order.clear();
    Phases_RunParallel(5);
    EXPECT_TRUE(record.order.empty()) << "a run consumes its jobs";
}

TEST_F(Phases, BuildingAPhaseTakesItsSlotsSoLaterJobsGoAfterTheBarriers)
{
    Record record;
    PhaseJob_Add(12, &RecordJob, &record, 0);
    TaskNode* around = TaskRegistry_Add(12, &RecordJob, &record, 1);
    around->flags |= kJobBarrierBefore | kJobBarrierAfter;
    TaskNode* early = TaskRegistry_Add(12, &RecordJob, &record, 2);
    early->flags |= kJobRunAtBuild;
    const int threads = Workers_ThreadCount();
    const int n = Phases_BuildJobs(12);
    ASSERT_EQ(n, 1 + 2 * threads + 1);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(12)), n);
    const Job* jobs = Phases_Record(12)->jobs;
    std::vector<std::uint32_t> built;
    for (int i = 0; i < n; ++i)
    {
        built.push_back(jobs[i].flags);
    }
    EXPECT_EQ(PhaseJob_Add(12, &Nothing, nullptr, 0), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(jobs[i].flags, built[i]) << "job " << i;
    }
    // The run-at-build task kept the last slot; adders stop short of it.
    const int capacity = FramePhaseTable[12].capacity;
    EXPECT_EQ(jobs[capacity - 1].callback, &RecordJob);
    DiagCapture capture;
    while (PhaseJob_Add(12, &Nothing, nullptr, 0) >= 0)
    {
    }
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(12)), capacity - 1);
    EXPECT_EQ(jobs[capacity - 1].callback, &RecordJob);
    TaskNode_Free(around);
    TaskNode_Free(early);
}

struct BarrierAdder
{
    std::atomic<int> runs{0};
    int phase;
};

void AddBarrieredToOwnPhase(void* data, std::uint32_t, std::uint64_t)
{
    auto* adder = static_cast<BarrierAdder*>(data);
    adder->runs += 1;
    PhaseJob_AddBarriered(adder->phase, &Nothing, nullptr, 0);
}

TEST_F(Phases, ABarrierAddedDuringTheRunDoesNotOpenAnyBarrierOfThatRun)
{
    // Every frame: jobs, a barriered task, and jobs that add barriered jobs to the running phase.
    BarrierCheck check;
    BarrierAdder adder{{0}, 14};
    TaskNode* lone = TaskRegistry_AddKind3(14, &Barriered, &check);
    for (int frame = 0; frame < 200; ++frame)
    {
        Phases_Reset();
        check.before = 0;
        for (int i = 0; i < 16; ++i)
        {
            PhaseJob_Add(14, i % 4 == 3 ? &AddBarrieredToOwnPhase : &CountBefore,
                         i % 4 == 3 ? static_cast<void*>(&adder) : static_cast<void*>(&check), 0);
        }
        Phases_RunParallel(14);
        ASSERT_EQ(check.beforeSeenByBarriered, 12) << "frame " << frame;
        // No release of the barrier semaphore is left over for a later barrier.
        ASSERT_FALSE(Semaphore_WaitTimeout(g_workers.barrier, 0)) << "frame " << frame;
    }
    EXPECT_EQ(adder.runs.load(), 4 * 200);
    TaskNode_Free(lone);
}

TEST_F(Phases, EveryTaskRunsEachFrameWhileTheOthersAddToTheirPhase)
{
    Record record;
    std::vector<SamePhaseAdder> adders(8, SamePhaseAdder{&record, 22, 3});
    std::vector<TaskNode*> tasks;
    for (int i = 0; i < 8; ++i)
    {
        tasks.push_back(TaskRegistry_Add(22, &AddToOwnPhase, &adders[static_cast<std::size_t>(i)], 1));
        tasks.push_back(TaskRegistry_Add(22, &SlowRecordJob, &record, 2));
    }
    for (int frame = 0; frame < 100; ++frame)
    {
        Phases_Reset();
        record.order.clear();
        Phases_RunParallel(22);
        ASSERT_EQ(std::count(record.order.begin(), record.order.end(), 1), 8) << "frame " << frame;
        ASSERT_EQ(std::count(record.order.begin(), record.order.end(), 2), 8) << "frame " << frame;
        ASSERT_EQ(record.order.size(), 16u) << "frame " << frame;
    }
    for (TaskNode* task : tasks)
    {
        TaskNode_Free(task);
    }
}

struct Destroyed
{
    int releases = 0;
    int deletes = 0;
};

class Tracked : public HandleObject
{
public:
    explicit Tracked(Destroyed* d) : HandleObject(kHandleTypePlain), d_(d) {}
    ~Tracked() override { d_->deletes += 1; }
    void Release() override { d_->releases += 1; }

private:
    Destroyed* d_;
};

struct DestroyDuringPhase
{
    Tracked* object;
    Handle handle;
    HandleObject* lookedUp = reinterpret_cast<HandleObject*>(1);
    int deletesSeen = -1;
};

void DestroyTwice(void* data, std::uint32_t, std::uint64_t)
{
    auto* d = static_cast<DestroyDuringPhase*>(data);
    Object_Destroy(d->object);
    Object_Destroy(d->object);
    d->lookedUp = HandleTable_Lookup(d->handle, kHandleTypePlain);
}

TEST_F(Phases, DestroyDuringAParallelPhaseWaitsForItsEnd)
{
    Destroyed destroyed;
    DestroyDuringPhase d{new Tracked(&destroyed), 0};
    d.handle = d.object->handle;
    PhaseJob_Add(7, &DestroyTwice, &d, 0);
    Phases_RunParallel(7);
    EXPECT_EQ(d.lookedUp, nullptr);
    EXPECT_EQ(destroyed.releases, 1);
    EXPECT_EQ(destroyed.deletes, 1);
    EXPECT_EQ(HandleTable_PendingCount(), 0);
    EXPECT_EQ(HandleTable_Lookup(d.handle, kHandleTypePlain), nullptr);
}

struct DeferredDestroy
{
    Tracked* object;
};

void DestroyDeferredJob(void* data, std::uint32_t, std::uint64_t)
{
    Object_DestroyDeferred(static_cast<DeferredDestroy*>(data)->object);
}

// Every phase of one frame in order, with the jobs already queued.
void RunFramePhases()
{
    for (int p = 0; p <= kPhaseLastParallel; ++p)
    {
        Phases_RunParallel(p);
    }
    Phases_RunDrawPrepare();
    Phases_RunDraw();
    Phases_RunSerial(kPhaseCleanup);
    Phases_RunSerial(kPhaseSystemSync);
}

void RunFrame()
{
    Phases_Reset();
    RunFramePhases();
}

TEST_F(Phases, ADestroyDeferredFromTheCleanupPhaseOrAfterItIsNeverLost)
{
    struct Case
    {
        const char* name;
        int phase; // where the deferring job runs; -1 between frames
    };
    for (const Case& c :
         {Case{"cleanup job", kPhaseCleanup}, Case{"system sync job", kPhaseSystemSync}, Case{"between frames", -1}})
    {
        SCOPED_TRACE(c.name);
        Destroyed destroyed;
        DeferredDestroy d{new Tracked(&destroyed)};
        if (c.phase >= 0)
        {
            PhaseJob_Add(c.phase, &DestroyDeferredJob, &d, 0);
        }
        RunFrame();
        if (c.phase < 0)
        {
            Object_DestroyDeferred(d.object);
        }
        EXPECT_EQ(destroyed.deletes, 0) << "not seen by the run that queued it";
        RunFrame();
        EXPECT_EQ(destroyed.releases, 1);
        EXPECT_EQ(destroyed.deletes, 1);
        RunFrame();
        EXPECT_EQ(destroyed.deletes, 1);
        EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhaseCleanup)), 0);
    }
}

struct CarriedPair
{
    Record* record;
    int first = -1;
};

void AddWaitingPair(void* data, std::uint32_t, std::uint64_t)
{
    auto* pair = static_cast<CarriedPair*>(data);
    pair->first = PhaseJob_Add(kPhaseCleanup, &SlowRecordJob, pair->record, 1);
    PhaseJob_AddAfter(kPhaseCleanup, pair->first, &RecordJob, pair->record); // records 0
    PhaseJob_AddBarriered(kPhaseCleanup, &RecordJob, pair->record, 3);
}

TEST_F(Phases, JobsAddedDuringASerialRunKeepTheirOrderAndWaitsForTheNextRun)
{
    Record record;
    CarriedPair pair{&record};
    for (int i = 0; i < 5; ++i)
    {
        PhaseJob_Add(kPhaseCleanup, &Nothing, nullptr, 0);
    }
    PhaseJob_Add(kPhaseCleanup, &AddWaitingPair, &pair, 0);
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_TRUE(record.order.empty());
    EXPECT_EQ(pair.first, 6);
    Phases_Reset();
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(record.order, (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhaseCleanup)), 0);
}

struct DrawRun
{
    std::atomic<int> mismatches{0};
    std::atomic<int> runs{0};
};

int g_renderContexts[kMaxWorkerThreads];

void CheckRenderContext(void* data, std::uint32_t, std::uint64_t context)
{
    auto* run = static_cast<DrawRun*>(data);
    if (JobContext_RenderContext(context) != &g_renderContexts[JobContext_Worker(context)])
    {
        run->mismatches += 1;
    }
    run->runs += 1;
}

TEST_F(Phases, DrawJobsGetTheirThreadsRenderContext)
{
    for (int w = 0; w < kMaxWorkerThreads; ++w)
    {
        Phases_SetRenderContext(w, &g_renderContexts[w]);
    }
    DrawRun run;
    for (int i = 0; i < 200; ++i)
    {
        PhaseJob_Add(kPhaseDraw, &CheckRenderContext, &run, 0);
    }
    Phases_RunDrawPrepare();
    EXPECT_EQ(run.runs.load(), 200);
    EXPECT_EQ(run.mismatches.load(), 0);
    // Outside phase 37 the high word is 0.
    PhaseJob_Add(kPhaseAfterCameraNormal, &CheckRenderContext, &run, 0);
    Phases_RunParallel(kPhaseAfterCameraNormal);
    EXPECT_EQ(run.mismatches.load(), 1);
    for (int w = 0; w < kMaxWorkerThreads; ++w)
    {
        Phases_SetRenderContext(w, nullptr);
    }
}

std::atomic<int> g_submitted{0};
std::atomic<int> g_helped{0};
std::atomic<int> g_resets{0};
std::atomic<int> g_running{0};

TEST_F(Phases, RenderHooksJoinTheFrame)
{
    g_submitted = g_helped = g_resets = g_running = 0;
    Phases_SetRenderHooks({[] { g_resets += 1; }, [](int running) { g_running += running; },
                           []
                           {
                               g_submitted += 1;
                               EXPECT_EQ(Thread_WorkerIndex(), 0);
                               while (Phases_RunNextJob())
                               {
                                   g_helped += 1;
                               }
                           }});
    Phases_Reset();
    EXPECT_EQ(g_resets.load(), 1);
    Record record;
    for (int i = 0; i < 50; ++i)
    {
        PhaseJob_Add(kPhaseRender, &SlowRecordJob, &record, 0);
    }
    Phases_RunDraw();
    EXPECT_EQ(g_submitted.load(), 1);
    EXPECT_EQ(record.count.load(), 50);
    EXPECT_EQ(g_running.load(), 1);
    EXPECT_FALSE(Phases_RunNextJob());

    // Alone, the main thread's submission loop takes every job itself.
    Workers_Stop();
    Workers_OverrideProcessorCount(1);
    ASSERT_EQ(Workers_Start(), S_OK);
    Phases_Reset();
    g_helped = 0;
    for (int i = 0; i < 50; ++i)
    {
        PhaseJob_Add(kPhaseRender, &RecordJob, &record, 0);
    }
    Phases_RunDraw();
    EXPECT_EQ(g_helped.load(), 50);
    EXPECT_EQ(record.count.load(), 100);
}

TEST_F(Phases, AWholeFrameWithOneJobPerThreadInEveryPhase)
{
    Record record;
    for (int frame = 0; frame < 3; ++frame)
    {
        Phases_Reset();
        for (int p = 0; p < kPhaseCount; ++p)
        {
            for (int t = 0; t < Workers_ThreadCount(); ++t)
            {
                PhaseJob_Add(p, &Nothing, nullptr, 0);
            }
        }
        PhaseJob_Add(kPhaseSystemSync, &RecordJob, &record, frame);
        RunFramePhases();
        EXPECT_EQ(Phases_CurrentPhase(), kPhaseSystemSync);
    }
    EXPECT_EQ(record.order, (std::vector<int>{0, 1, 2}));
}

// Short phases back to back, as a frame runs them: fewer jobs than threads (workers released but
// perhaps not yet running when the jobs are gone), a barrier, and empty phases between. Every job
// runs once, the barriered job after every earlier one, and all threads are idle after each run (a
// release taken back from a late worker is counted idle again exactly once, or the next run hangs).
// One slot an adder was given: who added it, the value it wrote there, the index it got.
struct Claim
{
    int adder;
    std::uint32_t value;
    int index;
};

// The main thread reserves without interlocked operations while no other thread adds, and takes that
// back at frame starts; threads that start adding in the middle of its run of adds must still get
// slots of their own, and a phase that fills up must refuse exactly what does not fit.
TEST_F(Phases, SlotsTakenByTheMainThreadAndOtherThreadsAtOnceAreNeverShared)
{
    DiagCapture capture; // the phase fills up
    constexpr int kPhase = kPhaseStaticCollisionUpdate;
    const int capacity = FramePhaseTable[kPhase].capacity;
    constexpr int kOthers = 3;
    constexpr int kMainAdds = 2500;
    constexpr int kOtherAdds = 700; // with the main thread's, more than the phase holds
    int marker = 0;
    for (int round = 0; round < 20; ++round)
    {
        // Quiet frames in which only the main thread adds, long enough for it to take its bias back.
        for (int frame = 0; frame < 70; ++frame)
        {
            Phases_Reset();
            ASSERT_EQ(PhaseJob_Add(kPhase, &Nothing, &marker, 0), 0);
        }
        Phases_Reset();
        std::vector<std::vector<Claim>> claims(kOthers + 1);
        std::atomic<bool> go{false};
        std::atomic<int> ready{0};
        auto add = [&claims, &marker](int adder, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto value = static_cast<std::uint32_t>(adder << 16 | i);
                const int index = PhaseJob_Add(kPhase, &Nothing, &marker, value);
                if (index >= 0)
                {
                    claims[static_cast<std::size_t>(adder)].push_back({adder, value, index});
                }
            }
        };
        std::vector<std::thread> others;
        for (int t = 1; t <= kOthers; ++t)
        {
            others.emplace_back(
                [&go, &ready, &add, t]
                {
                    ready.fetch_add(1);
                    while (!go.load(std::memory_order_acquire))
                    {
                    }
                    add(t, kOtherAdds);
                });
        }
        while (ready.load() < kOthers)
        {
            std::this_thread::yield();
        }
        go.store(true, std::memory_order_release);
        add(0, kMainAdds);
        for (std::thread& t : others)
        {
            t.join();
        }
        const Job* jobs = Phases_Record(kPhase)->jobs;
        std::vector<int> owner(static_cast<std::size_t>(capacity), -1);
        int accepted = 0;
        for (const std::vector<Claim>& list : claims)
        {
            for (const Claim& claim : list)
            {
                ASSERT_LT(claim.index, capacity);
                ASSERT_EQ(owner[static_cast<std::size_t>(claim.index)], -1)
                    << "round " << round << ": slot " << claim.index << " given to adders "
                    << owner[static_cast<std::size_t>(claim.index)] << " and " << claim.adder;
                owner[static_cast<std::size_t>(claim.index)] = claim.adder;
                ASSERT_EQ(jobs[claim.index].value, claim.value) << "round " << round << ", slot " << claim.index;
                accepted += 1;
            }
            // One adder's slots rise in the order it took them.
            for (std::size_t i = 1; i < list.size(); ++i)
            {
                ASSERT_LT(list[i - 1].index, list[i].index);
            }
        }
        EXPECT_EQ(accepted, capacity) << "round " << round;
        EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhase)), capacity) << "round " << round;
    }
    EXPECT_TRUE(capture.Contains("is full"));
}

TEST_F(Phases, ShortPhasesBackToBackRunEveryJobOnceAndLeaveEveryThreadIdle)
{
    const int threads = Workers_ThreadCount();
    Record record;
    BarrierCheck check;
    int expected = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        Phases_Reset();
        const int jobs = 1 + frame % (threads + 1);
        for (int i = 0; i < jobs; ++i)
        {
            PhaseJob_Add(2, &RecordJob, &record, 0);
        }
        expected += jobs;
        for (int i = 0; i < 3; ++i)
        {
            PhaseJob_Add(14, &CountBefore, &check, 0);
        }
        check.before = 0;
        check.beforeSeenByBarriered = -1;
        PhaseJob_AddBarriered(14, &Barriered, &check, 0);
        Phases_RunParallel(2);
        Phases_RunParallel(3);
        Phases_RunParallel(14);
        ASSERT_EQ(record.count.load(), expected) << "frame " << frame;
        ASSERT_EQ(check.beforeSeenByBarriered, 3) << "frame " << frame;
        Workers_WaitAllIdle();
        ASSERT_EQ(__atomic_load_n(&g_workers.idle, __ATOMIC_ACQUIRE), threads) << "frame " << frame;
    }
}

TEST_F(Phases, ScratchIsCarvedPerWorker)
{
    auto* base = static_cast<std::uint8_t*>(Platform_Scratch());
    ASSERT_NE(base, nullptr);
    for (int w = 0; w < kMaxWorkerThreads; ++w)
    {
        EXPECT_EQ(Worker_Scratch(w), base + w * kWorkerScratchStride);
        const WorkerScratchRecord* record = Worker_ScratchRecord(w);
        EXPECT_EQ(record->top, base + w * kWorkerScratchStride + kWorkerScratchWorkArea);
        EXPECT_EQ(record->base, record->top);
        EXPECT_EQ(record->capacity, 512u);
        EXPECT_EQ(Worker_SmallScratch(w), base + 2 * 1024 * 1024 + w * kWorkerSmallScratchSize);
    }
    EXPECT_EQ(Worker_Scratch(8), nullptr);
}

// One set of checks at the thread counts the runner treats differently: one thread takes every job
// alone with plain claims, more threads take runs of consecutive jobs with interlocked adds.
class PhasesAt : public WorkersTest, public testing::WithParamInterface<int>
{
protected:
    int Threads() const override { return GetParam(); }
};

// Per job the times it ran; per worker the last index it ran (jobs a thread takes come in order).
struct Tally
{
    std::vector<std::atomic<int>> runs;
    std::atomic<int> lastByWorker[kMaxWorkerThreads];
    std::atomic<int> outOfOrder{0};
    std::atomic<int> workerMismatches{0};

    explicit Tally(int jobs) : runs(static_cast<std::size_t>(jobs)) { Restart(); }
    void Restart()
    {
        for (std::atomic<int>& r : runs)
        {
            r = 0;
        }
        for (std::atomic<int>& last : lastByWorker)
        {
            last = -1;
        }
    }
};

void TallyJob(void* data, std::uint32_t value, std::uint64_t context)
{
    auto* tally = static_cast<Tally*>(data);
    const int worker = JobContext_Worker(context);
    if (worker != Thread_WorkerIndex() || static_cast<int>(JobContext_JobIndex(context)) != static_cast<int>(value))
    {
        tally->workerMismatches += 1;
    }
    if (tally->lastByWorker[worker].exchange(static_cast<int>(value)) >= static_cast<int>(value))
    {
        tally->outOfOrder += 1;
    }
    tally->runs[value] += 1;
}

TEST_P(PhasesAt, ManyShortJobsRunOnceEachAndInIndexOrderOnEveryThread)
{
    constexpr int kJobs = 6000;
    Tally tally(kJobs);
    for (int frame = 0; frame < 20; ++frame)
    {
        Phases_Reset();
        tally.Restart();
        for (int i = 0; i < kJobs; ++i)
        {
            ASSERT_EQ(PhaseJob_Add(kPhaseRender, &TallyJob, &tally, static_cast<std::uint32_t>(i)), i);
        }
        Phases_RunDraw();
        for (int i = 0; i < kJobs; ++i)
        {
            ASSERT_EQ(tally.runs[static_cast<std::size_t>(i)].load(), 1) << "frame " << frame << ", job " << i;
            ASSERT_NE(Phases_Record(kPhaseRender)->jobs[i].flags & kJobDone, 0u) << "frame " << frame;
        }
        ASSERT_EQ(tally.outOfOrder.load(), 0) << "frame " << frame;
        ASSERT_EQ(tally.workerMismatches.load(), 0) << "frame " << frame;
        ASSERT_FALSE(Phases_RunNextJob());
    }
}

// Job i waits for job i - 1: a chain across every run of claimed jobs, which must neither hang nor
// let a job start before its predecessor ended.
struct Chain
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> overlaps{0};
    std::atomic<int> running{0};
};

void ChainLink(void* data, std::uint32_t, std::uint64_t context)
{
    auto* chain = static_cast<Chain*>(data);
    if (chain->running.fetch_add(1) != 0)
    {
        chain->overlaps += 1;
    }
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        chain->order.push_back(static_cast<int>(JobContext_JobIndex(context)));
    }
    chain->running.fetch_sub(1);
}

TEST_P(PhasesAt, AChainOfWaitsRunsInOrderAcrossClaims)
{
    constexpr int kLinks = 600;
    Chain chain;
    int previous = PhaseJob_Add(kPhaseRender, &ChainLink, &chain, 0);
    for (int i = 1; i < kLinks; ++i)
    {
        previous = PhaseJob_AddAfter(kPhaseRender, previous, &ChainLink, &chain);
    }
    Phases_RunDraw();
    ASSERT_EQ(chain.order.size(), static_cast<std::size_t>(kLinks));
    for (int i = 0; i < kLinks; ++i)
    {
        ASSERT_EQ(chain.order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(chain.overlaps.load(), 0);
}

TEST_P(PhasesAt, BarrieredJobsAndTheMainThreadsHelpSeeEveryEarlierJob)
{
    g_helped = 0;
    Phases_SetRenderHooks({nullptr, nullptr,
                           []
                           {
                               while (Phases_RunNextJob())
                               {
                                   g_helped += 1;
                               }
                           }});
    for (int frame = 0; frame < 50; ++frame)
    {
        Phases_Reset();
        BarrierCheck check;
        for (int i = 0; i < 40; ++i)
        {
            PhaseJob_Add(kPhaseRender, &CountBefore, &check, 0);
        }
        PhaseJob_AddBarriered(kPhaseRender, &Barriered, &check, 0);
        PhaseJob_Add(kPhaseRender, &CountAfter, &check, 0);
        Phases_RunDraw();
        ASSERT_EQ(check.beforeSeenByBarriered, 40) << "frame " << frame;
        ASSERT_EQ(check.after.load(), 1) << "frame " << frame;
        ASSERT_FALSE(Semaphore_WaitTimeout(g_workers.barrier, 0)) << "frame " << frame;
    }
    // Alone, the main thread's help takes every job, the barrier's among them.
    if (GetParam() == 1)
    {
        EXPECT_EQ(g_helped.load(), 50 * (40 + 2 + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, PhasesAt, testing::Values(1, 2, 8),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(PhasesWithoutWorkers, AddingBeforeTheStartAddsNothing)
{
    EXPECT_EQ(PhaseJob_Add(3, &Nothing, nullptr, 0), 0);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(3)), 0);
    EXPECT_EQ(PhaseJob_Add(41, &Nothing, nullptr, 0), -1);
    Phases_RunParallel(3);
    Phases_RunSerial(kPhaseCleanup);
}

} // namespace
