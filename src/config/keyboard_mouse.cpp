#include "config/keyboard_mouse.h"

#include "config/launcher_api.h"
#include "config/pad_list.h"
#include "host/input/dinput.h"
#include "host/input/keyboard_layout.h"

#include <cstring>

const KeyToVirtualKeyRow kKeyToVirtualKey[144] = {
    {1, 27},    {2, 49},    {3, 50},    {4, 51},    {5, 52},    {6, 53},    {7, 54},    {8, 55},    {9, 56},
    {10, 57},   {11, 48},   {12, 189},  {13, 187},  {14, 8},    {15, 9},    {16, 81},   {17, 87},   {18, 69},
    {19, 82},   {20, 84},   {21, 89},   {22, 85},   {23, 73},   {24, 79},   {25, 80},   {26, 219},  {27, 221},
    {28, 13},   {29, 162},  {30, 65},   {31, 83},   {32, 68},   {33, 70},   {34, 71},   {35, 72},   {36, 74},
    {37, 75},   {38, 76},   {39, 186},  {40, 222},  {41, 192},  {42, 160},  {43, 220},  {44, 90},   {45, 88},
    {46, 67},   {47, 86},   {48, 66},   {49, 78},   {50, 77},   {51, 188},  {52, 190},  {53, 191},  {54, 161},
    {55, 106},  {56, 164},  {57, 32},   {58, 20},   {59, 112},  {60, 113},  {61, 114},  {62, 115},  {63, 116},
    {64, 117},  {65, 118},  {66, 119},  {67, 120},  {68, 121},  {69, 144},  {70, 145},  {71, 103},  {72, 104},
    {73, 105},  {74, 109},  {75, 100},  {76, 101},  {77, 102},  {78, 107},  {79, 97},   {80, 98},   {81, 99},
    {82, 96},   {83, 110},  {86, 226},  {87, 122},  {88, 123},  {100, 124}, {101, 125}, {102, 126}, {112, 21},
    {115, 0},   {121, 28},  {123, 29},  {125, 0},   {126, 0},   {141, 0},   {144, 177}, {145, 0},   {146, 186},
    {147, 0},   {148, 25},  {149, 0},   {150, 225}, {151, 0},   {153, 176}, {156, 13},  {157, 163}, {160, 173},
    {161, 0},   {162, 179}, {164, 178}, {174, 174}, {176, 175}, {178, 172}, {179, 0},   {181, 111}, {183, 44},
    {184, 165}, {197, 19},  {199, 36},  {200, 38},  {201, 33},  {203, 37},  {205, 39},  {207, 35},  {208, 40},
    {209, 34},  {210, 45},  {211, 46},  {219, 0},   {220, 0},   {221, 93},  {222, 0},   {223, 95},  {227, 0},
    {229, 170}, {230, 171}, {231, 168}, {232, 169}, {233, 167}, {234, 166}, {235, 0},   {236, 0},   {237, 181},
};

const std::uint8_t kIgnoredKeys[18] = {121, 122, 123, 124, 125, 126, 144, 145, 45, 36, 20, 35, 33, 34, 46, 19, 95, 44};

