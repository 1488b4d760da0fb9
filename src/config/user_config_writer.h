// Writing "savedata/UserCFG.txt" from a user configuration record and the process's key and pad
// mappings (config/shared/key_config.h), in the layout the shared reader expects. Only the
// configuration library writes the file; the game reads it.
//
//   UserConfig_Save(config);          // false when the folder is missing or the file read-only; the old file stays
//   std::string text = UserConfig_BuildText(config, *KeyConfig_Get());   // the same bytes, in memory
//
// The text: an XML declaration, then "graphic", "audio" and "input"; one element per line,
// four spaces of indentation per level, lines ending in CR LF, empty elements closed with " />".
// Actions whose key id is 255 are left out of "keyconfig"; at most 32 pads are written.
// Thread contract: one thread at a time (the mappings are one process-wide object).
#pragma once

#include <string>

struct KeyConfig;
struct UserConfig;

std::string UserConfig_BuildText(const UserConfig& config, const KeyConfig& keys);
// Writes the file; returns whether it was written (callers of the library ignore the answer).
bool UserConfig_Save(const UserConfig& config);
