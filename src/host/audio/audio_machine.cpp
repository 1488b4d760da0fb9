#include "host/audio/audio_machine.h"

#include "host/audio/capture.h"
#include "host/audio/xaudio2.h"
#include "host/com/utf.h"

#include <cstring>
#include <mutex>

const GUID kClsidXAudio2 = {0x5A508685, 0xA254, 0x4FBA, {0x9B, 0x82, 0x9A, 0x24, 0xB0, 0x03, 0x06, 0xAF}};
const GUID kIidXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};

namespace
{

struct AudioMachine
{
    std::mutex lock;
    std::vector<HostAudioOutputDevice> outputs;
    std::vector<HostAudioCaptureDevice> captures;
    HostAudioScript script;
};

void BuildDefault(AudioMachine& m)
{
    m.outputs = {
        {u"{0.0.0.00000000}.{7c3e2a14-5b9d-4f61-a0e8-3d2c9b1f6e45}", u"Speakers (High Definition Audio Device)"}};
    HostAudioCaptureDevice primary;
    primary.hasGuid = false;
    primary.description = u"Primary Sound Capture Driver";
    HostAudioCaptureDevice microphone;
    microphone.guid = GUID{0x2E8D5C41, 0x7A3B, 0x4C9E, {0x8F, 0x12, 0x6B, 0x4D, 0x0A, 0x93, 0xE7, 0x25}};
    microphone.description = u"Microphone (High Definition Audio Device)";
    microphone.module = u"{0.0.1.00000000}.{2e8d5c41-7a3b-4c9e-8f12-6b4d0a93e725}";
    m.captures = {primary, microphone};
    m.script = HostAudioScript{};
}

AudioMachine& TheAudioMachine()
{
    static AudioMachine* machine = []
    {
        auto* m = new AudioMachine;
        BuildDefault(*m);
        return m;
    }();
    return *machine;
}

} // namespace

void HostAudio_Reset()
{
    AudioMachine& m = TheAudioMachine();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        BuildDefault(m);
    }
    HostAudio_ResetSink();
}

HostAudioScript& HostAudio_Script()
{
    return TheAudioMachine().script;
}

void HostAudio_SetOutputDevices(const std::vector<HostAudioOutputDevice>& devices)
{
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    m.outputs = devices;
}

void HostAudio_SetCaptureDevices(const std::vector<HostAudioCaptureDevice>& devices)
{
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    m.captures = devices;
}

std::vector<HostAudioOutputDevice> HostAudio_OutputDevices()
{
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.outputs;
}

std::vector<HostAudioCaptureDevice> HostAudio_CaptureDevices()
{
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.captures;
}

HRESULT HostAudio_CreateEngine(const GUID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    {
        AudioMachine& m = TheAudioMachine();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.script.engineMissing)
            return kRegDbEClassNotReg;
    }
    if (!(iid == kIidXAudio2))
        return E_NOINTERFACE;
    *out = new XAudio2Engine;
    return S_OK;
}

HRESULT XAudio2Engine::Initialize(std::uint32_t flags, std::uint32_t /*processor*/)
{
    if (initialised_ || flags != 0)
        return XAUDIO2_E_INVALID_CALL;
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.script.failInitialize)
        return E_FAIL;
    initialised_ = true;
    return S_OK;
}

HRESULT XAudio2Engine::GetDeviceCount(std::uint32_t* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    if (!initialised_)
        return XAUDIO2_E_INVALID_CALL;
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    *count = static_cast<std::uint32_t>(m.outputs.size());
    return S_OK;
}

HRESULT XAudio2Engine::GetDeviceDetails(std::uint32_t index, XAUDIO2_DEVICE_DETAILS* details)
{
    if (details == nullptr)
        return E_POINTER;
    if (!initialised_)
        return XAUDIO2_E_INVALID_CALL;
    AudioMachine& m = TheAudioMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (index >= m.outputs.size())
        return E_INVALIDARG;
    std::memset(details, 0, sizeof *details);
    HostUtf_CopyBounded(details->DeviceID, 256, m.outputs[index].id);
    HostUtf_CopyBounded(details->DisplayName, 256, m.outputs[index].name);
    details->Role = index == 0 ? GlobalDefaultDevice : NotDefaultDevice;
    // The engine mixes at 48 kHz, stereo, 32-bit float.
    details->OutputFormat =
        HostWaveFormat{0xFFFE, 2,
                       48000,  48000 * 8,
                       8,      32,
                       22,     32,
                       0x3,    GUID{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}};
    return S_OK;
}

HRESULT DirectSoundCaptureEnumerateW(DsEnumCallbackW callback, void* context)
{
    if (callback == nullptr)
        return DSERR_INVALIDPARAM;
    std::vector<HostAudioCaptureDevice> devices;
    {
        AudioMachine& m = TheAudioMachine();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.script.failCaptureEnumeration)
            return E_FAIL;
        devices = m.captures;
    }
    for (const auto& device : devices)
    {
        const GUID* guid = device.hasGuid ? &device.guid : nullptr;
        if (callback(guid, device.description.c_str(), device.module.c_str(), context) == 0)
            break;
    }
    return S_OK;
}
