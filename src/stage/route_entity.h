// RouteEntity: a placed polyline (entity class 24) that characters and start points follow, with the
// route-start data of its layout record (a stored distance and two stored points).
//
//   auto* route = new RouteEntity;
//   route->points = {{0, 0, 0, 1}, {0, 0, 10, 1}};
//   Vec4 p = Route_PointAtDistance(route, 2.5f);     // world space
//
// Thread contract: placed on the main thread; read by the stage flow and script calls.
#pragma once

#include "core/vec4.h"
#include "entity/entity.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t kRouteTypeId = 24;

class RouteEntity : public Entity
{
    HALVANE_ENTITY_CLASS(RouteEntity, Entity, kRouteTypeId)

public:
    using Entity::Entity;

    std::vector<Vec4> points; // in the route's own frame
    // The route start of the layout record.
    std::uint32_t hasDistance = 0;
    float storedDistance = 0.0f;
    Vec4 storedPoint1{0, 0, 0, 1};
    Vec4 storedPoint2{0, 0, 0, 1};
};

inline RouteEntity* RouteEntity_From(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kRouteTypeId) ? static_cast<RouteEntity*>(entity) : nullptr;
}

// Point i turned by the entity's rotation plus its position (the origin for an index outside).
Vec4 Route_WorldPoint(const RouteEntity* route, int i);
// The length along the route from point 0 to point i.
float Route_CumulativeLength(const RouteEntity* route, int i);
// The world point at distance d along the route (clamped to its ends).
Vec4 Route_PointAtDistance(const RouteEntity* route, float d);
// The placement at distance d: the turn from the route's first heading to its heading at d, and the
// move from the reference point to the point at d (`param` 1 keeps the heading: no turn).
void Route_PlacementAt(const RouteEntity* route, float d, const Vec4& reference, std::int32_t param, Quat* rotation,
                       Vec4* translation);
