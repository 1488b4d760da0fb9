#include "stage/stage_manager.h"

#include "core/lock.h"

namespace stage_manager_cpp
{

struct Manager
{
    RecursiveLock lock;
    StageZone zones[kStageZoneCapacity];
    int zoneCount = 0;
    StageZone* current = nullptr;
    NameKey keys[kStageKeyCapacity];
    int keyCount = 0;
};

Manager g_manager;
constexpr NameKey kDefaultZoneKey = NameKey_Make("default");

} // namespace stage_manager_cpp

void StageManager_Reset()
{
    using stage_manager_cpp::g_manager;
    RecursiveLockGuard guard(&g_manager.lock);
    g_manager.zoneCount = 0;
    g_manager.current = nullptr;
    g_manager.keyCount = 0;
}

std::uint8_t StageManager_InternNameKey(const NameKey& key)
{
    using stage_manager_cpp::g_manager;
    RecursiveLockGuard guard(&g_manager.lock);
    for (int i = 0; i < g_manager.keyCount; ++i)
    {
        if (NameKey_Equal(g_manager.keys[i], key))
            return static_cast<std::uint8_t>(i + 1);
    }
    if (g_manager.keyCount == kStageKeyCapacity)
        return 0;
    g_manager.keys[g_manager.keyCount] = key;
    return static_cast<std::uint8_t>(++g_manager.keyCount);
}

StageZone* StageZone_Find(const NameKey& key)
{
    using stage_manager_cpp::g_manager;
    RecursiveLockGuard guard(&g_manager.lock);
    for (int i = 0; i < g_manager.zoneCount; ++i)
    {
        if (NameKey_Equal(g_manager.zones[i].key, key))
            return &g_manager.zones[i];
    }
    return nullptr;
}

StageZone* StageManager_AddZone(const char* name)
{
    using stage_manager_cpp::g_manager;
    NameKey key;
    NameKey_FromString(name, &key);
    RecursiveLockGuard guard(&g_manager.lock);
    if (StageZone* present = StageZone_Find(key))
        return present;
    if (g_manager.zoneCount == kStageZoneCapacity)
        return nullptr;
    StageZone& zone = g_manager.zones[g_manager.zoneCount++];
    zone = StageZone{key, StageManager_InternNameKey(key), 0, false};
    return &zone;
}

void StageManager_SetCurrentZone(StageZone* zone)
{
    RecursiveLockGuard guard(&stage_manager_cpp::g_manager.lock);
    stage_manager_cpp::g_manager.current = zone;
}

StageZone* StageManager_CurrentZone()
{
    RecursiveLockGuard guard(&stage_manager_cpp::g_manager.lock);
    return stage_manager_cpp::g_manager.current;
}

const NameKey& StageManager_DefaultZoneKey()
{
    return stage_manager_cpp::kDefaultZoneKey;
}

std::uint32_t StageZone_TestState(const StageZone* zone, std::uint32_t mask)
{
    return zone != nullptr ? zone->resourceState & mask : 0;
}

bool StageManager_IsZoneActive(const NameKey& key)
{
    const StageZone* zone = StageZone_Find(key);
    return zone != nullptr && zone->active;
}
