// A fresh frame loop for the tests of scenes, the frame loop and the busy indicators: heaps and the
// task registry up, an injected clock, no scene, every frame service absent, and a recording scene.
#pragma once

#include "app/busy_indicators.h"
#include "app/frame_loop.h"
#include "app/frame_services.h"
#include "app/frame_time.h"
#include "app/scene.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "net/platform_state.h"
#include "net/stopwatch.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The injected performance counter, in nanoseconds.
struct TestClock
{
    static std::uint64_t& Now()
    {
        static std::uint64_t now = 0;
        return now;
    }
    static std::uint64_t Read() { return Now(); }
    static void AdvanceMs(double ms) { Now() += static_cast<std::uint64_t>(ms * 1e6); }
};

// What scenes and services did, in order.
inline std::vector<std::string>& FrameLog()
{
    static std::vector<std::string> log;
    return log;
}

// A scene that logs its life and returns a chosen Update result.
class LogScene : public Scene
{
public:
    LogScene(std::int32_t id, std::int32_t arg) : Scene(id, arg)
    {
        FrameLog().push_back("create " + std::to_string(id) + " " + std::to_string(arg));
    }
    ~LogScene() override { FrameLog().push_back("delete " + std::to_string(sceneId)); }
    void Release() override { FrameLog().push_back("release " + std::to_string(sceneId)); }
    std::int32_t Update() override
    {
        FrameLog().push_back("update " + std::to_string(sceneId));
        ++updates;
        return updateResult;
    }
    std::int32_t AfterDrawPrepare() override
    {
        FrameLog().push_back("after prepare " + std::to_string(sceneId));
        return 0;
    }
    std::int32_t AfterDraw() override
    {
        FrameLog().push_back("after draw " + std::to_string(sceneId));
        return 0;
    }

    static inline std::int32_t updateResult = 0;
    static inline int updates = 0;
};

template <std::int32_t Id>
Scene* CreateLogScene(std::int32_t argument)
{
    return new LogScene(Id, argument);
}

inline void InstallLogScenes()
{
    SceneTable_SetCreate(1, &CreateLogScene<1>);
    SceneTable_SetCreate(2, &CreateLogScene<2>);
    SceneTable_SetCreate(3, &CreateLogScene<3>);
    SceneTable_SetCreate(4, &CreateLogScene<4>);
    SceneTable_SetCreate(5, &CreateLogScene<5>);
}

class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        TestClock::Now() = 1000000000000ull;
        Stopwatch_SetCounterSource(&TestClock::Read, 1000000000ull);
        ResetAll();
        InstallLogScenes();
        App_StartClocks();
    }
    void TearDown() override
    {
        ResetAll();
        for (std::int32_t id = 1; id < kSceneCount; ++id)
        {
            SceneTable_SetCreate(id, nullptr);
        }
        Stopwatch_SetCounterSource(nullptr, 0);
        LauncherConfig_Destroy(); // the idle step built it from the heaps
        Mem_ShutdownHeaps();
    }
    static void ResetAll()
    {
        Scenes_Reset();
        FrameLoop_Reset();
        FrameServices_Set({});
        ModeWord_Store(0);
        FrameTime_Clear();
        BusyIndicators_Reset();
        PlatformState_Reset();
        GameOptions_Get() = GameOptions{};
        FrameLog().clear();
        LogScene::updateResult = 0;
        LogScene::updates = 0;
    }

    TempHome home_;
};
