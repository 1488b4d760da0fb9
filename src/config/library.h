// The configuration library's process-wide objects that the frame releases: the user
// configuration, the icon configuration and the default-configuration list (by _FinalizeCFGs),
// and at unload the devices and lists. Each object is built by the first export that needs it.
//
// Thread contract: the launcher's thread only; the library takes no locks.
#pragma once

#include <cstdint>

struct IconConfig;
struct UserConfig;

// The library's user configuration: the record and its read flag, read from the file when built.
struct LauncherConfig
{
    std::uint8_t* loaded; // 1 when the file was read; null when the byte could not be allocated
    UserConfig* config;
};
LauncherConfig* LauncherConfig_Get();
void LauncherConfig_Free();

// The library's icon configuration, read from "savedata/IconCFG.txt" when built; null only when
// it cannot be allocated.
IconConfig* LibraryIconConfig_Get();
void LibraryIconConfig_Free();

// Unload steps of the other families.
void ConfigInput_Shutdown();
void AudioDeviceLists_Shutdown();
void AdapterList_Shutdown();
void KeyCapTable_Shutdown();
