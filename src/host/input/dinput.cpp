#include "host/input/dinput.h"

#include "host/com/utf.h"
#include "host/input/input_machine_internal.h"

#include <cmath>
#include <cstring>
#include <mutex>

using host_input::Machine;
using host_input::PadRecord;
using host_input::TheMachine;

const GUID kGuidSysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kGuidSysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kGuidConstantForce = {0x13541C20, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID kGuidSineWave = {0x13541C23, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID kIidDirectInput8W = {0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

const DIDATAFORMAT c_dfDIKeyboard = {256, 1};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIMOUSESTATE2), 2};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIJOYSTATE2), 3};

namespace
{

constexpr int kKeyboardKey = -1;
constexpr int kMouseKey = -2;

bool IsAxisObject(std::uint32_t type)
{
    return (type & DIDFT_AXIS) != 0;
}

// Offset of an object's value in DIJOYSTATE2 (axes 0..5, sliders, hats, buttons).
std::uint32_t ObjectOffset(std::uint32_t type)
{
    std::uint32_t n = DIDFT_GETINSTANCE(type);
    if (IsAxisObject(type))
        return n < 8 ? n * 4 : 0;
    if (type & DIDFT_POV)
        return 32 + (n & 3) * 4;
    if (type & DIDFT_BUTTON)
        return 48 + (n & 127);
    return 0;
}

// Objects of a pad as EnumObjects reports them: actuator axes carry DIDFT_FFACTUATOR.
std::vector<HostPadObject> ReportedObjects(const HostPadDesc& desc)
{
    std::vector<HostPadObject> out = desc.objects;
    int actuators = desc.forceFeedback ? desc.forceFeedbackAxes : 0;
    for (auto& object : out)
        if (actuators > 0 && (object.type & DIDFT_ABSAXIS) != 0)
        {
            object.type |= DIDFT_FFACTUATOR;
            --actuators;
        }
    return out;
}

// The answer of a set-up call on a device: a controller that is gone is unplugged, a scripted
// failure fails; the keyboard and the mouse always succeed.
HRESULT PadSetupResult(int key, std::uint32_t failure)
{
    if (key < 0)
        return DI_OK;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindPad(m, key);
    if (pad == nullptr)
        return DIERR_UNPLUGGED;
    return (pad->desc.failures & failure) != 0 ? E_FAIL : DI_OK;
}

} // namespace

HRESULT DirectInput8Create(void* /*instance*/, std::uint32_t version, const GUID& iid, void** out, void* outer)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return E_NOINTERFACE;
    if (!(iid == kIidDirectInput8W))
        return E_NOINTERFACE;
    if (version != kDirectInputVersion)
        return DIERR_OLDDIRECTINPUTVERSION;
    Machine& m = TheMachine();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.script.failCreateInterface)
            return E_FAIL;
    }
    *out = new DirectInput8;
    return DI_OK;
}

HRESULT DirectInput8::CreateDevice(const GUID& instance, DirectInputDevice8** out, void* outer)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return E_NOINTERFACE;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    int key = 0;
    if (instance == kGuidSysKeyboard)
    {
        if (m.script.failKeyboard)
            return DIERR_DEVICENOTREG;
        key = kKeyboardKey;
    }
    else if (instance == kGuidSysMouse)
    {
        if (m.script.failMouse)
            return DIERR_DEVICENOTREG;
        key = kMouseKey;
    }
    else
    {
        PadRecord* found = nullptr;
        for (auto& pad : m.pads)
            if (pad.attached && pad.desc.instance == instance)
                found = &pad;
        if (found == nullptr || (found->desc.failures & kHostPadFailCreate) != 0)
            return DIERR_DEVICENOTREG;
        key = found->id;
    }
    *out = new DirectInputDevice8(key);
    return DI_OK;
}

