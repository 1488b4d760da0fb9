// The model and texture kinds of the resource registry's objects loaded through the loader: a shared
// request, the ready and failed ends, and the delayed or immediate end of their content.
#include "core/frame_phase.h"
#include "core/memory_heap.h"
#include "core/workers.h"
#include "render/motion_player_resource.h"
#include "render/resource_kinds.h"
#include "resource/keyed_request.h"
#include "resource/model_resource_manager.h"
#include "resource/request_pipeline.h"
#include "resource/resource_holder.h"
#include "resource_object_test_support.h"

namespace
{

using namespace rtest;

struct ModelTableDouble
{
    int model = 0;
    int refs = 0;
    int immediate = 0;
    int deferred = 0;
    std::vector<std::int32_t> steps;
};
ModelTableDouble g_table;

void* DoubleCreate(WorkerAllocFn, WorkerFreeFn)
{
    return &g_table;
}
void DoubleDestroy(void*) {}
HRESULT DoubleSetJob(void*, void*, std::uint32_t, const char*, const char*, std::uint32_t, std::int32_t)
{
    return S_OK;
}
std::int32_t DoubleStep(void*)
{
    if (g_table.steps.empty())
        return kModelStepRunning;
    const std::int32_t r = g_table.steps.front();
    g_table.steps.erase(g_table.steps.begin());
    return r;
}
void DoubleReset(void*) {}
void* DoubleAddRefByIndex(std::int32_t)
{
    g_table.refs += 1;
    return &g_table.model;
}
void DoubleRenderModelRelease(void*)
{
    g_table.refs -= 1;
}
void DoubleAddRef(void*)
{
    g_table.refs += 1;
}
void DoubleReleaseImmediate(void*)
{
    g_table.refs -= 1;
    g_table.immediate += 1;
}
void DoubleReleaseDeferred(void*)
{
    g_table.refs -= 1;
    g_table.deferred += 1;
}

int g_readyCalls = 0;
void CountReady(ResourceObject*, std::uintptr_t, std::uintptr_t)
{
    g_readyCalls += 1;
}

class ModelResourceKindTest : public ResourceObjectTest
{
protected:
    void SetUp() override
    {
        ResourceObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        g_table = ModelTableDouble{};
        g_readyCalls = 0;
        ModelWorkerOps ops;
        ops.create = &DoubleCreate;
        ops.destroy = &DoubleDestroy;
        ops.setJob = &DoubleSetJob;
        ops.stepJob = &DoubleStep;
        ops.resetJob = &DoubleReset;
        ops.modelAddRefByIndex = &DoubleAddRefByIndex;
        ops.renderModelRelease = &DoubleRenderModelRelease;
        ResourceLoader_SetModelWorkerOps(&ops);
        loader_->worker = ops.create(&ResourceLoader_WorkerAlloc, &ResourceLoader_WorkerFree);
        ModelResourceRenderOps render;
        render.addRef = &DoubleAddRef;
        render.releaseImmediate = &DoubleReleaseImmediate;
        render.releaseDeferred = &DoubleReleaseDeferred;
        ModelResource_SetRenderOps(render);
    }
    void TearDown() override
    {
        ModelResource_SetRenderOps({});
        ResourceObjectTest::TearDown();
    }

    // One frame of the phases the objects use: 38 (polls and the registry's task), then the cleanup.
    static void RunObjectPhases()
    {
        Phases_Reset();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
    }
};

TEST_F(ModelResourceKindTest, TwoModelsOfOnePathShareOneRequestAndBecomeReadyTogether)
{
    WriteFile("chara/pl.gmd", Pattern(2000, 3));
    const ResourceReadyCallback callback{&CountReady, 0, 0};
    ModelResource* first = ModelResource_RequestModel(manager_, "chara/pl.gmd", "chara/tex/", nullptr, 0, &callback);
    ModelResource* second = ModelResource_RequestModel(manager_, "other/PL.gmd", "chara/tex/", nullptr, 0, &callback);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->request, second->request);
    EXPECT_EQ(manager_->lists[kResourceLoading].count, 2u);

