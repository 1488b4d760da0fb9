#include "app/instance_slots.h"

#include "core/diagnostics.h"

#include <atomic>

// Counters shared with other processes must be lock-free, or the "atomic" steps would use a lock that
// only this process sees.
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free);

namespace
{

void ReleaseMapping(InstanceSlots* slots)
{
    if (slots->counters != nullptr)
        UnmapViewOfFile(slots->counters);
    if (slots->mapping != nullptr)
        CloseHandle(slots->mapping);
    slots->counters = nullptr;
    slots->mapping = nullptr;
}

} // namespace

bool InstanceSlots_Claim(InstanceSlots* slots)
{
    slots->takenSlot = -1;
    slots->mapping = CreateFileMappingA(kInvalidHandleValue, nullptr, kPageReadWrite, 0, kInstanceMappingBytes,
                                        kInstanceMappingName);
    if (slots->mapping != nullptr)
        slots->counters =
            static_cast<std::int32_t*>(MapViewOfFile(slots->mapping, kFileMapWrite, 0, 0, kInstanceMappingBytes));
    if (slots->counters == nullptr)
    {
        Diag_Print("instance slots: the shared memory \"%s\" cannot be mapped (error %u)\n", kInstanceMappingName,
                   GetLastError());
        ReleaseMapping(slots);
        return false;
    }
    for (int slot = 0; slot < kInstanceSlotCount; ++slot)
    {
        std::atomic_ref<std::int32_t> counter(slots->counters[slot]);
        if (counter.fetch_add(1) == 0)
        {
            slots->takenSlot = slot;
            return true;
        }
        counter.fetch_sub(1);
    }
    ReleaseMapping(slots);
    return false;
}

void InstanceSlots_Release(InstanceSlots* slots)
{
    if (slots->counters != nullptr && slots->takenSlot >= 0 && slots->takenSlot < kInstanceSlotCount)
        std::atomic_ref<std::int32_t>(slots->counters[slots->takenSlot]).fetch_sub(1);
    slots->takenSlot = -1;
    ReleaseMapping(slots);
}