HRESULT DirectInput8::EnumDevices(std::uint32_t devClass, DiEnumDevicesCallbackW callback, void* context,
                                  std::uint32_t flags)
{
    if (callback == nullptr)
        return DIERR_INVALIDPARAM;
    std::vector<DIDEVICEINSTANCEW> found;
    {
        Machine& m = TheMachine();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.script.failEnumDevices)
            return E_FAIL;
        auto add = [&](const GUID& instance, const GUID& product, std::uint32_t type, const std::u16string& name)
        {
            DIDEVICEINSTANCEW info{};
            info.size = sizeof info;
            info.guidInstance = instance;
            info.guidProduct = product;
            info.devType = type;
            HostUtf_CopyBounded(info.instanceName, 260, name);
            HostUtf_CopyBounded(info.productName, 260, name);
            found.push_back(info);
        };
        if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_POINTER)
            add(kGuidSysMouse, kGuidSysMouse, DI8DEVTYPE_MOUSE, u"Mouse");
        if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_KEYBOARD)
            add(kGuidSysKeyboard, kGuidSysKeyboard, DI8DEVTYPE_KEYBOARD, u"Keyboard");
        if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_GAMECTRL)
            for (const auto& pad : m.pads)
            {
                if (!pad.attached)
                    continue;
                if ((flags & DIEDFL_FORCEFEEDBACK) != 0 && !pad.desc.forceFeedback)
                    continue;
                add(pad.desc.instance, pad.desc.product, DI8DEVTYPE_GAMEPAD, pad.desc.name);
            }
    }
    // The callback runs without the machine's lock: it creates devices.
    for (const auto& info : found)
        if (callback(&info, context) == DIENUM_STOP)
            break;
    return DI_OK;
}

DirectInputDevice8::DirectInputDevice8(int key) : key_(key)
{
    for (int i = 0; i < 8; ++i)
    {
        rangeMin_[i] = 0;
        rangeMax_[i] = 65535;
    }
}

DirectInputDevice8::~DirectInputDevice8() = default;

HRESULT DirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format)
{
    if (format == nullptr || format->kind < 1 || format->kind > 3)
        return DIERR_INVALIDPARAM;
    if (acquired_)
        return static_cast<HRESULT>(0x800700AAu); // the device must be unacquired first
    if (HRESULT hr = PadSetupResult(key_, kHostPadFailDataFormat); FAILED(hr))
        return hr;
    formatKind_ = format->kind;
    return DI_OK;
}

HRESULT DirectInputDevice8::SetCooperativeLevel(void* /*window*/, std::uint32_t flags)
{
    bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    bool nonExclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
    bool foreground = (flags & DISCL_FOREGROUND) != 0;
    bool background = (flags & DISCL_BACKGROUND) != 0;
    if (exclusive == nonExclusive || foreground == background)
        return DIERR_INVALIDPARAM;
    if (HRESULT hr = PadSetupResult(key_, kHostPadFailCooperative); FAILED(hr))
        return hr;
    cooperative_ = flags;
    return DI_OK;
}

HRESULT DirectInputDevice8::Acquire()
{
    if (formatKind_ == 0)
        return DIERR_INVALIDPARAM;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (key_ >= 0)
    {
        PadRecord* pad = host_input::FindPad(m, key_);
        if (pad == nullptr)
            return DIERR_UNPLUGGED;
        if ((pad->desc.failures & kHostPadFailAcquire) != 0)
            return DIERR_OTHERAPPHASPRIO;
    }
    if ((cooperative_ & DISCL_FOREGROUND) != 0 && !m.foreground)
        return DIERR_OTHERAPPHASPRIO;
    bool was = acquired_ && !lost_ && focusSerial_ == m.focusSerial;
    acquired_ = true;
    lost_ = false;
    focusSerial_ = m.focusSerial;
    return was ? DI_NOEFFECT : DI_OK;
}

HRESULT DirectInputDevice8::Unacquire()
{
    bool was = acquired_;
    acquired_ = false;
    return was ? DI_OK : DI_NOEFFECT;
}

HRESULT DirectInputDevice8::Poll()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!acquired_)
        return DIERR_NOTACQUIRED;
    if (key_ < 0)
        return DI_NOEFFECT; // keyboards and mice are not polled devices
    PadRecord* pad = host_input::FindPad(m, key_);
    if (pad == nullptr)
    {
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    if ((pad->desc.failures & kHostPadFailPoll) != 0)
        return E_FAIL;
    return DI_OK;
}

