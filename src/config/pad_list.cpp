#include "config/pad_list.h"

#include "config/keyboard_mouse.h"
#include "config/launcher_api.h"
#include "config/shared/code_page.h"
#include "host/input/dinput.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace
{

constexpr int kAxisRange = 1000;
constexpr std::int32_t kPressThreshold = 500;

struct PadDevice
{
    DirectInputDevice8* device = nullptr;
    DirectInputEffect* effect = nullptr;
    int forceFeedbackAxes = 0;
    DIDEVCAPS caps{};
    GUID instance{};
    bool stateValid = false;
    DIJOYSTATE2 state{};
    std::vector<DIDEVICEOBJECTINSTANCEW> inputs;
};

struct PadList
{
    PadInfo records[kMaxPads];
    int count = 0;
    void* window = nullptr;
    PadDevice devices[kMaxPads];
    bool xbox = false;
    bool ps3 = false;
    PadInfo empty;

    PadList()
    {
        std::memset(records, 0, sizeof records);
        for (auto& r : records)
            r.inUse = -1;
        std::memset(&empty, 0, sizeof empty);
        empty.inUse = -1;
    }
};

// Built on first use; the unload step releases its devices and frees it.
PadList* g_padList = nullptr;

PadList& ThePadList()
{
    if (g_padList == nullptr)
        g_padList = new PadList;
    return *g_padList;
}

const std::uint32_t kXboxProducts[] = {0x028E045E, 0x0719045E, 0x02A1045E};
constexpr std::uint32_t kPs3Product = 0x0268054C;

bool IsSpecialProduct(const GUID& guid, std::uint32_t data1)
{
    static const std::uint8_t kSuffix[8] = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    return guid.Data1 == data1 && guid.Data2 == 0 && guid.Data3 == 0 && std::memcmp(guid.Data4, kSuffix, 8) == 0;
}

void ReleaseDevice(PadDevice& pad)
{
    if (pad.effect != nullptr)
    {
        pad.effect->Release();
        pad.effect = nullptr;
    }
    if (pad.device != nullptr)
    {
        pad.device->Unacquire();
        pad.device->Release();
        pad.device = nullptr;
    }
    pad.inputs.clear();
    pad.forceFeedbackAxes = 0;
    pad.stateValid = false;
}

int OnAxisSetRange(const DIDEVICEOBJECTINSTANCEW* object, void* context)
{
    auto* device = static_cast<DirectInputDevice8*>(context);
    DIPROPRANGE range{};
    range.header.size = sizeof range;
    range.header.headerSize = sizeof range.header;
    range.header.how = DIPH_BYID;
    range.header.obj = object->type;
    range.min = -kAxisRange;
    range.max = kAxisRange;
    return SUCCEEDED(device->SetProperty(DiProperty::Range, &range.header)) ? DIENUM_CONTINUE : DIENUM_STOP;
}

int OnCountActuator(const DIDEVICEOBJECTINSTANCEW* /*object*/, void* context)
{
    int& count = *static_cast<int*>(context);
    if (count < 2)
        ++count;
    return DIENUM_CONTINUE;
}

int OnCollectInput(const DIDEVICEOBJECTINSTANCEW* object, void* context)
{
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEW>*>(context)->push_back(*object);
    return DIENUM_CONTINUE;
}

void PadDevice_Attach(PadDevice& pad, DirectInputDevice8* device)
{
    ReleaseDevice(pad);
    pad.device = device;
    pad.caps = DIDEVCAPS{};
    pad.caps.size = sizeof pad.caps;
    device->GetCapabilities(&pad.caps);
    DIDEVICEINSTANCEW info{};
    info.size = sizeof info;
    if (SUCCEEDED(device->GetDeviceInfo(&info)))
        pad.instance = info.guidInstance;
    if ((pad.caps.flags & DIDC_FORCEFEEDBACK) == 0)
        return;
    DIPROPDWORD autoCenter{};
    autoCenter.header.size = sizeof autoCenter;
    autoCenter.header.headerSize = sizeof autoCenter.header;
    autoCenter.header.how = DIPH_DEVICE;
    autoCenter.data = DIPROPAUTOCENTER_OFF;
    device->SetProperty(DiProperty::AutoCenter, &autoCenter.header);
    int axes = 0;
    device->EnumObjects(&OnCountActuator, &axes, DIDFT_AXIS | DIDFT_FFACTUATOR);
    pad.forceFeedbackAxes = axes;
    // A constant force of magnitude 0 on X and Y, kept for the launcher's rumble test; never started.
    const std::uint32_t offsets[2] = {DIJOFS_X, DIJOFS_Y};
    const std::int32_t direction[2] = {0, 0};
    DICONSTANTFORCE force{0};
    DIEFFECT effect{};
    effect.size = sizeof effect;
    effect.flags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.duration = kDiEffectInfinite;
    effect.gain = 10000;
    effect.triggerButton = DIEB_NOTRIGGER;
    effect.axisCount = static_cast<std::uint32_t>(axes);
    effect.axes = offsets;
    effect.direction = direction;
    effect.envelope = nullptr;
    effect.typeSpecificSize = sizeof force;
    effect.typeSpecific = &force;
    DirectInputEffect* created = nullptr;
    if (SUCCEEDED(device->CreateEffect(kGuidConstantForce, &effect, &created, nullptr)))
        pad.effect = created;
}

// Creates and configures the device of one enumerated controller; null when any step fails.
DirectInputDevice8* CreatePadDevice(const GUID& instance, void* window)
{
    DirectInputDevice8* device = nullptr;
    if (FAILED(ConfigInput_Interface()->CreateDevice(instance, &device, nullptr)))
        return nullptr;
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2)) ||
        FAILED(device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND)) ||
        FAILED(device->EnumObjects(&OnAxisSetRange, device, DIDFT_AXIS)))
    {
        device->Release();
        return nullptr;
    }
    return device;
}

