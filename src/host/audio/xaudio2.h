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

struct XAUDIO2_VOICE_DETAILS
{
    std::uint32_t CreationFlags;
    std::uint32_t InputChannels;
    std::uint32_t InputSampleRate;
};

struct XAUDIO2_BUFFER
{
    std::uint32_t Flags;
    std::uint32_t AudioBytes;
    const std::uint8_t* pAudioData;
    std::uint32_t PlayBegin, PlayLength, LoopBegin, LoopLength, LoopCount;
    void* pContext;
};

struct XAUDIO2_VOICE_STATE
{
    void* pCurrentBufferContext;
    std::uint32_t BuffersQueued;
    std::uint64_t SamplesPlayed;
};

inline constexpr std::uint32_t kXAudio2MaxQueuedBuffers = 64;

class XAudio2MasteringVoice
{
public:
    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) const;
    void DestroyVoice();

private:
    friend class XAudio2Engine;
    XAudio2MasteringVoice() = default;
    ~XAudio2MasteringVoice() = default;
    XAUDIO2_VOICE_DETAILS details_{};
};

// The one source voice the machine plays: float PCM buffers are copied at submission and consumed
// by the default sink at 48,000 frames a second once started.
class XAudio2SourceVoice
{
public:
    HRESULT Start(std::uint32_t flags);
    HRESULT Stop(std::uint32_t flags);
    HRESULT FlushSourceBuffers();
    // E_INVALIDARG past 64 queued buffers or for a size that is not whole frames.
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer);
    void GetState(XAUDIO2_VOICE_STATE* state);
    HRESULT SetVolume(float volume);
    HRESULT SetOutputMatrix(void* destination, std::uint32_t sourceChannels, std::uint32_t destinationChannels,
                            const float* levels);
    void DestroyVoice();

private:
    friend class XAudio2Engine;
    XAudio2SourceVoice() = default;
    ~XAudio2SourceVoice() = default;
    std::uint32_t channels_ = 0;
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
    // On device `deviceIndex` (E_INVALIDARG outside the list); channels 0 takes the device's own count.
    HRESULT CreateMasteringVoice(XAudio2MasteringVoice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                                 std::uint32_t flags, std::uint32_t deviceIndex, const void* effectChain);
    // 32-bit float formats only (E_INVALIDARG otherwise); one source voice at a time.
    HRESULT CreateSourceVoice(XAudio2SourceVoice** voice, const HostWaveFormat* format, std::uint32_t flags,
                              float maxFrequencyRatio, void* callback, const void* sends, const void* effects);
    void StopEngine();

private:
    friend HRESULT HostAudio_CreateEngine(const GUID& iid, void** out);
    XAudio2Engine() = default;
    bool initialised_ = false;
};

// Class factory used by CoCreateInstance; fails with kRegDbEClassNotReg when the engine is scripted
// as not installed.
HRESULT HostAudio_CreateEngine(const GUID& iid, void** out);
