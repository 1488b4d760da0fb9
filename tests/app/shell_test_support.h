// Recording hooks and a fresh shell for the tests of the program entry and the window procedure.
#pragma once

#include "app/app_shell.h"
#include "app/instance_slots.h"
#include "app/main_window.h"
#include "net/platform_state.h"
#include "net/session_query.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// What the hooks saw, in order ("initialize", "idle", "pad", "frame", "scene 0 0", ...).
struct ShellLog
{
    std::vector<std::string> calls;
    int padPolls = 0;
    int reenumerations = 0;
    int viewports = 0;
    int keyboardEnabled = -1; // last value handed over, -1 before the first
    bool windowed = true;
    int width = 1280;
    int height = 720;
    HRESULT initializeResult = S_OK;
    HRESULT idleResult = S_OK;
    bool sessionActive = false;
    void (*onInitialize)() = nullptr;
};

inline ShellLog& Log()
{
    static ShellLog log;
    return log;
}

inline int CountCalls(const std::string& name)
{
    int n = 0;
    for (const std::string& c : Log().calls)
        n += c == name ? 1 : 0;
    return n;
}

inline AppShellHooks RecordingHooks()
{
    AppShellHooks h;
    h.bindMainThread = [] { Log().calls.push_back("bind"); };
    h.initialize = []
    {
        Log().calls.push_back("initialize");
        if (Log().onInitialize != nullptr)
            Log().onInitialize();
        return Log().initializeResult;
    };
    h.shutdown = [] { Log().calls.push_back("shutdown"); };
    h.idleStep = [](bool* frameRan)
    {
        Log().calls.push_back("idle");
        *frameRan = true;
        return Log().idleResult;
    };
    h.frame = []
    {
        Log().calls.push_back("frame");
        return S_OK;
    };
    h.requestScene = [](std::int32_t id, std::int32_t argument)
    { Log().calls.push_back("scene " + std::to_string(id) + " " + std::to_string(argument)); };
    h.padPollAll = []
    {
        ++Log().padPolls;
        Log().calls.push_back("pad");
    };
    h.inputReenumerate = [] { ++Log().reenumerations; };
    h.setKeyboardEnabled = [](bool enabled) { Log().keyboardEnabled = enabled ? 1 : 0; };
    h.configWindowed = [] { return Log().windowed; };
    h.configClientSize = [](int* w, int* h2)
    {
        *w = Log().width;
        *h2 = Log().height;
        return true;
    };
    h.computeViewport = [] { ++Log().viewports; };
    return h;
}

// This test's view of "kelmar_shared", as another instance would see it; removes the names at the end.
class SlotObserver
{
public:
    SlotObserver()
    {
        mapping_ = CreateFileMappingA(kInvalidHandleValue, nullptr, kPageReadWrite, 0, kInstanceMappingBytes,
                                      kInstanceMappingName);
        counters_ = static_cast<std::int32_t*>(MapViewOfFile(mapping_, kFileMapWrite, 0, 0, kInstanceMappingBytes));
    }
    ~SlotObserver()
    {
        UnmapViewOfFile(counters_);
        CloseHandle(mapping_);
        HostProcess_RemoveNames();
    }
    SlotObserver(const SlotObserver&) = delete;
    SlotObserver& operator=(const SlotObserver&) = delete;

    std::int32_t* Counters() const { return counters_; }

private:
    HANDLE mapping_ = nullptr;
    std::int32_t* counters_ = nullptr;
};

// Resets the shell, the window stand-in, the platform state and the hooks.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostWindow_Reset();
        AppShell_Reset();
        PlatformState_Reset();
        Log() = ShellLog{};
        App_SetShellHooks(RecordingHooks());
        NetSession_SetActiveQuery([] { return Log().sessionActive; });
    }
    void TearDown() override
    {
        NetSession_SetActiveQuery(nullptr);
        App_SetShellHooks(AppShellHooks{});
        AppShell_Reset();
        HostWindow_Reset();
        unsetenv("HALVANE_FRAMES");
    }
};
