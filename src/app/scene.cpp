#include "app/scene.h"

#include "app/frame_services.h"
#include "app/frame_time.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/process_list.h"
#include "core/task_registry.h"
#include "platform/format.h"
#include "platform/frame/mode_word.h"
#include "platform/log_window.h"

namespace
{

constexpr std::size_t kSceneAlignment = 128;

struct SceneSwitchState
{
    std::int32_t currentId = kSceneQuit;
    Scene* current = nullptr;
    std::int32_t requestedId = kSceneNone;
    std::int32_t requestedArgument = 0;
};

SceneSwitchState g_scenes;

SceneTableRow g_sceneTable[kSceneCount] = {
    {"quit", nullptr}, {"boot_1st", nullptr}, {"gamedata_install", nullptr},
    {"boot", nullptr}, {"selector", nullptr}, {"sequence", nullptr},
};

void DeleteScene(Scene* scene)
{
    if (scene->processes != nullptr)
    {
        ProcessList_Clear(scene->processes);
    }
    scene->Release();
    delete scene;
}

// Waits until the loader has nothing pending, keeping the pool service and the model manager's
// deferred work moving while it waits (their completions may queue more loads).
void DrainPendingWork()
{
    const FrameLoaderServices& loader = FrameServices_Get().loader;
    for (;;)
    {
        if (loader.applyCollisionSets != nullptr)
        {
            loader.applyCollisionSets();
        }
        if (loader.flushObjectPools != nullptr)
        {
            loader.flushObjectPools();
        }
        if (loader.runModelDeferredWork != nullptr)
        {
            loader.runModelDeferredWork();
        }
        if (loader.loaderExists == nullptr || !loader.loaderExists())
        {
            return;
        }
        if (loader.loaderIdle == nullptr || loader.loaderIdle())
        {
            return;
        }
        if (loader.loaderUpdate != nullptr)
        {
            loader.loaderUpdate();
        }
        Thread_YieldWait();
    }
}

const char* SceneName(std::int32_t id)
{
    const SceneTableRow* row = SceneTable_Row(id);
    return row != nullptr ? row->name : "(no such scene)";
}

// One log line per scene that ends and per switch, on the log window (standard output while open).
void LogSceneEnds(std::int32_t id)
{
    char line[128];
    Str_Format(line, "scene: %d \"%s\" ends\n", id, SceneName(id));
    LogWindow_Print(line);
}

void LogSwitch(std::int32_t id, std::int32_t argument, bool created)
{
    char line[160];
    Str_Format(line, "scene: switch to %d \"%s\" (argument %d)%s\n", id, SceneName(id), argument,
               created ? "" : " leaves no scene");
    LogWindow_Print(line);
}

} // namespace

Scene::Scene(std::int32_t id, std::int32_t arg) : sceneId(id), argument(arg), processes(nullptr), tasks(nullptr)
{
    processes = new ProcessList; // null when the current heap is exhausted
    g_scenes.current = this;
}

Scene::~Scene()
{
    delete processes;
    processes = nullptr;
    TaskList_FreeAll(&tasks);
    if (g_scenes.current == this)
    {
        g_scenes.current = nullptr;
    }
}

void* Scene::operator new(std::size_t size) noexcept
{
    return ProcessHeap_AllocAlignedZeroed(kSceneAlignment, size);
}

void Scene::operator delete(void* block)
{
    ProcessHeap_FreeAligned(block);
}

const SceneTableRow* SceneTable_Row(std::int32_t id)
{
    return id >= 0 && id < kSceneCount ? &g_sceneTable[id] : nullptr;
}

bool SceneTable_SetCreate(std::int32_t id, SceneCreateFn create)
{
    if (id <= kSceneQuit || id >= kSceneCount)
    {
        return false;
    }
    g_sceneTable[id].create = create;
    return true;
}

void App_RequestScene(std::int32_t id, std::int32_t argument)
{
    g_scenes.requestedId = id;
    g_scenes.requestedArgument = argument;
}

void App_SwitchScene()
{
    SceneSwitchState& s = g_scenes;
    if (s.requestedId == kSceneNone)
    {
        return;
    }
    if (s.current != nullptr)
    {
        LogSceneEnds(s.currentId);
        DeleteScene(s.current);
        s.currentId = kSceneNone;
        DrainPendingWork();
    }
    ModeWord_Store(0);
    App_ResetTimeTotals();
    s.currentId = s.requestedId;
    // A negative id other than -1 is treated like an id of 6 or more: nothing is created.
    const SceneTableRow* row = SceneTable_Row(s.requestedId);
    if (row != nullptr && row->create != nullptr)
    {
        if (Scene* scene = row->create(s.requestedArgument))
        {
            scene->sceneId = s.requestedId;
        }
    }
    if (s.current == nullptr)
    {
        LogSwitch(s.requestedId, s.requestedArgument, false);
        s.currentId = kSceneNone;
    }
    else
    {
        LogSwitch(s.requestedId, s.requestedArgument, true);
    }
    s.requestedId = kSceneNone;
    s.requestedArgument = 0;
}

Scene* App_CurrentScene()
{
    return g_scenes.current;
}

std::int32_t App_CurrentSceneId()
{
    return g_scenes.currentId;
}

std::int32_t App_RequestedSceneId()
{
    return g_scenes.requestedId;
}

std::int32_t App_RequestedSceneArgument()
{
    return g_scenes.requestedArgument;
}

void App_DestroyCurrentScene()
{
    if (g_scenes.current != nullptr)
    {
        DeleteScene(g_scenes.current);
        g_scenes.currentId = kSceneNone;
    }
}

void Scenes_Reset()
{
    App_DestroyCurrentScene();
    g_scenes = SceneSwitchState{};
}
