// What a person does in the device's SDL2 window reaches the input and window stand-ins: keys as
// DirectInput key codes and as the window's key messages, mouse buttons and motion, the first game
// controller as the machine's first pad (an Xbox 360 controller layout), and whether the window has
// the focus.
#include "host/d3d9/gl_window_input.h"

#include "host/input/input_machine.h"
#include "host/window/window.h"

namespace gl_window_input_cpp
{

// DirectInput key codes (PC scan codes) of the SDL scancodes a player uses.
int DirectInputKey(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return 0x02 + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
        return 0x3B + (code - SDL_SCANCODE_F1);
    static constexpr unsigned char kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return kLetters[code - SDL_SCANCODE_A];
    switch (code)
    {
    case SDL_SCANCODE_0:
        return 0x0B;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    case SDL_SCANCODE_RCTRL:
        return 0x9D;
    case SDL_SCANCODE_RALT:
        return 0xB8;
    case SDL_SCANCODE_HOME:
        return 0xC7;
    case SDL_SCANCODE_UP:
        return 0xC8;
    case SDL_SCANCODE_PAGEUP:
        return 0xC9;
    case SDL_SCANCODE_LEFT:
        return 0xCB;
    case SDL_SCANCODE_RIGHT:
        return 0xCD;
    case SDL_SCANCODE_END:
        return 0xCF;
    case SDL_SCANCODE_DOWN:
        return 0xD0;
    case SDL_SCANCODE_PAGEDOWN:
        return 0xD1;
    case SDL_SCANCODE_INSERT:
        return 0xD2;
    case SDL_SCANCODE_DELETE:
        return 0xD3;
    default:
        return -1;
    }
}

// Windows virtual-key codes of the same keys, for the window's key messages.
int VirtualKey(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return 0x70 + (code - SDL_SCANCODE_F1);
    switch (code)
    {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_BACKSPACE:
        return 0x08;
    case SDL_SCANCODE_TAB:
        return 0x09;
    case SDL_SCANCODE_RETURN:
        return 0x0D;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return 0x10;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return 0x11;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return 0x12;
    case SDL_SCANCODE_ESCAPE:
        return 0x1B;
    case SDL_SCANCODE_SPACE:
        return 0x20;
    case SDL_SCANCODE_PAGEUP:
        return 0x21;
    case SDL_SCANCODE_PAGEDOWN:
        return 0x22;
    case SDL_SCANCODE_END:
        return 0x23;
    case SDL_SCANCODE_HOME:
        return 0x24;
    case SDL_SCANCODE_LEFT:
        return 0x25;
    case SDL_SCANCODE_UP:
        return 0x26;
    case SDL_SCANCODE_RIGHT:
        return 0x27;
    case SDL_SCANCODE_DOWN:
        return 0x28;
    case SDL_SCANCODE_INSERT:
        return 0x2D;
    case SDL_SCANCODE_DELETE:
        return 0x2E;
    default:
        return -1;
    }
}

float Axis(Sint16 value)
{
    return static_cast<float>(value) / 32767.0f;
}

// The hat of the controller's direction pad, in hundredths of a degree clockwise from up.
std::uint32_t Hat(SDL_GameController* pad)
{
    const bool up = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0;
    const bool down = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0;
    const bool left = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
    const bool right = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
    if (up)
        return right ? 4500 : left ? 31500 : 0;
    if (down)
        return right ? 13500 : left ? 22500 : 18000;
    if (right)
        return 9000;
    if (left)
        return 27000;
    return 0xFFFFFFFFu;
}

} // namespace gl_window_input_cpp

void D3D9GLWindowInput::Feed(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Both ways the game reads keys: the input devices and the window's key messages.
        if (const int key = gl_window_input_cpp::DirectInputKey(event.key.keysym.scancode); key >= 0)
            HostInput_SetKey(key, event.type == SDL_KEYDOWN);
        if (const int vk = gl_window_input_cpp::VirtualKey(event.key.keysym.scancode); vk >= 0 && !event.key.repeat)
            HostWindow_PostKey(vk, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        // SDL counts left, middle, right; DirectInput left, right, middle.
        static constexpr int kButtons[] = {-1, 0, 2, 1, 3, 4};
        if (event.button.button < 6 && kButtons[event.button.button] >= 0)
            HostInput_SetMouseButton(kButtons[event.button.button], event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEMOTION:
        HostInput_MoveMouse(event.motion.xrel, event.motion.yrel, 0);
        HostWindow_PostMouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEWHEEL:
        HostInput_MoveMouse(0, 0, event.wheel.y * 120);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            const bool active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            HostInput_SetForeground(active);
            HostWindow_SetAppActive(active);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (!pad_)
            pad_ = SDL_GameControllerOpen(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == event.cdevice.which)
        {
            SDL_GameControllerClose(pad_);
            pad_ = nullptr;
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        FeedPad();
        break;
    default:
        break;
    }
}

void D3D9GLWindowInput::FeedPad()
{
    const int id = HostInput_PadId(0);
    if (!pad_ || id < 0)
        return;
    using gl_window_input_cpp::Axis;
    // The Xbox 360 controller's layout: left stick X and Y, both triggers on Z, right stick on the
    // X and Y rotations; ten buttons; the direction pad as a hat.
    HostInput_SetPadAxis(id, 0, Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX)));
    HostInput_SetPadAxis(id, 1, Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY)));
    HostInput_SetPadAxis(id, 2,
                         Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) -
                             Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    HostInput_SetPadAxis(id, 3, Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTX)));
    HostInput_SetPadAxis(id, 4, Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTY)));
    static constexpr SDL_GameControllerButton kButtons[10] = {SDL_CONTROLLER_BUTTON_A,
                                                              SDL_CONTROLLER_BUTTON_B,
                                                              SDL_CONTROLLER_BUTTON_X,
                                                              SDL_CONTROLLER_BUTTON_Y,
                                                              SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                              SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                              SDL_CONTROLLER_BUTTON_BACK,
                                                              SDL_CONTROLLER_BUTTON_START,
                                                              SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                              SDL_CONTROLLER_BUTTON_RIGHTSTICK};
    for (int b = 0; b < 10; ++b)
        HostInput_SetPadButton(id, b, SDL_GameControllerGetButton(pad_, kButtons[b]) != 0);
    HostInput_SetPadHat(id, 0, gl_window_input_cpp::Hat(pad_));
}

D3D9GLWindowInput::~D3D9GLWindowInput()
{
    if (pad_)
        SDL_GameControllerClose(pad_);
}
