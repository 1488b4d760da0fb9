#include "stage/route_entity.h"

#include "core/quat.h"

#include <cmath>

namespace route_entity_cpp
{

float Distance(const Vec4& a, const Vec4& b)
{
    const float x = b.x - a.x;
    const float y = b.y - a.y;
    const float z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The segment (its first point's index) that holds distance d.
int SegmentAt(const RouteEntity* route, float d)
{
    const int count = static_cast<int>(route->points.size());
    int segment = 0;
    for (int i = 1; i + 1 < count && Route_CumulativeLength(route, i) <= d; ++i)
        segment = i;
    return segment;
}

Quat YawBetween(const Vec4& from, const Vec4& to)
{
    const float angle = std::atan2(to.x, to.z) - std::atan2(from.x, from.z);
    return Quat{0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f)};
}

} // namespace route_entity_cpp

Vec4 Route_WorldPoint(const RouteEntity* route, int i)
{
    if (i < 0 || i >= static_cast<int>(route->points.size()))
        return Vec4{0, 0, 0, 1};
    const Vec4 turned = Quat_RotateVector(route->points[static_cast<std::size_t>(i)], route->rotation);
    return Vec4{turned.x + route->position.x, turned.y + route->position.y, turned.z + route->position.z, 1};
}

float Route_CumulativeLength(const RouteEntity* route, int i)
{
    float length = 0.0f;
    for (int k = 1; k <= i && k < static_cast<int>(route->points.size()); ++k)
        length += route_entity_cpp::Distance(route->points[static_cast<std::size_t>(k - 1)],
                                             route->points[static_cast<std::size_t>(k)]);
    return length;
}

Vec4 Route_PointAtDistance(const RouteEntity* route, float d)
{
    const int count = static_cast<int>(route->points.size());
    if (count == 0)
        return route->position;
    if (count == 1 || d <= 0.0f)
        return Route_WorldPoint(route, 0);
    const int segment = route_entity_cpp::SegmentAt(route, d);
    const float start = Route_CumulativeLength(route, segment);
    const float length = Route_CumulativeLength(route, segment + 1) - start;
    float t = length > 0.0f ? (d - start) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vec4 a = Route_WorldPoint(route, segment);
    const Vec4 b = Route_WorldPoint(route, segment + 1);
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1};
}

void Route_PlacementAt(const RouteEntity* route, float d, const Vec4& reference, std::int32_t param, Quat* rotation,
                       Vec4* translation)
{
    const Vec4 at = Route_PointAtDistance(route, d);
    *translation = Vec4{at.x - reference.x, at.y - reference.y, at.z - reference.z, 0};
    *rotation = Quat_Identity();
    if (param == 1 || route->points.size() < 2)
        return;
    const int segment = route_entity_cpp::SegmentAt(route, d);
    const Vec4 a0 = Route_WorldPoint(route, 0);
    const Vec4 a1 = Route_WorldPoint(route, 1);
    const Vec4 b0 = Route_WorldPoint(route, segment);
    const Vec4 b1 = Route_WorldPoint(route, segment + 1);
    *rotation =
        route_entity_cpp::YawBetween(Vec4{a1.x - a0.x, 0, a1.z - a0.z, 0}, Vec4{b1.x - b0.x, 0, b1.z - b0.z, 0});
}
