// The library's side of the user configuration: the LauncherConfig object and the two exports
// through which the launcher reads and changes it.
#include "config/launcher_api.h"
#include "config/library.h"
#include "config/shared/icon_config.h"
#include "config/shared/user_config.h"
#include "config/user_config_writer.h"

#include <cstring>
#include <new>

namespace
{

LauncherConfig*& TheConfig()
{
    static LauncherConfig* config = nullptr;
    return config;
}

IconConfig*& TheIcons()
{
    static IconConfig* icons = nullptr;
    return icons;
}

// Copies a text field into another of `size` bytes, always terminated: the launcher's texts are
// not trusted to carry their terminator.
void CopyField(char* dst, const char* src, std::size_t size)
{
    std::size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

} // namespace

LauncherConfig* LauncherConfig_Get()
{
    LauncherConfig*& config = TheConfig();
    if (config == nullptr)
    {
        config = new (std::nothrow) LauncherConfig{nullptr, nullptr};
        if (config == nullptr)
            return nullptr;
        config->config = new (std::nothrow) UserConfig;
        if (config->config == nullptr)
        {
            delete config;
            config = nullptr;
            return nullptr;
        }
        UserConfig_Construct(config->config);
        config->loaded = new (std::nothrow) std::uint8_t(0);
        if (config->loaded != nullptr)
            UserConfig_Load(config->loaded, config->config);
    }
    return config;
}

void LauncherConfig_Free()
{
    LauncherConfig*& config = TheConfig();
    if (config == nullptr)
        return;
    delete config->loaded;
    delete config->config;
    delete config;
    config = nullptr;
}

IconConfig* LibraryIconConfig_Get()
{
    IconConfig*& icons = TheIcons();
    if (icons == nullptr)
    {
        icons = new (std::nothrow) IconConfig;
        if (icons == nullptr)
            return nullptr;
        IconConfig_Clear(icons);
        icons->result = IconConfig_NewResult();
        if (icons->result != nullptr)
            IconConfig_Load(icons->result, icons);
    }
    return icons;
}

void LibraryIconConfig_Free()
{
    IconConfig*& icons = TheIcons();
    if (icons == nullptr)
        return;
    IconConfig_FreeImages(icons);
    IconConfig_FreeResult(icons);
    delete icons;
    icons = nullptr;
}

void _LoadUserConfig(LauncherSettings* out, bool* fileRead)
{
    LauncherConfig* launcher = LauncherConfig_Get();
    IconConfig* icons = LibraryIconConfig_Get();
    if (launcher == nullptr)
        return;
    const UserConfig& c = *launcher->config;
    if (out != nullptr)
    {
        std::memset(out, 0, sizeof *out);
        out->width = c.width;
        out->height = c.height;
        out->refresh = c.refresh;
        CopyField(out->adapterName, c.adapterName, sizeof out->adapterName);
        CopyField(out->adapterDescription, c.adapterDescription, sizeof out->adapterDescription);
        CopyField(out->adapterIdText, c.adapterIdText, sizeof out->adapterIdText);
        out->aa = c.aa;
        out->vsync = c.vsync != 0 ? 1 : 0;
        out->adapterGuid = c.adapterGuid;
        out->vendorId = c.vendorid;
        out->deviceId = c.deviceid;
        out->windowed = c.windowed;
        out->reflect = c.reflect;
        out->shadow = c.shadow;
        out->ssao = c.ssao;
        out->motionBlur = c.motionblur;
        out->iconSet = IconConfig_GetIconSet(icons);
        out->inversion = c.inversion;
        out->controlLayout = c.control_layout;
        out->vibration = c.vibration;
        out->fovNorm = c.fov_norm;
        out->fovAim = c.fov_aim;
        CopyField(out->soundDeviceId, c.soundDeviceId, sizeof out->soundDeviceId);
        CopyField(out->soundDeviceName, c.soundDeviceName, sizeof out->soundDeviceName);
        out->captureGuid = c.captureGuid;
        CopyField(out->captureDescription, c.captureDescription, sizeof out->captureDescription);
        out->volume = c.volume;
        out->voiceLanguage = c.voice_language;
    }
    if (fileRead != nullptr)
        *fileRead = launcher->loaded != nullptr && *launcher->loaded != 0;
}

void _SaveAndCloseUserConfig(LauncherSettings s)
{
    LauncherConfig* launcher = LauncherConfig_Get();
    IconConfig* icons = LibraryIconConfig_Get();
    if (launcher == nullptr)
        return;
    UserConfig& c = *launcher->config;
    c.width = s.width;
    c.height = s.height;
    c.refresh = s.refresh;
    CopyField(c.adapterName, s.adapterName, sizeof c.adapterName);
    CopyField(c.adapterDescription, s.adapterDescription, sizeof c.adapterDescription);
    CopyField(c.adapterIdText, s.adapterIdText, sizeof c.adapterIdText);
    c.aa = s.aa;
    c.vsync = s.vsync;
    c.adapterGuid = s.adapterGuid;
    c.vendorid = s.vendorId;
    c.deviceid = s.deviceId;
    c.windowed = s.windowed;
    c.reflect = s.reflect;
    c.shadow = s.shadow;
    c.ssao = s.ssao;
    c.motionblur = s.motionBlur;
    c.inversion = s.inversion;
    c.control_layout = s.controlLayout;
    c.vibration = s.vibration;
    c.fov_norm = s.fovNorm;
    c.fov_aim = s.fovAim;
    CopyField(c.soundDeviceId, s.soundDeviceId, sizeof c.soundDeviceId);
    CopyField(c.soundDeviceName, s.soundDeviceName, sizeof c.soundDeviceName);
    c.captureGuid = s.captureGuid;
    CopyField(c.captureDescription, s.captureDescription, sizeof c.captureDescription);
    c.volume = s.volume;
    c.voice_language = s.voiceLanguage;
    if (icons != nullptr && icons->result != nullptr)
        icons->result->iconSet = s.iconSet;
    UserConfig_Save(c);
}
