// The headless back end of the window stand-in: keys, accelerators, the default procedure's system
// requests, activation, cursor, power state, device notifications and message boxes.
#include "host/window/window.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

class HeadlessTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window_ = Create();
        ShowWindow(window_, kSwShowNormal);
        SeenMessages().clear();
    }

    std::vector<std::uint32_t> KeyMessages()
    {
        std::vector<std::uint32_t> kinds;
        for (const SeenMessage& m : SeenMessages())
            if (m.message >= kWmKeyDown && m.message <= kWmSysChar)
                kinds.push_back(m.message);
        return kinds;
    }

    HWND window_ = nullptr;
};

TEST_F(HeadlessTest, ShowingTheFirstWindowActivatesTheApplicationOnce)
{
    HostWindow_Reset();
    WindowTest::SetUp();
    HWND w = Create();
    ShowWindow(w, kSwShowNormal);
    ShowWindow(w, kSwShow);
    ASSERT_EQ(CountSeen(kWmActivateApp), 1);
    EXPECT_TRUE(HostWindow_IsAppActive());
    HostWindow_SetAppActive(false);
    HostWindow_SetAppActive(false);
    EXPECT_EQ(CountSeen(kWmActivateApp), 2);
    EXPECT_EQ(SeenMessages().back().wParam, 0u);
}

TEST_F(HeadlessTest, DestroyingTheLastShownWindowDeactivatesBeforeDestroy)
{
    DestroyWindow(window_);
    ASSERT_GE(SeenMessages().size(), 2u);
    EXPECT_EQ(SeenMessages()[0].message, kWmActivateApp);
    EXPECT_EQ(SeenMessages()[0].wParam, 0u);
    EXPECT_EQ(SeenMessages()[1].message, kWmDestroy);
    EXPECT_FALSE(HostWindow_IsAppActive());
}

struct KeyCase
{
    std::vector<std::pair<int, bool>> keys; // typed in order
    std::vector<std::uint32_t> expected;    // key messages dispatched, characters included
};

