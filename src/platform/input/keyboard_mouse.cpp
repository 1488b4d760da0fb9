#include "platform/input/keyboard_mouse.h"

#include "core/diagnostics.h"
#include "platform/input/input_devices_internal.h"

#include <algorithm>
#include <cstring>

using input_detail::Devices;
using input_detail::InputDevices;

// Virtual-key codes that have a DirectInput key code. The generic shift, control and menu keys read
// their left-hand keys; keypad keys with Num Lock on read their keypad codes.
const VirtualKeyScan kVirtualKeyScanTable[] = {
    {0x1B, 0x01}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04}, {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08},
    {0x38, 0x09}, {0x39, 0x0A}, {0x30, 0x0B}, {0xBD, 0x0C}, {0xBB, 0x0D}, {0x08, 0x0E}, {0x09, 0x0F}, {0x51, 0x10},
    {0x57, 0x11}, {0x45, 0x12}, {0x52, 0x13}, {0x54, 0x14}, {0x59, 0x15}, {0x55, 0x16}, {0x49, 0x17}, {0x4F, 0x18},
    {0x50, 0x19}, {0xDB, 0x1A}, {0xDD, 0x1B}, {0x0D, 0x1C}, {0xA2, 0x1D}, {0x41, 0x1E}, {0x53, 0x1F}, {0x44, 0x20},
    {0x46, 0x21}, {0x47, 0x22}, {0x48, 0x23}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26}, {0xBA, 0x27}, {0xDE, 0x28},
    {0xC0, 0x29}, {0xA0, 0x2A}, {0xDC, 0x2B}, {0x5A, 0x2C}, {0x58, 0x2D}, {0x43, 0x2E}, {0x56, 0x2F}, {0x42, 0x30},
    {0x4E, 0x31}, {0x4D, 0x32}, {0xBC, 0x33}, {0xBE, 0x34}, {0xBF, 0x35}, {0xA1, 0x36}, {0x6A, 0x37}, {0xA4, 0x38},
    {0x20, 0x39}, {0x14, 0x3A}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40},
    {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x90, 0x45}, {0x91, 0x46}, {0x67, 0x47}, {0x68, 0x48},
    {0x69, 0x49}, {0x6D, 0x4A}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x6B, 0x4E}, {0x61, 0x4F}, {0x62, 0x50},
    {0x63, 0x51}, {0x60, 0x52}, {0x6E, 0x53}, {0xE2, 0x56}, {0x7A, 0x57}, {0x7B, 0x58}, {0x7C, 0x64}, {0x7D, 0x65},
    {0x7E, 0x66}, {0x15, 0x70}, {0xC1, 0x73}, {0x1C, 0x79}, {0x1D, 0x7B}, {0xC2, 0x7E}, {0x92, 0x8D}, {0xB1, 0x90},
    {0x19, 0x94}, {0xE1, 0x96}, {0xB0, 0x99}, {0xA3, 0x9D}, {0xAD, 0xA0}, {0xB7, 0xA1}, {0xB3, 0xA2}, {0xB2, 0xA4},
    {0xAE, 0xAE}, {0xAF, 0xB0}, {0xAC, 0xB2}, {0x6C, 0xB3}, {0x6F, 0xB5}, {0x2C, 0xB7}, {0xA5, 0xB8}, {0x13, 0xC5},
    {0x24, 0xC7}, {0x26, 0xC8}, {0x21, 0xC9}, {0x25, 0xCB}, {0x27, 0xCD}, {0x23, 0xCF}, {0x28, 0xD0}, {0x22, 0xD1},
    {0x2D, 0xD2}, {0x2E, 0xD3}, {0x5B, 0xDB}, {0x5C, 0xDC}, {0x5D, 0xDD}, {0x5F, 0xDF}, {0xAA, 0xE5}, {0xAB, 0xE6},
    {0xA8, 0xE7}, {0xA9, 0xE8}, {0xA7, 0xE9}, {0xA6, 0xEA}, {0xB6, 0xEB}, {0xB4, 0xEC}, {0xB5, 0xED}, {0x10, 0x2A},
    {0x11, 0x1D}, {0x12, 0x38}, {0x0C, 0x4C},
};
const int kVirtualKeyScanCount = static_cast<int>(sizeof kVirtualKeyScanTable / sizeof kVirtualKeyScanTable[0]);

