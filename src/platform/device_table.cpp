#include "platform/device_table.h"

#include "core/sync.h"
#include "platform/par_archive.h"

#include <atomic>

namespace device_table_cpp
{

struct DeviceSlot
{
    std::uint16_t generation;
    std::uint16_t index;
    std::atomic<ParArchive*> device;
};

DeviceSlot g_slots[kDeviceSlotCount];
CriticalSection g_lock;

DeviceSlot* SlotOf(DeviceId id)
{
    if (id == kInvalidDeviceId || id < 0)
        return nullptr;
    const int index = id >> 16;
    if (index >= kDeviceSlotCount)
        return nullptr;
    return &g_slots[index];
}

} // namespace device_table_cpp

void DeviceTable_Init()
{
    CriticalSection_Init(&device_table_cpp::g_lock, 4096);
    for (int i = 0; i < kDeviceSlotCount; ++i)
    {
        device_table_cpp::g_slots[i].generation = 0;
        device_table_cpp::g_slots[i].index = static_cast<std::uint16_t>(i);
        device_table_cpp::g_slots[i].device.store(nullptr, std::memory_order_relaxed);
    }
}

void DeviceTable_Shutdown()
{
    CriticalSection_Delete(&device_table_cpp::g_lock);
}

DeviceId DeviceTable_AllocId()
{
    CriticalSectionScope scope(&device_table_cpp::g_lock);
    for (device_table_cpp::DeviceSlot& slot : device_table_cpp::g_slots)
    {
        if (slot.device.load(std::memory_order_acquire) != nullptr)
            continue;
        slot.generation = static_cast<std::uint16_t>(slot.generation + 1);
        return static_cast<DeviceId>(std::uint32_t{slot.index} << 16 | slot.generation);
    }
    return kInvalidDeviceId;
}

void DeviceTable_Bind(DeviceId id, ParArchive* device)
{
    if (device_table_cpp::DeviceSlot* slot = device_table_cpp::SlotOf(id))
        slot->device.store(device, std::memory_order_release);
}

void DeviceTable_Unbind(DeviceId id, const ParArchive* device)
{
    device_table_cpp::DeviceSlot* slot = device_table_cpp::SlotOf(id);
    if (slot == nullptr)
        return;
    ParArchive* expected = const_cast<ParArchive*>(device);
    slot->device.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

ParArchive* Device_FromId(DeviceId id)
{
    device_table_cpp::DeviceSlot* slot = device_table_cpp::SlotOf(id);
    if (slot == nullptr)
        return nullptr;
    ParArchive* device = slot->device.load(std::memory_order_acquire);
    if (device == nullptr || device->deviceId != id)
        return nullptr;
    return device;
}

const ParFileEntry* Device_FileEntry(DeviceId id, std::int32_t index)
{
    ParArchive* device = Device_FromId(id);
    return device != nullptr ? device->FileEntry(index, nullptr) : nullptr;
}
