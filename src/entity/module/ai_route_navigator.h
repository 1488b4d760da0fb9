// AIRouteNavigator (key 282): the route point it heads for, held weakly.
//
//   AIRoutePoint_Copy(&navigator->target, &point);   // the reference follows the copy
//
// Thread contract: the owner's update; the weak reference locks itself.
#pragma once

#include "core/vec4.h"
#include "core/weak_ref.h"
#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

struct AIRoutePoint
{
    std::int32_t words[2] = {0, 0};
    Vec4 position{0, 0, 0, 0};
    WeakRefNode object;
};
// Two words and the position copied; the destination's reference points at the source's target.
void AIRoutePoint_Copy(AIRoutePoint* destination, const AIRoutePoint* source);

class AIRouteNavigator : public AutomataModule
{
    HALVANE_MODULE_CLASS(AIRouteNavigator, AutomataModule)

    ~AIRouteNavigator() override { WeakRef_Set(&target.object, nullptr); }

    AIRoutePoint target;
};

inline void AIRoutePoint_Copy(AIRoutePoint* destination, const AIRoutePoint* source)
{
    destination->words[0] = source->words[0];
    destination->words[1] = source->words[1];
    destination->position = source->position;
    WeakRef_Set(&destination->object, WeakRef_Get(&source->object));
}
