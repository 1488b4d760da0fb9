#include "platform/input/input_devices.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/timer.h"
#include "host/input/xinput.h"
#include "platform/input/input_devices_internal.h"
#include "platform/input/pad_library.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace input_detail
{

// Constant-initialised: the poll reaches it many times per frame without a guard.
constinit InputDevices g_devices;

InputDevices& Devices()
{
    return g_devices;
}

void ClearSlots(InputDevices& d)
{
    for (auto& slot : d.slots)
        slot = PadSlotDevice{};
}

int UsableConfiguredPads(const KeyConfig& config)
{
    return std::clamp(config.controllers.padCount, 0, kMaxPads);
}

} // namespace input_detail

using input_detail::Devices;
using input_detail::InputDevices;

namespace
{

constexpr std::int32_t kAxisRangeMin = -10000;
constexpr std::int32_t kAxisRangeMax = 10000;

void ReleaseEffect(DirectInputEffect*& effect)
{
    if (effect == nullptr)
        return;
    effect->Stop();
    effect->Release();
    effect = nullptr;
}

void ReleaseSlotDevices(InputDevices& d)
{
    for (auto& slot : d.slots)
    {
        ReleaseEffect(slot.constantForce);
        ReleaseEffect(slot.sine);
        DirectInput_ReleaseDevice(slot.device);
    }
}

// Stores a controller in the next slot and classifies it.
int StoreController(const DIDEVICEINSTANCEW* info, void* /*context*/)
{
    InputDevices& d = Devices();
    if (d.deviceCount >= kPadSlotCount)
        return DIENUM_STOP;
    DirectInputDevice8* device = nullptr;
    if (FAILED(DirectInput_Shared()->CreateDevice(info->guidInstance, &device, nullptr)))
    {
        Diag_Print("game controller could not be created; skipped\n");
        return DIENUM_CONTINUE;
    }
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2)))
    {
        Diag_Print("game controller refused the joystick data format; skipped\n");
        device->Release();
        return DIENUM_CONTINUE;
    }
    PadSlotDevice& slot = d.slots[d.deviceCount++];
    slot = PadSlotDevice{};
    slot.code = 0;
    slot.device = device;
    DIDEVICEINSTANCEW details{};
    details.size = sizeof details;
    GUID product = SUCCEEDED(device->GetDeviceInfo(&details)) ? details.guidProduct : GUID{};
    if (PadProduct_IsXInput(product))
    {
        slot.code = kDeviceCodeXInputBase + d.xinputUserCounter++;
    }
    else if (PadProduct_IsPadLibraryPad(product) && PadLibrary_Load())
    {
        std::int32_t port = d.padLibraryPortCounter++;
        slot.code = kDeviceCodePadLibraryBase + port;
        PadLibrary_ConfigurePort(port);
    }
    else
    {
        slot.code = PadProduct_ProfileCode(product);
        // One entry per DirectInput controller; the slot keeps its own entry so that two
        // controllers of one profile (or two unlisted ones) each find their own product.
        if (d.productGuidCount < kPadSlotCount)
        {
            slot.productEntry = d.productGuidCount;
            d.productGuids[d.productGuidCount++] = ProductGuidEntry{slot.code, product};
        }
    }
    return DIENUM_CONTINUE;
}

struct AxisCounter
{
    DirectInputDevice8* device;
    std::int32_t count;
};

int SetAxisRange(const DIDEVICEOBJECTINSTANCEW* object, void* context)
{
    auto* counter = static_cast<AxisCounter*>(context);
    DIPROPRANGE range{
        {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object->type, DIPH_BYID}, kAxisRangeMin, kAxisRangeMax};
    if (SUCCEEDED(counter->device->SetProperty(DiProperty::Range, &range.header)))
        ++counter->count;
    return DIENUM_CONTINUE;
}

void PadDevice_CreateEffects(PadSlotDevice& slot)
{
    DIPROPDWORD autoCenter{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAUTOCENTER_OFF};
    if (FAILED(slot.device->SetProperty(DiProperty::AutoCenter, &autoCenter.header)))
        return;
    std::uint32_t axes[2] = {DIJOFS_X, DIJOFS_Y};
    std::int32_t direction[2] = {9000, 0};
    DICONSTANTFORCE constant{10000};
    DIEFFECT effect{};
    effect.size = sizeof effect;
    effect.flags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    effect.duration = 3000000;
    effect.gain = 10000;
    effect.triggerButton = DIEB_NOTRIGGER;
    effect.axisCount = static_cast<std::uint32_t>(std::min(slot.axisCount, 2));
    effect.axes = axes;
    effect.direction = direction;
    effect.typeSpecificSize = sizeof constant;
    effect.typeSpecific = &constant;
    if (FAILED(slot.device->CreateEffect(kGuidConstantForce, &effect, &slot.constantForce, nullptr)))
        slot.constantForce = nullptr;
    direction[0] = 18000;
    DIPERIODIC periodic{2500, 0, 0, 4999};
    effect.typeSpecificSize = sizeof periodic;
    effect.typeSpecific = &periodic;
    if (FAILED(slot.device->CreateEffect(kGuidSineWave, &effect, &slot.sine, nullptr)))
        slot.sine = nullptr;
}

