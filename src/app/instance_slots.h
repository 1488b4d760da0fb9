// Instance slots: with "-multi_instance" up to eight instances of the program share one machine, each
// holding one slot of the named shared memory "kelmar_shared" (eight 32-bit counters, 0 = free).
//
//   InstanceSlots slots;
//   if (!InstanceSlots_Claim(&slots)) return 0;   // every slot is taken: leave quietly
//   ... slots.takenSlot ...                       // 0..7, the instance index
//   InstanceSlots_Release(&slots);                // at exit: exactly that slot is given back
//
// A slot is claimed by an atomic increment that found 0; a counter that was already taken is
// decremented again at once, so two instances starting together never share a slot. The mapping and
// its view are kept until the release. Thread contract: main thread.
#pragma once

#include "host/process/process.h"

#include <cstdint>

inline constexpr int kInstanceSlotCount = 8;
inline constexpr char kInstanceMappingName[] = "kelmar_shared";
inline constexpr std::uint32_t kInstanceMappingBytes = 32;
static_assert(kInstanceMappingBytes == kInstanceSlotCount * sizeof(std::int32_t));

struct InstanceSlots
{
    HANDLE mapping = nullptr;
    std::int32_t* counters = nullptr;
    int takenSlot = -1;
};

// True with a slot taken. False when every slot is taken or the mapping cannot be made (reported
// through Diag_Print); the mapping is then released.
bool InstanceSlots_Claim(InstanceSlots* slots);
// Gives the taken slot back and releases the view and the mapping. Safe on an empty record.
void InstanceSlots_Release(InstanceSlots* slots);
