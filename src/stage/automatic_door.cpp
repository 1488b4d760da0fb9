#include "stage/automatic_door.h"

namespace automatic_door_cpp
{

struct DoorOccluder
{
    const Entity* door;
    std::uint32_t viewMask;
    Vec4 corners[4];
};

DoorOccluder g_doors[kAutomaticDoorOccluders];
int g_count = 0;

DoorOccluder* Find(const Entity* door)
{
    for (int i = 0; i < g_count; ++i)
        if (g_doors[i].door == door)
            return &g_doors[i];
    return nullptr;
}

} // namespace automatic_door_cpp

bool AutomaticDoor_SetOccluder(const Entity* door, const Vec4* corners, std::uint32_t viewMask)
{
    using namespace automatic_door_cpp;
    if (door == nullptr || corners == nullptr)
        return false;
    DoorOccluder* slot = Find(door);
    if (slot == nullptr)
    {
        if (g_count >= kAutomaticDoorOccluders)
            return false;
        slot = &g_doors[g_count++];
        slot->door = door;
    }
    slot->viewMask = viewMask;
    for (int i = 0; i < 4; ++i)
        slot->corners[i] = corners[i];
    return true;
}

void AutomaticDoor_ClearOccluder(const Entity* door)
{
    using namespace automatic_door_cpp;
    DoorOccluder* slot = Find(door);
    if (slot == nullptr)
        return;
    *slot = g_doors[--g_count];
}

void AutomaticDoor_ClearAll()
{
    automatic_door_cpp::g_count = 0;
}

int AutomaticDoor_OccluderQuad(const Entity* door, int view, Vec4* corners)
{
    const automatic_door_cpp::DoorOccluder* slot = automatic_door_cpp::Find(door);
    if (slot == nullptr || view < 0 || view >= 32 || (slot->viewMask & (1u << view)) == 0 || corners == nullptr)
        return 0;
    for (int i = 0; i < 4; ++i)
        corners[i] = slot->corners[i];
    return 1;
}