namespace
{

// Action indices of the configuration's mapping arrays.
enum Action : int
{
    kActA,
    kActB,
    kActX,
    kActY,
    kActUp,
    kActDown,
    kActLeft,
    kActRight,
    kActStart,
    kActSelect,
    kActLB,
    kActRB,
    kActLT,
    kActRT,
    kActRUp,
    kActRDown,
    kActRLeft,
    kActRRight,
    kActDUp,
    kActDDown,
    kActDLeft,
    kActDRight,
};
static_assert(kActDRight + 1 == kActionCount);

// The action behind each keyboard joystick button (-1: none).
constexpr int kButtonActions[kKeyboardJoystickButtons] = {
    kActA,     kActB,      kActX, kActY, kActLB,  kActRB,    kActLT,    kActRT,     kActSelect,
    kActStart, kActSelect, -1,    -1,    kActDUp, kActDDown, kActDLeft, kActDRight,
};
constexpr int kStickActions[kKeyboardStickKeys] = {kActUp,  kActDown,  kActLeft,  kActRight,
                                                   kActRUp, kActRDown, kActRLeft, kActRRight};

constexpr std::int32_t kFull = 10000;

bool KeyDown(const KeyboardRecord& keyboard, std::int32_t code)
{
    return code >= 0 && code < 256 && (keyboard.keys[code] & 0x80) != 0;
}

bool MouseHeld(const MouseRecord& mouse, std::int32_t button)
{
    return button >= 0 && button < 8 && (mouse.buttons & (1u << (button + 1))) != 0;
}

bool MouseNewlyPressed(const MouseRecord& mouse, std::int32_t button)
{
    return (mouse.pressed & (1u << (button + 1))) != 0;
}

bool Hook(bool (*hook)())
{
    return hook != nullptr && hook();
}

std::int32_t PushAndClamp(std::int32_t v, std::int32_t offset)
{
    if (v > 0)
        v += offset;
    else if (v < 0)
        v -= offset;
    return std::clamp(v, -kMouseStickLimit, kMouseStickLimit);
}

// Creates and prepares the first device of a class; null when any step fails.
struct OpenRequest
{
    const DIDATAFORMAT* format;
    std::uint32_t cooperative;
    bool buffered;
    DirectInputDevice8* device;
    HRESULT result;
};

int OpenFirst(const DIDEVICEINSTANCEW* info, void* context)
{
    auto* request = static_cast<OpenRequest*>(context);
    DirectInputDevice8* device = nullptr;
    HRESULT hr = DirectInput_Shared()->CreateDevice(info->guidInstance, &device, nullptr);
    if (SUCCEEDED(hr))
        hr = device->SetDataFormat(request->format);
    if (SUCCEEDED(hr))
        hr = device->SetCooperativeLevel(Input_GetWindow(), request->cooperative);
    if (SUCCEEDED(hr) && request->buffered)
    {
        DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
        hr = device->SetProperty(DiProperty::BufferSize, &size.header);
    }
    if (SUCCEEDED(hr))
    {
        device->Acquire(); // a refusal here is retried by every read
        request->device = device;
    }
    else if (device != nullptr)
    {
        device->Release();
    }
    request->result = hr;
    return DIENUM_STOP;
}

// Opens the first device of a class into `device` unless one is open (or was tried) already.
HRESULT OpenDevice(std::uint32_t devClass, OpenRequest request, const char* what, DirectInputDevice8** device,
                   bool* holdsInterface)
{
    if (*device != nullptr || *holdsInterface)
        return S_FALSE;
    HRESULT hr = DirectInput_AddRef();
    if (SUCCEEDED(hr))
    {
        *holdsInterface = true;
        hr = DirectInput_Shared()->EnumDevices(devClass, &OpenFirst, &request, DIEDFL_ATTACHEDONLY);
        if (SUCCEEDED(hr))
            hr = request.result;
        *device = request.device;
    }
    if (FAILED(hr))
        Diag_Print("%s not opened (0x%08X)\n", what, static_cast<unsigned>(hr));
    return hr;
}

void CloseDevice(DirectInputDevice8*& device, bool* holdsInterface)
{
    DirectInput_ReleaseDevice(device);
    if (*holdsInterface)
    {
        *holdsInterface = false;
        DirectInput_ReleaseRef();
    }
}

} // namespace

