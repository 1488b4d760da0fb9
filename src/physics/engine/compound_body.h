// Compound bodies (kind 0x101): one rigid body made of 2 to 15 child shapes (spheres, boxes, capsules,
// hulls and cylinders), each with its own placement and material; the children live in the proxy's
// block behind the body record.
//
//   CompoundChildRecord parts[2] = {CompoundChildRecord_Make(sphereDesc, Vec4{-1, 0, 0, 0}),
//                                   CompoundChildRecord_Make(sphereDesc, Vec4{1, 0, 0, 0})};
//   BodyCreateRecord d = BodyCreateRecord_Compound(parts, 2, material);
//   PhysicsBodyProxy* p = CompoundBody_Create(&d);   // null: a bad child, or inconsistent masses
//
// The body's shape block holds [0] the position with the bounding radius, [1] the world box centre and
// [2] its half extents. Contacts against other shapes belong to the narrow phase's compound routines.
// Thread contract: as for every rigid body.
#pragma once

#include "physics/engine/body_proxy.h"
#include "physics/engine/convex_hull.h"
#include "physics/engine/rigid_body.h"

#include <cstdint>

inline constexpr std::uint8_t kCompoundMinChildren = 2;
inline constexpr std::uint8_t kCompoundMaxChildren = 15;
inline constexpr std::uint32_t kCompoundChildPending = 0x80000000u;

struct alignas(16) CompoundChild
{
    PhysicsMaterial material; // mass and inverse mass from the mass distribution
    Vec4 offset;              // reference point relative to the compound's centre of mass (body frame)
    Quat localOrientation;
    std::uint32_t kind; // 0x100 sphere, 0x102 box, 0x103 hull (cylinders too), 0x104 capsule
    std::uint32_t flags;
    float volume;
    float minHalfSize;
    Vec4 localHalfExtents; // box half extents, or the capsule's (radius, length, half length)
    Vec4 shape[7];         // the world shape block of the kind; hulls: [0] centre, [1] box centre, [2] half
    ConvexHullData* hull;  // hulls and cylinders, in the same block
};

struct alignas(16) CompoundBody : RigidBody
{
    std::uint8_t childCount;
    std::uint8_t childCapacity;
    std::uint8_t rollOnFirst;
    std::uint8_t rollOnSecond;
    CompoundChild* children[kCompoundMaxChildren];
};

// A child's creation record: the body record of its kind (hull arrays in data[0..1]), its offset and
// its orientation in the compound.
struct alignas(16) CompoundChildRecord
{
    BodyCreateRecord body;
    Vec4 offset;
    Quat orientation;
};
CompoundChildRecord CompoundChildRecord_Make(const BodyCreateRecord& body, Vec4 offset);
// data[0] the child records, size b the count.
BodyCreateRecord BodyCreateRecord_Compound(const CompoundChildRecord* children, std::uint32_t count,
                                           PhysicsMaterial material);

// E_INVALIDARG for a capacity outside 2..15.
HRESULT CompoundBody_Begin(CompoundBody* body, std::uint32_t capacity, PhysicsMaterial material);
// E_FAIL when the first child has a mass and another has none, when neither the children nor the
// compound give a mass, or when the first child has restitution or friction and another has neither.
HRESULT CompoundBody_Finish(CompoundBody* body);
HRESULT CompoundBody_SetUpFromChildren(CompoundBody* body, CompoundChild* const* children, std::uint32_t count,
                                       PhysicsMaterial material);
// The children's world shapes for the body's pose and the union of their boxes.
void CompoundBody_UpdateChildren(CompoundBody* body);

const BodyClass& CompoundBody_Class();
PhysicsBodyProxy* CompoundBody_Create(const BodyCreateRecord* desc);
// A new compound proxy with the source's whole body record and its own copies of the source's children
// (and their hull data); null when the source is not a compound or the heap is exhausted.
PhysicsBodyProxy* CompoundBody_CreateCopy(const PhysicsBodyProxy* source);
