// Platform start and end: the main thread's identity, the 3.5 MB scratch block, the timers and the
// file system.
//
//   Platform_Init();          // start-up, after Mem_InitHeaps
//   void* scratch = Platform_Scratch();
//   Platform_Shutdown();
//
// The file system and the log window belong to later layers; they join through the hooks below, which
// those layers set before start-up. Without hooks those steps are skipped.
// Thread contract: main thread only.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kPlatformScratchSize = 0x380000;

struct PlatformHooks
{
    HRESULT (*fileSystemStart)() = nullptr;
    void (*fileSystemEnd)() = nullptr;
    void (*logWindowEnd)() = nullptr;
};
void Platform_SetHooks(const PlatformHooks& hooks);

// 0, or the file system's failure.
HRESULT Platform_Init();
void Platform_Shutdown();

// The scratch block (null and size 0 when it could not be reserved or before Platform_Init).
void* Platform_Scratch();
std::size_t Platform_ScratchSize();
