// The default-configuration list: presets read from "DefaultCFG.txt" (working folder) on first use,
// freed by _FinalizeCFGs and read again by the next use.
//
//   std::vector<DefaultConfig> presets;
//   DefaultConfig_LoadAll(presets);     // missing or broken file: none
//
// Only top-level "graphic" elements that have an "adapter" child become presets; missing
// elements or attributes, and values that are not numbers, keep the defaults (640 x 480 at 60,
// every other word 0). Thread contract: the launcher's thread only.
#pragma once

#include <vector>

class TiXmlDocument;
struct DefaultConfig;

inline constexpr const char* kDefaultConfigPath = "DefaultCFG.txt";

void DefaultConfig_LoadAll(std::vector<DefaultConfig>& out);
void DefaultConfig_ReadDocument(const TiXmlDocument& document, std::vector<DefaultConfig>& out);
// Builds the list when it does not exist (reading the file).
void DefaultConfig_Touch();
void DefaultConfig_Free();
