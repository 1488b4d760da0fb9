#include "game/launcher_config.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "host/display/display.h"
#include "net/platform_state.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstring>

namespace
{

LauncherConfig* g_launcherConfig = nullptr;
XmlFileStatus g_launcherConfigFileStatus = XmlFileStatus::Missing;

constexpr std::int32_t kMinRenderWidth = 640;
constexpr std::int32_t kDefaultConfigWidth = 640;
constexpr std::int32_t kDefaultConfigHeight = 480;
// Without a mode list to compare with, no display is larger than this.
constexpr std::int32_t kLargestDisplaySide = 16384;

bool AcceptableWidth(std::int32_t w)
{
    return w % 8 == 0 && (w * 9 / 16) % 8 == 0;
}

// Mode `index` of the configured display, or of the primary one when the name is unknown.
bool LauncherConfigModeAt(const char* adapterName, std::uint32_t index, DEVMODEA* mode)
{
    mode->dmSize = sizeof *mode;
    if (EnumDisplaySettingsA(adapterName, 0, mode))
        return EnumDisplaySettingsA(adapterName, index, mode);
    return EnumDisplaySettingsA(nullptr, index, mode);
}

} // namespace

bool LauncherConfig_SizeOffered(const UserConfig& config)
{
    if (config.width <= 0 || config.height <= 0)
        return false;
    char name[sizeof config.adapterName];
    std::memcpy(name, config.adapterName, sizeof name);
    name[sizeof name - 1] = '\0';
    std::int64_t largestWidth = 0;
    std::int64_t largestHeight = 0;
    DEVMODEA mode{};
    for (std::uint32_t i = 0; LauncherConfigModeAt(name, i, &mode); ++i)
    {
        // Full screen takes one of the display's modes; a window may be any size up to the largest.
        if (config.windowed == 0 && static_cast<std::int64_t>(mode.dmPelsWidth) == config.width &&
            static_cast<std::int64_t>(mode.dmPelsHeight) == config.height)
            return true;
        largestWidth = std::max<std::int64_t>(largestWidth, mode.dmPelsWidth);
        largestHeight = std::max<std::int64_t>(largestHeight, mode.dmPelsHeight);
    }
    if (largestWidth == 0 || largestHeight == 0)
        return config.width <= kLargestDisplaySide && config.height <= kLargestDisplaySide;
    return config.windowed != 0 && config.width <= largestWidth && config.height <= largestHeight;
}

XmlFileStatus LauncherConfig_FileStatus()
{
    return g_launcherConfigFileStatus;
}

LauncherConfig* LauncherConfig_Get()
{
    if (g_launcherConfig == nullptr)
    {
        auto* record = static_cast<LauncherConfig*>(Mem_Alloc(sizeof(LauncherConfig)));
        if (record == nullptr)
            return nullptr;
        LauncherConfig_Construct(record);
        g_launcherConfig = record;
    }
    return g_launcherConfig;
}

void LauncherConfig_Construct(LauncherConfig* record)
{
    if (record == nullptr)
        return;
    std::memset(record, 0, sizeof *record);
    UserConfig_Construct(&record->config);
    record->loaded = static_cast<std::uint8_t*>(Mem_Alloc(1));
    if (record->loaded != nullptr)
        g_launcherConfigFileStatus = UserConfig_Load(record->loaded, &record->config);
    if (!LauncherConfig_SizeOffered(record->config))
    {
        // A hand-edited size the display cannot show (negative, huge, not a mode) would make the
        // device, the window and the derived picture sizes nonsense: the launcher's defaults instead.
        Diag_Print("user configuration: %d x %d is not offered by the display; using %d x %d\n", record->config.width,
                   record->config.height, kDefaultConfigWidth, kDefaultConfigHeight);
        record->config.width = kDefaultConfigWidth;
        record->config.height = kDefaultConfigHeight;
    }
    record->renderWidth = record->config.width;
    record->maxTextureWidth = 512;
    record->maxTextureHeight = 512;
    LauncherConfig_ComputeViewport(record);
}

void LauncherConfig_Destroy()
{
    if (g_launcherConfig == nullptr)
        return;
    Mem_Free(g_launcherConfig->loaded);
    Mem_Free(g_launcherConfig);
    g_launcherConfig = nullptr;
}

