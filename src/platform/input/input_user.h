// An input user: a copy of the current pad refreshed every frame from its input source (the live
// current pad, or the recording played back), hold timers of its 32 buttons, the valid-input masks,
// nine listener levels and the ring of pending level moves.
//
//   user->Update(realFrameSeconds);      // by the manager: source, masks, hold timers
//   InputUser_Dispatch(user);            // pending moves, then levels 0..7, last listener first
//   user->LoadRecording(bytes, size);    // 20-byte frames
//   user->StartPlayback();               // plays them, then the live pad returns
//
// Limits: 64 listeners per level and 65 pending moves. A request beyond them is refused with a
// diagnostic (the listener stays where it was) rather than written past the arrays.
// Thread contract: main thread; the manager's lock guards the levels during its update, late pass,
// add and remove. Level moves are queued without the lock (listener callbacks request them).
#pragma once

#include "platform/input/input_listener.h"
#include "platform/input/method_functor.h"
#include "platform/input/pad_state.h"

#include <cstdint>

class InputManager;

inline constexpr std::int32_t kInputLevelCapacity = 64;
inline constexpr std::int32_t kInputMoveSlots = 65;
// Hold timers count ticks of 1/3000 second.
inline constexpr float kInputTicksPerSecond = 3000.0f;

// The pad block that consumers read: the pad copy and what belongs to it.
struct InputPadBlock
{
    PadState pad;
    InputValidMask* currentMask;
    InputValidMask* baseMask;
    std::int32_t holdTimers[32];
    InputManager* manager;
};

struct InputLevel
{
    InputListener* listeners[kInputLevelCapacity];
    std::int32_t count;
};

struct InputLevelMove
{
    InputListener* listener;
    std::int32_t level;
};

class InputUser
{
public:
    InputUser();
    // Deletes every listener still in its levels (without calling them) and empties the ring.
    virtual ~InputUser();
    // Runs the input source, resets both masks to all set and advances the hold timers by the
    // frame's real elapsed time.
    virtual void Update(float realFrameSeconds);
    virtual bool IsEnabled() const { return enabled != 0; }
    // Plays the recording from its start; with no frames recorded, StartLive.
    virtual void StartPlayback();
    // The live current pad becomes the source; the playback position returns to 0.
    virtual void StartLive();
    // Replaces the program-wide recording with these 20-byte frames (position 0).
    virtual void LoadRecording(const void* frames, std::uint32_t byteCount);

    InputUser(const InputUser&) = delete;
    InputUser& operator=(const InputUser&) = delete;

    InputLevel levels[kInputLevelCount] = {};
    std::int32_t enabled = 1;
    std::int32_t instanceId = -1;
    InputLevelMove moves[kInputMoveSlots] = {};
    std::int32_t moveRead = 0;
    std::int32_t moveWrite = 0;
    std::int32_t movesPending = 0;
    InputPadBlock block{};
    InputValidMask currentMask{};
    InputValidMask baseMask{};
    Functor* source = nullptr;
};

// Queues {listener, level}: an earlier pending move of the listener is dropped; with none, a request
// for the listener's current level does nothing.
void InputUser_RequestLevelMove(InputUser* user, InputListener* listener, std::int32_t level);
// Applies the pending moves in ring order (OnAttached after each), then calls Update on levels 0..7,
// each level from its last listener to its first.
void InputUser_Dispatch(InputUser* user);
// LateUpdate on levels 0..7 in the same order.
void InputUser_LateDispatch(InputUser* user);
// Appends the listener to a level; false (reported) when the level is full or out of range.
bool InputUser_AddToLevel(InputUser* user, InputListener* listener, std::int32_t level);
// Takes the listener off the user: its pending move, its level, its user; then OnDetached.
void InputUser_Detach(InputUser* user, InputListener* listener);
// The pad block as the constructor leaves it: device kind -1, no masks, timers 0, no manager.
void InputUser_ResetPadLinks(InputPadBlock* block);
void InputUser_ClearHoldTimers(InputPadBlock* block);
