// The records every collision query and geometry test works on, and the constants they share.
//
//   Segment s = Segment_Make(from, to);            // start, unit direction, end with the length in w
//   Aabb box{{0, 0, 0, 1.7320508f}, {1, 1, 1, 0}};  // centre (bounding radius in w), half extents
//   if (Segment_OverlapsBox(&s, &box)) ...          // box_tests.h
//
// Every record is a run of 16-byte aligned Vec4. Dot products, lengths and crosses use x, y and z; a w
// lane carries the scalar named at the record (a radius, a length, a plane distance) or is not read.
// The tests touch only their arguments and outputs: any thread may call any of them at any time.
// Touching counts as overlapping unless a test says otherwise; a NaN makes a comparison fail.
#pragma once

#include "core/vec4.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// The general slack and degeneracy threshold (2^-16).
inline constexpr float kGeomEpsilon = 1.0f / 65536.0f;
// Under this |n . dir| a direction runs parallel to a plane (2^-10).
inline constexpr float kGeomParallel = 1.0f / 1024.0f;
// Relative motion below this squared length counts as none (2^-23).
inline constexpr float kGeomMotionEpsilon = 1.1920929e-07f;
// Two polygon normals whose dot reaches this count as parallel (255/256).
inline constexpr float kGeomParallelCos = 0.99609375f;
// The largest finite float: unbounded slab distances and a cleared hit's distance.
inline constexpr float kGeomFloatMax = std::bit_cast<float>(0x7f7fffffu);

struct Sphere
{
    Vec4 centre; // radius in w
};

// start (w: the radius when the record is a Capsule); unit direction, zero when the segment is at most
// 2^-16 long; end with the length in w.
struct Segment
{
    Vec4 start;
    Vec4 direction;
    Vec4 end;
};

// A segment whose start w holds the radius; also a sphere of that radius moving from start to end.
using Capsule = Segment;

// A capsule followed by the displacement over the step (end - start).
struct MovingSphere
{
    Vec4 start;
    Vec4 direction;
    Vec4 end;
    Vec4 displacement;
};

// centre (w: radius of a sphere holding the box, read only by the ray tests); half extents (w never
// read: tree nodes keep a mask there).
struct Aabb
{
    Vec4 centre;
    Vec4 halfExtents;
};

// As Aabb plus the rotation that takes the box frame to the world.
struct Obb
{
    Vec4 centre;
    Vec4 halfExtents;
    Quat rotation;
};

// A point p lies in front when normal . p - point.w > 0.
struct Plane
{
    Vec4 normal;
    Vec4 point; // plane distance (normal . point) in w
};

// Unit normal, then the corners in order (counter-clockwise seen from the front); the first corner's w
// holds the plane distance, so the first two vectors form a Plane.
struct Triangle
{
    Vec4 normal;
    Vec4 corner[3];
};

struct Quad
{
    Vec4 normal;
    Vec4 corner[4];
};

struct Line
{
    Vec4 point;
    Vec4 direction;
};

static_assert(sizeof(Segment) == 48 && sizeof(MovingSphere) == 64 && sizeof(Obb) == 48, "records are whole vectors");
static_assert(sizeof(Triangle) == 64 && sizeof(Quad) == 80 && alignof(Quad) == 16, "records are whole vectors");
static_assert(offsetof(MovingSphere, displacement) == sizeof(Capsule), "a MovingSphere starts with its Capsule");

// The Capsule a MovingSphere starts with.
inline Capsule MovingSphere_Capsule(const MovingSphere* m)
{
    return Capsule{m->start, m->direction, m->end};
}

// A segment from a to b: unit direction (zero when at most 2^-16 long) and the length in end.w; the
// start's w is `radius` (0 for a plain segment).
Segment Segment_Make(Vec4 a, Vec4 b, float radius = 0.0f);
// The sweep of a sphere of `radius` from a to b, displacement filled.
MovingSphere MovingSphere_Make(Vec4 a, Vec4 b, float radius);

// Small lane helpers of the family (x, y, z; w 0 in results).
inline Vec4 Geom_Add(Vec4 a, Vec4 b)
{
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
inline Vec4 Geom_Sub(Vec4 a, Vec4 b)
{
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
inline Vec4 Geom_Scale(Vec4 a, float s)
{
    return Vec4{a.x * s, a.y * s, a.z * s, 0.0f};
}
// a + b s
inline Vec4 Geom_AddScaled(Vec4 a, Vec4 b, float s)
{
    return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 0.0f};
}
inline float Geom_LengthSq(Vec4 a)
{
    return Vec4_Dot3(a, a);
}
inline float Geom_DistanceSq(Vec4 a, Vec4 b)
{
    return Geom_LengthSq(Geom_Sub(a, b));
}
inline float Geom_Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline Vec4 Geom_WithW(Vec4 v, float w)
{
    v.w = w;
    return v;
}
