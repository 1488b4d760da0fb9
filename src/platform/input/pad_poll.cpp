#include "platform/input/pad_poll.h"

#include "core/timer.h"
#include "host/input/xinput.h"
#include "platform/input/input_devices_internal.h"
#include "platform/input/pad_library.h"

#include <algorithm>

using input_detail::Devices;
using input_detail::InputDevices;

namespace
{

constexpr int kXInputProbeSlots = 4;
constexpr std::uint64_t kHalfStrengthAfterSeconds = 3;

struct XInputButton
{
    std::uint16_t mask;
    int bit;
};
constexpr XInputButton kXInputButtons[] = {
    {XINPUT_GAMEPAD_A, 0},
    {XINPUT_GAMEPAD_B, 1},
    {XINPUT_GAMEPAD_X, 2},
    {XINPUT_GAMEPAD_Y, 3},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, 6},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, 7},
    {XINPUT_GAMEPAD_START, 8},
    {XINPUT_GAMEPAD_BACK, 9},
    {XINPUT_GAMEPAD_LEFT_THUMB, 10},
    {XINPUT_GAMEPAD_RIGHT_THUMB, 11},
    {XINPUT_GAMEPAD_DPAD_UP, 12},
    {XINPUT_GAMEPAD_DPAD_DOWN, 13},
    {XINPUT_GAMEPAD_DPAD_LEFT, 14},
    {XINPUT_GAMEPAD_DPAD_RIGHT, 15},
};

// Configured actions, by index of the configuration's arrays: the pad bit of a button or d-pad
// action, or the stick axis an axis action drives.
enum class ActionKind
{
    Button,
    Axis,
    Dpad,
};
struct ActionTarget
{
    ActionKind kind;
    int bit;  // button and d-pad actions
    int axis; // 0 leftX, 1 leftY, 2 rightX, 3 rightY
};
constexpr ActionTarget kActionTargets[kActionCount] = {
    {ActionKind::Button, 0, 0}, {ActionKind::Button, 1, 0}, {ActionKind::Button, 2, 0}, {ActionKind::Button, 3, 0},
    {ActionKind::Axis, 16, 1},  {ActionKind::Axis, 17, 1},  {ActionKind::Axis, 18, 0},  {ActionKind::Axis, 19, 0},
    {ActionKind::Button, 8, 0}, {ActionKind::Button, 9, 0}, {ActionKind::Button, 6, 0}, {ActionKind::Button, 7, 0},
    {ActionKind::Button, 4, 0}, {ActionKind::Button, 5, 0}, {ActionKind::Axis, 20, 3},  {ActionKind::Axis, 21, 3},
    {ActionKind::Axis, 22, 2},  {ActionKind::Axis, 23, 2},  {ActionKind::Dpad, 12, 0},  {ActionKind::Dpad, 13, 0},
    {ActionKind::Dpad, 14, 0},  {ActionKind::Dpad, 15, 0},
};

constexpr std::int32_t kAssignAxis = 1;
constexpr std::int32_t kAssignRotation = 2;
constexpr std::int32_t kAssignHat = 4;
constexpr std::int32_t kAssignButton = 5;

float* PadAxis(PadState* pad, int axis)
{
    switch (axis)
    {
    case 0:
        return &pad->leftX;
    case 1:
        return &pad->leftY;
    case 2:
        return &pad->rightX;
    default:
        return &pad->rightY;
    }
}

void SetBit(PadState* pad, int bit, std::uint8_t pressure)
{
    pad->pressure[bit] = std::max(pad->pressure[bit], pressure);
    if (pad->pressure[bit] > kPadPressureThreshold)
        pad->buttons |= 1u << bit;
}

// A hat assignment names one hat position (hundredths of a degree); a negative index would match
// the centred hat and hold the button forever.
bool HatMatches(const PadActionInput& input, const DIJOYSTATE2& js)
{
    return input.typeId == kAssignHat && input.indexId >= 0 &&
           js.rgdwPOV[0] == static_cast<std::uint32_t>(input.indexId);
}

void ApplyConfiguredPad(PadState* pad, const PadMapping& mapping, const DIJOYSTATE2& js)
{
    const std::int32_t axes[2][3] = {{js.lX, js.lY, js.lZ}, {js.lRx, js.lRy, js.lRz}};
    for (int action = 0; action < kActionCount; ++action)
    {
        const ActionTarget& target = kActionTargets[action];
        const PadActionInput& input = mapping.actions[action];
        switch (target.kind)
        {
        case ActionKind::Button:
            if (input.typeId == kAssignButton && input.indexId >= 0 && input.indexId < 128)
                SetBit(pad, target.bit, js.rgbButtons[input.indexId]);
            else if (HatMatches(input, js))
                SetBit(pad, target.bit, 255);
            break;
        case ActionKind::Dpad:
            if (HatMatches(input, js))
                SetBit(pad, target.bit, 255);
            break;
        case ActionKind::Axis:
            if ((input.typeId == kAssignAxis || input.typeId == kAssignRotation) && input.indexId >= 0 &&
                input.indexId < 3)
            {
                float value = Pad_AxisDeadZone(static_cast<float>(axes[input.typeId - 1][input.indexId]) * 0.0001f);
                float* axis = PadAxis(pad, target.axis);
                *axis = std::clamp(*axis + value, -1.0f, 1.0f);
            }
            break;
        }
    }
}

