// The UI subsystem's long-lived services as the boot makes them, each with its boot step: the string
// table (boot step 8, service slot 7, ui/layout/string_table.h), the font manager (step 9, slot 8,
// ui/layout/font_manager.h) and the 2D layout manager (step 18, slot 17, ui/layout/layout_manager.h).
//
//   BootStep_FontManager();
//   if (FontManager_Get()->GetLoadState() == 0) FontManager_Acquire(FontManager_Get(), 2);   // "kelmar"
//   FontManager_ReleaseFont(FontManager_Get(), 2);
//
// Thread contract: main thread.
#pragma once

#include "ui/layout/font_manager.h"
#include "ui/layout/layout_manager.h"
#include "ui/layout/string_table.h"
