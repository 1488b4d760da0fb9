#include "platform/input/input_user.h"

#include "core/diagnostics.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_recording.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

void LiveCopy(void* object)
{
    auto* user = static_cast<InputUser*>(object);
    if (const PadState* current = Input_CurrentPad())
        user->block.pad = *current;
}

void PlaybackStep(void* object)
{
    auto* user = static_cast<InputUser*>(object);
    InputRecording& r = InputRecording_Get();
    if (r.position >= r.count)
    {
        // The recording is over: the live pad serves this frame already, so the last recorded
        // frame's edges are not seen twice.
        user->StartLive();
        LiveCopy(user);
        return;
    }
    const InputRecordFrame& frame = r.frames[(r.start + r.position) % kInputRecordingSlots];
    PadState& pad = user->block.pad;
    if (r.position == 0)
        pad.buttons = 0;
    pad.previous = pad.buttons;
    pad.buttons = frame.buttons;
    pad.pressed = pad.buttons & ~pad.previous;
    pad.released = pad.previous & ~pad.buttons;
    pad.leftX = frame.leftX;
    pad.leftY = frame.leftY;
    pad.rightX = frame.rightX;
    pad.rightY = frame.rightY;
    ++r.position;
}

void BindSource(InputUser* user, void (*function)(void*))
{
    Functor_Clear(&user->source);
    Functor_FromMethod(&user->source, {user, function});
}

// Index of the listener's pending move counted from the read index, or -1.
std::int32_t FindMove(const InputUser* user, const InputListener* listener)
{
    for (std::int32_t i = 0; i < user->movesPending; ++i)
        if (user->moves[(user->moveRead + i) % kInputMoveSlots].listener == listener)
            return i;
    return -1;
}

bool RemoveMove(InputUser* user, const InputListener* listener)
{
    std::int32_t i = FindMove(user, listener);
    if (i < 0)
        return false;
    for (; i + 1 < user->movesPending; ++i)
        user->moves[(user->moveRead + i) % kInputMoveSlots] = user->moves[(user->moveRead + i + 1) % kInputMoveSlots];
    user->moveWrite = (user->moveWrite + kInputMoveSlots - 1) % kInputMoveSlots;
    --user->movesPending;
    return true;
}

bool RemoveFromLevel(InputUser* user, InputListener* listener, std::int32_t level)
{
    if (level < 0 || level >= kInputLevelCount)
        return false;
    InputLevel& l = user->levels[level];
    for (std::int32_t i = 0; i < l.count; ++i)
        if (l.listeners[i] == listener)
        {
            std::memmove(&l.listeners[i], &l.listeners[i + 1], sizeof(InputListener*) * (l.count - i - 1));
            --l.count;
            return true;
        }
    return false;
}

bool LevelHasRoom(const InputUser* user, std::int32_t level)
{
    return level >= 0 && level < kInputLevelCount && user->levels[level].count < kInputLevelCapacity;
}

} // namespace

InputUser::InputUser()
{
    InputUser_ResetPadLinks(&block);
    StartLive();
}

InputUser::~InputUser()
{
    // Listeners known only through a pending move are not ours to delete; they just lose the user.
    // (Done first: the listeners of the levels are deleted below.)
    for (std::int32_t i = 0; i < movesPending; ++i)
    {
        InputListener* listener = moves[(moveRead + i) % kInputMoveSlots].listener;
        if (listener->user == this)
            listener->user = nullptr;
    }
    moveRead = moveWrite = movesPending = 0;
    for (auto& level : levels)
        while (level.count > 0)
        {
            InputListener* listener = level.listeners[--level.count];
            listener->user = nullptr;
            delete listener;
        }
    Functor_Clear(&source);
}

void InputUser::Update(float realFrameSeconds)
{
    Functor_Call(source);
    currentMask = kInputAllValid;
    baseMask = kInputAllValid;
    block.currentMask = &currentMask;
    block.baseMask = &baseMask;
    // A frame time that is not a sane duration adds nothing rather than wrapping the timers.
    float seconds = std::isfinite(realFrameSeconds) ? std::clamp(realFrameSeconds, 0.0f, 3600.0f) : 0.0f;
    std::int32_t ticks = static_cast<std::int32_t>(seconds * kInputTicksPerSecond);
    for (int bit = 0; bit < 32; ++bit)
    {
        std::int32_t& timer = block.holdTimers[bit];
        if (((block.pad.buttons >> bit) & 1u) == 0)
            timer = 0;
        else
            timer = timer > std::numeric_limits<std::int32_t>::max() - ticks ? std::numeric_limits<std::int32_t>::max()
                                                                             : timer + ticks;
    }
}

