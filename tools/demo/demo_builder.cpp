// Builds the demo installation folder from the project's own writers, so ./run.sh has content to
// boot on. Usage: halvane-demo OUTDIR
//
// The user configuration is written the way the outside launcher writes it: by loading the
// configuration library and calling its exports, so the game reads exactly what a player's
// launcher would leave behind.
#include "config/launcher_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

template <typename Fn>
Fn* Export(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        std::fprintf(stderr, "halvane-demo: the configuration library lacks %s\n", name);
    return reinterpret_cast<Fn*>(symbol);
}

// Picks 1280 x 720 when the adapter offers it, else its largest mode.
AdapterDisplayMode ChooseMode(const AdapterInfo& adapter)
{
    for (std::uint32_t i = 0; i < adapter.modeCount && i < 250; ++i)
        if (adapter.modes[i].width == 1280 && adapter.modes[i].height == 720)
            return adapter.modes[i];
    if (adapter.modeCount > 0)
        return adapter.modes[0];
    return AdapterDisplayMode{640, 480, 60};
}

bool WriteUserConfiguration(const fs::path& root)
{
    void* library = dlopen(HALVANE_CONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "halvane-demo: cannot load the configuration library: %s\n", dlerror());
        return false;
    }
    auto initialiseDirectX = Export<decltype(_InitialiseDirectX)>(library, "_InitialiseDirectX");
    auto adapterCount = Export<decltype(_GetNumberOfAdapters)>(library, "_GetNumberOfAdapters");
    auto adapterData = Export<decltype(_GetAdapterData)>(library, "_GetAdapterData");
    auto loadUserConfig = Export<decltype(_LoadUserConfig)>(library, "_LoadUserConfig");
    auto saveUserConfig = Export<decltype(_SaveAndCloseUserConfig)>(library, "_SaveAndCloseUserConfig");
    auto saveKeyCaps = Export<decltype(_SaveKeyCapData)>(library, "_SaveKeyCapData");
    auto finalize = Export<decltype(_FinalizeCFGs)>(library, "_FinalizeCFGs");
    bool ok = initialiseDirectX && adapterCount && adapterData && loadUserConfig && saveUserConfig &&
              saveKeyCaps && finalize;

    // The library writes relative to the working folder, as the launcher runs it in the game's folder.
    std::error_code ec;
    fs::path previous = fs::current_path(ec);
    fs::current_path(root, ec);
    if (ok && ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot enter %s\n", root.c_str());
        ok = false;
    }
    if (ok && (!initialiseDirectX() || adapterCount() < 1))
    {
        std::fprintf(stderr, "halvane-demo: no display adapter to configure\n");
        ok = false;
    }
    if (ok)
    {
        static AdapterInfo adapter;
        std::memset(&adapter, 0, sizeof adapter);
        adapterData(0, &adapter);
        static LauncherSettings settings;
        bool fileRead = false;
        loadUserConfig(&settings, &fileRead);

        AdapterDisplayMode mode = ChooseMode(adapter);
        settings.width = static_cast<std::int32_t>(mode.width);
        settings.height = static_cast<std::int32_t>(mode.height);
        settings.refresh = static_cast<std::int32_t>(mode.refresh);
        std::memcpy(settings.adapterName, adapter.deviceName, sizeof settings.adapterName);
        settings.adapterName[sizeof settings.adapterName - 1] = '\0';
        std::memcpy(settings.adapterDescription, adapter.description, sizeof settings.adapterDescription);
        settings.adapterDescription[sizeof settings.adapterDescription - 1] = '\0';
        settings.adapterGuid = adapter.deviceIdentifier;
        settings.vendorId = static_cast<std::int32_t>(adapter.vendorId);
        settings.deviceId = static_cast<std::int32_t>(adapter.deviceId);
        settings.windowed = 1;
        saveUserConfig(settings);
        saveKeyCaps();
        std::printf("halvane-demo: user configuration %dx%d@%d on \"%s\"\n", settings.width, settings.height,
                    settings.refresh, settings.adapterDescription);
    }
    if (finalize)
        finalize();
    fs::current_path(previous, ec);
    dlclose(library);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halvane-demo OUTDIR\n");
        return 2;
    }
    fs::path root = fs::absolute(argv[1]);
    std::error_code ec;
    fs::create_directories(root / "savedata", ec);
    if (ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
        return 1;
    }
    if (!WriteUserConfiguration(root))
        return 1;
    std::printf("halvane-demo: content in %s\n", root.c_str());
    return 0;
}
