#include "app/save_flow.h"

#include "game/game_state.h"
#include "game/play_save_block.h"
#include "game/save_data_thread.h"
#include "game/system_save_block.h"
#include "platform/frame/busy_requests.h"

namespace
{

// The system block is the save data's own; the play block hooks come from the game state.
HRESULT SaveFlow_BuildSystemBlock()
{
    return SaveData_BuildSystemBlock() == 0 ? S_OK : S_FALSE;
}

void SaveFlow_ApplySystemBlock()
{
    SaveData_ApplySystemBlock();
}

// The game state's outgoing block (written at the last checkpoint) into the slot, with the system
// block rebuilt for it; the system write follows once the slot is on disk.
std::int32_t SaveFlow_BuildPlayBlock(std::int32_t slot)
{
    GameState* state = GameState_Get();
    if (state == nullptr || state->saveBlockOut == nullptr)
        return E_FAIL;
    SaveData_SelectSlot(slot);
    SaveData_BuildSystemBlockForPlaySave();
    SaveData_RequestWritePlay(slot, state->saveBlockOut);
    return 0;
}

void* SaveFlow_PlayBuffer()
{
    GameState* state = GameState_Get();
    return state != nullptr ? state->saveBlockIn : nullptr;
}

void SaveFlow_ApplyPlayBlock()
{
    if (GameState* state = GameState_Get(); state != nullptr)
        GameState_ReadPlayBlock(state, 1);
}

SaveFlowState g_saveFlow;
constexpr SaveFlowGameHooks kDefaultSaveFlowHooks = {&SaveFlow_BuildSystemBlock, &SaveFlow_BuildPlayBlock,
                                                     &SaveFlow_PlayBuffer,       &SaveFlow_ApplyPlayBlock,
                                                     &SaveFlow_ApplySystemBlock, nullptr};
SaveFlowGameHooks g_saveFlowHooks = kDefaultSaveFlowHooks;

// The thread has finished what was posted last: its chain ended and it waits again.
bool SaveFlow_ThreadDone()
{
    return SaveData_IsDone() && SaveData_Control().request.load() == kSaveRequestNone;
}

std::int32_t SaveFlow_End()
{
    g_saveFlow.kind = kSaveFlowIdle;
    g_saveFlow.subStep = 0;
    return kSaveFlowIdle;
}

// Builds the system block and posts its write; the build's error when it fails. An unchanged block
// (S_FALSE) is written only when `evenUnchanged`: after a play save, whose directory entry the block
// already holds but the system file may not.
HRESULT SaveFlow_PostSystemWrite(bool evenUnchanged)
{
    if (g_saveFlowHooks.buildSystemBlock == nullptr)
        return E_NOTIMPL;
    const HRESULT built = g_saveFlowHooks.buildSystemBlock();
    if (built != S_OK && !(evenUnchanged && built == S_FALSE))
        return built;
    SaveData_Post(kSaveRequestWriteSystem);
    return S_OK;
}

} // namespace

SaveFlowGameHooks SaveFlow_DefaultGameHooks()
{
    return kDefaultSaveFlowHooks;
}

void SaveFlow_SetGameHooks(const SaveFlowGameHooks& hooks)
{
    g_saveFlowHooks = hooks;
}

SaveFlowState& SaveFlow_Get()
{
    return g_saveFlow;
}

void SaveFlow_SetEnabled(bool enabled)
{
    g_saveFlow.enabled = enabled;
}

void SaveFlow_WaitForCheck()
{
    g_saveFlow.kind = kSaveFlowWaiting;
}