    g_table.steps = {4};
    ModelRequest* request = first->request;
    ASSERT_TRUE(RunUntilDone(request));
    ASSERT_TRUE(request->Succeeded());
    RunObjectPhases();
    EXPECT_EQ(first->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(second->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(first->model, &g_table.model);
    EXPECT_EQ(first->request, nullptr) << "the request goes once the model is held";
    RunObjectPhases(); // settled by the registry's task of this frame or the next
    EXPECT_EQ(g_readyCalls, 2);
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 2u);

    ResourceObject_Release(first);
    ResourceObject_Release(second);
    ModelResourceManager_Update(manager_);
    ModelResourceManager_Update(manager_);
    EXPECT_EQ(g_table.immediate, 0);
    ModelResourceManager_Update(manager_);
    EXPECT_EQ(g_table.immediate, 2) << "after the delay the model goes at once";
    RunUntilIdle();
    EXPECT_EQ(g_table.refs, 0);
}

TEST_F(ModelResourceKindTest, FailedLoadsSettleWithoutCallbackAndGoAtTheirRelease)
{
    const ResourceReadyCallback callback{&CountReady, 0, 0};
    ModelResource* model = ModelResource_RequestModel(manager_, "missing/none.gmd", nullptr, nullptr, 0, &callback);
    TextureResource* texture = ModelResource_RequestTexture(manager_, "missing/none.dds", &callback);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    RunObjectPhases();
    RunObjectPhases();
    EXPECT_NE(model->flags & kResourceFailed, 0u);
    EXPECT_NE(texture->flags & kResourceFailed, 0u);
    EXPECT_EQ(texture->texture, -1);
    EXPECT_EQ(g_readyCalls, 0);
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 2u);
    ResourceObject_Release(model);
    ResourceObject_Release(texture);
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u) << "never ready: destroyed at once";
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 0u);
}

TEST_F(ModelResourceKindTest, ALoadingObjectDroppedByItsOwnerIsDiscardedAtOnce)
{
    WriteFile("chara/en.gmd", Pattern(500, 4));
    ModelResource* model = ModelResource_RequestModel(manager_, "chara/en.gmd", nullptr, nullptr, 0);
    ASSERT_NE(model, nullptr);
    ResourceObject_Release(model);
    EXPECT_EQ(manager_->lists[kResourceLoading].count, 0u);
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u);
    g_table.steps = {2};
    RunUntilIdle();
    EXPECT_EQ(g_table.refs, 0);
}

} // namespace

namespace
{

TEST_F(ModelResourceKindTest, AHolderIsReadyWithItsRequestsImageOrFailedWithoutIt)
{
    WriteFile("stage/a01/a01.rbb", Pattern(300, 5));
    const ResourceReadyCallback callback{&CountReady, 0, 0};
    ResourceHolder* held =
        ResourceHolder_Create(manager_, FileRequest_CreateAndEnqueue("stage/a01/a01.rbb", kHeapGlobal, 0), &callback);
    ResourceHolder* missing =
        ResourceHolder_Create(manager_, FileRequest_CreateAndEnqueue("stage/a01/none.rbb", kHeapGlobal, 0), &callback);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ResourceHolder_Create(manager_, nullptr, &callback), nullptr);
    ASSERT_TRUE(RunUntilIdle());
    RunObjectPhases();
    RunObjectPhases();
    EXPECT_EQ(held->flags & kResourceReady, kResourceReady);
    ASSERT_NE(held->request, nullptr);
    EXPECT_EQ(held->request->size, 300u);
    EXPECT_NE(missing->flags & kResourceFailed, 0u);
    EXPECT_EQ(missing->request, nullptr);
    EXPECT_EQ(g_readyCalls, 1);

    // A request parsed already makes a holder ready at once, called back inside the factory.
    FileRequest* again = held->request;
    ResourceLoader_AddRef(again);
    ResourceHolder* second = ResourceHolder_Create(manager_, again, &callback);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_readyCalls, 2);
    EXPECT_EQ(second->listIndex, kResourceSettled);

    for (ResourceHolder* h : {held, missing, second})
        ResourceObject_Release(h);
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 0u) << "no delay: gone at the release";
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u);
}

} // namespace

