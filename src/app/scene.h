// Scenes: the program's top-level state. At most one scene is current; the frame loop calls its
// Update and its two draw hooks once per frame, and the program ends when a frame finds no scene or
// the scene's Update fails.
//
//   class BootScene : public Scene {
//   public:
//       explicit BootScene(std::int32_t argument) : Scene(kSceneBoot, argument) {}
//       std::int32_t Update() override { ...; App_RequestScene(kSceneSequence, 2); return 0; }
//       std::int32_t AfterDrawPrepare() override { return 0; }
//       std::int32_t AfterDraw() override { return 0; }
//   };
//   Scene* BootScene_Create(std::int32_t argument) { return new BootScene(argument); }  // null: no memory
//   SceneTable_SetCreate(kSceneBoot, &BootScene_Create);   // the scene's owner, before the first frame
//
// Nobody switches directly: App_RequestScene stores a request, and App_SwitchScene, called once per
// frame by the frame loop, deletes the old scene, drains pending loading work, resets the mode word
// and the frame-time totals and creates the new scene. Requesting the current scene recreates it.
//
// Scene objects come from the process heap (a zeroed block, 128-byte aligned), not the game heaps;
// their process list comes from the current game heap. Thread contract: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class ProcessList;
struct TaskNode;

inline constexpr std::int32_t kSceneQuit = 0;
inline constexpr std::int32_t kSceneBootFirst = 1;
inline constexpr std::int32_t kSceneGameDataInstall = 2;
inline constexpr std::int32_t kSceneBoot = 3;
inline constexpr std::int32_t kSceneSelector = 4;
inline constexpr std::int32_t kSceneSequence = 5;
inline constexpr std::int32_t kSceneCount = 6;
inline constexpr std::int32_t kSceneNone = -1;

class Scene
{
public:
    // Stores id and argument, creates the scene's process list and makes this the current scene (the
    // current scene id is not touched).
    Scene(std::int32_t sceneId, std::int32_t argument);
    // Deletes the process list, frees the scene's tasks and, when this is the current scene, leaves no
    // current scene.
    virtual ~Scene();

    // Called before every deletion.
    virtual void Release() {}
    // Negative ends the program at the end of the frame (the draw hooks of that frame are skipped).
    virtual std::int32_t Update() = 0;
    // After phase 37 (draw preparation); the result is ignored.
    virtual std::int32_t AfterDrawPrepare() = 0;
    // After phase 38 (draw submission); the result is ignored.
    virtual std::int32_t AfterDraw() = 0;

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // A zeroed, 128-byte aligned process-heap block; null (and no construction) when none is left.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    std::int32_t sceneId;
    std::int32_t argument;
    ProcessList* processes; // null when its allocation failed; the frame then skips it
    TaskNode* tasks;        // frame tasks owned by the scene (core/task_registry.h)
};

using SceneCreateFn = Scene* (*)(std::int32_t argument);

struct SceneTableRow
{
    const char* name;
    SceneCreateFn create; // null: nothing is created (scene 0, or a scene whose owner is not linked)
};

// The six rows by id ("quit", "boot_1st", "gamedata_install", "boot", "selector", "sequence");
// null for other ids.
const SceneTableRow* SceneTable_Row(std::int32_t id);
// Installs the create function of scene 1..5 (the scene's owner, before the first frame). Returns
// false for other ids.
bool SceneTable_SetCreate(std::int32_t id, SceneCreateFn create);

// Stores the request; a later request in the same frame replaces it.
void App_RequestScene(std::int32_t id, std::int32_t argument);
// Once per frame after the input update, before the root process list and the scene's Update.
void App_SwitchScene();

Scene* App_CurrentScene();
// 0 at program start, -1 when a switch left no scene.
std::int32_t App_CurrentSceneId();
std::int32_t App_RequestedSceneId(); // -1 when no request is pending
std::int32_t App_RequestedSceneArgument();

// Shutdown's deletion of the current scene: its processes cleared, Release, delete; no drain.
void App_DestroyCurrentScene();

// Back to the program-start state (scene 0, no request, no scene); deletes a current scene first.
void Scenes_Reset();