void InputUser::StartPlayback()
{
    if (InputRecording_Get().count == 0)
    {
        StartLive();
        return;
    }
    BindSource(this, &PlaybackStep);
}

void InputUser::StartLive()
{
    BindSource(this, &LiveCopy);
    InputRecording_Get().position = 0;
}

void InputUser::LoadRecording(const void* frames, std::uint32_t byteCount)
{
    if (frames == nullptr && byteCount != 0)
        Diag_Print("input recording of %u bytes without data; the recording is emptied\n", byteCount);
    InputRecording_Load(frames, byteCount);
}

void InputUser_RequestLevelMove(InputUser* user, InputListener* listener, std::int32_t level)
{
    if (user == nullptr || listener == nullptr)
        return;
    if (level < 0 || level >= kInputLevelCount)
    {
        Diag_Print("input listener level %d refused: levels are 0..8\n", level);
        return;
    }
    bool hadMove = RemoveMove(user, listener);
    if (!hadMove && level == listener->level)
        return;
    if (user->movesPending == kInputMoveSlots)
    {
        Diag_Print("input level moves: all %d slots pending; move to level %d dropped\n", kInputMoveSlots, level);
        return;
    }
    user->moves[user->moveWrite] = InputLevelMove{listener, level};
    user->moveWrite = (user->moveWrite + 1) % kInputMoveSlots;
    ++user->movesPending;
}

void InputUser_Dispatch(InputUser* user)
{
    // Only the moves pending now: one that an OnAttached queues waits for the next frame.
    for (std::int32_t n = user->movesPending; n > 0 && user->movesPending > 0; --n)
    {
        InputLevelMove move = user->moves[user->moveRead];
        user->moveRead = (user->moveRead + 1) % kInputMoveSlots;
        --user->movesPending;
        InputListener* listener = move.listener;
        bool wasInLevel = RemoveFromLevel(user, listener, listener->level);
        if (!LevelHasRoom(user, move.level))
        {
            Diag_Print("input level %d is full (%d listeners); move dropped\n", move.level, kInputLevelCapacity);
            if (wasInLevel)
                InputUser_AddToLevel(user, listener, listener->level);
            continue;
        }
        listener->level = move.level;
        listener->user = user;
        InputUser_AddToLevel(user, listener, move.level);
        listener->OnAttached();
    }
    for (std::int32_t level = 0; level < kInputParkedLevel; ++level)
    {
        InputLevel& l = user->levels[level];
        for (std::int32_t i = l.count - 1; i >= 0; --i)
            l.listeners[i]->Update();
    }
}

void InputUser_LateDispatch(InputUser* user)
{
    for (std::int32_t level = 0; level < kInputParkedLevel; ++level)
    {
        InputLevel& l = user->levels[level];
        for (std::int32_t i = l.count - 1; i >= 0; --i)
            l.listeners[i]->LateUpdate();
    }
}

bool InputUser_AddToLevel(InputUser* user, InputListener* listener, std::int32_t level)
{
    if (!LevelHasRoom(user, level))
    {
        Diag_Print("input listener not added: level %d is full or out of range\n", level);
        return false;
    }
    InputLevel& l = user->levels[level];
    l.listeners[l.count++] = listener;
    return true;
}

void InputUser_Detach(InputUser* user, InputListener* listener)
{
    RemoveMove(user, listener);
    RemoveFromLevel(user, listener, listener->level);
    listener->user = nullptr;
    listener->OnDetached();
}

void InputUser_ResetPadLinks(InputPadBlock* block)
{
    block->pad.deviceKind = -1;
    block->currentMask = nullptr;
    block->baseMask = nullptr;
    InputUser_ClearHoldTimers(block);
    block->manager = nullptr;
}

void InputUser_ClearHoldTimers(InputPadBlock* block)
{
    std::memset(block->holdTimers, 0, sizeof block->holdTimers);
}