// Enumeration and set-up shared by the first set-up and every re-enumeration. Returns the result of
// the last cooperative-level call, or `result` when no DirectInput controller was set up.
HRESULT SetUpControllers(HRESULT result)
{
    InputDevices& d = Devices();
    d.productGuidCount = 0;
    d.deviceCount = 0;
    d.xinputUserCounter = 0;
    input_detail::ClearSlots(d);
    if (FAILED(DirectInput_Shared()->EnumDevices(DI8DEVCLASS_GAMECTRL, &StoreController, nullptr, DIEDFL_ATTACHEDONLY)))
        Diag_Print("game controllers could not be enumerated\n");
    for (int s = 0; s < d.deviceCount; ++s)
    {
        PadSlotDevice& slot = d.slots[s];
        if (!DeviceCode_IsDirectInput(slot.code))
        {
            // XInput and pad-library pads are read through their own routes.
            slot.device->Release();
            slot.device = nullptr;
            continue;
        }
        slot.axisCount = 0;
        result = slot.device->SetCooperativeLevel(d.window, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
        AxisCounter counter{slot.device, 0};
        slot.device->EnumObjects(&SetAxisRange, &counter, DIDFT_AXIS);
        slot.axisCount = counter.count;
        DIDEVCAPS caps{};
        caps.size = sizeof caps;
        // The flags of a device do not change while it is set up: the poll reads them from here.
        slot.capabilityFlags = SUCCEEDED(slot.device->GetCapabilities(&caps)) ? caps.flags : 0;
        if ((slot.capabilityFlags & DIDC_FORCEFEEDBACK) != 0)
            PadDevice_CreateEffects(slot);
    }
    KeyboardAssignment_FromConfig(d.config, &d.assignment);
    if (SUCCEEDED(result))
        d.initialised = true;
    return result;
}

} // namespace

HRESULT DirectInput_AddRef()
{
    InputDevices& d = Devices();
    if (d.directInput == nullptr)
    {
        HRESULT hr = DirectInput8Create(d.instance, kDirectInputVersion, kIidDirectInput8W,
                                        reinterpret_cast<void**>(&d.directInput), nullptr);
        if (FAILED(hr))
        {
            d.directInput = nullptr;
            return hr;
        }
        d.directInputRefs = 0;
    }
    ++d.directInputRefs;
    return S_OK;
}

void DirectInput_ReleaseRef()
{
    InputDevices& d = Devices();
    if (d.directInputRefs <= 0)
        return;
    if (--d.directInputRefs == 0)
    {
        d.directInput->Release();
        d.directInput = nullptr;
    }
}

DirectInput8* DirectInput_Shared()
{
    return Devices().directInput;
}

void DirectInput_ReleaseDevice(DirectInputDevice8*& device)
{
    if (device == nullptr)
        return;
    device->Unacquire();
    device->Release();
    device = nullptr;
}

HRESULT Input_InitDevices()
{
    InputDevices& d = Devices();
    if (d.padsHoldInterface)
    {
        // A second set-up without a release: drop the first one's devices, keep its reference.
        ReleaseSlotDevices(d);
    }
    else
    {
        HRESULT hr = DirectInput_AddRef();
        if (FAILED(hr))
        {
            Diag_Print("input devices: the DirectInput interface could not be created (0x%08X)\n",
                       static_cast<unsigned>(hr));
            return hr;
        }
        d.padsHoldInterface = true;
    }
    return SetUpControllers(S_OK);
}

HRESULT Input_Initialize()
{
    InputDevices& d = Devices();
    if (d.pads == nullptr)
    {
        d.pads = static_cast<PadState*>(
            ProcessHeap_AllocAlignedZeroed(128, sizeof(PadState) * static_cast<std::size_t>(kPadSlotCount)));
        if (d.pads == nullptr)
        {
            d.padCount = 0;
            return E_FAIL;
        }
    }
    d.padCount = kPadSlotCount;
    d.current = &d.pads[0];
    HRESULT hr = Input_InitDevices();
    for (int s = 0; s < kPadSlotCount; ++s)
    {
        std::memset(&d.pads[s], 0, sizeof(PadState));
        d.pads[s].slot = -1;
    }
    if (FAILED(hr))
    {
        Diag_Print("input devices: set-up failed (0x%08X); no pads\n", static_cast<unsigned>(hr));
        ProcessHeap_FreeAligned(d.pads);
        d.pads = nullptr;
        d.current = nullptr;
        d.padCount = 0;
    }
    return hr;
}

void Input_Reenumerate()
{
    InputDevices& d = Devices();
    if (!d.initialised || DirectInput_Shared() == nullptr)
        return;
    ReleaseSlotDevices(d);
    SetUpControllers(S_OK);
}