HRESULT Keyboard_Create()
{
    InputDevices& d = Devices();
    OpenRequest request{&c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, false, nullptr, E_FAIL};
    return OpenDevice(DI8DEVCLASS_KEYBOARD, request, "keyboard", &d.keyboard.device, &d.keyboardHoldsInterface);
}

HRESULT Mouse_Create()
{
    InputDevices& d = Devices();
    // In a window the mouse is shared with the desktop; full screen takes it for the game alone.
    std::uint32_t level = d.windowed ? DISCL_NONEXCLUSIVE | DISCL_BACKGROUND : DISCL_EXCLUSIVE | DISCL_FOREGROUND;
    OpenRequest request{&c_dfDIMouse2, level, true, nullptr, E_FAIL};
    return OpenDevice(DI8DEVCLASS_POINTER, request, "mouse", &d.mouse.device, &d.mouseHoldsInterface);
}

void Keyboard_ReadAll()
{
    KeyboardRecord& keyboard = Devices().keyboard;
    std::memset(keyboard.keys, 0, sizeof keyboard.keys);
    if (keyboard.device == nullptr)
        return;
    keyboard.device->Acquire();
    if (FAILED(keyboard.device->GetDeviceState(sizeof keyboard.keys, keyboard.keys)))
        std::memset(keyboard.keys, 0, sizeof keyboard.keys);
}

void Mouse_ReadAll()
{
    MouseRecord& mouse = Devices().mouse;
    mouse.motionX = mouse.motionY = mouse.wheel = 0;
    DIMOUSESTATE2 state{};
    if (mouse.device == nullptr ||
        (mouse.device->Acquire(), FAILED(mouse.device->GetDeviceState(sizeof state, &state))))
    {
        // The buttons keep their last value; nothing is newly pressed or released.
        mouse.previous = mouse.buttons;
        mouse.pressed = mouse.released = 0;
        return;
    }
    mouse.motionX = static_cast<std::int16_t>(state.lX);
    mouse.motionY = static_cast<std::int16_t>(state.lY);
    mouse.wheel = static_cast<std::int16_t>(state.lZ);
    std::uint16_t buttons = 0;
    for (int k = 0; k < 8; ++k)
        if (state.rgbButtons[k] & 0x80)
            buttons |= static_cast<std::uint16_t>(1u << (k + 1));
    mouse.previous = mouse.buttons;
    mouse.buttons = buttons;
    mouse.pressed = static_cast<std::uint16_t>(buttons & ~mouse.previous);
    mouse.released = static_cast<std::uint16_t>(mouse.previous & ~buttons);
}

void Keyboard_Destroy()
{
    InputDevices& d = Devices();
    CloseDevice(d.keyboard.device, &d.keyboardHoldsInterface);
    std::memset(d.keyboard.keys, 0, sizeof d.keyboard.keys);
}

void Mouse_Destroy()
{
    InputDevices& d = Devices();
    CloseDevice(d.mouse.device, &d.mouseHoldsInterface);
    d.mouse = MouseRecord{};
}

const KeyboardRecord& Keyboard_Get()
{
    return Devices().keyboard;
}

const MouseRecord& Mouse_Get()
{
    return Devices().mouse;
}

std::int32_t VirtualKey_ToScanCode(std::int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    for (int i = 0; i < kVirtualKeyScanCount; ++i)
        if (kVirtualKeyScanTable[i].virtualKey == virtualKey)
            return kVirtualKeyScanTable[i].scanCode;
    return 0;
}

std::int32_t Keyboard_IsKeyDown(std::int32_t virtualKey, const std::uint8_t* keyState)
{
    if (keyState == nullptr)
        return 0;
    return (keyState[VirtualKey_ToScanCode(virtualKey)] & 0x80) != 0 ? 1 : 0;
}

void KeyboardAssignment_FromConfig(const KeyConfig* config, KeyboardAssignment* out)
{
    for (int n = 0; n < kKeyboardJoystickButtons; ++n)
    {
        int action = kButtonActions[n];
        out->buttonKeys[n] = config != nullptr && action >= 0 ? config->keyboard.keyId[action] : kNoAssignment;
        out->buttonMouse[n] = config != nullptr && action >= 0 ? config->keyboard.mouseId[action] : kNoAssignment;
    }
    for (int n = 0; n < kKeyboardStickKeys; ++n)
        out->stickKeys[n] = config != nullptr ? config->keyboard.keyId[kStickActions[n]] : kNoAssignment;
}

