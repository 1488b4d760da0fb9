// DirectInput-shaped keyboard, mouse and game controllers, fed by the scripted input machine
// (host/input/input_machine.h) instead of hardware.
//
//   DirectInput8* di = nullptr;
//   if (FAILED(DirectInput8Create(instance, kDirectInputVersion, kIidDirectInput8W, (void**)&di, nullptr))) ...
//   DirectInputDevice8* kb = nullptr;
//   di->CreateDevice(kGuidSysKeyboard, &kb, nullptr);
//   kb->SetDataFormat(&c_dfDIKeyboard);
//   kb->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
//   std::uint8_t keys[256];
//   if (FAILED(kb->GetDeviceState(sizeof keys, keys))) kb->Acquire();
//   kb->Release(); di->Release();
//
// Rules kept from the real interface because callers depend on them: a device reads only while
// acquired (DIERR_NOTACQUIRED otherwise); a foreground device is lost when the window loses the
// foreground (DIERR_INPUTLOST on the next read) and cannot be acquired until it is back
// (DIERR_OTHERAPPHASPRIO); game controllers report axes in the range set with DIPROP_RANGE.
// Thread contract: any thread; the machine behind the objects takes one lock per call.
#pragma once

#include "host/com/com.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint32_t kDirectInputVersion = 0x0800;

inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
inline constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);

// Device classes for EnumDevices and enumeration flags.
inline constexpr std::uint32_t DI8DEVCLASS_ALL = 0;
inline constexpr std::uint32_t DI8DEVCLASS_POINTER = 2;
inline constexpr std::uint32_t DI8DEVCLASS_KEYBOARD = 3;
inline constexpr std::uint32_t DI8DEVCLASS_GAMECTRL = 4;
inline constexpr std::uint32_t DIEDFL_ATTACHEDONLY = 0x1;
inline constexpr std::uint32_t DIEDFL_FORCEFEEDBACK = 0x100;

// Device types reported in DIDEVICEINSTANCEW::devType (low byte).
inline constexpr std::uint32_t DI8DEVTYPE_MOUSE = 0x12;
inline constexpr std::uint32_t DI8DEVTYPE_KEYBOARD = 0x13;
inline constexpr std::uint32_t DI8DEVTYPE_GAMEPAD = 0x15;

inline constexpr int DIENUM_STOP = 0;
inline constexpr int DIENUM_CONTINUE = 1;

inline constexpr std::uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr std::uint32_t DISCL_BACKGROUND = 0x8;

// Object type word: the kind bits below, the instance number in bits 8..23.
inline constexpr std::uint32_t DIDFT_ALL = 0x0;
inline constexpr std::uint32_t DIDFT_RELAXIS = 0x1;
inline constexpr std::uint32_t DIDFT_ABSAXIS = 0x2;
inline constexpr std::uint32_t DIDFT_AXIS = 0x3;
inline constexpr std::uint32_t DIDFT_PSHBUTTON = 0x4;
inline constexpr std::uint32_t DIDFT_TGLBUTTON = 0x8;
inline constexpr std::uint32_t DIDFT_BUTTON = 0xC;
inline constexpr std::uint32_t DIDFT_POV = 0x10;
inline constexpr std::uint32_t DIDFT_NODATA = 0x80;
inline constexpr std::uint32_t DIDFT_FFACTUATOR = 0x01000000;
constexpr std::uint32_t DIDFT_MAKEINSTANCE(std::uint32_t n)
{
    return (n & 0xFFFF) << 8;
}
constexpr std::uint32_t DIDFT_GETINSTANCE(std::uint32_t type)
{
    return (type >> 8) & 0xFFFF;
}

inline constexpr std::uint32_t DIDC_ATTACHED = 0x1;
inline constexpr std::uint32_t DIDC_FORCEFEEDBACK = 0x100;

// Well-known instance GUIDs of the system keyboard and mouse, and effect GUIDs.
extern const GUID kGuidSysKeyboard;
extern const GUID kGuidSysMouse;
extern const GUID kGuidConstantForce;
extern const GUID kGuidSineWave;
extern const GUID kIidDirectInput8W;

