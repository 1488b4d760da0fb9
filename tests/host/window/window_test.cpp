// Window classes, windows, the message queue and placement of the window stand-in.
#include "host/window/window.h"
#include "window_test_support.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace
{

TEST_F(WindowTest, ClassRegistrationRefusesIncompleteAndDuplicateClasses)
{
    struct Case
    {
        const char* name;
        WNDPROC proc;
        bool accepted;
    };
    const Case cases[] = {
        {nullptr, &RecordingProc, false}, {"", &RecordingProc, false},
        {"Other", nullptr, false},        {"testwindow", &RecordingProc, false}, // class names ignore case
        {"Other", &RecordingProc, true},
    };
    for (const Case& c : cases)
    {
        WindowClassDesc desc;
        desc.windowProc = c.proc;
        desc.className = c.name;
        EXPECT_EQ(RegisterClassA(desc) != 0, c.accepted) << (c.name != nullptr ? c.name : "(null)");
    }
    HostWindow_SetFailure(HostWindowFailure::RegisterClass, true);
    WindowClassDesc desc;
    desc.windowProc = &RecordingProc;
    desc.className = "Third";
    EXPECT_EQ(RegisterClassA(desc), 0);
}

TEST_F(WindowTest, CreationSendsCreateAndARefusingProcedureLeavesNoWindow)
{
    int param = 7;
    HWND w = CreateWindowExA(0, "TestWindow", "title", kWsOverlappedNoSize, 10, 20, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), &param);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SeenMessages().size(), 1u);
    const auto* info = reinterpret_cast<const WindowCreateInfo*>(SeenMessages()[0].lParam);
    EXPECT_EQ(SeenMessages()[0].message, kWmCreate);
    EXPECT_EQ(info->param, &param);
    EXPECT_FALSE(IsWindowVisible(w));

    CreateAnswer() = -1;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(HostWindow_LiveCount(), 1);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    HostWindow_SetFailure(HostWindowFailure::CreateWindow, true);
    CreateAnswer() = 0;
    EXPECT_EQ(Create(), nullptr);
}

TEST_F(WindowTest, HandlesOfDestroyedWindowsStayDeadWhenTheSlotIsReused)
{
    HWND first = Create();
    ASSERT_TRUE(DestroyWindow(first));
    HWND second = Create();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    RECT r{};
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(GetWindowRect(first, &r));
    EXPECT_FALSE(DestroyWindow(first));
    SeenMessages().clear();
    EXPECT_EQ(SendMessageA(first, kWmCommand, 1, 0), 0);
    EXPECT_TRUE(SeenMessages().empty());
    EXPECT_FALSE(PostMessageA(first, kWmCommand, 1, 0));
    EXPECT_TRUE(IsWindow(second));
}

TEST_F(WindowTest, QueueKeepsOrderAndDeliversQuitLast)
{
    HWND w = Create();
    PostQuitMessage(3);
    PostMessageA(w, kWmApp + 1, 1, 0);
    PostMessageA(w, kWmApp + 2, 2, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmNoRemove));
    EXPECT_EQ(msg.message, kWmApp + 1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
    EXPECT_EQ(msg.message, kWmApp + 1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
    EXPECT_EQ(msg.message, kWmApp + 2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
    EXPECT_EQ(msg.message, kWmQuit);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
}

TEST_F(WindowTest, PeekFiltersByWindowAndRangeAndDropsMessagesOfDeadWindows)
{
    HWND a = Create();
    HWND b = Create();
    PostMessageA(a, kWmApp + 1, 0, 0);
    PostMessageA(b, kWmApp + 2, 0, 0);
    PostMessageA(b, kWmCommand, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, kPmRemove));
    EXPECT_EQ(msg.message, kWmApp + 2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, kWmCommand, kWmCommand, kPmRemove));
    EXPECT_EQ(msg.hwnd, b);
    DestroyWindow(a);                                     // its procedure posts WM_QUIT
    EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, kPmRemove)); // a window filter never takes WM_QUIT
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, kWmApp, kWmApp + 10, kPmRemove));
    EXPECT_EQ(msg.message, kWmQuit); // the dead window's message was dropped; WM_QUIT ignores the range
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
}

TEST_F(WindowTest, MessagesPostedFromAnotherThreadArrive)
{
    HWND w = Create();
    std::thread poster(
        [w]
        {
            for (int i = 0; i < 100; ++i)
                PostMessageA(w, kWmApp + 5, static_cast<WPARAM>(i), 0);
        });
    poster.join();
    MSG msg{};
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(i));
    }
}

