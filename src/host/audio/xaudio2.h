// The sound engine's interface as far as the device list goes: created through the component
// runtime (host/com/com.h), initialised, then asked for its output devices. The devices come from
// the scripted audio machine (host/audio/audio_machine.h).
//
//   XAudio2Engine* engine = nullptr;
//   HRESULT hr = CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, (void**)&engine);
//   if (SUCCEEDED(hr)) hr = engine->Initialize(0, kXAudio2AnyProcessor);
//   std::uint32_t count = 0;
//   engine->GetDeviceCount(&count);
//   XAUDIO2_DEVICE_DETAILS details;
//   engine->GetDeviceDetails(0, &details);
//   engine->Release();
//
// Thread contract: creation needs the runtime initialised on the calling thread.
#pragma once

#include "host/com/com.h"

#include <cstdint>

extern const GUID kClsidXAudio2;
extern const GUID kIidXAudio2;

inline constexpr std::uint32_t kXAudio2AnyProcessor = 0xFFFFFFFF;
inline constexpr HRESULT XAUDIO2_E_INVALID_CALL = static_cast<HRESULT>(0x88960001u);

enum XAUDIO2_DEVICE_ROLE : std::uint32_t
{
    NotDefaultDevice = 0x0,
    DefaultConsoleDevice = 0x1,
    DefaultMultimediaDevice = 0x2,
    DefaultCommunicationsDevice = 0x4,
    DefaultGameDevice = 0x8,
    GlobalDefaultDevice = 0xF,
};

struct HostWaveFormat
{
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;
    std::uint16_t validBitsPerSample;
    std::uint32_t channelMask;
    GUID subFormat;
};

struct XAUDIO2_DEVICE_DETAILS
{
    char16_t DeviceID[256];
    char16_t DisplayName[256];
    XAUDIO2_DEVICE_ROLE Role;
    HostWaveFormat OutputFormat;
};

class XAudio2Engine : public HostUnknown
{
public:
    // Fails with the scripted failure (HostAudio_Script().failInitialize); XAUDIO2_E_INVALID_CALL when
    // called twice.
    HRESULT Initialize(std::uint32_t flags, std::uint32_t processor);
    // Both need a successful Initialize (XAUDIO2_E_INVALID_CALL otherwise); an index outside the list
    // gives E_INVALIDARG.
    HRESULT GetDeviceCount(std::uint32_t* count);
    HRESULT GetDeviceDetails(std::uint32_t index, XAUDIO2_DEVICE_DETAILS* details);

private:
    friend HRESULT HostAudio_CreateEngine(const GUID& iid, void** out);
    XAudio2Engine() = default;
    bool initialised_ = false;
};

// Class factory used by CoCreateInstance; fails with kRegDbEClassNotReg when the engine is scripted
// as not installed.
HRESULT HostAudio_CreateEngine(const GUID& iid, void** out);