// Data formats: the layout of the state a device returns.
struct DIDATAFORMAT
{
    std::uint32_t dataSize; // bytes of the state
    std::uint32_t kind;     // 1 keyboard, 2 mouse with 8 buttons, 3 joystick with 128 buttons
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes, bit 7 of a key's byte = down
extern const DIDATAFORMAT c_dfDIMouse2;    // DIMOUSESTATE2, 20 bytes
extern const DIDATAFORMAT c_dfDIJoystick2; // DIJOYSTATE2, 272 bytes

struct DIMOUSESTATE2
{
    std::int32_t lX, lY, lZ;    // motion since the last read (relative axes)
    std::uint8_t rgbButtons[8]; // bit 7 = held
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

struct DIJOYSTATE2
{
    std::int32_t lX, lY, lZ, lRx, lRy, lRz;
    std::int32_t rglSlider[2];
    std::uint32_t rgdwPOV[4]; // hundredths of a degree clockwise from north; 0xFFFFFFFF centred
    std::uint8_t rgbButtons[128];
    std::int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    std::int32_t rglVSlider[2];
    std::int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
    std::int32_t rglASlider[2];
    std::int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    std::int32_t rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

struct DIDEVICEINSTANCEW
{
    std::uint32_t size;
    GUID guidInstance;
    GUID guidProduct;
    std::uint32_t devType;
    char16_t instanceName[260];
    char16_t productName[260];
    GUID guidFFDriver;
    std::uint16_t usagePage;
    std::uint16_t usage;
};

struct DIDEVICEOBJECTINSTANCEW
{
    std::uint32_t size;
    GUID guidType;
    std::uint32_t offset; // byte offset of the object's value in DIJOYSTATE2
    std::uint32_t type;   // DIDFT_* kind bits | DIDFT_MAKEINSTANCE(n) (| DIDFT_FFACTUATOR)
    std::uint32_t flags;
    char16_t name[260];
};

struct DIDEVCAPS
{
    std::uint32_t size;
    std::uint32_t flags; // DIDC_*
    std::uint32_t devType;
    std::uint32_t axes;
    std::uint32_t buttons;
    std::uint32_t povs;
    std::uint32_t ffSamplePeriod;
    std::uint32_t ffMinTimeResolution;
    std::uint32_t firmwareRevision;
    std::uint32_t hardwareRevision;
    std::uint32_t ffDriverVersion;
};

// Properties. A property block starts with this header.
struct DIPROPHEADER
{
    std::uint32_t size;
    std::uint32_t headerSize;
    std::uint32_t obj; // object type word (DIPH_BYID), offset (DIPH_BYOFFSET) or 0 (DIPH_DEVICE)
    std::uint32_t how;
};
struct DIPROPRANGE
{
    DIPROPHEADER header;
    std::int32_t min;
    std::int32_t max;
};
struct DIPROPDWORD
{
    DIPROPHEADER header;
    std::uint32_t data;
};
inline constexpr std::uint32_t DIPH_DEVICE = 0;
inline constexpr std::uint32_t DIPH_BYOFFSET = 1;
inline constexpr std::uint32_t DIPH_BYID = 2;
enum class DiProperty : std::uint32_t
{
    Range = 4,      // DIPROPRANGE on one axis
    AutoCenter = 9, // DIPROPDWORD on the device: 0 off, 1 on
    BufferSize = 1, // DIPROPDWORD on the device
    FfGain = 7,     // DIPROPDWORD on the device, 0..10000
};
inline constexpr std::uint32_t DIPROPAUTOCENTER_OFF = 0;
inline constexpr std::uint32_t DIPROPAUTOCENTER_ON = 1;

// Effects.
struct DIENVELOPE;
struct DICONSTANTFORCE
{
    std::int32_t magnitude;
};
struct DIPERIODIC
{
    std::uint32_t magnitude;
    std::int32_t offset;
    std::uint32_t phase;
    std::uint32_t period;
};
struct DIEFFECT
{
    std::uint32_t size;
    std::uint32_t flags; // DIEFF_*
    std::uint32_t duration;
    std::uint32_t samplePeriod;
    std::uint32_t gain;
    std::uint32_t triggerButton;
    std::uint32_t triggerRepeatInterval;
    std::uint32_t axisCount;
    const std::uint32_t* axes;
    const std::int32_t* direction;
    const DIENVELOPE* envelope;
    std::uint32_t typeSpecificSize;
    const void* typeSpecific;
    std::uint32_t startDelay;
};
inline constexpr std::uint32_t DIEFF_OBJECTIDS = 0x1;
inline constexpr std::uint32_t DIEFF_OBJECTOFFSETS = 0x2;
inline constexpr std::uint32_t DIEFF_CARTESIAN = 0x10;
inline constexpr std::uint32_t DIEFF_POLAR = 0x20;
inline constexpr std::uint32_t DIEB_NOTRIGGER = 0xFFFFFFFF;
// An effect duration that never ends.
inline constexpr std::uint32_t kDiEffectInfinite = 0xFFFFFFFF;
inline constexpr std::uint32_t DIEP_GAIN = 0x4;
inline constexpr std::uint32_t DIEP_TYPESPECIFICPARAMS = 0x100;
inline constexpr std::uint32_t DIJOFS_X = 0;
inline constexpr std::uint32_t DIJOFS_Y = 4;

// What an effect was last given, for tests.
struct DiEffectRecord
{
    GUID kind{};
    std::uint32_t flags = 0;
    std::uint32_t duration = 0;
    std::uint32_t gain = 0;
    std::uint32_t triggerButton = 0;
    std::vector<std::uint32_t> axes;
    std::vector<std::int32_t> direction;
    bool hasEnvelope = false;
    std::int32_t magnitude = 0; // constant force, or periodic magnitude
    DIPERIODIC periodic{};
    bool started = false;
    std::uint32_t startCount = 0;
};

class DirectInputEffect : public HostUnknown
{
public:
    HRESULT Start(std::uint32_t iterations, std::uint32_t flags);
    HRESULT Stop();
    HRESULT SetParameters(const DIEFFECT* effect, std::uint32_t which);
    const DiEffectRecord& Record() const { return record_; }

private:
    friend class DirectInputDevice8;
    explicit DirectInputEffect(int deviceKey) : deviceKey_(deviceKey) {}
    ~DirectInputEffect() override;
    int deviceKey_;
    DiEffectRecord record_;
};

using DiEnumDevicesCallbackW = int (*)(const DIDEVICEINSTANCEW* instance, void* context);
using DiEnumObjectsCallbackW = int (*)(const DIDEVICEOBJECTINSTANCEW* object, void* context);

class DirectInputDevice8 : public HostUnknown
{
public:
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    HRESULT SetCooperativeLevel(void* window, std::uint32_t flags);
    HRESULT Acquire();
    HRESULT Unacquire();
    HRESULT GetDeviceState(std::uint32_t size, void* data);
    HRESULT Poll();
    HRESULT GetCapabilities(DIDEVCAPS* caps);
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* info);
    HRESULT EnumObjects(DiEnumObjectsCallbackW callback, void* context, std::uint32_t flags);
    HRESULT SetProperty(DiProperty property, const DIPROPHEADER* header);
    HRESULT GetProperty(DiProperty property, DIPROPHEADER* header);
    HRESULT CreateEffect(const GUID& kind, const DIEFFECT* effect, DirectInputEffect** out, void* outer);

