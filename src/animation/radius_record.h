// The point-in-radius test of the walker controllers: a record's centre, a second vector and a weight.
//
//   if (Point_IsWithinRadius(&area, position, 2.0f)) ...
//
// Thread contract: pure function.
#pragma once

#include "core/vec4.h"

struct RadiusRecord
{
    Vec4 centre;
    Vec4 direction;
    float weight; // a record weighing 1e-6 or less never holds a point
};

// True when the record is given, its weight is above 1e-6 and radius^2 is greater than the squared
// distance from its centre to the point (x, y and z only).
bool Point_IsWithinRadius(const RadiusRecord* record, Vec4 point, float radius);
