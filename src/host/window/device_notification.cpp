// Device-interface notifications of the window stand-in: windows register for a device-interface
// class and receive WM_DEVICECHANGE when a device of that class arrives or goes.
#include "host/window/window_internal.h"

#include <cstddef>
#include <cstring>

using namespace hostwin;

HDEVNOTIFY RegisterDeviceNotificationA(HWND recipient, const void* filter, std::uint32_t flags)
{
    if (filter == nullptr || flags != kDeviceNotifyWindowHandle)
        return nullptr;
    DeviceInterfaceFilter copy{};
    // Read the fixed header first: the size field says how much the caller handed over.
    std::uint32_t size = 0;
    std::memcpy(&size, filter, sizeof size);
    if (size < offsetof(DeviceInterfaceFilter, name))
        return nullptr;
    std::memcpy(&copy, filter, offsetof(DeviceInterfaceFilter, name));
    if (copy.deviceType != kDbtDevtypDeviceInterface)
        return nullptr;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (state.failRegisterNotification || state.windows.Find(HandleValue(recipient)) == nullptr)
        return nullptr;
    return reinterpret_cast<HDEVNOTIFY>(
        state.notifications.Add(NotificationRecord{HandleValue(recipient), copy.classGuid}));
}

bool UnregisterDeviceNotification(HDEVNOTIFY notification)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.notifications.Remove(reinterpret_cast<std::uintptr_t>(notification));
}

int HostWindow_BroadcastDeviceChange(std::uint32_t event, const GUID& classGuid)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    int reached = 0;
    state.notifications.ForEach(
        [&](std::uintptr_t, NotificationRecord& n)
        {
            if (n.classGuid == classGuid && state.windows.Find(n.window) != nullptr)
            {
                PostLocked(state, n.window, kWmDeviceChange, event, 0);
                ++reached;
            }
        });
    return reached;
}