void ReadXInput(PadState* pad, std::int32_t user)
{
    pad->deviceKind = kPadKindXInput;
    XINPUT_STATE state{};
    if (user < 0 || XInputGetState(static_cast<std::uint32_t>(user), &state) != ERROR_SUCCESS_XINPUT)
        return;
    const XINPUT_GAMEPAD& g = state.Gamepad;
    pad->pressure[4] = g.bLeftTrigger;
    pad->pressure[5] = g.bRightTrigger;
    if (g.bLeftTrigger > kPadPressureThreshold)
        pad->buttons |= kPadBitLeftTrigger;
    if (g.bRightTrigger > kPadPressureThreshold)
        pad->buttons |= kPadBitRightTrigger;
    Pad_SetSticks(pad, g.sThumbLX / 32767.0f, -g.sThumbLY / 32767.0f, g.sThumbRX / 32767.0f, -g.sThumbRY / 32767.0f);
    for (const auto& b : kXInputButtons)
        if (g.wButtons & b.mask)
        {
            pad->buttons |= 1u << b.bit;
            pad->pressure[b.bit] = 255;
        }
}

void ReportDevice(InputDevices& d, const PadState& pad)
{
    const InputHooks& hooks = d.hooks;
    const KeyConfig* config = d.config;
    std::int32_t kind = 1;
    bool haveSensitivity = config != nullptr;
    std::int32_t sensitivity = config != nullptr ? config->keyboard.mouseSensitivity : 0;
    if (pad.deviceKind == kPadKindXInput)
    {
        kind = 2;
        sensitivity = config != nullptr ? config->controllers.sharedSensitivity : 0;
    }
    else if (pad.deviceKind == kPadKindDirectInput)
    {
        kind = 2;
        haveSensitivity = false;
        GUID product = Input_SlotProduct(pad.slot);
        if (config != nullptr && !Guid_IsZero(product))
            for (int i = 0; i < input_detail::UsableConfiguredPads(*config); ++i)
                if (config->controllers.pads[i].productGuid == product)
                {
                    sensitivity = config->controllers.pads[i].sensitivity;
                    haveSensitivity = true;
                }
    }
    if (hooks.setActiveInputKind != nullptr)
        hooks.setActiveInputKind(kind);
    if (haveSensitivity && hooks.setDeviceSensitivity != nullptr)
        hooks.setDeviceSensitivity(sensitivity);
}

void SendXInput(PadState* pad, std::int32_t user, std::uint32_t scale)
{
    XINPUT_VIBRATION motors{static_cast<std::uint16_t>(pad->motorLarge * scale / 255u),
                            static_cast<std::uint16_t>(pad->motorSmall != 0 ? scale : 0u)};
    XInputSetState(static_cast<std::uint32_t>(user), &motors);
}

} // namespace

std::uint32_t PadDevice_Caps(std::int32_t slot)
{
    InputDevices& d = Devices();
    if (slot < 0 || slot >= d.deviceCount)
        return 0;
    const PadSlotDevice& s = d.slots[slot];
    if (DeviceCode_IsXInput(s.code))
        return DIDC_FORCEFEEDBACK;
    if (DeviceCode_IsPadLibrary(s.code))
        return PadLibrary_CanVibrate(DeviceCode_PadLibraryPort(s.code)) ? DIDC_FORCEFEEDBACK : 0;
    return s.device != nullptr ? s.capabilityFlags : 0;
}

void PadDevice_Poll(std::int32_t slot, DIJOYSTATE2* joystate)
{
    InputDevices& d = Devices();
    PadSlotDevice& s = d.slots[slot];
    if (DeviceCode_IsDirectInput(s.code))
    {
        Joystate_Clear(joystate);
        if (s.device == nullptr)
            return;
        if (SUCCEEDED(s.device->Acquire()) && FAILED(s.device->GetDeviceState(sizeof *joystate, joystate)))
            Joystate_Clear(joystate);
        s.device->Poll();
        return;
    }
    if (slot == d.deviceCount && slot < kXInputProbeSlots && s.device == nullptr)
    {
        XINPUT_CAPABILITIES caps{};
        if (XInputGetCapabilities(static_cast<std::uint32_t>(slot), XINPUT_FLAG_GAMEPAD, &caps) == ERROR_SUCCESS_XINPUT)
        {
            // A pad plugged in after the enumeration takes the user number equal to its slot.
            ++d.deviceCount;
            s = PadSlotDevice{};
            s.code = kDeviceCodeXInputBase + slot;
        }
    }
}

void Pad_ReadDirectInput(PadState* pad, std::int32_t slot, const DIJOYSTATE2& joystate)
{
    InputDevices& d = Devices();
    GUID product = Input_SlotProduct(slot);
    bool matched = false;
    if (d.config != nullptr && !Guid_IsZero(product))
        for (int i = 0; i < input_detail::UsableConfiguredPads(*d.config); ++i)
            if (d.config->controllers.pads[i].productGuid == product)
            {
                ApplyConfiguredPad(pad, d.config->controllers.pads[i], joystate);
                matched = true;
            }
    if (!matched)
        Pad_MapProfile(pad, d.slots[slot].code, joystate);
}