class TypedKeys : public HeadlessTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(TypedKeys, BecomeKeyOrSystemMessagesWithTheirCharacters)
{
    for (auto [key, down] : GetParam().keys)
        ASSERT_TRUE(HostWindow_PostKey(key, down));
    Pump();
    EXPECT_EQ(KeyMessages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Chords, TypedKeys,
                         testing::Values(
                             // A plain letter: key down, its character, key up.
                             KeyCase{{{'A', true}, {'A', false}}, {kWmKeyDown, kWmChar, kWmKeyUp}},
                             // Alt+A: system messages; Alt itself is a system key.
                             KeyCase{{{kVkMenu, true}, {'A', true}, {'A', false}, {kVkMenu, false}},
                                     {kWmSysKeyDown, kWmSysKeyDown, kWmSysChar, kWmSysKeyUp, kWmSysKeyUp}},
                             // Ctrl+Alt+A is not a system chord.
                             KeyCase{{{kVkControl, true}, {kVkMenu, true}, {'A', true}},
                                     {kWmKeyDown, kWmKeyDown, kWmKeyDown, kWmChar}},
                             // F10 alone is a system key.
                             KeyCase{{{kVkF10, true}, {kVkF10, false}}, {kWmSysKeyDown, kWmSysKeyUp}}));

TEST_F(HeadlessTest, KeyParametersCarryAltPreviousStateAndTransition)
{
    HostWindow_PostKey(kVkMenu, true);
    HostWindow_PostKey(kVkMenu, true); // auto-repeat
    HostWindow_PostKey(kVkMenu, false);
    Pump(false);
    std::vector<LPARAM> params;
    for (const SeenMessage& m : SeenMessages())
        if (m.message == kWmSysKeyDown || m.message == kWmSysKeyUp)
            params.push_back(m.lParam);
    const LPARAM alt = LPARAM{1} << 29;
    const LPARAM previous = LPARAM{1} << 30;
    const auto up = static_cast<LPARAM>(std::uintptr_t{1} << 31);
    EXPECT_EQ(params, (std::vector<LPARAM>{1 | alt, 1 | alt | previous, 1 | alt | previous | up}));
}

TEST_F(HeadlessTest, KeysOutsideTheTableOrWhileInactiveAreRefused)
{
    for (int key : {0, 255, -1, 1000})
        EXPECT_FALSE(HostWindow_PostKey(key, true)) << key;
    HostWindow_SetAppActive(false);
    EXPECT_FALSE(HostWindow_PostKey('A', true));
}

TEST_F(HeadlessTest, KeyStateFollowsTheMessagesTaken)
{
    HostWindow_PostKey(kVkShift, true);
    EXPECT_EQ(GetKeyState(kVkShift), 0); // not taken yet
    Pump();
    EXPECT_LT(GetKeyState(kVkShift), 0);
    EXPECT_EQ(GetKeyState(-5), 0);
}

struct AcceleratorCase
{
    std::vector<int> held;
    int key;
    bool matches;
};

class Accelerators : public HeadlessTest, public testing::WithParamInterface<AcceleratorCase>
{
};

TEST_P(Accelerators, MatchOnlyTheExactChord)
{
    const AcceleratorEntry entries[] = {
        {static_cast<std::uint8_t>(kFVirtKey | kFControl), kVkHome, 40001},
        {static_cast<std::uint8_t>(kFVirtKey | kFAlt), kVkReturn, 40015},
    };
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    for (int key : GetParam().held)
        HostWindow_PostKey(key, true);
    HostWindow_PostKey(GetParam().key, true);
    MSG msg{};
    int translated = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
        translated += TranslateAcceleratorA(window_, table, &msg);
    EXPECT_EQ(translated, GetParam().matches ? 1 : 0);
    EXPECT_EQ(CountSeen(kWmCommand), GetParam().matches ? 1 : 0);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

INSTANTIATE_TEST_SUITE_P(Chords, Accelerators,
                         testing::Values(AcceleratorCase{{kVkControl}, kVkHome, true},
                                         AcceleratorCase{{kVkMenu}, kVkReturn, true},
                                         AcceleratorCase{{}, kVkHome, false},
                                         AcceleratorCase{{kVkControl, kVkShift}, kVkHome, false},
                                         AcceleratorCase{{}, kVkReturn, false}));

TEST_F(HeadlessTest, DefaultProcedureOpensTheMenuForAltAloneAndAltSpace)
{
    HostWindow_PostKey(kVkMenu, true);
    HostWindow_PostKey(kVkMenu, false);
    Pump();
    EXPECT_EQ(HostWindow_Counters().menuActivations, 1);
    HostWindow_PostKey(kVkMenu, true);
    HostWindow_PostKey(kVkSpace, true);
    HostWindow_PostKey(kVkSpace, false);
    HostWindow_PostKey(kVkMenu, false); // after another key, Alt's release opens nothing
    Pump();
    EXPECT_EQ(HostWindow_Counters().menuActivations, 2);
}

TEST_F(HeadlessTest, DefaultProcedureClosesOnAltF4)
{
    HostWindow_PostKey(kVkMenu, true);
    HostWindow_PostKey(kVkF4, true);
    Pump();
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(CountSeen(kWmClose), 1);
}

TEST_F(HeadlessTest, SystemRequestsReachingTheDefaultProcedureAreCounted)
{
    ASSERT_TRUE(HostWindow_PostSystemCommand(kScScreenSave));
    ASSERT_TRUE(HostWindow_PostSystemCommand(kScMonitorPower | 2));
    Pump();
    EXPECT_EQ(HostWindow_Counters().screenSaverStarts, 1);
    EXPECT_EQ(HostWindow_Counters().monitorPowerOffs, 1);
}

TEST_F(HeadlessTest, CursorCountAndClipping)
{
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(HostWindow_CursorCount(), -1);

    RECT clip{-50, 10, 5000, 300};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT got{};
    GetClipCursor(&got);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.right, 1920);
    ASSERT_TRUE(HostWindow_PostMouseMove(5000, 5000));
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.y, 299); // the clip holds the cursor
    ClipCursor(nullptr);
    GetClipCursor(&got);
    EXPECT_EQ(got.bottom, 1080);
}

