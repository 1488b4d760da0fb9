#include "animation/radius_record.h"

bool Point_IsWithinRadius(const RadiusRecord* record, Vec4 point, float radius)
{
    if (record == nullptr || !(record->weight > 1e-6f))
        return false;
    const float dx = point.x - record->centre.x;
    const float dy = point.y - record->centre.y;
    const float dz = point.z - record->centre.z;
    return radius * radius > dx * dx + dy * dy + dz * dz;
}