void PadDevice_Read(PadState* pad, std::int32_t slot, DIJOYSTATE2* joystate)
{
    InputDevices& d = Devices();
    if (d.suspended)
        return;
    DeviceCode code = d.slots[slot].code;
    if (DeviceCode_IsXInput(code))
    {
        ReadXInput(pad, DeviceCode_XInputUser(code));
    }
    else if (DeviceCode_IsPadLibrary(code))
    {
        Pad_ReadPadLibrary(pad, DeviceCode_PadLibraryPort(code));
    }
    else if (DeviceCode_IsDirectInput(code))
    {
        for (auto& button : joystate->rgbButtons)
            button = button != 0 ? 255 : 0;
        Pad_ReadDirectInput(pad, slot, *joystate);
        pad->deviceKind = kPadKindDirectInput;
    }
    if (slot == d.deviceCount && d.keyboardEnabled)
    {
        pad->buttons = pad->pressed = pad->released = 0;
        std::fill(std::begin(pad->pressure), std::end(pad->pressure), std::uint8_t{0});
        pad->leftX = pad->leftY = pad->rightX = pad->rightY = 0.0f;
        pad->deviceKind = kPadKindKeyboardMouse;
        Keyboard_BuildJoystate(joystate);
        Pad_MapProfile(pad, 0, *joystate);
    }
}

void Pad_ApplyVibration(PadState* pad)
{
    InputDevices& d = Devices();
    if (pad->slot < 0 || pad->slot >= kPadSlotCount)
        return;
    const PadSlotDevice& s = d.slots[pad->slot];
    bool changed = pad->motorSmall != pad->sentMotorSmall || pad->motorLarge != pad->sentMotorLarge;
    if (DeviceCode_IsXInput(s.code))
    {
        std::int32_t user = DeviceCode_XInputUser(s.code);
        std::uint64_t now = Input_Now();
        if (changed)
        {
            SendXInput(pad, user, 32768);
            pad->lastFullVibrationTime = now;
        }
        else if (now - pad->lastFullVibrationTime >= kHalfStrengthAfterSeconds * Timer_Frequency())
        {
            SendXInput(pad, user, 16384);
        }
    }
    else if (DeviceCode_IsPadLibrary(s.code))
    {
        if (changed)
            PadLibrary_SetActDirect(DeviceCode_PadLibraryPort(s.code), pad->motorSmall, pad->motorLarge);
    }
    else if (DeviceCode_IsDirectInput(s.code))
    {
        if (pad->motorSmall != pad->sentMotorSmall && s.sine != nullptr)
        {
            if (pad->motorSmall != 0)
                s.sine->Start(1, 0);
            else
                s.sine->Stop();
        }
        if (pad->motorLarge != pad->sentMotorLarge && s.constantForce != nullptr)
        {
            if (pad->motorLarge != 0)
            {
                if (pad->sentMotorLarge == 0)
                    s.constantForce->Start(1, 0);
                DIEFFECT gain{};
                gain.size = sizeof gain;
                gain.gain = pad->motorLarge * 10000u / 255u;
                s.constantForce->SetParameters(&gain, DIEP_GAIN);
            }
            else
            {
                s.constantForce->Stop();
            }
        }
    }
    pad->sentMotorSmall = pad->motorSmall;
    pad->sentMotorLarge = pad->motorLarge;
}

void Pad_PollAll()
{
    InputDevices& d = Devices();
    if (d.pads == nullptr)
        return;
    for (int slot = 0; slot < kPadSlotCount; ++slot)
    {
        PadState* pad = &d.pads[slot];
        pad->slot = slot;
        pad->capabilities = (PadDevice_Caps(slot) & DIDC_FORCEFEEDBACK) != 0 ? kPadCapVibration : 0;
        // Filled by the poll of a DirectInput controller or by the keyboard mapping, the only
        // readers; other slots never touch it.
        DIJOYSTATE2 joystate;
        PadDevice_Poll(slot, &joystate);
        PadState_BeginFrame(pad);
        PadDevice_Read(pad, slot, &joystate);
        PadState_EndFrame(pad);
    }
    PadState* previous = d.current;
    for (int slot = 0; slot < kPadSlotCount; ++slot)
    {
        PadState& pad = d.pads[slot];
        if (pad.pressed == 0)
            continue;
        d.current = &pad;
        ReportDevice(d, pad);
    }
    if (previous != nullptr && previous != d.current && (previous->sentMotorSmall | previous->sentMotorLarge) != 0)
    {
        // The player put this pad down mid-rumble: nothing would ever tell it to stop.
        previous->motorSmall = previous->motorLarge = 0;
        Pad_ApplyVibration(previous);
    }
    if (d.current != nullptr && (d.current->capabilities & kPadCapVibration) != 0)
        Pad_ApplyVibration(d.current);
}
