// The main window's procedure: activation, system keys, accelerators, screen saver, cursor, devices
// and closing.
#include "app/window_proc.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

namespace
{

class WindowProcTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_NE(App_RegisterWindowClass(instance), 0);
        window_ = App_CreateMainWindow(instance);
        ASSERT_NE(window_, nullptr);
        AppShell_Get().mainWindow = window_;
        AppShell_Get().accelerators = App_LoadAccelerators();
        ASSERT_NE(AppShell_Get().accelerators, nullptr);
    }

    // The entry point's pump, without frames. Returns true when WM_QUIT came.
    bool Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
        {
            if (msg.message == kWmQuit)
                return true;
            TranslateAcceleratorA(AppShell_Get().mainWindow, AppShell_Get().accelerators, &msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return false;
    }

    void Type(std::initializer_list<int> down)
    {
        for (int key : down)
            HostWindow_PostKey(key, true);
        for (auto it = std::rbegin(down); it != std::rend(down); ++it)
            HostWindow_PostKey(*it, false);
    }

    void ShowAndActivate()
    {
        PostMessageA(window_, kWmShowAndSize, 0, 0);
        Pump();
    }

    HWND window_ = nullptr;
};

TEST_F(WindowProcTest, MainWindowHasTheProgramsTitleStyleAndSize)
{
    RECT r{};
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_EQ(static_cast<std::uint32_t>(GetWindowLongA(window_, kGwlStyle)), 0x00CB0000u);
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_NE(AppShell_Get().deviceNotification, nullptr);
}

