// The scene table, the scene base and the switch carried out once per frame.
#include "app/scene.h"
#include "core/process_list.h"
#include "frame_test_support.h"

namespace
{

using SceneTest = FrameTest;

TEST_F(SceneTest, TableNamesTheSixScenes)
{
    const char* names[] = {"quit", "boot_1st", "gamedata_install", "boot", "selector", "sequence"};
    for (std::int32_t id = 0; id < kSceneCount; ++id)
    {
        ASSERT_NE(SceneTable_Row(id), nullptr);
        EXPECT_STREQ(SceneTable_Row(id)->name, names[id]);
    }
    EXPECT_EQ(SceneTable_Row(kSceneCount), nullptr);
    EXPECT_EQ(SceneTable_Row(-1), nullptr);
    EXPECT_EQ(SceneTable_Row(kSceneQuit)->create, nullptr);
    EXPECT_FALSE(SceneTable_SetCreate(kSceneQuit, &CreateLogScene<1>)) << "quit never creates anything";
    EXPECT_FALSE(SceneTable_SetCreate(6, &CreateLogScene<1>));
}

TEST_F(SceneTest, WithoutARequestNothingChanges)
{
    EXPECT_EQ(App_CurrentSceneId(), 0) << "program start";
    App_RequestScene(kSceneBoot, 7);
    App_SwitchScene();
    Scene* scene = App_CurrentScene();
    ModeWord_Store(kModePaused | kModeHalfRate);
    FrameTime_Mutable().frameCount = 9;
    FrameLog().clear();
    App_SwitchScene();
    EXPECT_EQ(App_CurrentScene(), scene);
    EXPECT_EQ(App_CurrentSceneId(), kSceneBoot);
    EXPECT_EQ(ModeWord_Get(), kModePaused | kModeHalfRate) << "not even the mode word";
    EXPECT_EQ(FrameTime_Get().frameCount, 9u);
    EXPECT_TRUE(FrameLog().empty());
}

TEST_F(SceneTest, TheLastRequestOfAFrameWins)
{
    App_RequestScene(kSceneSelector, 1);
    App_RequestScene(kSceneBootFirst, 2);
    App_SwitchScene();
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"create 1 2"}));
    ASSERT_NE(App_CurrentScene(), nullptr);
    EXPECT_EQ(App_CurrentScene()->sceneId, kSceneBootFirst);
    EXPECT_EQ(App_CurrentScene()->argument, 2);
    EXPECT_EQ(App_RequestedSceneId(), kSceneNone);
    EXPECT_EQ(App_RequestedSceneArgument(), 0);
}

TEST_F(SceneTest, SwitchingDeletesTheOldSceneAndResetsModeAndTotals)
{
    App_RequestScene(kSceneBoot, 0);
    App_SwitchScene();
    ModeWord_Store(kModePaused | kModeChapterSelect);
    FrameTime_Mutable().frameCount = 40;
    FrameTime_Mutable().totalSeconds = 3.0f;
    FrameTime_Mutable().dt = 0.02f;
    App_RequestScene(kSceneSequence, 12);
    App_SwitchScene();
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"create 3 0", "release 3", "delete 3", "create 5 12"}));
    EXPECT_EQ(App_CurrentSceneId(), kSceneSequence);
    EXPECT_EQ(ModeWord_Get(), 0u);
    EXPECT_EQ(FrameTime_Get().frameCount, 0u);
    EXPECT_EQ(FrameTime_Get().totalSeconds, 0.0f);
    EXPECT_EQ(FrameTime_Get().dt, 0.02f) << "the step is not a total";
}

TEST_F(SceneTest, RequestingTheCurrentSceneRecreatesIt)
{
    App_RequestScene(kSceneSelector, 1);
    App_SwitchScene();
    App_RequestScene(kSceneSelector, 4);
    App_SwitchScene();
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"create 4 1", "release 4", "delete 4", "create 4 4"}));
    EXPECT_EQ(App_CurrentScene()->argument, 4);
}