TEST_F(HeadlessTest, ExecutionStateKeepsOnlyContinuousRequests)
{
    EXPECT_EQ(SetThreadExecutionState(kEsContinuous | kEsDisplayRequired), kEsContinuous);
    EXPECT_EQ(SetThreadExecutionState(kEsSystemRequired), kEsContinuous | kEsDisplayRequired);
    EXPECT_EQ(HostWindow_ExecutionState(), kEsContinuous | kEsDisplayRequired);
}

TEST_F(HeadlessTest, DeviceNotificationsReachOnlyRegisteredClasses)
{
    const GUID usb = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    DeviceInterfaceFilter filter{sizeof(DeviceInterfaceFilter), kDbtDevtypDeviceInterface, 0, usb, {}};
    HDEVNOTIFY n = RegisterDeviceNotificationA(window_, &filter, kDeviceNotifyWindowHandle);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceArrival, usb), 1);
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceArrival, other), 0);
    Pump();
    ASSERT_EQ(CountSeen(kWmDeviceChange), 1);
    EXPECT_TRUE(UnregisterDeviceNotification(n));
    EXPECT_FALSE(UnregisterDeviceNotification(n));
    EXPECT_EQ(HostWindow_BroadcastDeviceChange(kDbtDeviceRemoveComplete, usb), 0);
}

TEST_F(HeadlessTest, DeviceNotificationRefusesBadFilters)
{
    const GUID usb = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
    DeviceInterfaceFilter good{sizeof(DeviceInterfaceFilter), kDbtDevtypDeviceInterface, 0, usb, {}};
    DeviceInterfaceFilter wrongType = good;
    wrongType.deviceType = 2;
    DeviceInterfaceFilter tooShort = good;
    tooShort.size = 12;
    EXPECT_EQ(RegisterDeviceNotificationA(window_, &wrongType, kDeviceNotifyWindowHandle), nullptr);
    EXPECT_EQ(RegisterDeviceNotificationA(window_, &tooShort, kDeviceNotifyWindowHandle), nullptr);
    EXPECT_EQ(RegisterDeviceNotificationA(window_, &good, 1), nullptr); // a service handle
    EXPECT_EQ(RegisterDeviceNotificationA(window_, nullptr, kDeviceNotifyWindowHandle), nullptr);
    EXPECT_EQ(RegisterDeviceNotificationA(nullptr, &good, kDeviceNotifyWindowHandle), nullptr);
    HostWindow_SetFailure(HostWindowFailure::RegisterDeviceNotification, true);
    EXPECT_EQ(RegisterDeviceNotificationA(window_, &good, kDeviceNotifyWindowHandle), nullptr);
}

std::string g_hookCaption;
std::string g_hookText;

void RecordBox(const char* caption, const char* text, std::uint32_t)
{
    g_hookCaption = caption;
    g_hookText = text;
}

TEST_F(HeadlessTest, MessageBoxesReachTheHookAsUtf8AndAnswerTheFirstButton)
{
    HostWindow_SetMessageBoxHook(&RecordBox);
    const char16_t text[] = u"Schlie\u00dfen \u00fcberall";
    EXPECT_EQ(MessageBoxW(nullptr, text, u"Kritischer Fehler!", kMbIconWarning), kIdOk);
    EXPECT_EQ(g_hookCaption, "Kritischer Fehler!");
    EXPECT_EQ(g_hookText, "Schlie\xc3\x9f"
                          "en \xc3\xbc"
                          "berall");

    const char16_t broken[] = {u'a', static_cast<char16_t>(0xD800), u'b', 0}; // a lone surrogate
    MessageBoxW(nullptr, broken, nullptr, kMbOk);
    EXPECT_EQ(g_hookText, "(unreadable text)");
    EXPECT_EQ(g_hookCaption, "Error");

    struct AnswerCase
    {
        std::uint32_t type;
        int answer;
    };
    for (AnswerCase c : {AnswerCase{kMbOkCancel, kIdOk}, AnswerCase{kMbYesNo, kIdYes},
                         AnswerCase{kMbRetryCancel, kIdRetry}, AnswerCase{kMbAbortRetryIgnore, kIdAbort}})
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.answer);
    HostWindow_SetMessageBoxAnswer(kIdNo);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", kMbYesNo), kIdNo);
}

} // namespace
