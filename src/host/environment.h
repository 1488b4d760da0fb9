// Settings of the host stand-ins, read from the environment once per call.
//
//   if (int frames = Host_FrameLimit(); frames > 0) ... close the window after `frames` frames
//   std::string home = Host_HomeFolder();   // per-user state: registry file, online service
//   if (std::string why = Host_SettingsProblem(); !why.empty()) ... refuse to start, say why
//
// Thread contract: any thread; nothing is cached.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// HALVANE_FRAMES=N: the headless window closes itself after N frames. 0 when unset or invalid.
int Host_FrameLimit();

// HALVANE_UNPACED=1: presentation does not wait for the display refresh (honoured by the device
// stand-in only in a run with a frame bound, so an endless run never spins a processor).
bool Host_Unpaced();

// HALVANE_PRESS="F9@800,Up@830,Return@840": keys the headless machine presses at the end of the given
// frames and lets go two frames later, named as printed on the keys (Host_KeyCode). Empty when unset,
// empty or invalid.
struct HostKeyPress
{
    int frame; // 1 and up
    int dik;   // the key's DirectInput code
};
std::vector<HostKeyPress> Host_KeyPresses();

// The DirectInput code of a key by its name, upper or lower case alike: "F1".."F12", "Up", "Down",
// "Left", "Right", "Return" (or "Enter"), "Escape" (or "Esc"), "Space", "Tab", "Backspace", "Home",
// "End", "PageUp", "PageDown", "A".."Z", "0".."9". -1 for any other name.
int Host_KeyCode(std::string_view name);

// Why the settings cannot be used (HALVANE_FRAMES set to anything but a positive whole number, the
// empty text included, or a HALVANE_PRESS that is not a list of key@frame), or empty when they can. The program refuses
// to start with such a setting rather than run without the bound the user asked for.
std::string Host_SettingsProblem();

// HALVANE_HOME, else $XDG_CONFIG_HOME/halvane, else $HOME/.config/halvane. Never empty.
std::string Host_HomeFolder();
