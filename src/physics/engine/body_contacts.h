// The contact generation of every body kind (the eighth body-class operation): a body tests itself
// against the bodies after it in its sub-world's lists, the static bodies and the stage collision
// gathered for the island, and the pair routine of the two shapes appends contacts to the pair list.
//
//   std::int32_t appended = body->bodyClass->generateContacts(body, index, subWorld);
//
// Pair routines exist for sphere-sphere, sphere-box and box-box; the other shape pairs and the stage
// triangles (the narrow phase) report no contact. Candidates pass the mask and group filter
// (PhysicsElement_MayTest); a candidate heading a body group whose box misses the tester is skipped with
// its whole group.
// Thread contract: called by the thread stepping the sub-world, from PhysicsSubWorld_Solve.
#pragma once

#include "physics/engine/physics_sub_world.h"

#include <cstdint>

enum class ContactShape : std::uint8_t
{
    None = 0,
    Sphere,
    Box,
    Capsule,
    Hull,
    Compound,
};

// The shape family of a body kind (rigid, static, point-mass); None for kinds without a routine.
ContactShape ContactShape_OfKind(std::uint32_t kind);
// The shape block the pair routines read (null for an element without one).
const Vec4* BodyContacts_ShapeBlock(const PhysicsElement* element);
// The element's current world box (centre, half extents).
void BodyContacts_WorldBox(const PhysicsElement* element, Vec4* centre, Vec4* halfExtents);
// The tests of one rigid body (dynamic list index) or one point mass (point-mass list index); the
// number of records the pair list gained.
std::int32_t RigidBody_GenerateContacts(PhysicsElement* body, std::int32_t index, PhysicsSubWorld* subWorld);
std::int32_t PointMassBody_GenerateContacts(PhysicsElement* body, std::int32_t index, PhysicsSubWorld* subWorld);
