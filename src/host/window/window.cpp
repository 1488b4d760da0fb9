// Window classes, windows, the message queue and window placement of the window stand-in.
#include "host/window/window_internal.h"

#include <algorithm>
#include <chrono>
#include <strings.h>
#include <unistd.h>

namespace hostwin
{

State& GetState()
{
    static State* state = new State;
    return *state;
}

std::uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uintptr_t FirstShownWindow(State& state)
{
    std::uintptr_t found = 0;
    state.windows.ForEach(
        [&](std::uintptr_t handle, WindowRecord& window)
        {
            if (found == 0 && window.visible && !window.destroying)
                found = handle;
        });
    return found;
}

void PostLocked(State& state, std::uintptr_t window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = WindowHandle(window);
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    msg.pt = state.cursor;
    state.queue.push_back(msg);
}

} // namespace hostwin

using namespace hostwin;

namespace
{

constexpr std::uint32_t kStateBits = kWsVisible | kWsMaximize | kWsMinimize;
// Far beyond any desktop; keeps edge arithmetic inside 32 bits whatever a caller passes.
constexpr int kCoordinateLimit = 1 << 24;

int ClampCoordinate(int value)
{
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

int ClampExtent(int value)
{
    return std::clamp(value, 0, kCoordinateLimit);
}
constexpr WPARAM kSizeRestored = 0;
constexpr WPARAM kSizeMinimized = 1;
constexpr WPARAM kSizeMaximized = 2;

// Runs fn(state, record) under the lock when the handle names a live window; else answers fallback.
template <typename Result, typename Fn>
Result WithWindow(HWND window, Result fallback, Fn&& fn)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    WindowRecord* record = state.windows.Find(HandleValue(window));
    return record != nullptr ? fn(state, *record) : fallback;
}

ClassRecord* FindClass(State& state, const char* name)
{
    for (ClassRecord& c : state.classes)
        if (strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    return nullptr;
}

LPARAM PackSize(const RECT& client)
{
    auto w = static_cast<std::uint32_t>(client.right - client.left) & 0xFFFF;
    auto h = static_cast<std::uint32_t>(client.bottom - client.top) & 0xFFFF;
    return static_cast<LPARAM>(w | (h << 16));
}

bool SameSize(const RECT& a, const RECT& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// Makes the application active when a window is shown with an activating command.
void ActivateForShow(HWND window)
{
    State& state = GetState();
    {
        std::lock_guard guard(state.lock);
        if (state.windows.Find(state.focus) == nullptr)
            state.focus = HandleValue(window);
        if (state.appActive)
            return;
        state.appActive = true;
    }
    SendMessageA(window, kWmActivateApp, 1, 0);
}

} // namespace

HINSTANCE GetModuleHandleA(const char* moduleName)
{
    // The program image is the only module that the stand-ins know by handle.
    if (moduleName != nullptr)
        return nullptr;
    return reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
}

std::uint16_t RegisterClassA(const WindowClassDesc& desc)
{
    if (desc.className == nullptr || desc.className[0] == '\0' || desc.windowProc == nullptr)
        return 0;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (state.failRegisterClass || FindClass(state, desc.className) != nullptr)
        return 0;
    ClassRecord record;
    record.name = desc.className;
    record.instance = desc.instance;
    record.style = desc.style;
    record.proc = desc.windowProc;
    record.iconResource = desc.iconResource;
    record.cursor = desc.cursor;
    record.backgroundBrush = desc.backgroundBrush;
    record.menuName = desc.menuName != nullptr ? desc.menuName : "";
    record.atom = state.nextAtom++;
    state.classes.push_back(record);
    return record.atom;
}

bool UnregisterClassA(const char* className, HINSTANCE instance)
{
    if (className == nullptr)
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    bool inUse = false;
    state.windows.ForEach([&](std::uintptr_t, WindowRecord& window)
                          { inUse = inUse || strcasecmp(window.className.c_str(), className) == 0; });
    if (inUse)
        return false;
    auto it = std::find_if(state.classes.begin(), state.classes.end(),
                           [&](const ClassRecord& c)
                           { return strcasecmp(c.name.c_str(), className) == 0 && c.instance == instance; });
    if (it == state.classes.end())
        return false;
    state.classes.erase(it);
    return true;
}

HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param)
{
    if (className == nullptr)
        return nullptr;
    State& state = GetState();
    std::uintptr_t handle = 0;
    WindowCreateInfo info{};
    {
        std::lock_guard guard(state.lock);
        ClassRecord* cls = FindClass(state, className);
        if (cls == nullptr || state.failCreateWindow)
            return nullptr;
        if (x == kCwUseDefault)
        {
            int step = 26 * (1 + state.defaultPlacements++ % 8);
            x = step;
            y = step;
        }
        if (width == kCwUseDefault)
        {
            width = state.screenWidth * 3 / 4;
            height = state.screenHeight * 3 / 4;
        }
        WindowRecord record;
        record.proc = cls->proc;
        record.className = cls->name;
        record.title = title != nullptr ? title : "";
        record.style = style & ~kStateBits;
        record.exStyle = exStyle;
        x = ClampCoordinate(x);
        y = ClampCoordinate(y);
        record.rect = RECT{x, y, x + ClampExtent(width), y + ClampExtent(height)};
        record.normalRect = record.rect;
        record.hasMenu = menu != nullptr || !cls->menuName.empty();
        record.thread = static_cast<std::uint32_t>(gettid());
        handle = state.windows.Add(std::move(record));
        if (handle == 0)
            return nullptr;
        info = WindowCreateInfo{param, instance, parent, x, y, width, height, style, exStyle, title, className};
    }
    HWND window = WindowHandle(handle);
    if (SendMessageA(window, kWmCreate, 0, reinterpret_cast<LPARAM>(&info)) == -1)
    {
        DestroyWindow(window);
        return nullptr;
    }
    if (!IsWindow(window))
        return nullptr;
    if ((style & kWsVisible) != 0)
        ShowWindow(window, (style & kWsMaximize) != 0 ? kSwMaximize : kSwShow);
    return window;
}

bool DestroyWindow(HWND window)
{
    State& state = GetState();
    bool deactivate = false;
    {
        std::lock_guard guard(state.lock);
        WindowRecord* record = state.windows.Find(HandleValue(window));
        if (record == nullptr || record->destroying)
            return false;
        record->destroying = true;
        if (record->visible && state.appActive && FirstShownWindow(state) == 0)
        {
            // The last shown window of the active application goes: the system hands activation on.
            state.appActive = false;
            deactivate = true;
        }
    }
    if (deactivate)
        SendMessageA(window, kWmActivateApp, 0, 0);
    SendMessageA(window, kWmDestroy, 0, 0);
    std::lock_guard guard(state.lock);
    state.windows.Remove(HandleValue(window));
    return true;
}

bool IsWindow(HWND window)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.windows.Find(HandleValue(window)) != nullptr;
}