    // The machine's key of the device behind this object (keyboard -1, mouse -2, pads >= 0).
    int DeviceKey() const { return key_; }

private:
    friend class DirectInput8;
    explicit DirectInputDevice8(int key);
    ~DirectInputDevice8() override;
    int key_;
    std::uint32_t formatKind_ = 0;
    std::uint32_t cooperative_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    std::int32_t rangeMin_[8];
    std::int32_t rangeMax_[8];
    std::uint32_t autoCenter_ = DIPROPAUTOCENTER_ON;
    std::uint32_t bufferSize_ = 0;
    std::uint64_t focusSerial_ = 0; // the machine's focus serial when acquired
};

class DirectInput8 : public HostUnknown
{
public:
    HRESULT CreateDevice(const GUID& instance, DirectInputDevice8** out, void* outer);
    HRESULT EnumDevices(std::uint32_t devClass, DiEnumDevicesCallbackW callback, void* context, std::uint32_t flags);

private:
    friend HRESULT DirectInput8Create(void*, std::uint32_t, const GUID&, void**, void*);
    DirectInput8() = default;
    ~DirectInput8() override = default;
};

// Creates the interface. Fails with DIERR_OLDDIRECTINPUTVERSION for another version and with the
// scripted failure of the input machine (HostInput_Script().failCreateInterface).
HRESULT DirectInput8Create(void* instance, std::uint32_t version, const GUID& iid, void** out, void* outer);
