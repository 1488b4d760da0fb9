// A recording window class for the window stand-in's tests.
#pragma once

#include "host/window/window.h"

#include <gtest/gtest.h>
#include <vector>

struct SeenMessage
{
    HWND window;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message that reached RecordingProc, in order.
inline std::vector<SeenMessage>& SeenMessages()
{
    static std::vector<SeenMessage> seen;
    return seen;
}

// Answer of RecordingProc to WM_CREATE (-1 refuses the window).
inline LRESULT& CreateAnswer()
{
    static LRESULT answer = 0;
    return answer;
}

inline LRESULT RecordingProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    SeenMessages().push_back(SeenMessage{window, message, wParam, lParam});
    if (message == kWmCreate)
        return CreateAnswer();
    if (message == kWmDestroy)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

inline int CountSeen(std::uint32_t message)
{
    int count = 0;
    for (const SeenMessage& m : SeenMessages())
        count += m.message == message ? 1 : 0;
    return count;
}

class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostWindow_Reset();
        SeenMessages().clear();
        CreateAnswer() = 0;
        WindowClassDesc desc;
        desc.windowProc = &RecordingProc;
        desc.instance = GetModuleHandleA(nullptr);
        desc.className = "TestWindow";
        ASSERT_NE(RegisterClassA(desc), 0);
    }
    void TearDown() override { HostWindow_Reset(); }

    HWND Create(std::uint32_t style = kWsOverlappedNoSize, int x = 100, int y = 50, int w = 640, int h = 480)
    {
        return CreateWindowExA(0, "TestWindow", "test", style, x, y, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    }

    // Dispatches every queued message (WM_QUIT included, which stops the pump). Returns how many.
    int Pump(bool translate = true)
    {
        int count = 0;
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
        {
            ++count;
            if (msg.message == kWmQuit)
                break;
            if (translate)
                TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return count;
    }
};
