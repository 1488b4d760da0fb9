// The input manager: the one program-wide service through which game code and screens receive pad
// input. It owns the input users (one, for the local player), the root listener, and the control
// options that decide what logical buttons mean and which look axes are inverted.
//
// Start-up (after the frame phases exist):
//   InputManager_Create(instanceIndex);                // 0 created, 1 existed (count raised), E_FAIL
//   InputManager_SetOptionSource(&CopyGameOptions);    // read at every update: the options screen
// Each frame (main thread):
//   ... Pad_PollAll() ...
//   InputManager_Update(InputManager_Get(), realFrameSeconds);   // before the scene switch and phases
//   ... phases, present ...
//   InputManager_LateUpdate(InputManager_Get());                 // the very end of the frame
// Shutdown: InputManager_Release().
//
// Thread contract: main thread. The manager's spin lock (not recursive) is held by AddListener,
// RemoveListener, Update and LateUpdate, and listener callbacks run under it: a callback must not add
// or remove listeners of this manager (it requests level moves instead).
#pragma once

#include "core/lock.h"
#include "core/result.h"
#include "platform/input/input_listener.h"
#include "platform/input/input_user.h"

#include <cstdint>

struct TaskNode;

inline constexpr std::int32_t kInputUserCapacity = 8;

// The option bytes: two spare bytes, the look inversions and the control layout (0 or 1).
struct InputOptions
{
    std::uint8_t spare[2];
    std::uint8_t invertVertical;
    std::uint8_t invertHorizontal;
    std::uint32_t controlLayout;
};
static_assert(sizeof(InputOptions) == 8);

// The options from the user's settings: inversion 1 horizontal look, 2 vertical look, 3 both.
InputOptions InputOptions_FromSettings(std::int32_t inversion, std::int32_t controlLayout);

// Fills the options from wherever the program keeps them (its option bytes).
using InputOptionsSource = void (*)(InputOptions* options);

class alignas(128) InputManager
{
public:
    std::int32_t refCount = 0;
    TaskNode* tasks = nullptr; // the service's frame tasks (none registered by the manager)
    SpinLock lock = 0;
    PadListener* root = nullptr;
    InputUser* users[kInputUserCapacity] = {};
    std::int32_t userCount = 0;
    InputOptions options{};

    InputManager() = default;
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;
};

// 1 when the singleton already exists (its count is raised), 0 after creating it, E_FAIL when an
// allocation fails. User 0 takes the program's instance index.
HRESULT InputManager_Create(std::int32_t instanceIndex);
// Count 1, one user, the root listener added to user 0 at level 0. False when an allocation fails.
bool InputManager_Construct(InputManager* manager, std::int32_t instanceIndex);
void InputManager_BindUsers(InputManager* manager);
// Lowers the count; at 0 the manager is deleted (root listener, users, their listeners).
void InputManager_Release();
InputManager* InputManager_Get();
void InputManager_SetOptionSource(InputOptionsSource source);

// Puts the listener at `level` of user `userIndex` and calls its OnAttached. Refused (reported) for a
// listener that already belongs to a user, an unknown user, a level outside 0..8 or a full level.
bool InputManager_AddListener(InputListener* listener, InputManager* manager, std::int32_t userIndex,
                              std::int32_t level);
// Takes the listener off its user (pending move, level) and calls its OnDetached.
void InputManager_RemoveListener(InputManager* manager, InputListener* listener);

// Options copied in from the source, then per user: Update and dispatch.
void InputManager_Update(InputManager* manager, float realFrameSeconds);
// LateUpdate of every listener of levels 0..7.
void InputManager_LateUpdate(InputManager* manager);