int PadList_OnDevice(const DIDEVICEINSTANCEW* info, void* /*context*/)
{
    PadList& list = ThePadList();
    // Asked as the enumeration always has; the listing itself rests on the product ids below.
    IsXInputProduct(info->guidProduct);
    for (std::uint32_t xbox : kXboxProducts)
        if (IsSpecialProduct(info->guidProduct, xbox))
        {
            list.xbox = true;
            return DIENUM_CONTINUE;
        }
    if (IsSpecialProduct(info->guidProduct, kPs3Product))
    {
        list.ps3 = true;
        return DIENUM_CONTINUE;
    }
    if (list.count >= kMaxPads)
        return DIENUM_STOP;
    DirectInputDevice8* device = CreatePadDevice(info->guidInstance, list.window);
    if (device == nullptr)
        return DIENUM_CONTINUE;
    int n = list.count;
    PadInfo& record = list.records[n];
    std::memset(&record, 0, sizeof record);
    record.inUse = 1;
    record.deviceIndex = n;
    record.productGuid = info->guidProduct;
    record.instanceGuid = info->guidInstance;
    CodePage_CopyWide(info->productName, record.productName, std::size(record.productName));
    PadDevice& pad = list.devices[n];
    PadDevice_Attach(pad, device);
    device->EnumObjects(&OnCollectInput, &pad.inputs, DIDFT_ALL);
    ++list.count;
    return list.count < kMaxPads ? DIENUM_CONTINUE : DIENUM_STOP;
}

void PadDevice_Poll(PadDevice& pad)
{
    pad.stateValid = false;
    std::memset(&pad.state, 0, sizeof pad.state);
    if (pad.device == nullptr)
        return;
    HRESULT hr = pad.device->Poll();
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED)
    {
        pad.device->Acquire();
        return;
    }
    if (hr == DI_OK || hr == DI_NOEFFECT)
        pad.stateValid = pad.device->GetDeviceState(sizeof pad.state, &pad.state) == DI_OK;
}

// The kind and index an input stands for, without looking at the state; false for inputs that
// cannot be assigned (relative axes, toggles, no-data nodes, instances out of range).
bool ClassifyInput(std::uint32_t type, std::int32_t* kind, std::int32_t* index)
{
    if ((type & DIDFT_NODATA) != 0 || (type & DIDFT_RELAXIS) != 0)
        return false;
    std::uint32_t instance = DIDFT_GETINSTANCE(type);
    if ((type & DIDFT_ABSAXIS) != 0)
    {
        if (instance > 5)
            return false;
        *kind = instance < 3 ? 1 : 2;
        *index = static_cast<std::int32_t>(instance % 3);
        return true;
    }
    if ((type & DIDFT_PSHBUTTON) != 0)
    {
        if (instance >= 128)
            return false;
        *kind = 5;
        *index = static_cast<std::int32_t>(instance);
        return true;
    }
    if ((type & DIDFT_TGLBUTTON) != 0)
        return false;
    if ((type & DIDFT_POV) != 0)
    {
        if (instance >= 4)
            return false;
        *kind = 4;
        *index = static_cast<std::int32_t>(instance);
        return true;
    }
    return false;
}

