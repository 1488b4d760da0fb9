#include "platform/input/input_listener.h"

#include "platform/input/input_manager.h"
#include "platform/input/input_user.h"

InputListener::~InputListener()
{
    if (user != nullptr)
        InputManager_RemoveListener(user->block.manager, this);
}

void InputListener::RequestLevel(std::int32_t target)
{
    InputUser* owner = user;
    if (owner == nullptr)
    {
        // A listener never added joins the local player's user through its first move.
        InputManager* manager = InputManager_Get();
        if (manager == nullptr || manager->userCount == 0)
            return;
        owner = manager->users[0];
    }
    InputUser_RequestLevelMove(owner, this, target);
    // Owned from the request on, so that its destructor also drops the pending move.
    if (user == nullptr && owner->movesPending > 0)
    {
        for (std::int32_t i = 0; i < owner->movesPending; ++i)
            if (owner->moves[(owner->moveRead + i) % kInputMoveSlots].listener == this)
                user = owner;
    }
}

PadListener::~PadListener()
{
    for (std::int32_t i = 0; i < handlerCount; ++i)
        delete handlers[i];
    handlerCount = 0;
}

void PadListener::Update()
{
    if (user != nullptr && user->block.baseMask != nullptr)
        mask = *user->block.baseMask;
    OnInput();
}

void PadListener::RequestLevel(std::int32_t target)
{
    InputListener::RequestLevel(target);
    if (target == kInputParkedLevel)
        mask = InputValidMask{};
}

bool PadListener::AddHandler(InputHandler* handler)
{
    if (handler == nullptr || handlerCount == kPadListenerHandlers)
        return false;
    handlers[handlerCount++] = handler;
    return true;
}

InputPadBlock* PadListener_ClaimPad(PadListener* listener)
{
    if (listener == nullptr || listener->user == nullptr)
        return nullptr;
    InputPadBlock* block = &listener->user->block;
    block->currentMask = &listener->mask;
    return block;
}

std::uint32_t InputListener_GetMask(const InputPadBlock* block, std::uint32_t bits)
{
    if (block == nullptr || block->currentMask == nullptr)
        return 0;
    return bits & block->currentMask->buttonMask & block->pad.buttons;
}
