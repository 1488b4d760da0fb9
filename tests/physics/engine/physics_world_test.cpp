#include "core/frame_phase.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "physics/engine/physics_body_group.h"
#include "physics/engine/rigid_primitives.h"
#include "physics_engine_fixture.h"

#include <algorithm>
#include <vector>

namespace
{

using PhysicsWorldTest = PhysicsEngineTest;

std::vector<int> TaskPhases(const PhysicsWorld* w)
{
    std::vector<int> phases;
    for (const TaskNode* t = w->tasks; t; t = t->ownerNext)
        phases.push_back(static_cast<int>(t->phase));
    std::sort(phases.begin(), phases.end());
    return phases;
}

TEST_F(PhysicsWorldTest, InitRegistersThreeTasksAndDoublesTheLimits)
{
    MakeWorld();
    EXPECT_EQ(TaskPhases(world), (std::vector<int>{1, 17, 38}));
    EXPECT_EQ(PhysicsStepSettings_Get().narrowPhaseLimit1, 32);
    EXPECT_EQ(PhysicsStepSettings_Get().narrowPhaseLimit2, 64);
    EXPECT_EQ(PhysicsWorld_Instance(), world);
    EXPECT_NE(PhysicsWorld_Id(), 0u);
    for (const PhysicsSubWorld& sub : world->subWorlds)
    {
        EXPECT_NE(sub.block, nullptr);
        EXPECT_EQ(sub.lists[kListDynamic].capacity, kSubWorldDynamicCapacity);
    }
    PhysicsLimits_Set(-1, 5);
    EXPECT_EQ(PhysicsStepSettings_Get().narrowPhaseLimit1, 16);
    EXPECT_EQ(PhysicsStepSettings_Get().narrowPhaseLimit2, 32);
}

TEST_F(PhysicsWorldTest, AFailingSubWorldReturnsItsErrorAndRegistersNoTask)
{
    world = static_cast<PhysicsWorld*>(PhysicsWorld_BootCreate());
    ASSERT_NE(world, nullptr);
    int dummy = 0;
    world->subWorlds[3].lists[kListPairs].items = &dummy; // already bound
    EXPECT_EQ(PhysicsWorld_BootFinish(world), CO_E_ALREADYINITIALIZED);
    world->subWorlds[3].lists[kListPairs].items = nullptr;
    EXPECT_EQ(world->tasks, nullptr);
    EXPECT_EQ(PhysicsWorld_Instance(), nullptr);
    EXPECT_EQ(PhysicsStepSettings_Get().narrowPhaseLimit1, 16);
}

TEST_F(PhysicsWorldTest, SubStepsFollowTheFrameStep)
{
    MakeWorld();
    PhysicsWorld_BeginStep(world, 1.0f / 60.0f);
    EXPECT_EQ(PhysicsStepSettings_Get().subStepCount, 3);
    PhysicsWorld_BeginStep(world, 1.0f / 30.0f);
    EXPECT_EQ(PhysicsStepSettings_Get().subStepCount, 6);
    EXPECT_FLOAT_EQ(PhysicsStepSettings_Get().halfStepTime, 1.0f / 60.0f);
    PhysicsSubWorld& sub = world->subWorlds[0];
    PhysicsStepParams_Init(3, &sub, 1.0f / 60.0f, 1, true);
    EXPECT_EQ(sub.subStepCount, 3);
    PhysicsStepParams_Init(3, &sub, 1.0f / 30.0f, 1, true);
    EXPECT_EQ(sub.subStepCount, 6);
}

TEST_F(PhysicsWorldTest, EndFrameVisitsLiveObjectsAndDestroysReleased)
{
    MakeWorld();
    BodyCreateRecord d = BodyCreateRecord_Make(kBodySphere, 0.5f, 0, 0, Material());
    PhysicsBodyProxy* keep = PhysicsWorld_CreateFromDescLocked(world, &d);
    PhysicsBodyProxy* gone = PhysicsWorld_CreateFromDescLocked(world, &d);
    ASSERT_TRUE(keep && gone);
    static_cast<RigidBody*>(keep->body)->supportBody = gone->body;
    keep->proxyFlags |= kProxyRegistered;
    gone->objectClass->release(gone);
    EXPECT_EQ(PhysicsObjectList_Release(gone), E_INVALIDARG); // a second release changes nothing
    PhysicsWorld_EndFrame(world, 0, 0);
    EXPECT_EQ(static_cast<RigidBody*>(keep->body)->supportBody, nullptr);
    EXPECT_EQ(keep->proxyFlags & kProxyRegistered, 0);
    EXPECT_EQ(PhysicsObjectList_Get().released.count, 0);
    EXPECT_EQ(PhysicsObjectList_Get().live.count, 1);
}

TEST_F(PhysicsWorldTest, AFullBroadphaseIsReportedOncePerFrame)
{
    MakeWorld();
    BodyCreateRecord d = BodyCreateRecord_Make(kBodySphere, 0.5f, 0, 0, Material());
    PhysicsBodyProxy* p = PhysicsWorld_CreateFromDescLocked(world, &d);
    for (std::uint32_t i = 0; i < kBroadphaseEntryCapacity + 5; ++i)
        PhysicsWorld_AddBroadphaseEntry(world, Vec4{static_cast<float>(i) * 3.0f, 0, 0, 0}, Vec4{1, 1, 1, 0}, p);
    EXPECT_EQ(world->broadphase.refusedThisFrame, 5u);
    PhysicsWorld_EndFrame(world, 0, 0);
    EXPECT_EQ(world->refusalsReported, 1u);
    EXPECT_EQ(world->broadphase.refusedThisFrame, 0u);
    EXPECT_EQ(world->broadphase.entryCount, 0u);
}

TEST_F(PhysicsWorldTest, IslandsQueueHeaviestFirstAndFinishBehindABarrier)
{
    ASSERT_EQ(Platform_Init(), S_OK);
    Workers_OverrideProcessorCount(2);
    ASSERT_EQ(Workers_Start(), S_OK);
    MakeWorld();
    Phases_Reset();
    // No entry: nothing is queued.
    EXPECT_EQ(PhysicsWorld_QueueIslands(world), 0u);
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhysicsPhaseIslands)), 0);

    PhysicsBodyGroup groups[4] = {};
    const std::int32_t weights[4] = {20, 2, 9, 5};
    for (int i = 0; i < 4; ++i)
    {
        groups[i].kind = kObjectKindGroup;
        groups[i].weight = weights[i];
        groups[i].collideMask = groups[i].collideGroups = 0xFFFFFFFFu;
        PhysicsWorld_AddBroadphaseEntry(world, Vec4{static_cast<float>(i) * 10.0f, 0, 0, 0}, Vec4{1, 1, 1, 0},
                                        &groups[i]);
    }
    PhysicsWorld_SetSuspended(world, true);
    EXPECT_EQ(PhysicsWorld_QueueIslands(world), 0u);
    PhysicsWorld_SetSuspended(world, false);
    EXPECT_EQ(PhysicsWorld_QueueIslands(world), 4u);
    const FramePhase* phase = Phases_Record(kPhysicsPhaseIslands);
    std::vector<std::uint32_t> order;
    int firstFinish = -1, lastStep = -1;
    for (int j = 0; j < FramePhase_JobCount(phase); ++j)
    {
        const Job& job = phase->jobs[j];
        if (job.callback == &PhysicsWorld_IslandStepJob)
        {
            order.push_back(world->broadphase.islandArea[job.value - 1].weight);
            lastStep = j;
        }
        else if (job.callback == &PhysicsWorld_IslandFinishJob && firstFinish < 0)
        {
            firstFinish = j;
        }
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{20, 9, 5, 2}));
    ASSERT_GT(firstFinish, lastStep);
    // A barrier stands between the last step job and the first finish job.
    bool barrier = false;
    for (int j = lastStep + 1; j < firstFinish; ++j)
        barrier = barrier || phase->jobs[j].callback == &PhaseBarrier_Open;
    EXPECT_TRUE(barrier);

    delete world;
    world = nullptr;
    Workers_Stop();
    Workers_OverrideProcessorCount(0);
    Platform_Shutdown();
}

