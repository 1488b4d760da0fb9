// The names start-up and shutdown call the collision handle table by
// (physics/collision/collision_handle_table.h, which every other caller includes directly).
#pragma once

#include "physics/collision/collision_handle_table.h"

// True once the table exists (built now or before); false when its entries could not be allocated.
inline bool CollisionObjectTable_Init()
{
    return SUCCEEDED(CollisionHandleTable_Init());
}

inline void CollisionObjectTable_Shutdown()
{
    CollisionHandleTable_Shutdown();
}
