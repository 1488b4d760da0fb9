// The program entry: command line, instance slot, main window, start-up, the message loop with the
// frames run between messages, shutdown, and the release of what it claimed.
//
//   App_SetShellHooks(hooks);      // start-up, idle step, frame, shutdown, input and configuration
//   int status = WinMain(GetModuleHandleA(nullptr), nullptr, CommandLine_Join(argc, argv).c_str(),
//                        kSwShowDefault);
//
// Returns 0 on every path (also when every instance slot is taken, when the window cannot be created
// and when start-up fails) except a failed window-class registration, which returns -1. Each frame
// that the idle step runs is counted by the window stand-in (HALVANE_FRAMES ends a bounded run).
// Thread contract: the main thread, once.
#pragma once

#include "host/window/window.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int showCommand);
