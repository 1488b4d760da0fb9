// The 46 tables of the parameter database in slot order, for the holder that registers them at
// boot, and a way to make a table request of a slot's class without loading it (tools, fuzzing,
// benchmarks hand it an image themselves).
//
//   for (int s = 0; s < kParamDbSlotCount; ++s) holder->slots[s] = kParamDbSlots[s].Register();
//   ParamTableRequest* t = ParamDbSlot_NewDetached(s);   // not enqueued: call t->Parse(image, size)
//   t->Destroy(1);                                        // the image stays the caller's
//
// Thread contract: the registers as for each class; a detached request belongs to its caller.
#pragma once

#include "resource/db/param_table.h"

inline constexpr int kParamDbSlotCount = 46;

struct ParamDbSlot
{
    const char* path; // "db/....bin"
    std::int32_t imageHeap;
    FileRequest* (*Register)();
};

extern const ParamDbSlot kParamDbSlots[kParamDbSlotCount];

// "db/WeaponParam.bin", registered by the inventory data service rather than the database; slot
// number kParamDbSlotCount for the detached form.
extern const ParamDbSlot kWeaponParamSlot;

// A request of slot s's class (s = kParamDbSlotCount: the weapon table), initialised but not
// enqueued; null for another s or when it cannot be allocated.
ParamTableRequest* ParamDbSlot_NewDetached(int slot);
