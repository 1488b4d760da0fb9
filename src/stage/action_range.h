// ActionRange: a placed box in which the player's state machine offers an action (climb, vault, use);
// entity class 30, listed through the entity registry.
//
//   auto* range = new ActionRange;
//   range->halfExtents = {1, 2, 1, 0};
//   EntityRegistry_RegisterActionRange(registry, range);
//   if (range->Contains(point)) ...
//
// Thread contract: placed and tested on the main thread.
#pragma once

#include "entity/entity.h"

inline constexpr std::int32_t kActionRangeTypeId = 30;

class ActionRange : public Entity
{
    HALVANE_ENTITY_CLASS(ActionRange, Entity, kActionRangeTypeId)

public:
    using Entity::Entity;
    // The point lies in the range's box: half extents around the position, in the range's own frame
    // (the point is brought into it by the inverse rotation).
    virtual bool Contains(const Vec4& point) const;

    Vec4 halfExtents{0.5f, 0.5f, 0.5f, 0};
};

inline ActionRange* ActionRange_From(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kActionRangeTypeId) ? static_cast<ActionRange*>(entity) : nullptr;
}
