// Settings of the host stand-ins, read from the environment once per call.
//
//   if (int frames = Host_FrameLimit(); frames > 0) ... close the window after `frames` frames
//   std::string home = Host_HomeFolder();   // per-user state: registry file, online service
//
// Thread contract: any thread; nothing is cached.
#pragma once

#include <string>

// HALVANE_FRAMES=N: the headless window closes itself after N frames. 0 when unset or invalid.
int Host_FrameLimit();

// HALVANE_UNPACED=1: presentation does not wait for the display refresh (honoured by the device
// stand-in only in a run with a frame bound, so an endless run never spins a processor).
bool Host_Unpaced();

// HALVANE_HOME, else $XDG_CONFIG_HOME/halvane, else $HOME/.config/halvane. Never empty.
std::string Host_HomeFolder();
