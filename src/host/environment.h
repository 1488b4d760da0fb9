// Settings of the host stand-ins, read from the environment once per call.
//
//   if (int frames = Host_FrameLimit(); frames > 0) ... close the window after `frames` frames
//   std::string home = Host_HomeFolder();   // per-user state: registry file, online service
//   if (std::string why = Host_SettingsProblem(); !why.empty()) ... refuse to start, say why
//
// Thread contract: any thread; nothing is cached.
#pragma once

#include <string>
#include <vector>

// HALVANE_FRAMES=N: the headless window closes itself after N frames. 0 when unset or invalid.
int Host_FrameLimit();

// HALVANE_UNPACED=1: presentation does not wait for the display refresh (honoured by the device
// stand-in only in a run with a frame bound, so an endless run never spins a processor).
bool Host_Unpaced();

// HALVANE_PRESS="F9@800,F10@900": keys the headless machine presses at the end of the given frames
// and lets go two frames later (F1 to F12). Empty when unset, empty or invalid.
struct HostKeyPress
{
    int frame; // 1 and up
    int dik;   // the key's DirectInput code
};
std::vector<HostKeyPress> Host_KeyPresses();

// Why the settings cannot be used (HALVANE_FRAMES set to anything but a positive whole number, the
// empty text included, or a HALVANE_PRESS that is not a list of key@frame), or empty when they can. The program refuses
// to start with such a setting rather than run without the bound the user asked for.
std::string Host_SettingsProblem();

// HALVANE_HOME, else $XDG_CONFIG_HOME/halvane, else $HOME/.config/halvane. Never empty.
std::string Host_HomeFolder();
