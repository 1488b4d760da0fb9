// The Navigator module (key 16): the ring of the route points it still has to pass.
//
//   Navigator* nav = Entity_GetNavigator(robot);
//   nav->pending.Append(point);                 // 17 slots
//
// Thread contract: the owner's update and the AI chips of the same entity.
#pragma once

#include "entity/entity_module.h"
#include "entity/module/module_members.h"
#include "entity/register/module_class_ids.h"

// The shared route a navigator follows; it counts its users.
struct NavigatorRoute
{
    const void* owner = nullptr;
    std::int32_t users = 0;
};

class Navigator : public AutomataModule
{
    HALVANE_MODULE_CLASS(Navigator, AutomataModule)

    // Lets go of the route (one user less while it still belongs to this navigator), detaches the
    // obstacle-avoidance sub-module (16), then every other sub-module.
    void OnDetach() override;

    Ring17 pending;
    NavigatorRoute* route = nullptr;
};