TEST_F(SceneTest, QuitUnknownIdsAndFailedCreationLeaveNoScene)
{
    SceneTable_SetCreate(kSceneGameDataInstall, [](std::int32_t) -> Scene* { return nullptr; });
    for (std::int32_t id : {kSceneQuit, 6, 1000, -5, kSceneGameDataInstall})
    {
        SCOPED_TRACE(id);
        App_RequestScene(kSceneBoot, 0);
        App_SwitchScene();
        ASSERT_NE(App_CurrentScene(), nullptr);
        App_RequestScene(id, 0);
        App_SwitchScene();
        EXPECT_EQ(App_CurrentScene(), nullptr);
        EXPECT_EQ(App_CurrentSceneId(), kSceneNone);
        EXPECT_EQ(App_RequestedSceneId(), kSceneNone);
    }
}

// The loader: busy for a few updates after the first switch.
struct LoaderLog
{
    int flushes = 0;
    int deferred = 0;
    int updates = 0;
    int pending = 0;
};
LoaderLog g_loader;

FrameServices DrainServices()
{
    FrameServices services;
    services.loader.flushObjectPools = [] { ++g_loader.flushes; };
    services.loader.runModelDeferredWork = [] { ++g_loader.deferred; };
    services.loader.loaderExists = [] { return true; };
    services.loader.loaderIdle = [] { return g_loader.pending == 0; };
    services.loader.loaderUpdate = []
    {
        ++g_loader.updates;
        --g_loader.pending;
    };
    return services;
}

TEST_F(SceneTest, OnlyASwitchAwayFromASceneDrainsTheLoader)
{
    g_loader = LoaderLog{};
    g_loader.pending = 3;
    FrameServices_Set(DrainServices());
    App_RequestScene(kSceneBootFirst, 0);
    App_SwitchScene();
    EXPECT_EQ(g_loader.updates, 0) << "the first switch finds no old scene";
    EXPECT_EQ(g_loader.flushes, 0);

    App_RequestScene(kSceneQuit, 0);
    App_SwitchScene();
    EXPECT_EQ(g_loader.updates, 3);
    EXPECT_EQ(g_loader.pending, 0);
    EXPECT_EQ(g_loader.flushes, 4) << "the pools and the model manager run before every idle test";
    EXPECT_EQ(g_loader.deferred, 4);
    EXPECT_EQ(App_CurrentScene(), nullptr);
}

TEST_F(SceneTest, SceneOwnsItsProcessesAndTasks)
{
    App_RequestScene(kSceneBoot, 0);
    App_SwitchScene();
    Scene* scene = App_CurrentScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scene) % 128, 0u);
    ASSERT_NE(scene->processes, nullptr);
    const int freeBefore = TaskRegistry_FreeCount();
    TaskNode_PushFront(&scene->tasks, TaskRegistry_Add(
                                          kPhaseCleanup, [](void*, std::uint32_t, std::uint64_t) {}, nullptr, 0));
    EXPECT_EQ(TaskRegistry_FreeCount(), freeBefore - 1);
    struct Counted : Process
    {
        ~Counted() override { FrameLog().push_back("process gone"); }
    };
    ProcessList_Add(scene->processes, new Counted);
    App_RequestScene(kSceneSelector, 0);
    App_SwitchScene();
    EXPECT_EQ(TaskRegistry_FreeCount(), freeBefore);
    EXPECT_EQ(FrameLog(),
              (std::vector<std::string>{"create 3 0", "process gone", "release 3", "delete 3", "create 4 0"}))
        << "processes go before Release";
}

TEST_F(SceneTest, DestroyingTheCurrentSceneForShutdownDoesNotDrain)
{
    g_loader = LoaderLog{};
    g_loader.pending = 2;
    FrameServices_Set(DrainServices());
    App_RequestScene(kSceneBoot, 0);
    App_SwitchScene();
    App_DestroyCurrentScene();
    EXPECT_EQ(App_CurrentScene(), nullptr);
    EXPECT_EQ(App_CurrentSceneId(), kSceneNone);
    EXPECT_EQ(g_loader.updates, 0);
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"create 3 0", "release 3", "delete 3"}));
    App_DestroyCurrentScene(); // nothing left: nothing happens
}

} // namespace