std::int32_t App_SaveBegin(std::int32_t kind, std::int32_t slot)
{
    if (!g_saveFlow.enabled || g_saveFlow.kind != kSaveFlowIdle || !SaveFlow_ThreadDone())
        return 1;
    SaveDataControl& control = SaveData_Control();
    const std::int32_t storage = control.state.load();
    switch (kind)
    {
    case kSaveFlowWriteSystem:
    {
        g_saveFlow.subStep = 0;
        const HRESULT hr = SaveFlow_PostSystemWrite(false);
        if (hr != S_OK)
            return hr == E_NOTIMPL || hr == S_FALSE ? 1 : hr;
        BusyIndicator_Request(kBusySaving);
        g_saveFlow.kind = kSaveFlowWriting;
        return 0;
    }
    case kSaveFlowWritePlay:
    {
        if (g_saveFlowHooks.buildPlayBlock == nullptr)
            return 1;
        BusyIndicator_Request(kBusySaving);
        g_saveFlow.kind = kSaveFlowWriting;
        g_saveFlow.subStep = 2;
        const std::int32_t answer = g_saveFlowHooks.buildPlayBlock(slot);
        g_saveFlow.subStep = answer == 1 ? 1 : 2;
        if (answer < 0)
            SaveFlow_End();
        return answer;
    }
    case kSaveFlowReadPlay:
    {
        void* buffer = g_saveFlowHooks.playBuffer != nullptr ? g_saveFlowHooks.playBuffer() : nullptr;
        if (storage <= 3 || buffer == nullptr)
            return 1;
        control.currentSlot.store(slot == -1 ? control.latestSlot.load() : slot);
        control.transferBuffer = buffer;
        control.transferSize = static_cast<std::int32_t>(kSavePlayBufferSize);
        SaveData_Post(kSaveRequestReadPlay);
        g_saveFlow.readKind = 0;
        g_saveFlow.kind = kSaveFlowReading;
        return 0;
    }
    case kSaveFlowReadSystem:
        if (storage <= 2)
            return 1;
        SaveData_Post(kSaveRequestReadSystem);
        g_saveFlow.readKind = 1;
        g_saveFlow.kind = kSaveFlowReading;
        return 0;
    default:
        return 1;
    }
}

std::int32_t App_PollSaveData()
{
    SaveDataControl& control = SaveData_Control();
    const std::int32_t request = control.request.load();
    switch (g_saveFlow.kind)
    {
    case kSaveFlowWriting:
        if (request == kSaveRequestWriteSystem || request == kSaveRequestWritePlay || !SaveFlow_ThreadDone())
            return g_saveFlow.kind;
        switch (g_saveFlow.subStep)
        {
        case 1:
            if (g_saveFlowHooks.clearSaveRequested != nullptr)
                g_saveFlowHooks.clearSaveRequested();
            return SaveFlow_End();
        case 2:
            if (g_saveFlowHooks.clearSaveRequested != nullptr)
                g_saveFlowHooks.clearSaveRequested();
            // The play slot is written; the system block follows, finished in a later frame. A play
            // write that failed names no new slot: the system file stays as it is.
            g_saveFlow.subStep = 0;
            if (control.result.load() < 0 || SaveFlow_PostSystemWrite(true) != S_OK)
                return SaveFlow_End();
            return g_saveFlow.kind;
        default:
            return SaveFlow_End();
        }
    case kSaveFlowReading:
        if (request == kSaveRequestReadSystem || request == kSaveRequestReadPlay || !SaveFlow_ThreadDone())
            return g_saveFlow.kind;
        if (g_saveFlow.readKind == 0 && g_saveFlowHooks.clearSaveRequested != nullptr)
            g_saveFlowHooks.clearSaveRequested();
        // A failed read leaves the game state as it was.
        if (control.result.load() >= 0)
        {
            if (g_saveFlow.readKind == 0 && g_saveFlowHooks.applyPlayBlock != nullptr)
                g_saveFlowHooks.applyPlayBlock();
            if (g_saveFlow.readKind == 1 && g_saveFlowHooks.applySystemBlock != nullptr)
                g_saveFlowHooks.applySystemBlock();
        }
        return SaveFlow_End();
    case kSaveFlowWaiting:
        if (control.state.load() == 1)
            return g_saveFlow.kind;
        return SaveFlow_End();
    default:
        return kSaveFlowIdle;
    }
}