PadPressInfo PadDevice_DetectPress(const PadDevice& pad)
{
    PadPressInfo press;
    std::memset(&press, 0, sizeof press);
    if (!pad.stateValid)
        return press;
    const std::int32_t axes[6] = {pad.state.lX,  pad.state.lY,  pad.state.lZ,
                                  pad.state.lRx, pad.state.lRy, pad.state.lRz};
    for (const auto& input : pad.inputs)
    {
        std::int32_t kind = 0, index = 0;
        if (!ClassifyInput(input.type, &kind, &index))
            continue;
        std::uint32_t instance = DIDFT_GETINSTANCE(input.type);
        bool pressed = false;
        if (kind == 1 || kind == 2)
            pressed = axes[instance] < -kPressThreshold || axes[instance] > kPressThreshold;
        else if (kind == 5)
            pressed = (pad.state.rgbButtons[instance] & 0x80) != 0;
        else if (kind == 4)
        {
            pressed = pad.state.rgdwPOV[instance] != 0xFFFFFFFFu;
            index = static_cast<std::int32_t>(pad.state.rgdwPOV[instance]);
        }
        if (!pressed)
            continue;
        press.kind = kind;
        press.index = index;
        CodePage_CopyWide(input.name, press.name, std::size(press.name));
    }
    return press;
}

void PadDevice_FindInputName(const PadDevice& pad, PadPressInfo* record)
{
    bool anyDirection = record->index == 9000 || record->index == 18000 || record->index == 27000;
    for (const auto& input : pad.inputs)
    {
        std::int32_t kind = 0, index = 0;
        if (!ClassifyInput(input.type, &kind, &index))
            continue;
        if (kind == record->kind && (index == record->index || anyDirection))
            CodePage_CopyWide(input.name, record->name, std::size(record->name));
    }
}

bool InList(int index)
{
    return index >= 0 && index < ThePadList().count;
}

int FirstWithProduct(const GUID& product)
{
    PadList& list = ThePadList();
    for (int i = 0; i < list.count; ++i)
        if (list.records[i].productGuid == product)
            return i;
    return -1;
}

} // namespace

bool PadList_Enumerate(void* window)
{
    PadList& list = ThePadList();
    list.window = window;
    list.xbox = list.ps3 = false;
    DirectInput8* input = ConfigInput_Interface();
    if (input == nullptr)
        return false;
    return SUCCEEDED(input->EnumDevices(DI8DEVCLASS_GAMECTRL, &PadList_OnDevice, nullptr, DIEDFL_ATTACHEDONLY));
}

void PadList_Reset()
{
    PadList& list = ThePadList();
    std::memset(list.records, 0, sizeof list.records);
    int previous = list.count;
    list.count = 0;
    if (ConfigInput_Interface() == nullptr)
        return;
    PadList_Enumerate(list.window);
    // Positions the new enumeration no longer fills give up their devices, so nothing stale stays
    // acquired.
    for (int i = list.count; i < previous && i < kMaxPads; ++i)
        ReleaseDevice(list.devices[i]);
}

void PadList_Shutdown()
{
    if (g_padList == nullptr)
        return;
    for (auto& pad : g_padList->devices)
        ReleaseDevice(pad);
    delete g_padList;
    g_padList = nullptr;
}

bool _PollPad()
{
    PadList& list = ThePadList();
    for (int i = 0; i < list.count; ++i)
        PadDevice_Poll(list.devices[i]);
    return true;
}

int _GetPadListCount()
{
    return ThePadList().count;
}

const char16_t* _GetPadName(int index)
{
    PadList& list = ThePadList();
    return InList(index) ? list.records[index].productName : list.empty.productName;
}

bool _GetPadInfo(PadInfo* out, int index)
{
    if (out == nullptr || !InList(index))
        return false;
    *out = ThePadList().records[index];
    return true;
}

void _GetPadPressInfo(PadPressInfo* out, int index)
{
    if (out == nullptr)
        return;
    std::memset(out, 0, sizeof *out);
    if (InList(index))
        *out = PadDevice_DetectPress(ThePadList().devices[index]);
}

void _GetPadPressInfoText(PadPressInfo* record, int index)
{
    if (record != nullptr && InList(index))
        PadDevice_FindInputName(ThePadList().devices[index], record);
}

void _GetPadPressInfoTextGUID(PadPressInfo* record, GUID productGuid)
{
    int index = FirstWithProduct(productGuid);
    if (record != nullptr && index >= 0)
        PadDevice_FindInputName(ThePadList().devices[index], record);
}

const char16_t* _GetPadNameGUID(GUID productGuid)
{
    int index = FirstWithProduct(productGuid);
    return index >= 0 ? ThePadList().records[index].productName : nullptr;
}

void _ResetPadLists()
{
    PadList_Reset();
}

bool HasXboxPad()
{
    return ThePadList().xbox;
}

bool HasPS3Pad()
{
    return ThePadList().ps3;
}