namespace
{

int g_animationData = 0;
void* CreateAnimation(const void*, std::uint32_t)
{
    return &g_animationData;
}
void ReleaseAnimation(void*) {}
// Animations come from the double above.
void UseAnimationDouble()
{
    ResourceServiceHooks hooks;
    hooks.animationCreate = &CreateAnimation;
    hooks.animationRelease = &ReleaseAnimation;
    ResourceServices_Set(hooks);
}

TEST_F(ModelResourceKindTest, TwoAnimationsOfOneFileOnOneModelShareABinding)
{
    UseAnimationDouble();
    WriteFile("chara/pl.gmd", Pattern(800, 6));
    WriteFile("motion/pl_walk.gmt", Pattern(400, 7));
    ModelResource* model = ModelResource_RequestModel(manager_, "chara/pl.gmd", nullptr, nullptr, 0);
    ASSERT_NE(model, nullptr);
    // Asked for before the model is ready: the polls wait for it.
    AnimationResource* walk = ModelResource_RequestAnimation(manager_, model, "motion/pl_walk.gmt", 0);
    AnimationResource* again = ModelResource_RequestAnimation(manager_, model, "other/PL_WALK.gmt", 0);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(walk->request, again->request);
    EXPECT_EQ(model->refCount, 3) << "each animation holds the model";
    g_table.steps = {3};
    ASSERT_TRUE(RunUntilIdle());
    RunObjectPhases();
    RunObjectPhases();
    ASSERT_EQ(model->flags & kResourceReady, kResourceReady);
    ASSERT_EQ(walk->flags & kResourceReady, kResourceReady);
    ASSERT_EQ(again->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(walk->binding, again->binding);
    EXPECT_EQ(walk->binding->count, 2);
    EXPECT_EQ(walk->animation, &g_animationData);
    EXPECT_EQ(AnimationBinding_LiveRecords(), 1);

    // A third one asked for now finds the binding at once.
    AnimationResource* late = ModelResource_RequestAnimation(manager_, model, "motion/pl_walk.gmt", 0);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(late->binding, walk->binding);

    // A model of another kind is refused.
    AnimationResource* wrong = ModelResource_RequestAnimation(manager_, walk, "motion/pl_walk.gmt", 0);
    EXPECT_EQ(wrong, nullptr);

    ResourceObject_Release(walk);
    ResourceObject_Release(late);
    EXPECT_EQ(AnimationBinding_LiveRecords(), 1) << "the other keeps the record";
    ResourceObject_Release(again);
    EXPECT_EQ(AnimationBinding_LiveRecords(), 0);
    EXPECT_EQ(model->refCount, 1);
    ResourceObject_Release(model);
}

TEST_F(ModelResourceKindTest, AnAnimationOfAFailedModelFails)
{
    WriteFile("motion/pl_run.gmt", Pattern(400, 8));
    ModelResource* model = ModelResource_RequestModel(manager_, "missing/none.gmd", nullptr, nullptr, 0);
    ASSERT_NE(model, nullptr);
    AnimationResource* run = ModelResource_RequestAnimation(manager_, model, "motion/pl_run.gmt", 0);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    RunObjectPhases();
    RunObjectPhases();
    EXPECT_NE(model->flags & kResourceFailed, 0u);
    EXPECT_NE(run->flags & kResourceFailed, 0u);
    EXPECT_EQ(run->binding, nullptr);
    ResourceObject_Release(run);
    ResourceObject_Release(model);
}

// ---- motion players ----

struct PlayerDouble
{
    const void* animation = nullptr;
    std::int32_t channel = -1;
    MotionPlayerState state{0x1234, 9, -1.0f};
    bool released = false;
};
PlayerDouble g_player;
int g_playersMade = 0;

void* CreatePlayer(const void* animation, std::int32_t channel)
{
    g_playersMade += 1;
    g_player = PlayerDouble{};
    g_player.animation = animation;
    g_player.channel = channel;
    return &g_player;
}
void SetPlayerState(void* player, const MotionPlayerState& state)
{
    static_cast<PlayerDouble*>(player)->state = state;
}
void ReleasePlayer(void* player)
{
    static_cast<PlayerDouble*>(player)->released = true;
}
// Motion 3 loops and starts at frame 12; every other motion has no entry.
bool MotionEntry(const void*, std::uint32_t index, std::uint16_t* flag, std::int32_t* start)
{
    if (index != 3)
        return false;
    *flag = 0x100;
    *start = 12;
    return true;
}

class MotionPlayerKindTest : public ModelResourceKindTest
{
protected:
    void SetUp() override
    {
        ModelResourceKindTest::SetUp();
        if (HasFatalFailure())
            return;
        g_playersMade = 0;
        MotionPlayerOps ops;
        ops.create = &CreatePlayer;
        ops.setState = &SetPlayerState;
        ops.release = &ReleasePlayer;
        ops.motionEntry = &MotionEntry;
        MotionPlayerResource_SetOps(ops);
        UseAnimationDouble();
    }
    void TearDown() override
    {
        MotionPlayerResource_SetOps({});
        ResourceServices_Set({});
        ModelResourceKindTest::TearDown();
    }
    // A model and a walk animation bound to it, both ready.
    AnimationResource* ReadyAnimation(const char* model, const char* motion)
    {
        WriteFile(model, Pattern(800, 6));
        WriteFile(motion, Pattern(400, 7));
        model_ = ModelResource_RequestModel(manager_, model, nullptr, nullptr, 0);
        AnimationResource* walk = ModelResource_RequestAnimation(manager_, model_, motion, 0);
        g_table.steps = {3};
        EXPECT_TRUE(RunUntilIdle());
        RunObjectPhases();
        RunObjectPhases();
        return walk;
    }
    ModelResource* model_ = nullptr;
};

struct PlayerCase
{
    const char* name;
    std::uint32_t packed;
    float given;
    std::int32_t channel;
    MotionPlayerState expected;
};

class MotionPlayerSettingsTest : public MotionPlayerKindTest, public testing::WithParamInterface<PlayerCase>
{
};

TEST_P(MotionPlayerSettingsTest, TheSettingsGiveTheChannelMotionLoopAndStart)
{
    const PlayerCase& c = GetParam();
    AnimationResource* walk = ReadyAnimation("chara/pl.gmd", "motion/pl_walk.gmt");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->flags & kResourceReady, kResourceReady);
    MotionPlayerResource* p = ModelResource_RequestMotionPlayer(manager_, walk, {c.packed, c.given});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags & kResourceReady, kResourceReady) << "the source was ready: made at once";
    EXPECT_EQ(p->player, &g_player);
    EXPECT_EQ(g_player.animation, walk->animation);
    EXPECT_EQ(g_player.channel, c.channel);
    EXPECT_EQ(g_player.state.motionIndex, c.expected.motionIndex);
    EXPECT_EQ(g_player.state.loopFlag, c.expected.loopFlag);
    EXPECT_FLOAT_EQ(g_player.state.startTime, c.expected.startTime);
    EXPECT_EQ(walk->refCount, 2) << "the player object holds its source";
    ResourceObject_Release(p);
    EXPECT_TRUE(g_player.released);
    EXPECT_EQ(walk->refCount, 1);
    ResourceObject_Release(walk);
    ResourceObject_Release(model_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionPlayerSettingsTest,
    testing::Values(
        PlayerCase{"default_settings", kMotionPlayerDefaultSettings, 0.0f, 1, {0, 0, 0.0f}},
        PlayerCase{"own_start_of_a_looping_motion", MotionPlayerSettings_Pack(3, 1, 2), 5.0f, 2, {3, 1, 12.0f}},
        PlayerCase{"given_start", MotionPlayerSettings_Pack(3, 2, 0), 5.5f, 0, {3, 1, 5.5f}},
        PlayerCase{"other_mode_starts_at_zero", MotionPlayerSettings_Pack(4, 7, 15), 5.5f, 15, {4, 0, 0.0f}},
        PlayerCase{"no_motion", MotionPlayerSettings_Pack(255, 1, 1), 5.5f, 1, {0xFFFF, 0, 0.0f}}),
    [](const testing::TestParamInfo<PlayerCase>& info) { return std::string(info.param.name); });

TEST_F(MotionPlayerKindTest, APlayerWaitsForItsAnimationAndFailsWithIt)
{
    WriteFile("chara/pl.gmd", Pattern(800, 6));
    WriteFile("motion/pl_walk.gmt", Pattern(400, 7));
    ModelResource* model = ModelResource_RequestModel(manager_, "chara/pl.gmd", nullptr, nullptr, 0);
    AnimationResource* walk = ModelResource_RequestAnimation(manager_, model, "motion/pl_walk.gmt", 0);
    MotionPlayerResource* p = ModelResource_RequestMotionPlayer(manager_, walk, {});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags & (kResourceReady | kResourceFailed), 0u);
    EXPECT_EQ(g_playersMade, 0);
    g_table.steps = {3};
    ASSERT_TRUE(RunUntilIdle());
    for (int i = 0; i < 3; ++i)
        RunObjectPhases();
    EXPECT_EQ(p->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(g_playersMade, 1);

    // A player over an animation whose model fails fails too, and never makes a player.
    WriteFile("motion/pl_run.gmt", Pattern(400, 8));
    ModelResource* none = ModelResource_RequestModel(manager_, "missing/none.gmd", nullptr, nullptr, 0);
    AnimationResource* run = ModelResource_RequestAnimation(manager_, none, "motion/pl_run.gmt", 0);
    MotionPlayerResource* q = ModelResource_RequestMotionPlayer(manager_, run, {});
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    for (int i = 0; i < 3; ++i)
        RunObjectPhases();
    EXPECT_NE(q->flags & kResourceFailed, 0u);
    EXPECT_EQ(q->player, nullptr);
    EXPECT_EQ(g_playersMade, 1);
    // A source of another kind is refused.
    EXPECT_EQ(ModelResource_RequestMotionPlayer(manager_, model, {}), nullptr);
    for (ResourceObject* o : std::initializer_list<ResourceObject*>{q, run, none, p, walk, model})
        ResourceObject_Release(o);
}

TEST_F(MotionPlayerKindTest, WithoutTheAnimationLayerNoPlayerCanBeMadeAndTheObjectFails)
{
    MotionPlayerResource_SetOps({});
    AnimationResource* walk = ReadyAnimation("chara/pl.gmd", "motion/pl_walk.gmt");
    MotionPlayerResource* p = ModelResource_RequestMotionPlayer(manager_, walk, {});
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->flags & kResourceFailed, 0u);
    EXPECT_EQ(p->flags & kResourceReady, 0u);
    ResourceObject_Release(p);
    ResourceObject_Release(walk);
    ResourceObject_Release(model_);
}

} // namespace