void Mouse_ToStick(std::int32_t dx, std::int32_t dy, std::int32_t* x, std::int32_t* y)
{
    InputDevices& d = Devices();
    if (!d.mouseSensitivityRead)
    {
        d.mouseSensitivity = d.config != nullptr ? d.config->keyboard.mouseSensitivity : 0;
        d.mouseSensitivityRead = true;
    }
    std::int32_t offset = kMouseStickOffset;
    if (Hook(d.hooks.menuInputMode))
    {
        if (d.menuMotionCounter > 0)
            dx = dy = 0;
        if (++d.menuMotionCounter >= kMouseMenuFrames)
            d.menuMotionCounter = 0;
        offset = kMouseMenuOffset;
    }
    else
    {
        d.menuMotionCounter = 0;
    }
    // Widened so that a large sensitivity cannot overflow before the clamp.
    auto scaled = [&](std::int32_t v)
    {
        std::int64_t s = static_cast<std::int64_t>(v) * d.mouseSensitivity;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, -kFull * 10, kFull * 10));
    };
    *x = PushAndClamp(scaled(dx), offset);
    *y = PushAndClamp(scaled(dy), offset);
}

void Keyboard_BuildJoystate(DIJOYSTATE2* js)
{
    InputDevices& d = Devices();
    const KeyboardRecord& keyboard = d.keyboard;
    const MouseRecord& mouse = d.mouse;
    const KeyboardAssignment& a = d.assignment;
    std::memset(js, 0, sizeof *js);
    for (int h = 0; h < 4; ++h)
        js->rgdwPOV[h] = 0xFFFFFFFFu;
    for (int n = 0; n < kKeyboardJoystickButtons; ++n)
        if (KeyDown(keyboard, a.buttonKeys[n]) || MouseHeld(mouse, a.buttonMouse[n]))
            js->rgbButtons[n] = 255;

    if (KeyDown(keyboard, a.stickKeys[0]))
        js->lY = -kFull;
    else if (KeyDown(keyboard, a.stickKeys[1]))
        js->lY = kFull;
    if (KeyDown(keyboard, a.stickKeys[3]))
        js->lX = kFull;
    else if (KeyDown(keyboard, a.stickKeys[2]))
        js->lX = -kFull;

    std::int32_t mx = 0;
    std::int32_t my = 0;
    Mouse_ToStick(mouse.motionX, mouse.motionY, &mx, &my);
    js->lRz = mx;
    js->lZ = my;
    if (KeyDown(keyboard, a.stickKeys[6]))
        js->lRz = -kFull;
    else if (KeyDown(keyboard, a.stickKeys[7]))
        js->lRz = kFull;
    if (KeyDown(keyboard, a.stickKeys[4]))
        js->lZ = -kFull;
    else if (KeyDown(keyboard, a.stickKeys[5]))
        js->lZ = kFull;

    // While A is held outside cover the mouse also steers horizontally.
    if (js->rgbButtons[0] != 0 && !Hook(d.hooks.playerInCover) && js->lX == 0)
        js->lX = mx;

    if (d.hooks.clearCursorRequest != nullptr)
        d.hooks.clearCursorRequest();
    if (!Hook(d.hooks.menuInputMode))
    {
        if (KeyDown(keyboard, kDikEscape))
            js->rgbButtons[9] = 255;
        return;
    }
    if (js->lX == 0)
        js->lX = mx;
    if (js->lY == 0)
        js->lY = my;
    if (MouseNewlyPressed(mouse, 0))
        js->rgbButtons[0] = 255;
    if (MouseNewlyPressed(mouse, 1))
        js->rgbButtons[1] = 255;
    if (KeyDown(keyboard, kDikUp))
        js->lY = -kFull;
    else if (KeyDown(keyboard, kDikDown))
        js->lY = kFull;
    if (KeyDown(keyboard, kDikRight))
        js->lX = kFull;
    else if (KeyDown(keyboard, kDikLeft))
        js->lX = -kFull;
    if (KeyDown(keyboard, kDikReturn))
    {
        js->rgbButtons[0] = 255;
        return;
    }
    if (KeyDown(keyboard, kDikEscape) && js->rgbButtons[1] == 0)
    {
        js->rgbButtons[0] = 0;
        js->rgbButtons[1] = 255;
    }
}
