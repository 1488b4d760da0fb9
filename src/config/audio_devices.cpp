// Sound output devices (as the sound engine lists them) and capture devices (as the capture
// enumeration lists them) for the launcher's sound page.
#include "config/launcher_api.h"
#include "config/shared/code_page.h"
#include "host/audio/capture.h"
#include "host/audio/xaudio2.h"
#include "host/debug/debug_output.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace
{

struct AudioDeviceLists
{
    XAudio2Engine* engine = nullptr;
    std::vector<AudioDeviceInfo> outputs;
    std::vector<CaptureDeviceInfo> captures;
};

AudioDeviceLists* g_lists = nullptr; // built by the first sound export, freed at unload

AudioDeviceLists& TheLists()
{
    if (g_lists == nullptr)
        g_lists = new AudioDeviceLists;
    return *g_lists;
}

int OnCaptureDevice(const GUID* guid, const char16_t* description, const char16_t* /*module*/, void* context)
{
    auto& captures = *static_cast<std::vector<CaptureDeviceInfo>*>(context);
    CaptureDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    if (guid != nullptr)
        info.guid = *guid;
    // A description longer than the field is cut to 99 characters.
    CodePage_WideToNarrow(description, info.description, sizeof info.description);
    captures.push_back(info);
    return 1;
}

bool AudioDeviceLists_Enumerate()
{
    AudioDeviceLists& lists = TheLists();
    XAudio2Engine* engine = nullptr;
    if (FAILED(CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2,
                                reinterpret_cast<void**>(&engine))))
        return false;
    if (FAILED(engine->Initialize(0, kXAudio2AnyProcessor)))
    {
        engine->Release();
        return false;
    }
    if (lists.engine != nullptr)
        lists.engine->Release();
    lists.engine = engine;
    std::uint32_t count = 0;
    engine->GetDeviceCount(&count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        XAUDIO2_DEVICE_DETAILS details;
        if (FAILED(engine->GetDeviceDetails(i, &details)))
            continue;
        AudioDeviceInfo info;
        std::memset(&info, 0, sizeof info);
        CodePage_CopyWide(details.DeviceID, info.deviceId, std::size(info.deviceId));
        CodePage_CopyWide(details.DisplayName, info.displayName, std::size(info.displayName));
        CodePage_CopyWide(details.DisplayName, info.displayName2, std::size(info.displayName2));
        lists.outputs.push_back(info);
    }
    if (FAILED(DirectSoundCaptureEnumerateW(&OnCaptureDevice, &lists.captures)))
        OutputDebugStringA("\nWARNING: INPUT! Audio device enmeration callback failed\n");
    return true;
}

bool InRange(int index, std::size_t count)
{
    return static_cast<unsigned>(index) < count;
}

} // namespace

void AudioDeviceLists_Shutdown()
{
    if (g_lists == nullptr)
        return;
    if (g_lists->engine != nullptr)
        g_lists->engine->Release();
    delete g_lists;
    g_lists = nullptr;
}

bool _InitialiseDirectSound()
{
    return AudioDeviceLists_Enumerate();
}

int _GetNumberOfAudioDevices()
{
    return static_cast<int>(TheLists().outputs.size());
}

bool _GetAudioData(int index, AudioDeviceInfo* out)
{
    const auto& outputs = TheLists().outputs;
    if (out == nullptr || !InRange(index, outputs.size()))
        return false;
    *out = outputs[static_cast<std::size_t>(index)];
    return true;
}

int _GetNumberOfInputAudioDevices()
{
    return static_cast<int>(TheLists().captures.size());
}

bool _GetInputAudioData(int index, CaptureDeviceInfo* out)
{
    const auto& captures = TheLists().captures;
    if (out == nullptr || !InRange(index, captures.size()))
        return false;
    *out = captures[static_cast<std::size_t>(index)];
    return true;
}

bool _Reset()
{
    AudioDeviceLists& lists = TheLists();
    lists.outputs.clear();
    lists.captures.clear();
    return AudioDeviceLists_Enumerate();
}
