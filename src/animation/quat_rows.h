// The conversions between the rotation rows of a matrix and unit quaternions that the pose
// conversions, the matrix blends and the helper-bone handlers share, so every user rounds the same way.
//
//   Quat q = Quat_Normalize(Quat_FromRotationRows(&node));   // always normalise before use
//   Quat_ToRotationRows(q, &node);                           // rows 0..2, w lanes 0; row 3 untouched
//   Quat turn = Quat_ShortestArc(from, to, helperAxis);      // unit a onto unit b
//
// Rows 0, 1 and 2 of a Mat44 are the X, Y and Z axes (row-vector convention, mat44.h).
// Thread contract: pure functions.
#pragma once

#include "core/mat44.h"
#include "core/quat.h"

// The quaternion of rows 0..2, not yet normalised; degenerate rows give (0, 0, 0, 0).
Quat Quat_FromRotationRows(const Mat44* m);
// Writes rows 0..2 of a unit quaternion's rotation (w lanes 0); row 3 is left as it was.
void Quat_ToRotationRows(Quat q, Mat44* m);
// The unit rotation turning unit vector a onto unit vector b; for opposite vectors the half turn about
// an axis perpendicular to a built from the helper axis h.
Quat Quat_ShortestArc(Vec4 a, Vec4 b, Vec4 h);