TEST_F(PhysicsWorldTest, IslandStepGathersMembersIntoTheThreadsSubWorld)
{
    MakeWorld();
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyBox, 0.5f, 0.5f, 0.5f, Material());
    PhysicsBodyProxy* a = PhysicsWorld_CreateFromDescLocked(world, &d);
    PhysicsBodyProxy* b = PhysicsWorld_CreateFromDescLocked(world, &d);
    const Vec4 zero{0, 0, 0, 0};
    b->objectClass->setState(b, Vec4{0.9f, 0, 0, 0}, Quat{0, 0, 0, 1}, zero, zero);
    PhysicsWorld_BeginStep(world, 1.0f / 60.0f);
    for (PhysicsBodyProxy* p : {a, b})
    {
        Vec4 c, h;
        PhysicsBody_GetBounds(p, &h, &c);
        PhysicsWorld_AddBroadphaseEntry(world, c, h, p);
        p->proxyFlags |= kProxyRegistered;
    }
    ASSERT_EQ(Broadphase_BuildIslands(&world->broadphase, nullptr, nullptr), S_OK);
    ASSERT_EQ(world->broadphase.islandCount, 1u);
    PhysicsWorld_IslandStepJob(world, 0, JobContext_Make(0, 5));
    const PhysicsSubWorld& sub = world->subWorlds[5];
    EXPECT_EQ(sub.lists[kListDynamic].count, 2u);
    EXPECT_EQ(a->body->subWorld, &sub);
    EXPECT_EQ(a->proxyFlags & kProxyRegistered, 0);
    EXPECT_FLOAT_EQ(sub.subStepTime, 1.0f / 180.0f);
    EXPECT_FLOAT_EQ(sub.gravity.y, -9.79763f);
}

} // namespace
