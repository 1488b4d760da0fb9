// Geometry tests whose second object is a box: axis-aligned (Aabb) and oriented (Obb).
//
//   Segment shot = Segment_Make(muzzle, muzzle + 50 * aim);
//   if (Segment_OverlapsBox(&shot, &node->bounds)) ...      // the tree walks' node test
//   Vec4 entry;
//   if (Aabb_IntersectRay(&shot, &box, &entry)) ...          // start when it starts inside
//
// The ray tests read only the segment's start and direction: a caller that needs a bounded segment
// compares the entry with the end itself (Segment_SpansPoint). A point rotates into a box frame by the
// inverse of the box rotation and back by the rotation itself.
// Thread contract: pure functions on caller-owned records.
#pragma once

#include "physics/collision/geometry.h"

// The box's axes in world space (the columns of the rotation matrix of a unit quaternion).
void Geom_QuatAxes(Quat q, Vec4 axes[3]);

// 1 when the segment from start to end touches the box (separating axes with 2^-16 slack on the cross
// axes); direction and length are not read.
int Segment_OverlapsBox(const Segment* s, const Aabb* b);
int Segment_OverlapsObb(const Segment* s, const Obb* b);

// 1 when the ray from r.start along r.direction may touch the sphere; a ray that only grazes it gives 0.
int Ray_MayHitSphere(const Segment* r, const Sphere* s);

// 1 and the point where the ray enters the box (its start when it starts inside), else 0 and `out`
// untouched. b->centre.w must hold the radius of a sphere containing the box.
int Aabb_IntersectRay(const Segment* r, const Aabb* b, Vec4* out);
int Obb_IntersectRay(const Obb* b, const Segment* r, Vec4* out);

// The point of the box nearest p (p itself when inside).
Vec4 Obb_ClosestPoint(const Obb* b, Vec4 p);
int Obb_ContainsPoint(const Obb* b, Vec4 p);
int Obb_IntersectsSphere(const Obb* b, const Sphere* s);
int Obb_IntersectsPlane(const Plane* pl, const Obb* b);
// Separating axes; touching faces overlap, separation needs a strict excess.
int Obb_IntersectsObb(const Obb* a, const Obb* b);

int Aabb_IntersectsQuad(const Quad* q, const Aabb* b);
int Aabb_IntersectsTriangle(const Triangle* t, const Aabb* b);

// The sphere centre clamped into the box lies within the radius.
int Aabb_IntersectsSphere(const Aabb* b, const Sphere* s);
// Centre difference within the sum of the half extents on x, y and z.
int Aabb_OverlapsAabb(const Aabb* a, const Aabb* b);

// The box as an Obb of rotation (0, 0, 0, 1).
inline Obb Aabb_AsObb(const Aabb* b)
{
    return Obb{b->centre, b->halfExtents, Quat{0.0f, 0.0f, 0.0f, 1.0f}};
}