HRESULT DirectInputDevice8::GetDeviceState(std::uint32_t size, void* data)
{
    if (data == nullptr)
        return E_POINTER;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!acquired_)
        return DIERR_NOTACQUIRED;
    if ((cooperative_ & DISCL_FOREGROUND) != 0 && focusSerial_ != m.focusSerial)
    {
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    static const std::uint32_t kSizes[4] = {0, 256, sizeof(DIMOUSESTATE2), sizeof(DIJOYSTATE2)};
    if (size != kSizes[formatKind_])
        return DIERR_INVALIDPARAM;
    std::memset(data, 0, size);
    if (formatKind_ == 1)
    {
        if (key_ == kKeyboardKey)
            std::memcpy(data, m.keys, 256);
        return DI_OK;
    }
    if (formatKind_ == 2)
    {
        if (key_ == kMouseKey)
        {
            auto* state = static_cast<DIMOUSESTATE2*>(data);
            state->lX = m.mouseDx;
            state->lY = m.mouseDy;
            state->lZ = m.mouseWheel;
            m.mouseDx = m.mouseDy = m.mouseWheel = 0;
            std::memcpy(state->rgbButtons, m.mouseButtons, 8);
        }
        return DI_OK;
    }
    auto* state = static_cast<DIJOYSTATE2*>(data);
    for (int h = 0; h < 4; ++h)
        state->rgdwPOV[h] = 0xFFFFFFFF;
    if (key_ < 0)
        return DI_OK;
    PadRecord* pad = host_input::FindPad(m, key_);
    if (pad == nullptr)
    {
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    if ((pad->desc.failures & kHostPadFailState) != 0)
        return E_FAIL;
    std::int32_t* axes[6] = {&state->lX, &state->lY, &state->lZ, &state->lRx, &state->lRy, &state->lRz};
    for (int a = 0; a < 6; ++a)
    {
        double span = static_cast<double>(rangeMax_[a]) - rangeMin_[a];
        double value = rangeMin_[a] + (pad->axes[a] + 1.0) * 0.5 * span;
        *axes[a] = static_cast<std::int32_t>(std::lround(value));
    }
    for (int h = 0; h < 4; ++h)
        state->rgdwPOV[h] = pad->hats[h];
    std::memcpy(state->rgbButtons, pad->buttons, 128);
    return DI_OK;
}

HRESULT DirectInputDevice8::GetCapabilities(DIDEVCAPS* caps)
{
    if (caps == nullptr)
        return E_POINTER;
    std::memset(caps, 0, sizeof *caps);
    caps->size = sizeof *caps;
    caps->flags = DIDC_ATTACHED;
    if (key_ == kKeyboardKey)
    {
        caps->devType = DI8DEVTYPE_KEYBOARD;
        caps->buttons = 128;
        return DI_OK;
    }
    if (key_ == kMouseKey)
    {
        caps->devType = DI8DEVTYPE_MOUSE;
        caps->axes = 3;
        caps->buttons = 8;
        return DI_OK;
    }
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindPad(m, key_);
    if (pad == nullptr)
        return DIERR_UNPLUGGED;
    caps->devType = DI8DEVTYPE_GAMEPAD;
    if (pad->desc.forceFeedback)
        caps->flags |= DIDC_FORCEFEEDBACK;
    for (const auto& object : pad->desc.objects)
    {
        if (IsAxisObject(object.type))
            ++caps->axes;
        else if (object.type & DIDFT_BUTTON)
            ++caps->buttons;
        else if (object.type & DIDFT_POV)
            ++caps->povs;
    }
    return DI_OK;
}

HRESULT DirectInputDevice8::GetDeviceInfo(DIDEVICEINSTANCEW* info)
{
    if (info == nullptr)
        return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->size = sizeof *info;
    if (key_ == kKeyboardKey || key_ == kMouseKey)
    {
        bool keyboard = key_ == kKeyboardKey;
        info->guidInstance = info->guidProduct = keyboard ? kGuidSysKeyboard : kGuidSysMouse;
        info->devType = keyboard ? DI8DEVTYPE_KEYBOARD : DI8DEVTYPE_MOUSE;
        HostUtf_CopyBounded(info->instanceName, 260, keyboard ? u"Keyboard" : u"Mouse");
        HostUtf_CopyBounded(info->productName, 260, keyboard ? u"Keyboard" : u"Mouse");
        return DI_OK;
    }
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = host_input::FindPad(m, key_);
    if (pad == nullptr)
        return DIERR_UNPLUGGED;
    info->guidInstance = pad->desc.instance;
    info->guidProduct = pad->desc.product;
    info->devType = DI8DEVTYPE_GAMEPAD;
    HostUtf_CopyBounded(info->instanceName, 260, pad->desc.name);
    HostUtf_CopyBounded(info->productName, 260, pad->desc.name);
    return DI_OK;
}

HRESULT DirectInputDevice8::EnumObjects(DiEnumObjectsCallbackW callback, void* context, std::uint32_t flags)
{
    if (callback == nullptr)
        return DIERR_INVALIDPARAM;
    std::vector<HostPadObject> objects;
    if (key_ == kMouseKey)
    {
        objects = {{DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), u"X-axis"},
                   {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(1), u"Y-axis"},
                   {DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2), u"Wheel"}};
        for (std::uint32_t b = 0; b < 8; ++b)
        {
            std::u16string name = u"Button 0";
            name.back() = static_cast<char16_t>(u'0' + b);
            objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b), name});
        }
    }
    else if (key_ >= 0)
    {
        Machine& m = TheMachine();
        std::lock_guard<std::mutex> guard(m.lock);
        PadRecord* pad = host_input::FindPad(m, key_);
        if (pad == nullptr)
            return DIERR_UNPLUGGED;
        if ((pad->desc.failures & kHostPadFailEnumObjects) != 0)
            return E_FAIL;
        objects = ReportedObjects(pad->desc);
    }
    std::uint32_t kinds = flags & 0xFF;
    for (const auto& object : objects)
    {
        if (kinds != DIDFT_ALL && (object.type & kinds) == 0)
            continue;
        if ((flags & DIDFT_FFACTUATOR) != 0 && (object.type & DIDFT_FFACTUATOR) == 0)
            continue;
        DIDEVICEOBJECTINSTANCEW info{};
        info.size = sizeof info;
        info.type = object.type;
        info.offset = ObjectOffset(object.type);
        HostUtf_CopyBounded(info.name, 260, object.name);
        if (callback(&info, context) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

HRESULT DirectInputDevice8::SetProperty(DiProperty property, const DIPROPHEADER* header)
{
    if (header == nullptr)
        return DIERR_INVALIDPARAM;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = key_ >= 0 ? host_input::FindPad(m, key_) : nullptr;
    if (key_ >= 0 && pad == nullptr)
        return DIERR_UNPLUGGED;
    switch (property)
    {
    case DiProperty::Range:
    {
        if (header->size != sizeof(DIPROPRANGE) || pad == nullptr)
            return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->min >= range->max)
            return DIERR_INVALIDPARAM;
        if ((pad->desc.failures & kHostPadFailAxisRange) != 0)
            return DIERR_UNSUPPORTED;
        int first = 0, last = 7;
        if (header->how == DIPH_BYID || header->how == DIPH_BYOFFSET)
        {
            std::uint32_t instance = 0;
            bool found = false;
            for (const auto& object : pad->desc.objects)
            {
                if (!IsAxisObject(object.type))
                    continue;
                bool match = header->how == DIPH_BYID ? (object.type & 0x00FFFFFF) == (header->obj & 0x00FFFFFF)
                                                      : ObjectOffset(object.type) == header->obj;
                if (match)
                {
                    instance = DIDFT_GETINSTANCE(object.type);
                    found = true;
                }
            }
            if (!found || instance >= 8)
                return static_cast<HRESULT>(0x80070002u); // no such object
            first = last = static_cast<int>(instance);
        }
        else if (header->how != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        for (int a = first; a <= last; ++a)
        {
            rangeMin_[a] = range->min;
            rangeMax_[a] = range->max;
        }
        return DI_OK;
    }
    case DiProperty::AutoCenter:
    {
        if (header->size != sizeof(DIPROPDWORD) || header->how != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        if (pad == nullptr || !pad->desc.forceFeedback || (pad->desc.failures & kHostPadFailAutoCenter) != 0)
            return DIERR_UNSUPPORTED;
        autoCenter_ = reinterpret_cast<const DIPROPDWORD*>(header)->data;
        pad->autoCenter = autoCenter_;
        return DI_OK;
    }
    case DiProperty::BufferSize:
        if (header->size != sizeof(DIPROPDWORD))
            return DIERR_INVALIDPARAM;
        bufferSize_ = reinterpret_cast<const DIPROPDWORD*>(header)->data;
        return DI_OK;
    case DiProperty::FfGain:
        if (header->size != sizeof(DIPROPDWORD) || pad == nullptr || !pad->desc.forceFeedback)
            return DIERR_UNSUPPORTED;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

HRESULT DirectInputDevice8::GetProperty(DiProperty property, DIPROPHEADER* header)
{
    if (header == nullptr)
        return DIERR_INVALIDPARAM;
    if (property == DiProperty::Range && header->size == sizeof(DIPROPRANGE))
    {
        std::uint32_t instance = header->how == DIPH_BYID ? DIDFT_GETINSTANCE(header->obj) : header->obj / 4;
        if (header->how == DIPH_DEVICE || instance >= 8)
            return DIERR_INVALIDPARAM;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->min = rangeMin_[instance];
        range->max = rangeMax_[instance];
        return DI_OK;
    }
    if (property == DiProperty::AutoCenter && header->size == sizeof(DIPROPDWORD))
    {
        reinterpret_cast<DIPROPDWORD*>(header)->data = autoCenter_;
        return DI_OK;
    }
    if (property == DiProperty::BufferSize && header->size == sizeof(DIPROPDWORD))
    {
        reinterpret_cast<DIPROPDWORD*>(header)->data = bufferSize_;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

namespace
{

HRESULT FillEffectRecord(DiEffectRecord& record, const DIEFFECT* effect, int ffAxes)
{
    if (effect == nullptr || effect->size != sizeof(DIEFFECT))
        return DIERR_INVALIDPARAM;
    if (effect->axisCount == 0 || static_cast<int>(effect->axisCount) > ffAxes || effect->axes == nullptr ||
        effect->direction == nullptr)
        return DIERR_INVALIDPARAM;
    if ((effect->flags & (DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS)) == 0 ||
        (effect->flags & (DIEFF_CARTESIAN | DIEFF_POLAR | 0x40)) == 0)
        return DIERR_INVALIDPARAM;
    if (effect->gain > 10000)
        return DIERR_INVALIDPARAM;
    bool constant = record.kind == kGuidConstantForce;
    std::uint32_t wanted = constant ? sizeof(DICONSTANTFORCE) : sizeof(DIPERIODIC);
    if (effect->typeSpecificSize != wanted || effect->typeSpecific == nullptr)
        return DIERR_INVALIDPARAM;
    record.flags = effect->flags;
    record.duration = effect->duration;
    record.gain = effect->gain;
    record.triggerButton = effect->triggerButton;
    record.axes.assign(effect->axes, effect->axes + effect->axisCount);
    record.direction.assign(effect->direction, effect->direction + effect->axisCount);
    record.hasEnvelope = effect->envelope != nullptr;
    if (constant)
        record.magnitude = static_cast<const DICONSTANTFORCE*>(effect->typeSpecific)->magnitude;
    else
    {
        record.periodic = *static_cast<const DIPERIODIC*>(effect->typeSpecific);
        record.magnitude = static_cast<std::int32_t>(record.periodic.magnitude);
    }
    return DI_OK;
}

} // namespace

HRESULT DirectInputDevice8::CreateEffect(const GUID& kind, const DIEFFECT* effect, DirectInputEffect** out, void* outer)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return E_NOINTERFACE;
    if (!(kind == kGuidConstantForce) && !(kind == kGuidSineWave))
        return DIERR_DEVICENOTREG;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    PadRecord* pad = key_ >= 0 ? host_input::FindPad(m, key_) : nullptr;
    if (pad == nullptr || !pad->desc.forceFeedback)
        return DIERR_UNSUPPORTED;
    if ((pad->desc.failures & kHostPadFailCreateEffect) != 0)
        return E_FAIL;
    auto* created = new DirectInputEffect(key_);
    created->record_.kind = kind;
    if (HRESULT hr = FillEffectRecord(created->record_, effect, pad->desc.forceFeedbackAxes); FAILED(hr))
    {
        created->Release();
        return hr;
    }
    ++pad->effects;
    *out = created;
    return DI_OK;
}

DirectInputEffect::~DirectInputEffect() = default;

HRESULT DirectInputEffect::Start(std::uint32_t iterations, std::uint32_t /*flags*/)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (host_input::FindPad(m, deviceKey_) == nullptr)
        return DIERR_INPUTLOST;
    if (iterations == 0)
        return DIERR_INVALIDPARAM;
    record_.started = true;
    ++record_.startCount;
    return DI_OK;
}

HRESULT DirectInputEffect::Stop()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (host_input::FindPad(m, deviceKey_) == nullptr)
        return DIERR_INPUTLOST;
    record_.started = false;
    return DI_OK;
}

HRESULT DirectInputEffect::SetParameters(const DIEFFECT* effect, std::uint32_t which)
{
    if (effect == nullptr)
        return DIERR_INVALIDPARAM;
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (host_input::FindPad(m, deviceKey_) == nullptr)
        return DIERR_INPUTLOST;
    if ((which & DIEP_GAIN) != 0)
    {
        if (effect->gain > 10000)
            return DIERR_INVALIDPARAM;
        record_.gain = effect->gain;
    }
    if ((which & DIEP_TYPESPECIFICPARAMS) != 0 && effect->typeSpecific != nullptr)
    {
        if (record_.kind == kGuidConstantForce && effect->typeSpecificSize == sizeof(DICONSTANTFORCE))
            record_.magnitude = static_cast<const DICONSTANTFORCE*>(effect->typeSpecific)->magnitude;
        else if (effect->typeSpecificSize == sizeof(DIPERIODIC))
            record_.periodic = *static_cast<const DIPERIODIC*>(effect->typeSpecific);
        else
            return DIERR_INVALIDPARAM;
    }
    return DI_OK;
}
