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

#include <string>
#include <vector>

struct HostAudioOutputDevice
{
    std::u16string id;
    std::u16string name;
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
};

void HostAudio_Reset();
HostAudioScript& HostAudio_Script();
void HostAudio_SetOutputDevices(const std::vector<HostAudioOutputDevice>& devices);
void HostAudio_SetCaptureDevices(const std::vector<HostAudioCaptureDevice>& devices);
std::vector<HostAudioOutputDevice> HostAudio_OutputDevices();
std::vector<HostAudioCaptureDevice> HostAudio_CaptureDevices();
