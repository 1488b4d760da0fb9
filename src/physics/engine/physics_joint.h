// Physics joints: distance (0x800), ball (0x801), hinge (0x802), fixed (0x803), slide (0x804) and cone
// (0x805) constraints between a body B and a body A or the world, solved once per sub-step by the
// island solver through impulses on the bodies, with angle limits, distance bounds, velocity filters
// and breaking by force or torque.
//
//   PhysicsJoint* joint = PhysicsJoint_CreateByType(kJointBall);           // listed and enabled
//   PhysicsJointParams params = PhysicsJointParams_Make(kJointBall, 0x10000);
//   params.anchorA = params.anchorB = hingePoint;                           // world space (0x10000)
//   HRESULT hr = PhysicsJoint_Attach(joint, proxyA, proxyB, &params);      // 0x800710D8 without B
//   PhysicsJoint_SetAngleLimitB(&joint->record, 0.5f);
//   // each sub-step the island solver runs PhysicsJoint_Solve and, for filtered joints,
//   // PhysicsJoint_FilterVelocity on the records in its link list
//
// Thread contract: set-up and setters by the owner outside phase 18; solve and filter by the thread
// stepping the island that holds both bodies.
#pragma once

#include "core/result.h"
#include "core/vec4.h"
#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_element.h"
#include "physics/engine/physics_object.h"

#include <cstdint>

inline constexpr std::uint32_t kJointDistance = 0x800;
inline constexpr std::uint32_t kJointBall = 0x801;
inline constexpr std::uint32_t kJointHinge = 0x802;
inline constexpr std::uint32_t kJointFixed = 0x803;
inline constexpr std::uint32_t kJointSlide = 0x804;
inline constexpr std::uint32_t kJointCone = 0x805;

inline constexpr std::uint32_t kJointLimitA = 0x1000;
inline constexpr std::uint32_t kJointLimitB = 0x2000;
inline constexpr std::uint32_t kJointUpperBound = 0x4000;
inline constexpr std::uint32_t kJointLowerBound = 0x8000;
inline constexpr std::uint32_t kJointBreakByForce = 0x10000;
inline constexpr std::uint32_t kJointBreakByTorque = 0x20000;
inline constexpr std::uint32_t kJointFilterBoth = 0x40000;
inline constexpr std::uint32_t kJointFilter = 0x80000;
inline constexpr std::uint32_t kJointPointMass = 0x100000;
inline constexpr std::uint32_t kJointAdoptA = 0x200000;
inline constexpr std::uint32_t kJointAdoptB = 0x400000;
inline constexpr std::uint32_t kJointBroken = 0x800030;
inline constexpr std::uint32_t kJointBrokenBit = 0x800000;
static_assert((kJointBroken & (kJointLimitA | kJointLimitB | kJointUpperBound | kJointLowerBound | kJointFilter)) == 0,
              "the broken bits do not overlap the option bits");

// Set-up option bits.
inline constexpr std::uint32_t kJointOptionWorld = 0x10000;      // inputs in world space
inline constexpr std::uint32_t kJointOptionAnchorBFromA = 0x2;   // anchor B := anchor A in B's frame
inline constexpr std::uint32_t kJointOptionAxisBFromA = 0x4;     // axis B := axis A in B's frame
inline constexpr std::uint32_t kJointOptionCrossReference = 0x8; // reference := axis x (1, 0, 0)
inline constexpr std::uint32_t kJointOptionConeLocalAnchor = 0x100;

struct alignas(16) PhysicsJointRecord : PhysicsElement
{
    Vec4 anchorA, axisA, normalA;
    Vec4 anchorB, axisB, normalB;
    PhysicsElement* bodyA; // may be null: the world
    PhysicsElement* bodyB;
    float strength;
    float velocityFactor;
    float angleLimitA;
    float angleLimitB;
    float upperBound;
    float lowerBound;
    float breakForceSq;
    float breakTorqueSq;
    float peakForceSq;
    float peakTorqueSq;
    float cosLimitA;
    float cosLimitB;
    float correctionFactor;
    Vec4 worldFrameA[3]; // anchor, axis, normal
    Vec4 worldFrameB[3];
    // Working values of one solve: the impulse on B (A takes it opposite), the moments about each body
    // and the last position error.
    Vec4 linearImpulse;
    Vec4 angularImpulseA;
    Vec4 angularImpulseB;
    Vec4 lastError;
};

struct PhysicsJoint : PhysicsObject
{
    PhysicsJointRecord* recordPointer;
    std::uint32_t objectFlags;
    PhysicsJointRecord record;
};

// The block PhysicsJoint_Attach reads: type, options and the set-up vectors.
struct alignas(16) PhysicsJointParams
{
    std::uint32_t type;
    std::uint32_t options;
    Vec4 anchorA, anchorB, axisA, axisB, referenceA, referenceB;
};
PhysicsJointParams PhysicsJointParams_Make(std::uint32_t type, std::uint32_t options);

// The per-type set-up: 0; 0x800710D8 without B; CO_E_NOTINITIALIZED when B is of a family the type
// does not take or A and B differ in family; E_INVALIDARG when A is of a family the type does not take
// or a vector is not finite.
HRESULT Joint_SetUp(PhysicsJointRecord* record, std::uint32_t type, PhysicsElement* bodyA, PhysicsElement* bodyB,
                    const PhysicsJointParams* params);
// Setters: CO_E_NOTINITIALIZED without B; E_INVALIDARG for NaN or values out of range.
HRESULT PhysicsJoint_SetAngleLimitA(PhysicsJointRecord* record, float angle);
HRESULT PhysicsJoint_SetAngleLimitB(PhysicsJointRecord* record, float angle);
HRESULT PhysicsJoint_SetUpperBound(PhysicsJointRecord* record, float distance);
HRESULT PhysicsJoint_SetLowerBound(PhysicsJointRecord* record, float distance);
HRESULT PhysicsJoint_SetBreakForce(PhysicsJointRecord* record, float force);
HRESULT PhysicsJoint_SetBreakTorque(PhysicsJointRecord* record, float torque);
HRESULT PhysicsJoint_SetStrength(PhysicsJointRecord* record, float strength);
HRESULT Joint_Copy(PhysicsJointRecord* target, const PhysicsJointRecord* source, PhysicsElement* newBodyA,
                   PhysicsElement* newBodyB);

// One solve of the joint in the current sub-step (nothing when broken or when no body is awake).
void PhysicsJoint_Solve(PhysicsJointRecord* record);
// The velocity filter of hinge, slide and fixed joints (others: nothing).
void Joint_FilterVelocity(PhysicsJointRecord* record);

// The joint objects: allocated, constructed with the type's defaults, kind word = type; null for an
// unknown type or no memory. CreateByType also lists the object and enables it.
PhysicsJoint* PhysicsJoint_Create(std::uint32_t type);
// The per-type creators: ball (A), hinge (B), distance, fixed, slide and cone.
PhysicsJoint* PhysicsJointA_Create();
PhysicsJoint* PhysicsJointB_Create();
PhysicsJoint* PhysicsJointDistance_Create();
PhysicsJoint* PhysicsJointFixed_Create();
PhysicsJoint* PhysicsJointSlide_Create();
PhysicsJoint* PhysicsJointCone_Create();
PhysicsJoint* PhysicsJoint_CreateByType(std::uint32_t type);
HRESULT PhysicsJoint_Attach(PhysicsJoint* joint, PhysicsBodyProxy* a, PhysicsBodyProxy* b,
                            const PhysicsJointParams* params);
