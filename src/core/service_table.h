// The table of service slots and the boot-step protocol: every long-lived service of the game is a
// reference-counted singleton in one slot, made by its boot step (in its owner's folder) and found by
// every user through its slot. The application's boot scenes run the steps in their fixed order and
// release everything at shutdown (app/service_slots.h).
//
//   std::int32_t BootStep_EffectManager()       // effect/effect_services.cpp
//   {
//       return Services_RunBootStep(28, [] { return static_cast<ServiceBase*>(new EffectManager); },
//                                   &FinishEffectManager);   // 1 existed, >= 0 made, < 0 failed
//   }
//
// Thread contract: main thread only; reference counts are plain integers.
#pragma once

#include "core/result.h"
#include "core/service_base.h"

#include <cstdint>

inline constexpr int kServiceSlotCount = 51;

// The service in the slot, or null (not made yet, failed, released, or a slot outside 0..50).
ServiceBase* ServiceSlots_Get(int slot);

// The boot-step protocol for one slot. A present service gets one more reference and 1 is returned.
// Otherwise `create` allocates and constructs it (null: E_FAIL, the slot stays empty); `finish`
// (null for a service that has none) runs next and, when it returns a negative code, the service is
// deleted, the slot stays empty and the code is returned; else the service is stored and the code
// (0 without `finish`) returned.
std::int32_t Services_RunBootStep(int slot, ServiceBase* (*create)(), HRESULT (*finish)(ServiceBase* service));

// OnCreated / Shutdown of the slot's service when it exists.
void Services_CallSlot3(int slot);
void Services_CallSlot4(int slot);
// One reference less; at 0 the service is deleted and its slot cleared. Returns the new count (0 for
// an empty slot).
std::int32_t Services_Release(int slot);

// Empties every slot without calling anything (tests start each case from a fresh table).
void ServiceTable_Forget();
