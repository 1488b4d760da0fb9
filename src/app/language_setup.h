// The language set-up of start-up and the game options' defaults: the text, voice and recognition
// languages from the registry's locale, the user configuration and the installed voice archives; the
// decide and cancel buttons and the shoulder table; "DaoInput" of "profile.ini".
//
//   std::uint8_t dao = App_SetupLanguage();   // start-up, after the file system and the online service
//
// Thread contract: main thread, during start-up.
#pragma once

#include <cstdint>

// The locale, the languages, the input defaults, Options_SetDefaults and daoInput; returns daoInput.
std::uint8_t App_SetupLanguage();

// The settings bytes and the per-language tables to their defaults (each value clamped to its range).
// The language fields and daoInput are left alone.
void Options_SetDefaults();

// The region of a two-letter country code: "JP" 0, "US" 1, the European list 2, anything else
// (null included) 3.
std::uint8_t Region_FromCountry(const char* country);

// "DaoInput" of section "GameOption" in the document at `path`, clamped to 0..1; 0 without the file.
std::uint8_t Profile_ReadDaoInput(const char* path);

// The voice archive suffix of a text language ("JP", "EN", "GE", "FR", "SP", "IT"); "EN" outside 0..5.
const char* Language_VoiceSuffix(int textLanguage);
