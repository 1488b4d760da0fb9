// The long-lived services of the game: reference-counted singletons, one per slot of a fixed table,
// each made by its boot step and found by every user through its slot.
//
//   class SoundManager : public ServiceBase { ... std::int32_t GetLoadState() override; ... };
//   std::int32_t r = Services_RunBootStep(kServiceSlotSoundManager,
//                                         [] { return static_cast<ServiceBase*>(new SoundManager); },
//                                         &SoundManager_Init);   // 1 existed, >= 0 made, < 0 failed
//   auto* sound = static_cast<SoundManager*>(ServiceSlots_Get(kServiceSlotSoundManager));  // may be null
//   Services_CallSlot3(kServiceSlotSoundManager);                  // OnCreated, after the boot steps
//   ...
//   BootServices_ReleaseAll();                                     // shutdown, once
//
// Slots 0..50: the 49 boot services in boot-step order, with slot 24 (the attack manager) and slot 46
// (the score accumulator) kept for the two game-session services that the game-start steps create with
// the same protocol. Services come from the calling thread's current heap, 128-byte aligned.
// Thread contract: main thread only; reference counts are plain integers. A service's frame tasks run
// in their phases and may run on worker threads.
#pragma once

#include "core/result.h"
#include "core/service_base.h"
#include "core/service_table.h"

#include <cstdint>

class FileRequest;

inline constexpr int kBootServiceCount = 49;

// The slots that start-up, shutdown and the boot scenes name.
inline constexpr int kServiceSlotRenderPhaseCallbacks = 0;
inline constexpr int kServiceSlotObjectPools = 1;
inline constexpr int kServiceSlotModelResourceManager = 2;
inline constexpr int kServiceSlotResourceLoader = 3;
inline constexpr int kServiceSlotSoundManager = 4;
inline constexpr int kServiceSlotParticleManager = 5;
inline constexpr int kServiceSlotFontManager = 8;
inline constexpr int kServiceSlotSequenceManager = 10;
inline constexpr int kServiceSlotEntityRegistry = 13;
inline constexpr int kServiceSlotAttackManager = 24; // game-session service
inline constexpr int kServiceSlotScoreCounter = 46;  // game-session service

// What the boot scene holds besides the services: the two fonts it acquired and the "chara.par" mount
// request. Shutdown gives them back first.
struct BootServiceHolds
{
    bool fontsAcquired = false;
    void (*releaseFonts)() = nullptr; // the font manager's release of the two boot fonts
    FileRequest* charaMount = nullptr;
};
BootServiceHolds& BootServices_Holds();

// Shutdown's release of every boot service, in the fixed order: the boot scene's holds; Shutdown of
// slots 6..50 (not 24, 46) ascending; their release descending; the sound manager's output stopped;
// then Shutdown and release of slots 5, 2, 1, 3, 4, 0. A service that someone else still references
// survives with its slot set.
void BootServices_ReleaseAll();

// Empties every slot without calling anything (tests start each case from a fresh table).
void ServiceSlots_Forget();