TEST_F(WindowProcTest, ShowAndSizeGivesTheConfiguredClientArea)
{
    ShowAndActivate();
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(WindowProcTest, ActivationHidesTheCursorResumesInputAndKeepsTheDisplayAwake)
{
    ShowAndActivate();
    PlatformState& ps = PlatformState_Get();
    EXPECT_EQ(AppShell_Get().windowActive, 1);
    EXPECT_EQ(ps.windowActive, 1);
    EXPECT_EQ(ps.inputSuspended, 0);
    EXPECT_LT(HostWindow_CursorCount(), 0);
    EXPECT_EQ(HostWindow_ExecutionState(), kEsContinuous | kEsDisplayRequired | kEsSystemRequired);
    EXPECT_EQ(Log().keyboardEnabled, 1);
    EXPECT_EQ(Log().padPolls, 0);

    HostWindow_SetAppActive(false);
    EXPECT_EQ(AppShell_Get().windowActive, 0);
    EXPECT_EQ(ps.windowActive, 0);
    EXPECT_EQ(ps.inputSuspended, 1);
    EXPECT_EQ(Log().padPolls, 4);
    EXPECT_GE(HostWindow_CursorCount(), 0);
    EXPECT_EQ(HostWindow_ExecutionState(), kEsContinuous);
    EXPECT_EQ(Log().keyboardEnabled, 0);
}

TEST_F(WindowProcTest, ANetworkSessionKeepsInputAndPowerStateWhileAway)
{
    ShowAndActivate();
    Log().sessionActive = true;
    HostWindow_SetAppActive(false);
    EXPECT_EQ(PlatformState_Get().inputSuspended, 0);
    EXPECT_EQ(HostWindow_ExecutionState(), kEsContinuous | kEsDisplayRequired | kEsSystemRequired);
    EXPECT_EQ(Log().padPolls, 4); // held buttons are still released
    EXPECT_EQ(Log().keyboardEnabled, 0);
}

TEST_F(WindowProcTest, AltF4ClosesTheProgram)
{
    ShowAndActivate();
    Type({kVkMenu, kVkF4});
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(WindowProcTest, SystemKeysOpenNoMenu)
{
    ShowAndActivate();
    Type({kVkMenu});
    Type({kVkMenu, kVkSpace});
    Type({kVkF10});
    EXPECT_FALSE(Pump());
    EXPECT_EQ(HostWindow_Counters().menuActivations, 0);
    EXPECT_TRUE(IsWindow(window_));
}

TEST_F(WindowProcTest, AltEnterTogglesBorderlessAndBackWhenWindowed)
{
    ShowAndActivate();
    RECT before{};
    GetWindowRect(window_, &before);
    Type({kVkMenu, kVkReturn});
    Pump();
    EXPECT_TRUE(IsZoomed(window_));
    EXPECT_EQ(static_cast<std::uint32_t>(GetWindowLongA(window_, kGwlStyle)) & ~(kWsVisible | kWsMaximize), kWsPopup);
    EXPECT_EQ(PlatformState_Get().borderless, 1);
    RECT full{};
    GetWindowRect(window_, &full);
    EXPECT_EQ(full.right - full.left, 1920);
    EXPECT_EQ(Log().viewports, 1);

    Type({kVkMenu, kVkReturn});
    Pump();
    RECT after{};
    GetWindowRect(window_, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_FALSE(IsZoomed(window_));
    EXPECT_EQ(PlatformState_Get().borderless, 0);
    EXPECT_EQ(Log().viewports, 2);
}

TEST_F(WindowProcTest, AltEnterDoesNothingInFullscreen)
{
    Log().windowed = false;
    ShowAndActivate();
    Type({kVkMenu, kVkReturn});
    Pump();
    EXPECT_FALSE(IsZoomed(window_));
    EXPECT_EQ(Log().viewports, 0);
}

TEST_F(WindowProcTest, CtrlHomeRestoresTheConfiguredClientSize)
{
    ShowAndActivate();
    SetWindowPos(window_, nullptr, 0, 0, 300, 300, kSwpNoMove | kSwpNoZOrder);
    Log().width = 1024;
    Log().height = 768;
    Type({kVkControl, kVkHome});
    Pump();
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
}

TEST_F(WindowProcTest, ScreenSaverAndMonitorPowerAreBlockedOnlyWhileActive)
{
    ShowAndActivate();
    HostWindow_PostSystemCommand(kScScreenSave);
    HostWindow_PostSystemCommand(kScMonitorPower);
    Pump();
    EXPECT_EQ(HostWindow_Counters().screenSaverStarts, 0);
    EXPECT_EQ(HostWindow_Counters().monitorPowerOffs, 0);
    HostWindow_SetAppActive(false);
    HostWindow_PostSystemCommand(kScScreenSave);
    HostWindow_PostSystemCommand(kScMonitorPower);
    Pump();
    EXPECT_EQ(HostWindow_Counters().screenSaverStarts, 1);
    EXPECT_EQ(HostWindow_Counters().monitorPowerOffs, 1);
}

TEST_F(WindowProcTest, MouseMovesConfineTheCursorToTheWindowWhileActive)
{
    ShowAndActivate();
    HostWindow_PostMouseMove(10, 10);
    Pump();
    RECT clip{};
    RECT window{};
    GetClipCursor(&clip);
    GetWindowRect(window_, &window);
    EXPECT_EQ(clip.left, window.left);
    EXPECT_EQ(clip.bottom, window.bottom);

    ClipCursor(nullptr);
    HostWindow_SetAppActive(false);
    HostWindow_PostMouseMove(20, 20);
    Pump();
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, 1920);
}

TEST_F(WindowProcTest, DeviceArrivalAndRemovalReenumerateInput)
{
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceArrival, kGuidDevInterfaceUsbDevice), 1);
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceRemoveComplete, kGuidDevInterfaceUsbDevice), 1);
    PostMessageA(window_, kWmDeviceChange, 0x0007, 0); // nodes changed: not an arrival
    Pump();
    EXPECT_EQ(Log().reenumerations, 2);
}

TEST_F(WindowProcTest, FailedDeviceRegistrationLeavesAWorkingWindow)
{
    HostWindow_SetFailure(HostWindowFailure::RegisterDeviceNotification, true);
    HWND second = App_CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(AppShell_Get().deviceNotification, nullptr);
}

TEST_F(WindowProcTest, CloseDropsTheNotificationAndQuits)
{
    ShowAndActivate();
    PostMessageA(window_, kWmClose, 0, 0);
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(AppShell_Get().deviceNotification, nullptr);
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceArrival, kGuidDevInterfaceUsbDevice), 0);
}

TEST_F(WindowProcTest, ClientSizeKeepsNegativeDimensionsAndMakesUpForAWrappedMenu)
{
    ShowAndActivate();
    Window_SetClientSize(window_, 800, -1);
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 720);

    HWND withMenu = CreateWindowExA(0, kMainWindowClass, "menu", kMainWindowStyle, 0, 0, 100, 100, nullptr,
                                    reinterpret_cast<void*>(1), nullptr, nullptr);
    ASSERT_TRUE(HostWindow_SetMenuLines(withMenu, 3));
    Window_SetClientSize(withMenu, 640, 480);
    GetClientRect(withMenu, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

} // namespace
