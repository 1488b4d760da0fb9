// The scripted machine behind the sound stand-ins: its output devices (as the sound engine lists
// them) and its capture devices (as the capture enumeration lists them), and switches that make
// the calls fail.
//
//   HostAudio_Reset();                                           // the default machine
//   HostAudio_SetOutputDevices({{u"{0.0.0.00000000}.{...}", u"Speakers"}});
//   HostAudio_Script().failInitialize = true;
//
// The default machine: one output device "Speakers (High Definition Audio Device)"; two capture
// devices, the primary one (listed without a GUID) and "Microphone (High Definition Audio Device)".
// Thread contract: any thread for the queries; tests script between calls.
#pragma once

#include "host/com/guid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostAudioOutputDevice
{
    std::u16string id;
    std::u16string name;
    std::uint32_t channels = 2; // the mastering voice's input channels on this device
};

struct HostAudioCaptureDevice
{
    bool hasGuid = true; // false: listed with a null GUID (the primary device)
    GUID guid{};
    std::u16string description;
    std::u16string module;
};

struct HostAudioScript
{
    bool engineMissing = false;          // the engine's class is not registered
    bool failInitialize = false;         // Initialize fails
    bool failCaptureEnumeration = false; // the capture enumeration fails
    bool manualSink = false;             // the sink consumes only through HostAudio_AdvanceSink
};

// What the default sink has seen of the source voice: it consumes 48,000 frames a second from the
// queue; a block it needed while the queue was empty counts as starved.
struct HostAudioSinkStats
{
    std::uint64_t blocksSubmitted = 0;
    std::uint64_t blocksConsumed = 0;
    std::uint64_t framesConsumed = 0;
    std::uint64_t starvedBlocks = 0;
    float sourceVolume = 1.0f;
    std::uint32_t outputChannels = 0; // the mastering voice's channels (0 without one)
    std::vector<float> outputMatrix;  // source x destination levels set last (empty when none)
};

void HostAudio_Reset();
HostAudioScript& HostAudio_Script();
void HostAudio_SetOutputDevices(const std::vector<HostAudioOutputDevice>& devices);
void HostAudio_SetCaptureDevices(const std::vector<HostAudioCaptureDevice>& devices);
std::vector<HostAudioOutputDevice> HostAudio_OutputDevices();
std::vector<HostAudioCaptureDevice> HostAudio_CaptureDevices();
// Forgets the source voice's queue and counters (HostAudio_Reset does it too).
void HostAudio_ResetSink();
// The sink's counters since the source voice was made (zero without one).
HostAudioSinkStats HostAudio_SinkStats();
// Consumes `frames` frames at once (tests; with the manual sink the only way frames are consumed).
void HostAudio_AdvanceSink(std::uint64_t frames);
// The interleaved samples of the blocks submitted so far (the newest `maxBlocks` blocks, oldest first).
std::vector<float> HostAudio_SubmittedSamples(std::size_t maxBlocks);
