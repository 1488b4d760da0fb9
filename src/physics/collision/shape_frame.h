// Moving queries into a placed shape's own frame and answers back out: the shared step of the
// transformed, scaled and posed shapes.
//
//   ShapeFrame frame = ShapeFrame_Make(&inverse, false);      // rigid; true: uniform scale allowed
//   Segment local = ShapeFrame_Convert(frame, shot);           // all record kinds; an Aabb becomes an Obb
//   ... inner query ...
//   ShapeFrame_HitToWorld(&hit, &forward, frame, handle, flagBits);
//
// Rigid frames map directions and keep lengths; scaled frames map end points, recompute lengths,
// scale radii and box sizes by the inverse's scale and renormalise normals on the way back.
//
// Thread contract: pure functions.
#pragma once

#include "core/mat44.h"
#include "physics/collision/collision_shape.h"
#include "physics/collision/geometry.h"

struct ShapeFrame
{
    const Mat44* inverse; // world to the shape's frame
    Quat rotation;        // unit quaternion of the inverse's rotation
    float scale;          // length of the inverse's first column (1 for rigid frames)
    bool scaled;
};

// The unit quaternion of a matrix's 3 x 3 part, columns made unit first when `unscale`.
Quat ShapeFrame_MatrixQuat(const Mat44* m, bool unscale);
ShapeFrame ShapeFrame_Make(const Mat44* inverse, bool scaled);

Sphere ShapeFrame_Convert(const ShapeFrame& f, const Sphere& q);
Segment ShapeFrame_Convert(const ShapeFrame& f, const Segment& q); // also capsules: the radius scales
MovingSphere ShapeFrame_Convert(const ShapeFrame& f, const MovingSphere& q);
Quad ShapeFrame_Convert(const ShapeFrame& f, const Quad& q);
Obb ShapeFrame_Convert(const ShapeFrame& f, const Obb& q);
Obb ShapeFrame_Convert(const ShapeFrame& f, const Aabb& q);

// Contact and position as points of `forward`, the normal as a direction (unit again when scaled);
// the shape's handle into the contact's w and `flagBits` ORed into the flags. Scaled frames report the
// distance in world units (times the forward scale `distanceScale`).
void ShapeFrame_HitToWorld(CollisionHit* hit, const Mat44* forward, bool scaled, float distanceScale,
                           CollisionHandle handle, std::uint32_t flagBits);

// The box of an inner box (centre, half extents) placed by `forward`: centre mapped, half extents
// rotated by the unit quaternion of forward (times `scale`); radius |h| in the centre's w; the half
// extents' w kept from `keepW`.
Aabb ShapeFrame_PlaceBounds(const Aabb& inner, const Mat44* forward, Quat rotation, float scale, float keepW);
