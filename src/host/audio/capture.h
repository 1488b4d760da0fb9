// Sound capture devices as the capture enumeration lists them: the primary device first (no GUID),
// then every device with its GUID. The devices come from the audio machine
// (host/audio/audio_machine.h).
//
//   DirectSoundCaptureEnumerateW(&OnDevice, context);
//   int OnDevice(const GUID* guid, const char16_t* description, const char16_t* module, void* context);
//
// Thread contract: any thread.
#pragma once

#include "core/result.h"
#include "host/com/guid.h"

using DsEnumCallbackW = int (*)(const GUID* guid, const char16_t* description, const char16_t* module, void* context);

// Calls back once per capture device while the callback answers non-zero. Fails (E_FAIL) when
// scripted to (HostAudio_Script().failCaptureEnumeration); DSERR_INVALIDPARAM for a null callback.
HRESULT DirectSoundCaptureEnumerateW(DsEnumCallbackW callback, void* context);

inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