bool IsWindowVisible(HWND window)
{
    return WithWindow(window, false, [](State&, WindowRecord& w) { return w.visible; });
}

bool IsZoomed(HWND window)
{
    return WithWindow(window, false, [](State&, WindowRecord& w) { return w.maximized; });
}

int HostWindow_LiveCount()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    int count = 0;
    state.windows.ForEach([&](std::uintptr_t, WindowRecord&) { ++count; });
    return count;
}

LRESULT SendMessageA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        State& state = GetState();
        std::lock_guard guard(state.lock);
        WindowRecord* record = state.windows.Find(HandleValue(window));
        if (record == nullptr)
            return 0;
        proc = record->proc;
    }
    return proc(window, message, wParam, lParam);
}

bool PostMessageA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (window != nullptr && state.windows.Find(HandleValue(window)) == nullptr)
        return false;
    PostLocked(state, HandleValue(window), message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.quitPending = true;
    state.quitCode = exitCode;
}

bool PeekMessageA(MSG* msg, HWND window, std::uint32_t first, std::uint32_t last, std::uint32_t remove)
{
    if (msg == nullptr)
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    bool anyRange = first == 0 && last == 0;
    for (auto it = state.queue.begin(); it != state.queue.end();)
    {
        if (it->hwnd != nullptr && state.windows.Find(HandleValue(it->hwnd)) == nullptr)
        {
            it = state.queue.erase(it); // its window is gone
            continue;
        }
        bool windowMatches = window == nullptr || it->hwnd == window;
        bool rangeMatches = anyRange || (it->message >= first && it->message <= last);
        if (!windowMatches || !rangeMatches)
        {
            ++it;
            continue;
        }
        *msg = *it;
        if ((remove & kPmRemove) != 0)
        {
            state.queue.erase(it);
            std::uint32_t m = msg->message;
            if ((m == kWmKeyDown || m == kWmSysKeyDown || m == kWmKeyUp || m == kWmSysKeyUp) && msg->wParam < 256)
                state.keyState[msg->wParam] = (m == kWmKeyDown || m == kWmSysKeyDown) ? 1 : 0;
        }
        return true;
    }
    // WM_QUIT is a thread message: any range takes it, a window filter does not.
    if (state.quitPending && window == nullptr)
    {
        *msg = MSG{};
        msg->message = kWmQuit;
        msg->wParam = static_cast<WPARAM>(state.quitCode);
        msg->time = NowMs();
        msg->pt = state.cursor;
        if ((remove & kPmRemove) != 0)
            state.quitPending = false;
        return true;
    }
    return false;
}

