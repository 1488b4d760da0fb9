// The text language of the game: the Windows language id stored by the installer in the registry
// value "locale" of HKEY_LOCAL_MACHINE "SOFTWARE\Orvo\Halvane", read once, and the program's own
// localised strings (ids 5000..5004: the caption and texts of the fatal start-up messages) in that
// language.
//
//   LocaleState* ls = LocaleState_Get();             // lcid 1033 unless 1031/1036/1040/3082 was stored
//   std::u16string caption = Resource_LoadString(5000);
//   Message_ShowLocalized(5002, window);             // "Configuration file not found, ..."
//   int text = Language_TextIndex(ls->lcid);         // 1 English, 2 German, ...
//
// Thread contract: main thread (start-up); the state never changes after its first use.
#pragma once

#include "host/window/window_types.h"

#include <cstdint>
#include <string>

struct LocaleState
{
    std::uint8_t registryRead; // 1 when the registry value was read (accepted or not)
    std::int32_t lcid;         // 1033 until a valid value is read
};

inline constexpr int kStringCriticalError = 5000;
inline constexpr int kStringSteamNotRunning = 5001;
inline constexpr int kStringNoConfiguration = 5002;
inline constexpr int kStringSecondInstance = 5003;
inline constexpr int kStringInvalidDevice = 5004;

LocaleState* LocaleState_Get();
// Reads "locale" into state->lcid when it is one of 1031, 1033, 1036, 1040, 3082. True when the value
// was read; false (with a debugger line) when the key or the value is missing.
bool Registry_ReadLocale(LocaleState* state);

// The string of that id in the language of the state's lcid (Spanish, 3082, comes from the 1034
// resources); empty when the language or the string is missing. No other language is tried.
std::u16string Resource_LoadString(int id);
// The same for an explicit language id (what Resource_LoadString does with the state's lcid).
std::u16string Resource_LoadStringFor(int id, std::int32_t lcid);

// A warning message box with text `textId` and caption 5000, OK only, owned by the window; returns 0
// once the user closed it.
int Message_ShowLocalized(int textId, HWND window);

// The language set-up of start-up: text language index from the lcid (1041 0 Japanese, 1033 1
// English, 1031 2 German, 1036 3 French, 3082 4 Spanish, 1040 5 Italian, other 1), the voice tuning
// index of the option tables, and the voice language index (English when the configured voice
// language is not 0, when the text is Japanese, or when the language's stream archive is missing).
int Language_TextIndex(std::int32_t lcid);
int Language_VoiceTuningIndex(int textIndex, int region);
int Language_VoiceIndex(int textIndex, std::int32_t voiceLanguageSetting, bool streamArchiveAvailable);
