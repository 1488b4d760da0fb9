#include "stage/action_range.h"

#include "core/quat.h"

#include <cmath>

bool ActionRange::Contains(const Vec4& point) const
{
    const Vec4 offset{point.x - position.x, point.y - position.y, point.z - position.z, 0};
    const Vec4 local = Quat_InverseRotateVector(offset, rotation);
    return std::fabs(local.x) <= halfExtents.x && std::fabs(local.y) <= halfExtents.y &&
           std::fabs(local.z) <= halfExtents.z;
}
