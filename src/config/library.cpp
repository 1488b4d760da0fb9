// The library frame: the release of the configuration objects by _FinalizeCFGs and the release of
// devices and lists when the library is unloaded.
#include "config/library.h"

#include "config/default_configs.h"
#include "config/launcher_api.h"
#include "config/shared/key_config.h"

void _FinalizeCFGs()
{
    // Called first, the objects are built (each reading its file) and then freed, as a launcher
    // that finalises without loading expects.
    DefaultConfig_Touch();
    LauncherConfig_Get();
    LibraryIconConfig_Get();
    DefaultConfig_Free();
    LauncherConfig_Free();
    LibraryIconConfig_Free();
}

namespace
{

__attribute__((destructor)) void LibraryUnload()
{
    ConfigInput_Shutdown();
    AudioDeviceLists_Shutdown();
    AdapterList_Shutdown();
    KeyCapTable_Shutdown();
    DefaultConfig_Free();
    LauncherConfig_Free();
    LibraryIconConfig_Free();
    KeyConfig_Free();
}

} // namespace
