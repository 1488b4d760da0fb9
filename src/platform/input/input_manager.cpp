#include "platform/input/input_manager.h"

#include "core/diagnostics.h"
#include "core/task_registry.h"

#include <new>

namespace
{

InputManager* g_manager = nullptr;
InputOptionsSource g_optionSource = nullptr;

} // namespace

InputOptions InputOptions_FromSettings(std::int32_t inversion, std::int32_t controlLayout)
{
    InputOptions options{};
    options.invertHorizontal = (inversion == 1 || inversion == 3) ? 1 : 0;
    options.invertVertical = (inversion == 2 || inversion == 3) ? 1 : 0;
    options.controlLayout = controlLayout == 1 ? 1u : 0u;
    return options;
}

InputManager::~InputManager()
{
    // The root listener first: it removes itself from user 0 while the users still exist.
    delete root;
    root = nullptr;
    for (std::int32_t i = 0; i < userCount; ++i)
    {
        delete users[i];
        users[i] = nullptr;
    }
    userCount = 0;
    TaskList_FreeAll(&tasks);
}

bool InputManager_Construct(InputManager* manager, std::int32_t instanceIndex)
{
    manager->refCount = 1;
    manager->lock = 0;
    auto* user = new (std::nothrow) InputUser;
    if (user == nullptr)
        return false;
    user->instanceId = instanceIndex;
    manager->users[0] = user;
    manager->userCount = 1;
    manager->root = new (std::nothrow) PadListener;
    if (manager->root == nullptr)
        return false;
    InputManager_AddListener(manager->root, manager, 0, 0);
    return true;
}

void InputManager_BindUsers(InputManager* manager)
{
    for (std::int32_t i = 0; i < manager->userCount; ++i)
        manager->users[i]->block.manager = manager;
}

HRESULT InputManager_Create(std::int32_t instanceIndex)
{
    if (g_manager != nullptr)
    {
        ++g_manager->refCount;
        return 1;
    }
    auto* manager = new (std::nothrow) InputManager;
    if (manager == nullptr)
        return E_FAIL;
    if (!InputManager_Construct(manager, instanceIndex))
    {
        delete manager;
        return E_FAIL;
    }
    InputManager_BindUsers(manager);
    g_manager = manager;
    return 0;
}

void InputManager_Release()
{
    if (g_manager == nullptr)
        return;
    if (--g_manager->refCount > 0)
        return;
    InputManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

InputManager* InputManager_Get()
{
    return g_manager;
}

void InputManager_SetOptionSource(InputOptionsSource source)
{
    g_optionSource = source;
}

bool InputManager_AddListener(InputListener* listener, InputManager* manager, std::int32_t userIndex,
                              std::int32_t level)
{
    if (listener == nullptr || manager == nullptr)
        return false;
    SpinLockGuard guard(&manager->lock);
    if (listener->user != nullptr)
    {
        Diag_Print("input listener already belongs to a user; not added again\n");
        return false;
    }
    if (userIndex < 0 || userIndex >= manager->userCount)
    {
        Diag_Print("input listener not added: no user %d\n", userIndex);
        return false;
    }
    InputUser* user = manager->users[userIndex];
    if (!InputUser_AddToLevel(user, listener, level))
        return false;
    listener->user = user;
    listener->level = level;
    listener->OnAttached();
    return true;
}

void InputManager_RemoveListener(InputManager* manager, InputListener* listener)
{
    if (listener == nullptr || listener->user == nullptr)
        return;
    if (manager == nullptr)
    {
        InputUser_Detach(listener->user, listener);
        return;
    }
    SpinLockGuard guard(&manager->lock);
    if (listener->user != nullptr)
        InputUser_Detach(listener->user, listener);
}

void InputManager_Update(InputManager* manager, float realFrameSeconds)
{
    if (manager == nullptr)
        return;
    SpinLockGuard guard(&manager->lock);
    if (g_optionSource != nullptr)
        g_optionSource(&manager->options);
    for (std::int32_t i = 0; i < manager->userCount; ++i)
    {
        manager->users[i]->Update(realFrameSeconds);
        InputUser_Dispatch(manager->users[i]);
    }
}

void InputManager_LateUpdate(InputManager* manager)
{
    if (manager == nullptr)
        return;
    SpinLockGuard guard(&manager->lock);
    for (std::int32_t i = 0; i < manager->userCount; ++i)
        InputUser_LateDispatch(manager->users[i]);
}
