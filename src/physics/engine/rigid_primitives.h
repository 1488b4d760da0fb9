// The three primitive rigid kinds, sphere (0x100), box (0x102) and capsule (0x104): shape set-up with
// mass and inertia, the shape refresh after a move, the swept box of the broad phase, the bounds, the
// body classes and proxy classes, and their creators.
//
//   RigidBody body;
//   RigidBody_Construct(&body, &SphereBody_Class(), kBodySphere);
//   if (FAILED(SphereShape_Setup(&body, material, Vec4{0, 0, 0, radius}))) ...   // radius < 0.005
//   PhysicsBodyProxy* p = PrimitiveBody_Create(&desc);   // asleep at the origin; null on failure
//
// Contact generation of these kinds against other bodies and the stage lies with the contact
// routines; their class slot answers "no contacts" until those exist.
// Thread contract: set-ups and creators by the owner (creators under the world lock); the class
// operations by the thread stepping the island.
#pragma once

#include "physics/engine/body_proxy.h"
#include "physics/engine/rigid_body.h"

inline constexpr float kMinimumBodySize = 0.005f;

// (body, material, sizes) -> 0 or E_INVALIDARG (sizes below 0.005, NaN, infinite; or neither mass nor
// density positive); on failure the body keeps its no-shape flag.
HRESULT SphereShape_Setup(RigidBody* body, PhysicsMaterial material, Vec4 centreAndRadius);
HRESULT BoxShape_Setup(RigidBody* body, PhysicsMaterial material, Vec4 halfExtents);
HRESULT CapsuleShape_Setup(RigidBody* body, PhysicsMaterial material, float radius, float length);

const BodyClass& SphereBody_Class();
const BodyClass& BoxBody_Class();
const BodyClass& CapsuleBody_Class();

// The world box (centre, half extents) of a primitive kind's current pose.
void PrimitiveBody_GetBounds(const RigidBody* body, Vec4* centre, Vec4* halfExtents);

// Creators: 0x100, 0x102, 0x104 (null for another kind), and the copy of such a proxy's body.
PhysicsBodyProxy* PrimitiveBody_Create(const BodyCreateRecord* desc);
PhysicsBodyProxy* PrimitiveBody_CreateCopy(const PhysicsBodyProxy* source);