void LauncherConfig_SetTextureLimits(std::int32_t maxWidth, std::int32_t maxHeight, LauncherConfig* record)
{
    if (record == nullptr)
        return;
    record->maxTextureWidth = maxWidth;
    record->maxTextureHeight = maxHeight;
    std::int32_t limit = maxWidth < maxHeight ? maxWidth : maxHeight;
    std::int32_t width = record->renderWidth;
    if (width < kMinRenderWidth)
        width = kMinRenderWidth;
    if (width > limit)
        width = limit;
    std::int32_t down = width;
    while (down >= kMinRenderWidth && !AcceptableWidth(down))
        --down;
    if (down < kMinRenderWidth)
        down = kMinRenderWidth;
    std::int32_t up = width;
    while (up < limit && !AcceptableWidth(up))
        ++up;
    record->renderWidth = (up - width) < (width - down) ? up : down;
}

bool LauncherConfig_ComputeViewport(LauncherConfig* record)
{
    if (record == nullptr)
        return false;
    const UserConfig& c = record->config;
    record->viewportWidth = record->renderWidth;
    record->viewportHeight = record->renderWidth * 9 / 16;
    record->viewportX = 0;
    record->viewportY = 0;

    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    char name[sizeof c.adapterName];
    std::memcpy(name, c.adapterName, sizeof name);
    name[sizeof name - 1] = '\0';
    if (!EnumDisplaySettingsA(name, ENUM_CURRENT_SETTINGS, &mode))
        return false;
    float w = static_cast<float>(mode.dmPelsWidth);
    float h = static_cast<float>(mode.dmPelsHeight);
    if (c.windowed != 0 && PlatformState_Get().borderless == 0)
    {
        w = static_cast<float>(c.width);
        h = static_cast<float>(c.height);
    }
    if (w <= 0.0f || h <= 0.0f)
        return true; // no size to compare with: the picture stays as in the first step
    float ratio = 16.0f * h / w;
    if (ratio > 9.0f)
    {
        auto k = static_cast<std::int32_t>((9.0f / ratio) * static_cast<float>(c.height));
        record->viewportY = (c.height - k) >> 1;
        record->viewportHeight = c.height - 2 * record->viewportY;
    }
    else
    {
        auto k = static_cast<std::int32_t>(ratio * 0.11111111f * static_cast<float>(c.width));
        record->viewportX = (c.width - k) / 2;
        record->viewportWidth = c.width - 2 * record->viewportX;
    }
    return true;
}

void LauncherConfig_GetViewport(const LauncherConfig* record, std::int32_t* x, std::int32_t* y, std::int32_t* width,
                                std::int32_t* height)
{
    if (record == nullptr)
        return;
    if (x != nullptr)
        *x = record->viewportX;
    if (y != nullptr)
        *y = record->viewportY;
    if (width != nullptr)
        *width = record->viewportWidth;
    if (height != nullptr)
        *height = record->viewportHeight;
}

std::int32_t LauncherConfig_GetShadowMapSize(const LauncherConfig* record)
{
    if (record == nullptr)
        return 256;
    // Rows: render width 2048+, 1400..2047, 800..1399, below 800; columns: shadow 0 (or other), 1, 2.
    static const std::int32_t kSizes[4][3] = {
        {1024, 1536, 2048},
        {768, 1024, 1536},
        {256, 512, 1024},
        {256, 256, 512},
    };
    std::int32_t w = record->renderWidth;
    int row = w >= 2048 ? 0 : (w >= 1400 ? 1 : (w >= 800 ? 2 : 3));
    int column = record->config.shadow == 1 ? 1 : (record->config.shadow == 2 ? 2 : 0);
    std::int32_t size = kSizes[row][column];
    std::int32_t limit =
        record->maxTextureWidth < record->maxTextureHeight ? record->maxTextureWidth : record->maxTextureHeight;
    return size < limit ? size : limit;
}

std::int32_t LauncherConfig_GetAaMode(const LauncherConfig* record)
{
    if (record == nullptr)
        return 0;
    return record->config.aa == 1 ? 1 : (record->config.aa == 2 ? 2 : 0);
}

UserConfig* LauncherConfig_GetUserConfig(LauncherConfig* record)
{
    return record != nullptr ? &record->config : nullptr;
}

const char16_t* Text_ToWideTemp(const char* text)
{
    static char16_t wide[260]; // 520 bytes
    std::memset(wide, 0, sizeof wide);
    if (text != nullptr)
        Cp1252Text_ToUtf16(wide, text, 259);
    return wide;
}

const char* Text_ToNarrowTemp(const char16_t* text)
{
    static char narrow[260];
    std::memset(narrow, 0, sizeof narrow);
    if (text != nullptr)
        Utf16Text_ToCp1252(narrow, text, 259);
    return narrow;
}
