#include "script/sequence_scene.h"

#include "app/scene.h"
#include "platform/frame/mode_word.h"
#include "platform/input/input_listener.h"
#include "platform/input/input_manager.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/log_window.h"
#include "script/script_host.h"
#include "script/sequence_manager.h"

#include <climits>

namespace sequence_scene_cpp
{

// Watches the two system keys; runs inside the input manager's update.
class SystemKeyListener final : public InputListener
{
public:
    void Update() override
    {
        const KeyboardRecord& keyboard = Keyboard_Get();
        const bool selector = (keyboard.keys[kSequenceSceneSelectorKey] & 0x80) != 0;
        const bool quit = (keyboard.keys[kSequenceSceneQuitKey] & 0x80) != 0;
        if (quit && !quitHeld)
            SequenceScene_SystemHandler(0);
        else if (selector && !selectorHeld)
            SequenceScene_SystemHandler(1);
        selectorHeld = selector;
        quitHeld = quit;
    }

    bool selectorHeld = true; // a key held when the scene starts does not count
    bool quitHeld = true;
};

class SequenceScene final : public Scene
{
public:
    explicit SequenceScene(std::int32_t sceneArgument) : Scene(kSceneSequence, sceneArgument)
    {
        SequenceManager* manager = SequenceManager_Get();
        if (manager != nullptr)
        {
            if (manager->GetLoadState() == 0)
                RunChunkList(manager);
            Sequence_RequestFlow(manager, "", sceneArgument == INT_MAX ? kSequenceSceneDefaultCode : sceneArgument);
        }
        else
            LogWindow_Printf("sequence: no sequence system; the scene only waits\n");
        keys = new SystemKeyListener;
        if (InputManager* input = InputManager_Get(); input != nullptr && keys != nullptr)
            InputManager_AddListener(keys, input, 0, 0);
    }

    ~SequenceScene() override { delete keys; }

    std::int32_t Update() override
    {
        SequenceManager* manager = SequenceManager_Get();
        if (manager == nullptr)
            return 0;
        if (!chunkListRun)
        {
            // Until the system scripts (and so the script archives) are in, the list would find nothing.
            if (manager->GetLoadState() != 0)
            {
                ModeWord_Set(kModeBusyFrame);
                return 0;
            }
            RunChunkList(manager);
        }
        if (!ready)
        {
            ready = Sequence_SequenceChunksReady(manager);
            if (!ready)
            {
                ModeWord_Set(kModeBusyFrame);
                return 0;
            }
            LogWindow_Printf("sequence: %d sequence chunks loaded\n", manager->sequenceChunkCount);
        }
        Sequence_Update(manager);
        return 0;
    }
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override { return 0; }

    void RunChunkList(SequenceManager* manager)
    {
        chunkListRun = true;
        if (Script_ExecuteFile(manager->context, "lua/sys/seq_chunk_list.lua") == 0)
            LogWindow_Printf("sequence: \"lua/sys/seq_chunk_list.lua\" did not run\n");
    }

    SystemKeyListener* keys = nullptr;
    bool chunkListRun = false;
    bool ready = false;
};

} // namespace sequence_scene_cpp

void SequenceScene_SystemHandler(std::int32_t handler)
{
    if (handler == 0)
    {
        LogWindow_Printf("sequence: quit requested\n");
        App_RequestScene(kSceneQuit, 0);
        ModeWord_Set(kModeDisplayOnlyRequest);
        return;
    }
    SequenceManager* manager = SequenceManager_Get();
    if (manager != nullptr && manager->currentCode == 3)
        return;
    LogWindow_Printf("sequence: the scene list requested\n");
    App_RequestScene(kSceneSelector, 0);
    ModeWord_Set(kModeDisplayOnlyRequest);
}

Scene* SequenceScene_Create(std::int32_t argument)
{
    return new sequence_scene_cpp::SequenceScene(argument);
}

void SequenceScene_Install()
{
    SceneTable_SetCreate(kSceneSequence, &SequenceScene_Create);
}