bool TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != kWmKeyDown && msg->message != kWmSysKeyDown))
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    WPARAM key = msg->wParam;
    bool shift = state.keyState[kVkShift] != 0;
    int ch = 0;
    if (key >= 'A' && key <= 'Z')
        ch = shift ? static_cast<int>(key) : static_cast<int>(key) - 'A' + 'a';
    else if (key >= '0' && key <= '9')
        ch = static_cast<int>(key);
    else if (key == static_cast<WPARAM>(kVkSpace))
        ch = ' ';
    else if (key == static_cast<WPARAM>(kVkReturn))
        ch = '\r';
    else if (key == static_cast<WPARAM>(kVkBack))
        ch = '\b';
    else if (key == static_cast<WPARAM>(kVkTab))
        ch = '\t';
    else if (key == static_cast<WPARAM>(kVkEscape))
        ch = 0x1B;
    if (ch == 0)
        return false;
    MSG charMsg = *msg;
    charMsg.message = msg->message == kWmSysKeyDown ? kWmSysChar : kWmChar;
    charMsg.wParam = static_cast<WPARAM>(ch);
    state.queue.push_front(charMsg); // the character comes before anything queued later
    return true;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool ShowWindow(HWND window, int command)
{
    State& state = GetState();
    bool wasVisible = false;
    bool sizeChanged = false;
    WPARAM sizeKind = kSizeRestored;
    RECT client{};
    bool activate = false;
    {
        std::lock_guard guard(state.lock);
        WindowRecord* record = state.windows.Find(HandleValue(window));
        if (record == nullptr)
            return false;
        wasVisible = record->visible;
        RECT before = record->rect;
        switch (command)
        {
        case kSwHide:
            record->visible = false;
            break;
        case kSwMaximize:
            if (!record->maximized)
            {
                if (!record->minimized)
                    record->normalRect = record->rect;
                record->rect = MaximizedRect(state, *record);
                record->maximized = true;
                record->minimized = false;
            }
            record->visible = true;
            sizeKind = kSizeMaximized;
            activate = true;
            break;
        case kSwMinimize:
        case kSwShowMinimized:
            if (!record->minimized && !record->maximized)
                record->normalRect = record->rect;
            record->minimized = true;
            record->visible = true;
            sizeKind = kSizeMinimized;
            activate = command == kSwShowMinimized;
            break;
        case kSwRestore:
        case kSwShowNormal:
        case kSwShowDefault:
            if (record->maximized || record->minimized)
                record->rect = record->normalRect;
            record->maximized = false;
            record->minimized = false;
            record->visible = true;
            activate = true;
            break;
        case kSwShowNoActivate:
            record->visible = true;
            break;
        default: // kSwShow and the rest show the window as it stands
            record->visible = true;
            activate = true;
            break;
        }
        sizeChanged = !SameSize(before, record->rect) || (command == kSwMinimize || command == kSwShowMinimized);
        client = ClientRectOf(state, *record);
    }
    if (sizeChanged)
        SendMessageA(window, kWmSize, sizeKind, PackSize(client));
    if (activate && command != kSwHide)
        ActivateForShow(window);
    return wasVisible;
}

bool UpdateWindow(HWND window)
{
    return IsWindow(window); // nothing is painted headless
}

bool GetWindowRect(HWND window, RECT* rect)
{
    return rect != nullptr && WithWindow(window, false,
                                         [&](State&, WindowRecord& w)
                                         {
                                             *rect = w.rect;
                                             return true;
                                         });
}

bool GetClientRect(HWND window, RECT* rect)
{
    return rect != nullptr && WithWindow(window, false,
                                         [&](State& state, WindowRecord& w)
                                         {
                                             *rect = ClientRectOf(state, w);
                                             return true;
                                         });
}

