// The game's user configuration: the settings the launcher wrote to "savedata/UserCFG.txt",
// read once at start-up, and what the game derives from them (the render width after the graphics
// device's limits, the 16:9 picture area, the shadow-map size). The game never writes the file.
//
//   LauncherConfig* lc = LauncherConfig_Get();        // start-up: reads the file
//   if (lc == nullptr || lc->loaded == nullptr || *lc->loaded == 0) ... message 5002, stop
//   LauncherConfig_SetTextureLimits(caps.MaxTextureWidth, caps.MaxTextureHeight, lc);   // device set-up
//   int x, y, w, h; LauncherConfig_GetViewport(lc, &x, &y, &w, &h);
//   LauncherConfig_Destroy();                          // shutdown
//
// The record comes from the global heap (core/heap.h); Mem_InitHeaps must have run.
// Thread contract: main thread (start-up, device set-up, window-mode toggle, shutdown).
#pragma once

#include "config/shared/user_config.h"

#include <cstdint>

struct LauncherConfig
{
    std::uint8_t* loaded; // the read flag: 1 when the file opened and parsed; null when not allocated
    UserConfig config;
    std::int32_t renderWidth;
    std::int32_t maxTextureWidth;
    std::int32_t maxTextureHeight;
    std::int32_t viewportX;
    std::int32_t viewportY;
    std::int32_t viewportWidth;
    std::int32_t viewportHeight;
};

// The singleton, built on first use; null only when its allocation fails.
LauncherConfig* LauncherConfig_Get();
// Defaults, the file, render width, texture limits 512 and the viewport.
void LauncherConfig_Construct(LauncherConfig* record);
// Frees the read flag and the singleton.
void LauncherConfig_Destroy();
// How the last construction's read of the file went (missing, unreadable, invalid, loaded), for
// the start-up log: the message box says "not found" in every case.
XmlFileStatus LauncherConfig_FileStatus();
// Whether the configured size is one the configured display (or the primary one) offers: a mode of
// it for full screen, at most its largest mode for a window, positive either way. Construction
// falls back to 640 x 480 when it is not.
bool LauncherConfig_SizeOffered(const UserConfig& config);

// Stores the device's texture limits and snaps the render width (640 .. the smaller limit) to the
// nearest width w with w and w * 9 / 16 both multiples of 8 (ties go down). The viewport is not
// recomputed.
void LauncherConfig_SetTextureLimits(std::int32_t maxWidth, std::int32_t maxHeight, LauncherConfig* record);
// The 16:9 picture area inside the configured resolution, from the display's current mode (or the
// configured size for a windowed game not filling the desktop). False when the display cannot be
// asked: the viewport is then the full render width at 16:9 from the top left.
bool LauncherConfig_ComputeViewport(LauncherConfig* record);
void LauncherConfig_GetViewport(const LauncherConfig* record, std::int32_t* x, std::int32_t* y, std::int32_t* width,
                                std::int32_t* height);
std::int32_t LauncherConfig_GetShadowMapSize(const LauncherConfig* record);
// 1 when aa is 1, 2 when it is 2, otherwise 0.
std::int32_t LauncherConfig_GetAaMode(const LauncherConfig* record);
UserConfig* LauncherConfig_GetUserConfig(LauncherConfig* record);

// System code page <-> UTF-16 through one static buffer each (520 bytes wide, 260 bytes narrow),
// cleared before every use and overwritten by the next call. Texts are cut to fit.
const char16_t* Text_ToWideTemp(const char* text);
const char* Text_ToNarrowTemp(const char16_t* text);
