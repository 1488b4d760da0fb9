#include "host/input/xinput.h"

#include "host/input/input_machine_internal.h"

#include <cstring>
#include <mutex>

using host_input::Machine;
using host_input::PadRecord;
using host_input::TheMachine;

std::uint32_t XInputGetState(std::uint32_t user, XINPUT_STATE* state)
{
    if (user >= XUSER_MAX_COUNT || state == nullptr)
        return ERROR_BAD_ARGUMENTS_XINPUT;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindXInputPad(m, static_cast<int>(user));
    if (pad == nullptr)
    {
        std::memset(state, 0, sizeof *state);
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    state->dwPacketNumber = pad->xinputPacket;
    state->Gamepad = pad->xinputState;
    return ERROR_SUCCESS_XINPUT;
}

std::uint32_t XInputSetState(std::uint32_t user, XINPUT_VIBRATION* vibration)
{
    if (user >= XUSER_MAX_COUNT || vibration == nullptr)
        return ERROR_BAD_ARGUMENTS_XINPUT;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindXInputPad(m, static_cast<int>(user));
    if (pad == nullptr)
        return ERROR_DEVICE_NOT_CONNECTED;
    pad->vibration = *vibration;
    ++pad->vibrationCalls;
    return ERROR_SUCCESS_XINPUT;
}

std::uint32_t XInputGetCapabilities(std::uint32_t user, std::uint32_t flags, XINPUT_CAPABILITIES* caps)
{
    if (user >= XUSER_MAX_COUNT || caps == nullptr || (flags & ~XINPUT_FLAG_GAMEPAD) != 0)
        return ERROR_BAD_ARGUMENTS_XINPUT;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    std::memset(caps, 0, sizeof *caps);
    if (host_input::FindXInputPad(m, static_cast<int>(user)) == nullptr)
        return ERROR_DEVICE_NOT_CONNECTED;
    caps->Type = XINPUT_DEVTYPE_GAMEPAD;
    caps->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    caps->Flags = XINPUT_CAPS_FFB_SUPPORTED;
    // Capabilities report the resolution of each input: all bits of every control are used.
    caps->Gamepad = XINPUT_GAMEPAD{0xF3FF, 0xFF, 0xFF, -64, -64, -64, -64};
    caps->Vibration = XINPUT_VIBRATION{0xFFFF, 0xFFFF};
    return ERROR_SUCCESS_XINPUT;
}

void HostXInput_SetState(int user, const XINPUT_GAMEPAD& gamepad)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (PadRecord* pad = host_input::FindXInputPad(m, user))
    {
        pad->xinputState = gamepad;
        ++pad->xinputPacket;
    }
}

XINPUT_VIBRATION HostXInput_Vibration(int user)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindXInputPad(m, user);
    return pad != nullptr ? pad->vibration : XINPUT_VIBRATION{};
}

int HostXInput_VibrationCalls(int user)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindXInputPad(m, user);
    return pad != nullptr ? pad->vibrationCalls : 0;
}
