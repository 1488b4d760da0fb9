// The game's button-icon configuration: "savedata/IconCFG.txt" read once, at the first request
// for a picture, into one record whose pictures come from the global heap (core/heap.h). The
// reader, the record and the accessors are config/shared/icon_config.h.
//
//   IconConfig* icons = IconConfig_Get();
//   const std::uint8_t* dds = IconConfig_GetVoImage(0, icons);   // "VO_A" or null
//   IconConfig_Shutdown();                                        // shutdown: frees the pictures
//
// Thread contract: main thread.
#pragma once

#include "config/shared/icon_config.h"

// The singleton; on first use cleared, given a result and read. Null only when it cannot be
// allocated (Mem_InitHeaps must have run).
IconConfig* IconConfig_Get();
// Frees the pictures, the result and the record.
void IconConfig_Shutdown();
