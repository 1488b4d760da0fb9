// The application's save flow: one multi-step save or load, begun by a game screen and run to its
// end across frames by App_PollSaveData, which the frame calls once per frame. The disk work is the
// save-data thread's (game/save_data_thread.h); the blocks it writes and the state it restores are
// the game state's, reached through hooks its owner installs.
//
//   SaveFlow_SetEnabled(true);              // once save data is available
//   if (App_SaveBegin(kSaveFlowWriteSystem, 0) == 0) ...   // 1: busy or disabled; else the error
//   ... every frame: App_PollSaveData();     // 0 once the flow has ended
//
// Kinds: 0 write the system block, 1 write the play slot then the system block, 2 read the system
// block, 3 read a play slot. While writing, the saving indicator is requested.
// Thread contract: main thread.
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::int32_t kSaveFlowWriteSystem = 0;
inline constexpr std::int32_t kSaveFlowWritePlay = 1;
inline constexpr std::int32_t kSaveFlowReadSystem = 2;
inline constexpr std::int32_t kSaveFlowReadPlay = 3;

inline constexpr std::int32_t kSaveFlowIdle = 0;
inline constexpr std::int32_t kSaveFlowWriting = 1;
inline constexpr std::int32_t kSaveFlowReading = 2;
inline constexpr std::int32_t kSaveFlowWaiting = 3;

inline constexpr std::uint32_t kSavePlayBufferSize = 0x40000;

// What the flow needs of the game state. A null entry is a game state that cannot do that part:
// a flow that needs it is not begun (App_SaveBegin answers 1).
struct SaveFlowGameHooks
{
    // The system block into the thread's transfer area; 0 on success.
    HRESULT (*buildSystemBlock)() = nullptr;
    // The play block of a slot; 1 when the system block follows in a later frame, else the result.
    std::int32_t (*buildPlayBlock)(std::int32_t slot) = nullptr;
    void* (*playBuffer)() = nullptr; // where a read play slot lands; null when none
    void (*applyPlayBlock)() = nullptr;
    void (*applySystemBlock)() = nullptr;
    void (*clearSaveRequested)() = nullptr;
};
void SaveFlow_SetGameHooks(const SaveFlowGameHooks& hooks);
// The program's own: the save data's system block and the game state's play blocks (installed at
// start).
SaveFlowGameHooks SaveFlow_DefaultGameHooks();

struct SaveFlowState
{
    std::int32_t kind = kSaveFlowIdle;
    std::int32_t subStep = 0;
    std::int32_t readKind = 0; // 0 play slot, 1 system block
    bool enabled = false;
    bool checkStarted = false;        // the start-up check of the save data was posted
    bool systemDataRequested = false; // the system data read was posted after the check
};
SaveFlowState& SaveFlow_Get();
void SaveFlow_SetEnabled(bool enabled);
// Wait for the thread's check of the save data (storage state 1 while it runs).
void SaveFlow_WaitForCheck();

// 0 started; 1 disabled, busy, or nothing to do; another value: the error of the first step.
std::int32_t App_SaveBegin(std::int32_t kind, std::int32_t slot);
// One step of the running flow; the flow kind afterwards (0 when none runs).
std::int32_t App_PollSaveData();
