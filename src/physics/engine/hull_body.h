// Convex hull (proxy kind 0x103) and cylinder (proxy kind 0x105) bodies: rigid bodies whose shape is a
// convex polyhedron kept in a ConvexHullData behind the body record, in the body frame and, rewritten
// after every move, in world space.
//
//   BodyCreateRecord d = BodyCreateRecord_Hull(vertices, 8, 12, indices, 36, kHullFormTriangles, material);
//   PhysicsBodyProxy* hull = HullBody_Create(&d);             // null for bad counts, indices or sizes
//   BodyCreateRecord c = BodyCreateRecord_Cylinder(0.3f, 1.0f, 0, material);   // 8 segments
//
// Both kinds carry the body kind 0x103; the body's shape block holds [0] the position with the bounding
// radius, [1] the world box centre and [2] its half extents. Contacts against other shapes belong to the
// narrow phase's hull routines.
// Thread contract: as for every rigid body.
#pragma once

#include "physics/engine/body_proxy.h"
#include "physics/engine/convex_hull.h"
#include "physics/engine/rigid_body.h"

#include <cstdint>

inline constexpr std::uint8_t kHullFormQuads = 1;
inline constexpr std::uint8_t kHullFormTriangles = 2;

struct alignas(16) HullBody : RigidBody
{
    ConvexHullData hull;
    Vec4 previous;
};

// Records: the vertex and index arrays in data[0] and data[1]; size c's four bytes hold the vertex
// count, the stride in bytes, the index count and the face form. Cylinders: radius a, height b, the
// segment count as the bits of size c, the offset in hundredths in the first kind word's three bytes.
BodyCreateRecord BodyCreateRecord_Hull(const void* vertices, std::uint8_t vertexCount, std::uint8_t stride,
                                       const void* indices, std::uint8_t indexCount, std::uint8_t form,
                                       PhysicsMaterial material);
BodyCreateRecord BodyCreateRecord_Cylinder(float radius, float height, std::uint32_t segments,
                                           PhysicsMaterial material);

// 6..16 for a given count; 0 chooses by radius (<= 0.2: 6, 0.4: 8, 0.6: 10, 0.8: 12, else 16).
std::int32_t Cylinder_SegmentCount(std::int32_t count, float radius);
// E_INVALIDARG for more than 32 vertices, a stride not a multiple of 4, more than 60 triangles or 240
// quad indices, an index past the vertex count, a degenerate hull or a material without mass; the
// body keeps no shape then.
HRESULT HullBody_SetUp(HullBody* body, std::int32_t vertexCount, std::int32_t stride, Vec4 offset, const void* vertices,
                       const void* indices, std::int32_t indexCount, std::uint8_t form, PhysicsMaterial material,
                       float cylinderRadius, float cylinderHeight);
HRESULT CylinderBody_SetUp(HullBody* body, float radius, float height, std::int32_t segments, Vec4 offset,
                           PhysicsMaterial material);
// World vertices, face normals and box of the hull for the pose; the previous position is kept.
void HullBody_Transform(HullBody* body, Vec4 previous, Vec4 position, Quat orientation);
// The hull placed at a pose, as world vertices (w 0) and the box they span.
void ConvexHull_PlaceAt(ConvexHullData* hull, Vec4 position, Quat orientation);

const BodyClass& HullBody_Class();
// Kinds 0x103 and 0x105: a proxy at the origin at rest, or null.
PhysicsBodyProxy* HullBody_Create(const BodyCreateRecord* desc);
PhysicsBodyProxy* HullBody_CreateCopy(const PhysicsBodyProxy* source);