TEST_F(WindowTest, DestroyPostsQuitThroughTheProcedure)
{
    HWND w = Create();
    ShowWindow(w, kSwShowNormal);
    PostMessageA(w, kWmClose, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(CountSeen(kWmDestroy), 1);
    EXPECT_EQ(HostWindow_LiveCount(), 0);
}

struct AdjustCase
{
    std::uint32_t style;
    bool menu;
    std::uint32_t exStyle;
    RECT expected; // {0, 0, 640, 480} widened
};

class AdjustWindowRect : public testing::TestWithParam<AdjustCase>
{
};

TEST_P(AdjustWindowRect, AddsFrameCaptionMenuAndEdgeOfTheStyle)
{
    const AdjustCase& c = GetParam();
    RECT r{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(Styles, AdjustWindowRect,
                         testing::Values(AdjustCase{kWsPopup, false, 0, {0, 0, 640, 480}},
                                         AdjustCase{kWsOverlappedNoSize, false, 0, {-3, -26, 643, 483}},
                                         AdjustCase{kWsOverlappedNoSize, true, 0, {-3, -46, 643, 483}},
                                         AdjustCase{kWsOverlappedNoSize | kWsThickFrame, false, 0, {-8, -31, 648, 488}},
                                         AdjustCase{kWsPopup | kWsBorder, false, kWsExClientEdge, {-3, -3, 643, 483}}));

TEST_F(WindowTest, ClientRectIsTheOuterRectLessTheFrame)
{
    HWND w = Create(kWsOverlappedNoSize, 100, 50, 646, 509);
    RECT client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    SetWindowLongA(w, kGwlStyle, static_cast<std::int32_t>(kWsPopup));
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 646);
    EXPECT_EQ(client.bottom, 509);
}

TEST_F(WindowTest, MaximizeAndRestoreReturnToTheNormalPlacement)
{
    HWND w = Create(kWsOverlappedNoSize, 100, 50, 646, 509);
    ShowWindow(w, kSwMaximize);
    EXPECT_TRUE(IsZoomed(w));
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 1920);
    // Moving a maximized window does not change where a restore puts it.
    SetWindowPos(w, nullptr, 5, 5, 200, 200, kSwpNoZOrder);
    ShowWindow(w, kSwRestore);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 746);
    EXPECT_EQ(r.bottom, 559);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_NE(GetWindowLongA(w, kGwlStyle) & static_cast<std::int32_t>(kWsVisible), 0);
}

TEST_F(WindowTest, SizeChangesAreSentAsWmSize)
{
    HWND w = Create();
    SeenMessages().clear();
    SetWindowPos(w, nullptr, 0, 0, 646, 509, kSwpNoMove | kSwpNoZOrder);
    ASSERT_EQ(CountSeen(kWmSize), 1);
    EXPECT_EQ(SeenMessages().back().lParam, LPARAM{640} | (LPARAM{480} << 16));
    SetWindowPos(w, nullptr, 7, 7, 0, 0, kSwpNoSize | kSwpNoZOrder);
    EXPECT_EQ(CountSeen(kWmSize), 1);
}

TEST_F(WindowTest, ExtremeCoordinatesStayInsideThirtyTwoBits)
{
    HWND w = Create(kWsOverlappedNoSize, INT32_MAX, INT32_MIN, INT32_MAX, -5);
    ASSERT_NE(w, nullptr);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_GT(r.right, r.left);
    EXPECT_EQ(r.bottom, r.top);
    SetWindowPos(w, nullptr, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0);
    GetWindowRect(w, &r);
    EXPECT_GT(r.right, r.left);
    RECT edge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    AdjustWindowRectEx(&edge, kWsOverlappedNoSize | kWsThickFrame, true, kWsExClientEdge);
    EXPECT_EQ(edge.left, INT32_MIN);
    EXPECT_EQ(edge.right, INT32_MAX);
}

TEST_F(WindowTest, WrappedMenuBarLeavesTheClientAreaShort)
{
    HWND w = CreateWindowExA(0, "TestWindow", "m", kWsOverlappedNoSize, 0, 0, 100, 100, nullptr,
                             reinterpret_cast<void*>(1), nullptr, nullptr);
    ASSERT_NE(GetMenu(w), nullptr);
    ASSERT_TRUE(HostWindow_SetMenuLines(w, 2));
    RECT outer{0, 0, 640, 480};
    AdjustWindowRectEx(&outer, kWsOverlappedNoSize, true, 0);
    SetWindowPos(w, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, kSwpNoMove);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 460);
    EXPECT_FALSE(HostWindow_SetMenuLines(Create(), 2)); // no menu
}

TEST_F(WindowTest, ForegroundAndFocusBelongToTheActiveApplication)
{
    HWND w = Create();
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    ShowWindow(w, kSwShowNormal);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    HWND other = Create();
    EXPECT_EQ(SetFocus(other), w);
    EXPECT_EQ(GetFocus(), other);
    HostWindow_SetAppActive(false);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    HostWindow_SetAppActive(true);
    DestroyWindow(other);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(other), nullptr);

    std::uint32_t pid = 0;
    std::uint32_t thread = GetWindowThreadProcessId(w, &pid);
    EXPECT_NE(thread, 0u);
    EXPECT_EQ(pid, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(GetWindowThreadProcessId(other, nullptr), 0u);
    EXPECT_FALSE(AttachThreadInput(thread, thread, true));
    EXPECT_FALSE(AttachThreadInput(0, thread, true));
    EXPECT_TRUE(AttachThreadInput(thread, thread + 1, true));

    ASSERT_TRUE(MoveWindow(w, 10, 20, 300, 200, true));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(WindowTest, FrameLimitClosesTheShownWindowOnce)
{
    setenv("HALVANE_FRAMES", "3", 1);
    HWND hidden = Create();
    HWND shown = Create();
    ShowWindow(shown, kSwShowNormal);
    for (int i = 0; i < 5; ++i)
        HostWindow_FrameCompleted();
    unsetenv("HALVANE_FRAMES");
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
    EXPECT_EQ(msg.message, kWmClose);
    EXPECT_EQ(msg.hwnd, shown);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, kPmRemove));
    EXPECT_EQ(HostWindow_Counters().framesCompleted, 5);
    EXPECT_TRUE(IsWindow(hidden));
}

TEST_F(WindowTest, WithoutFrameLimitNothingCloses)
{
    unsetenv("HALVANE_FRAMES");
    HWND w = Create();
    ShowWindow(w, kSwShow);
    for (int i = 0; i < 10; ++i)
        HostWindow_FrameCompleted();
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, kWmClose, kWmClose, kPmRemove));
}

} // namespace