namespace
{

// A device that keeps answering "input lost" to every acquisition would hold the launcher's
// thread forever; after this many answers the poll gives up and reports failure.
constexpr int kMaxAcquireAttempts = 64;

struct KeyboardState
{
    DirectInputDevice8* device = nullptr;
    int pressed = -1;
};

struct MouseState
{
    DirectInputDevice8* device = nullptr;
    int pressed = -1;
    int lastReported = -1;
};

DirectInput8* g_directInput = nullptr;

KeyboardState& TheKeyboard()
{
    static KeyboardState state;
    return state;
}

MouseState& TheMouse()
{
    static MouseState state;
    return state;
}

bool IsIgnored(std::uint8_t vk)
{
    for (std::uint8_t ignored : kIgnoredKeys)
        if (ignored == vk)
            return true;
    return false;
}

// Reads a device's state; a failed read acquires the device and goes on with an all-zero state,
// so that a poll which had to acquire reports nothing.
bool ReadDevice(DirectInputDevice8* device, void* state, std::uint32_t size)
{
    if (SUCCEEDED(device->GetDeviceState(size, state)))
        return true;
    HRESULT hr = device->Acquire();
    for (int attempt = 1; hr == DIERR_INPUTLOST; ++attempt)
    {
        if (attempt >= kMaxAcquireAttempts)
            return false;
        hr = device->Acquire();
    }
    if (hr == DIERR_NOTACQUIRED || hr == DIERR_OTHERAPPHASPRIO)
        return false;
    std::memset(state, 0, size);
    return true;
}

// Creates a system device with its data format and a non-exclusive foreground level; null on failure.
DirectInputDevice8* CreateSystemDevice(const GUID& which, const DIDATAFORMAT& format, void* window)
{
    DirectInputDevice8* device = nullptr;
    if (FAILED(g_directInput->CreateDevice(which, &device, nullptr)))
        return nullptr;
    if (FAILED(device->SetDataFormat(&format)) ||
        FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
    {
        device->Release();
        return nullptr;
    }
    return device;
}

template <typename State>
void Replace(State& state, DirectInputDevice8* device)
{
    if (state.device != nullptr)
    {
        state.device->Unacquire();
        state.device->Release();
    }
    state.device = device;
}

} // namespace

DirectInput8* ConfigInput_Interface()
{
    return g_directInput;
}

bool Keyboard_Poll()
{
    KeyboardState& keyboard = TheKeyboard();
    if (keyboard.device == nullptr)
        return false;
    std::uint8_t keys[256];
    if (!ReadDevice(keyboard.device, keys, sizeof keys))
        return false;
    keyboard.pressed = -1;
    for (const auto& row : kKeyToVirtualKey)
        if ((keys[row.dik] & 0x80) != 0 && !IsIgnored(row.vk))
        {
            keyboard.pressed = row.vk;
            break;
        }
    return true;
}

bool Mouse_Poll()
{
    MouseState& mouse = TheMouse();
    if (mouse.device == nullptr)
        return false;
    DIMOUSESTATE2 state;
    if (!ReadDevice(mouse.device, &state, sizeof state))
        return false;
    int current = -1;
    for (int b = 0; b < 8; ++b)
        if ((state.rgbButtons[b] & 0x80) != 0)
        {
            current = b;
            break;
        }
    if (current == mouse.lastReported)
        mouse.pressed = -1;
    else
        mouse.pressed = mouse.lastReported = current;
    return true;
}

void ConfigInput_Shutdown()
{
    KeyboardState& keyboard = TheKeyboard();
    if (keyboard.device != nullptr)
    {
        keyboard.device->Unacquire();
        keyboard.device->Release();
        keyboard.device = nullptr;
    }
    MouseState& mouse = TheMouse();
    if (mouse.device != nullptr)
    {
        mouse.device->Unacquire();
        mouse.device->Release();
        mouse.device = nullptr;
    }
    PadList_Shutdown();
    if (g_directInput != nullptr)
    {
        g_directInput->Release();
        g_directInput = nullptr;
    }
}

bool _InitialiseDirectInput(void* instance, void* window)
{
    DirectInput8* created = nullptr;
    if (FAILED(DirectInput8Create(instance, kDirectInputVersion, kIidDirectInput8W, reinterpret_cast<void**>(&created),
                                  nullptr)))
        return false;
    // A second initialisation replaces the interface; devices made from the old one stay valid
    // until they are replaced below.
    if (g_directInput != nullptr)
        g_directInput->Release();
    g_directInput = created;

    DirectInputDevice8* keyboard = CreateSystemDevice(kGuidSysKeyboard, c_dfDIKeyboard, window);
    if (keyboard == nullptr)
        return false;
    Replace(TheKeyboard(), keyboard);

    if (!PadList_Enumerate(window))
        return false;

    DirectInputDevice8* mouse = CreateSystemDevice(kGuidSysMouse, c_dfDIMouse2, window);
    if (mouse == nullptr)
        return false;
    Replace(TheMouse(), mouse);
    return true;
}

bool _PollKeyboard()
{
    return Keyboard_Poll();
}

int _GetKeyboardPressed()
{
    return TheKeyboard().pressed;
}

int _GetKeyboardPressedAscii(int value)
{
    return value;
}

bool _PollMouse()
{
    return Mouse_Poll();
}

int _GetMouseButtonPressed()
{
    MouseState& mouse = TheMouse();
    int pressed = mouse.pressed;
    mouse.pressed = -1;
    return pressed;
}

char scan2ascii(unsigned int scanCode)
{
    HKL layout = GetKeyboardLayout(0);
    std::uint8_t state[256];
    if (!GetKeyboardState(state))
        return 0;
    std::uint32_t vk = MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK, layout);
    std::uint16_t chars[2] = {};
    if (ToAsciiEx(vk, scanCode, state, chars, 0, layout) != 1)
        return 0;
    return static_cast<char>(chars[0]);
}

const char* _vk2asciiText(int virtualKey)
{
    static char result[260];
    static char keyName[260];
    std::memset(result, 0, sizeof result);
    std::uint8_t state[256];
    std::memset(state, 0, sizeof state);
    GetKeyboardState(state);
    HKL layout = GetKeyboardLayout(0);

    auto vk = static_cast<std::uint32_t>(virtualKey);
    std::uint32_t scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, layout);
    switch (vk)
    {
    case 20:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 45:
    case 46:
    case 111:
    case 144:
        scan |= 0x100; // these keys sit in the extended block
        break;
    default:
        break;
    }

    std::uint16_t chars[2] = {};
    if (ToAsciiEx(vk, scan, state, chars, 0, layout) == 1)
        result[0] = static_cast<char>(chars[0]);
    if (result[0] == '\0')
    {
        std::memset(keyName, 0, sizeof keyName);
        GetKeyNameTextA(static_cast<std::int32_t>(scan << 16), keyName, sizeof keyName);
        return keyName[0] != '\0' ? keyName : nullptr;
    }
    if (std::strcmp(result, " ") == 0 || result[0] == 13 || result[0] == 8 || result[0] == 9)
        return nullptr;
    return result;
}
