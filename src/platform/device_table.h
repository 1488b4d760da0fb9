// The table of mounted devices and their ids.
//
//   DeviceId id = DeviceTable_AllocId();          // -1 when all 128 slots are used
//   ... construct the device with id (it writes itself into its slot)
//   ParArchive* dev = Device_FromId(id);          // null for an invalid or stale id
//
// A DeviceId is slot index << 16 | generation. Allocation bumps the slot's 16-bit generation, so an id
// kept after its device died no longer matches once the slot is reused: it is valid only while the
// slot holds a device whose stored id equals it. Thread contract: allocation takes the table lock;
// devices fill and clear their own slot; look-ups read without the lock and are safe while the caller
// holds the mount tree lock or otherwise keeps the device alive.
#pragma once

#include <cstdint>

class ParArchive;
struct ParFileEntry;

using DeviceId = std::int32_t;
inline constexpr DeviceId kInvalidDeviceId = -1;
inline constexpr int kDeviceSlotCount = 128;

void DeviceTable_Init();
void DeviceTable_Shutdown();

DeviceId DeviceTable_AllocId();
// Called by a device when it is constructed and destroyed.
void DeviceTable_Bind(DeviceId id, ParArchive* device);
void DeviceTable_Unbind(DeviceId id, const ParArchive* device);

ParArchive* Device_FromId(DeviceId id);
// The file entry of a valid device and an index inside it; null otherwise.
const ParFileEntry* Device_FileEntry(DeviceId id, std::int32_t index);