bool SetWindowPos(HWND window, HWND, int x, int y, int width, int height, std::uint32_t flags)
{
    State& state = GetState();
    bool sizeChanged = false;
    RECT client{};
    bool show = false;
    {
        std::lock_guard guard(state.lock);
        WindowRecord* record = state.windows.Find(HandleValue(window));
        if (record == nullptr)
            return false;
        RECT before = record->rect;
        RECT& r = record->rect;
        if ((flags & kSwpNoMove) == 0)
        {
            int w = r.right - r.left;
            int h = r.bottom - r.top;
            x = ClampCoordinate(x);
            y = ClampCoordinate(y);
            r = RECT{x, y, x + w, y + h};
        }
        if ((flags & kSwpNoSize) == 0)
        {
            r.right = r.left + ClampExtent(width);
            r.bottom = r.top + ClampExtent(height);
        }
        // A maximized window keeps where a restore will put it.
        if (!record->maximized && !record->minimized)
            record->normalRect = r;
        if ((flags & kSwpHideWindow) != 0)
            record->visible = false;
        if ((flags & kSwpShowWindow) != 0)
        {
            record->visible = true;
            show = (flags & kSwpNoActivate) == 0;
        }
        sizeChanged = !SameSize(before, r);
        client = ClientRectOf(state, *record);
    }
    if (sizeChanged)
        SendMessageA(window, kWmSize, kSizeRestored, PackSize(client));
    if (show)
        ActivateForShow(window);
    return true;
}

std::int32_t GetWindowLongA(HWND window, int index)
{
    return WithWindow(window, std::int32_t{0},
                      [&](State&, WindowRecord& w)
                      {
                          if (index == kGwlStyle)
                              return static_cast<std::int32_t>(w.style | (w.visible ? kWsVisible : 0) |
                                                               (w.maximized ? kWsMaximize : 0) |
                                                               (w.minimized ? kWsMinimize : 0));
                          return index == kGwlExStyle ? static_cast<std::int32_t>(w.exStyle) : 0;
                      });
}

std::int32_t SetWindowLongA(HWND window, int index, std::int32_t value)
{
    std::int32_t previous = GetWindowLongA(window, index);
    return WithWindow(window, std::int32_t{0},
                      [&](State&, WindowRecord& w)
                      {
                          if (index == kGwlStyle)
                              w.style = static_cast<std::uint32_t>(value) & ~kStateBits;
                          else if (index == kGwlExStyle)
                              w.exStyle = static_cast<std::uint32_t>(value);
                          else
                              return std::int32_t{0};
                          return previous;
                      });
}

void* GetMenu(HWND window)
{
    // One menu per window, named after it.
    return WithWindow(window, static_cast<void*>(nullptr),
                      [&](State&, WindowRecord& w)
                      { return w.hasMenu ? reinterpret_cast<void*>(HandleValue(window)) : nullptr; });
}

bool HostWindow_SetMenuLines(HWND window, int lines)
{
    return WithWindow(window, false,
                      [&](State&, WindowRecord& w)
                      {
                          if (!w.hasMenu || lines < 1 || lines > 16)
                              return false;
                          w.menuLines = lines;
                          return true;
                      });
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool)
{
    return SetWindowPos(window, nullptr, x, y, width, height, kSwpNoZOrder | kSwpNoActivate);
}

HWND GetForegroundWindow()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.appActive ? WindowHandle(FirstShownWindow(state)) : nullptr;
}

std::uint32_t GetWindowThreadProcessId(HWND window, std::uint32_t* processId)
{
    return WithWindow(window, std::uint32_t{0},
                      [&](State&, WindowRecord& w)
                      {
                          if (processId != nullptr)
                              *processId = static_cast<std::uint32_t>(getpid());
                          return w.thread;
                      });
}

bool AttachThreadInput(std::uint32_t thread, std::uint32_t toThread, bool)
{
    // One message queue serves every thread here, so their input state is always shared.
    return thread != 0 && toThread != 0 && thread != toThread;
}

HWND SetFocus(HWND window)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (state.windows.Find(HandleValue(window)) == nullptr)
        return nullptr;
    std::uintptr_t previous = state.windows.Find(state.focus) != nullptr ? state.focus : 0;
    state.focus = HandleValue(window);
    return WindowHandle(previous);
}

HWND GetFocus()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (!state.appActive || state.windows.Find(state.focus) == nullptr)
        return nullptr;
    return WindowHandle(state.focus);
}
