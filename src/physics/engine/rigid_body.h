// The rigid-body record (kinds 0x100-0x105) behind its element head, its construction defaults, the
// reset of its motion state, the inverse inertia, and the small shape records shared with movement.
//
//   RigidBody_ResetState(body, position, linear, angular, orientation);  // placed, at rest, awake
//   body->bodyClass->updateShape(body);       // kind shape refresh, ends asleep (RigidBody_ResetMotion)
//
// Thread contract: a body is written by its owner, or by the thread stepping its island in phase 18.
#pragma once

#include "core/result.h"
#include "core/vec4.h"
#include "physics/engine/physics_element.h"

#include <cstdint>

struct alignas(16) RigidBody : PhysicsElement
{
    PhysicsMaterial material; // density slot: inverse mass
    Vec4 position;
    Vec4 linearVelocity;
    Vec4 angularVelocity; // body frame
    Quat orientation;
    Vec4 previousPosition;
    Vec4 linearImpulse;
    Vec4 angularImpulse;
    Vec4 linearForce; // w: sub-step time of the last impulse application
    Vec4 positionCorrection;
    Vec4 bodyAngularVelocity; // world; w: timeScale
    Vec4 inverseInertia[3];
    float linearDamping;
    float angularDamping;
    float gravityScale;
    float velocityScale;
    float volume;
    float boundingRadius;
    float minHalfSize;
    float equalVolumeRadius;
    Vec4 supportPoint;
    Vec4 supportNormal;
    PhysicsElement* supportBody;
    std::uint8_t contactCount;
    std::uint8_t peakContactCount;
    std::uint16_t quietSteps;
    Vec4 shape[7]; // the kind's shape block
};

inline float RigidBody_InverseMass(const RigidBody* body)
{
    return body->material.density;
}
inline float RigidBody_TimeScale(const RigidBody* body)
{
    return body->bodyAngularVelocity.w;
}

// Construction defaults: the head of the kind, everything zero but the identity orientation, timeScale
// and the four scales 1.0.
void RigidBody_Construct(RigidBody* body, const BodyClass* bodyClass, std::uint32_t kind);
// Mass from the material and the volume: E_INVALIDARG when neither mass nor density is positive (or
// either is NaN); else the material stored with the inverse mass in its density slot, the volume set
// and flags := 0x10000.
HRESULT RigidBody_SetMass(RigidBody* body, PhysicsMaterial material, float volume);
void RigidBody_ResetState(RigidBody* body, Vec4 position, Vec4 linear, Vec4 angular, Quat orientation);
// At rest and asleep where it is (flags | 0x1006).
void RigidBody_ResetMotion(RigidBody* body);
// Inverts the inertia in place; 1 when the full matrix is kept (the caller sets 0x20000), 0 when the
// diagonal is.
std::int32_t RigidBody_StoreInverseInertia(RigidBody* body, Vec4* inertia);
// The box shape block update: previous and centre, rotation rows, world half extents.
void RigidBody_SetTransform(Vec4* block, Vec4 previous, Vec4 position, Quat orientation);
// The world half extents of half extents h turned by the rotation rows.
Vec4 Box_WorldHalfExtents(const Vec4* rows, Vec4 h);
// Rotation rows of a unit quaternion.
void Quat_ToRows(Quat q, Vec4* rows);

// The 64-byte upright capsule record: centre with r + L/2 in w; axis (0, 1, 0); (r, L, L/2, r^2);
// box half extent (r, r + L/2, r, 0).
void CapsuleShape_SetUpright(Vec4* record, Vec4 centre, float radius, float length);
// Velocity of a point carried by a moving owner; zero for a null record.
Vec4 MotionRecord_PointVelocity(const MotionRecord* record, Vec4 point);
