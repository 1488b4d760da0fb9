#include "app/selector_scene.h"

#include "app/save_flow.h"
#include "app/service_slots.h"
#include "game/save_data_thread.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_manager.h"
#include "platform/log_window.h"
#include "render/debug_text.h"
#include "render/device/render_target_set.h"
#include "script/sequence_manager.h"
#include "stage/input_repeat.h"

#include <cstring>

namespace selector_scene_cpp
{

constexpr std::int32_t kGreyRows[] = {kSceneBootFirst, kSceneBoot, kSceneSelector};
constexpr std::int32_t kDownBit = 29;
constexpr std::int32_t kUpBit = 28;
constexpr std::uint32_t kModeBit6 = 1u << 6;
constexpr std::uint32_t kDebugTextFlags = 0x100;
constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;

std::int32_t g_rememberedCursor = kSceneSequence;
void (*g_gameReset)() = nullptr;

class SelectorListener final : public PadListener
{
};

void UpperName(const char* name, char* out, std::size_t capacity)
{
    std::size_t i = 0;
    for (; name[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    out[i] = '\0';
}

// The save-data thread is busy while a request runs or it is not idle yet.
bool ThreadBusy()
{
    return !SaveData_ThreadStarted() || !SaveData_IsDone() ||
           SaveData_Control().request.load(std::memory_order_acquire) != 0;
}

void ResetGame()
{
    if (auto* sequence = static_cast<SequenceManager*>(ServiceSlots_Get(kServiceSlotSequenceManager)))
        SequenceManager_ReleaseRetrySet(&sequence->retrySet);
    if (g_gameReset != nullptr)
        g_gameReset();
    ModeWord_Clear(kModeBit6);
}

} // namespace selector_scene_cpp

bool Selector_IsGreyRow(std::int32_t row)
{
    for (std::int32_t grey : selector_scene_cpp::kGreyRows)
    {
        if (grey == row)
            return true;
    }
    return false;
}

std::int32_t Selector_Step(std::int32_t row, std::int32_t direction)
{
    for (int tries = 0; tries < kSelectorRowCount; ++tries)
    {
        row =
            direction > 0 ? (row + 1 >= kSelectorRowCount ? 0 : row + 1) : (row <= 0 ? kSelectorRowCount - 1 : row - 1);
        if (!Selector_IsGreyRow(row))
            break;
    }
    return row;
}

std::int32_t Selector_CheckSaveData(std::int32_t state)
{
    SaveFlowState& flow = SaveFlow_Get();
    SaveDataControl& control = SaveData_Control();
    for (;;)
    {
        switch (state)
        {
        case 1:
            if (selector_scene_cpp::ThreadBusy())
                return state;
            flow.checkStarted = true;
            SaveData_Post(kSaveRequestCheck);
            state = 3;
            continue;
        case 3:
        {
            const std::int32_t progress = control.state.load(std::memory_order_acquire);
            if (progress == 1 || !SaveData_ThreadStarted() || !SaveData_IsDone())
                return state;
            state = progress < 3 ? 6 : 4;
            continue;
        }
        case 4:
            if (flow.checkStarted && SaveData_ThreadStarted() && control.state.load(std::memory_order_acquire) > 2 &&
                SaveData_IsDone())
            {
                SaveData_Post(kSaveRequestReadSystem);
                flow.systemDataRequested = true;
                flow.kind = kSaveFlowReading;
                flow.readKind = 1;
            }
            state = 5;
            continue;
        case 6:
            // A fresh system save; without save data to write the flow does not start and the check ends.
            App_SaveBegin(kSaveFlowWriteSystem, -1);
            state = 7;
            continue;
        case 5:
        case 7:
            if (flow.kind != kSaveFlowIdle)
                return state;
            state = 0;
            continue;
        default:
            return 0;
        }
    }
}

SelectorScene::SelectorScene(std::int32_t argument) : Scene(kSceneSelector, argument)
{
    cursor = selector_scene_cpp::g_rememberedCursor;
    auto* own = new selector_scene_cpp::SelectorListener;
    listener = own;
    if (listener != nullptr)
    {
        listener->level = kInputParkedLevel;
        if (InputManager* manager = InputManager_Get())
            InputManager_AddListener(listener, manager, 0, kSelectorListenerLevel);
    }
}

SelectorScene::~SelectorScene()
{
    if (listener != nullptr)
    {
        if (InputManager* manager = InputManager_Get(); manager != nullptr && listener->user != nullptr)
            InputManager_RemoveListener(manager, listener);
        delete listener;
        listener = nullptr;
    }
    selector_scene_cpp::g_rememberedCursor = cursor;
}

Scene* SelectorScene_Create(std::int32_t argument)
{
    auto* scene = new SelectorScene(argument);
    if (scene != nullptr && argument != 1)
        selector_scene_cpp::ResetGame();
    return scene;
}

std::int32_t SelectorScene::Update()
{
    if (checkState != 0)
    {
        checkState = Selector_CheckSaveData(checkState);
        if (checkState == 0)
            LogWindow_Printf("selector: save data checked\n");
        return 1;
    }
    // Without its listener the list cannot read the pad: it stays on screen, unchanged.
    if (listener == nullptr)
        return 0;
    InputPadBlock* block = PadListener_ClaimPad(listener);
    if (block == nullptr)
        return 0;
    const std::uint32_t valid = block->currentMask != nullptr ? block->currentMask->buttonMask : 0u;
    if ((block->pad.pressed & valid & Input_DecideMask()) != 0 && cursor != kSceneBoot)
    {
        chosen = 1;
        LogWindow_Printf("selector: \"%s\" chosen\n", SceneTable_Row(cursor)->name);
        App_RequestScene(cursor, 0);
        return 0;
    }
    const auto ticks = static_cast<std::int32_t>(FrameTime_Get().realDt * 3000.0f);
    if (InputButtons_GetRepeated(block, selector_scene_cpp::kDownBit, ticks))
        cursor = Selector_Step(cursor, 1);
    if (InputButtons_GetRepeated(block, selector_scene_cpp::kUpBit, ticks))
        cursor = Selector_Step(cursor, -1);
    return 0;
}

std::int32_t SelectorScene::AfterDraw()
{
    Device_Clear(0xFF000000u, 1);
    char name[64];
    if (chosen != 0)
    {
        selector_scene_cpp::UpperName(SceneTable_Row(cursor)->name, name, sizeof name);
        const float length = static_cast<float>(std::strlen(name));
        DebugText_Print({64.0f, kSelectorWhite, selector_scene_cpp::kDebugTextFlags},
                        selector_scene_cpp::kScreenWidth * 0.5f - length * 32.0f,
                        selector_scene_cpp::kScreenHeight * 0.5f - 32.0f, "%s", name);
    }
    else
    {
        for (std::int32_t row = 0; row < kSelectorRowCount; ++row)
        {
            selector_scene_cpp::UpperName(SceneTable_Row(row)->name, name, sizeof name);
            const std::uint32_t colour =
                Selector_IsGreyRow(row) ? kSelectorGrey : (row == cursor ? kSelectorCursor : kSelectorWhite);
            DebugText_Print({16.0f, colour, selector_scene_cpp::kDebugTextFlags}, kSelectorRowX,
                            kSelectorRowY + kSelectorRowStep * static_cast<float>(row), "%03d %s", row, name);
        }
    }
    DebugText_Flush(selector_scene_cpp::kScreenWidth, selector_scene_cpp::kScreenHeight);
    return 0;
}

void SelectorScene_Register()
{
    SceneTable_SetCreate(kSceneSelector, &SelectorScene_Create);
}

std::int32_t Selector_RememberedCursor()
{
    return selector_scene_cpp::g_rememberedCursor;
}

void Selector_ResetRememberedCursor()
{
    selector_scene_cpp::g_rememberedCursor = kSceneSequence;
}

void Selector_SetGameReset(void (*reset)())
{
    selector_scene_cpp::g_gameReset = reset;
}