void Input_ReleaseDevices()
{
    InputDevices& d = Devices();
    ReleaseSlotDevices(d);
    input_detail::ClearSlots(d);
    d.deviceCount = 0;
    d.productGuidCount = 0;
    if (d.padsHoldInterface)
    {
        d.padsHoldInterface = false;
        DirectInput_ReleaseRef();
    }
    d.initialised = false;
    PadLibrary_Unload();
}

void Input_Shutdown()
{
    Input_ReleaseDevices();
    InputDevices& d = Devices();
    if (d.pads != nullptr)
        ProcessHeap_FreeAligned(d.pads);
    d.pads = nullptr;
    d.current = nullptr;
    d.padCount = 0;
    d.padLibraryPortCounter = 0;
    d.suspended = false;
    d.keyboardEnabled = true;
    d.decideIndex = 0;
    d.decideMask = 1;
    d.cancelIndex = 1;
    d.cancelMask = 2;
    d.mouseSensitivityRead = false;
    d.menuMotionCounter = 0;
}

namespace
{
std::atomic<bool> g_inputPollInProgress{false};
} // namespace

void Input_SetPollInProgress(bool polling)
{
    g_inputPollInProgress.store(polling, std::memory_order_release);
}

bool Input_PollInProgress()
{
    return g_inputPollInProgress.load(std::memory_order_acquire);
}

bool Input_SetSuspended(bool suspended)
{
    bool previous = Devices().suspended;
    Devices().suspended = suspended;
    return previous;
}

bool Input_IsSuspended()
{
    return Devices().suspended;
}

void Input_SetKeyboardEnabled(bool enabled)
{
    Devices().keyboardEnabled = enabled;
}

bool Input_IsKeyboardEnabled()
{
    return Devices().keyboardEnabled;
}

bool Input_IsInitialized()
{
    return Devices().initialised;
}

void Input_SetDecideCancel(std::int32_t cancelIndex, std::int32_t decideIndex)
{
    if (cancelIndex < 0 || cancelIndex > 31 || decideIndex < 0 || decideIndex > 31)
    {
        Diag_Print("decide/cancel buttons %d/%d refused: bit indices are 0..31\n", decideIndex, cancelIndex);
        return;
    }
    InputDevices& d = Devices();
    d.cancelIndex = cancelIndex;
    d.cancelMask = 1u << cancelIndex;
    d.decideIndex = decideIndex;
    d.decideMask = 1u << decideIndex;
}

std::int32_t Input_DecideIndex()
{
    return Devices().decideIndex;
}

std::uint32_t Input_DecideMask()
{
    return Devices().decideMask;
}

std::int32_t Input_CancelIndex()
{
    return Devices().cancelIndex;
}

std::uint32_t Input_CancelMask()
{
    return Devices().cancelMask;
}

PadState* Input_Pads()
{
    return Devices().pads;
}

std::int32_t Input_PadCount()
{
    return Devices().padCount;
}

PadState* Input_CurrentPad()
{
    return Devices().current;
}

PadState* Input_Pad(std::int32_t slot)
{
    InputDevices& d = Devices();
    return d.pads != nullptr && slot >= 0 && slot < d.padCount ? &d.pads[slot] : nullptr;
}

std::int32_t Input_DeviceCount()
{
    return Devices().deviceCount;
}

const PadSlotDevice* Input_SlotDevice(std::int32_t slot)
{
    return slot >= 0 && slot < kPadSlotCount ? &Devices().slots[slot] : nullptr;
}

GUID Input_SlotProduct(std::int32_t slot)
{
    InputDevices& d = Devices();
    if (slot < 0 || slot >= kPadSlotCount)
        return GUID{};
    std::int32_t entry = d.slots[slot].productEntry;
    return entry >= 0 && entry < d.productGuidCount ? d.productGuids[entry].product : GUID{};
}

void Input_SetWindow(HWND window)
{
    Devices().window = window;
}

HWND Input_GetWindow()
{
    return Devices().window;
}

void Input_SetInstance(HINSTANCE instance)
{
    Devices().instance = instance;
}

HINSTANCE Input_GetInstance()
{
    return Devices().instance;
}

void Input_SetConfig(const KeyConfig* config, bool windowed)
{
    InputDevices& d = Devices();
    d.config = config;
    d.windowed = windowed;
    d.mouseSensitivityRead = false;
    KeyboardAssignment_FromConfig(config, &d.assignment);
}

const KeyConfig* Input_Config()
{
    return Devices().config;
}

bool Input_Windowed()
{
    return Devices().windowed;
}

void Input_SetHooks(const InputHooks& hooks)
{
    Devices().hooks = hooks;
}

const InputHooks& Input_Hooks()
{
    return Devices().hooks;
}

std::uint64_t Input_Now()
{
    const InputHooks& hooks = Devices().hooks;
    return hooks.clock != nullptr ? hooks.clock() : Timer_Read();
}
