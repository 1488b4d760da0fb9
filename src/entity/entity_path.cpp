#include "entity/entity_path.h"

#include "core/diagnostics.h"
#include "core/lock.h"

namespace entity_path_cpp
{

struct Member
{
    Entity* entity;
    std::int32_t pathId;
};

SpinLock g_lock = 0;
Member g_members[kEntityPathMemberCapacity];
int g_count = 0;

} // namespace entity_path_cpp

bool EntityPath_AddMember(Entity* entity, std::int32_t pathId)
{
    using namespace entity_path_cpp;
    SpinLockGuard guard(&g_lock);
    if (g_count >= kEntityPathMemberCapacity)
    {
        Diag_Print("EntityPath_AddMember: the path-member table is full (%d entries); path %d\n",
                   kEntityPathMemberCapacity, pathId);
        return false;
    }
    g_members[g_count++] = Member{entity, pathId};
    return true;
}

void EntityPath_RemoveMember(Entity* entity)
{
    using namespace entity_path_cpp;
    SpinLockGuard guard(&g_lock);
    int kept = 0;
    for (int i = 0; i < g_count; ++i)
    {
        if (g_members[i].entity != entity)
        {
            g_members[kept++] = g_members[i];
        }
    }
    g_count = kept;
}

int EntityPath_ListMembers(std::int32_t pathId, Entity** out, int capacity)
{
    using namespace entity_path_cpp;
    SpinLockGuard guard(&g_lock);
    int n = 0;
    for (int i = 0; i < g_count && n < capacity; ++i)
    {
        if (g_members[i].pathId == pathId)
        {
            out[n++] = g_members[i].entity;
        }
    }
    return n;
}

void EntityPath_Clear()
{
    using namespace entity_path_cpp;
    SpinLockGuard guard(&g_lock);
    g_count = 0;
}
