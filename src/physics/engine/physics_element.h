// The common head of every simulated element (rigid, point-mass and static bodies, joints), the kind
// codes, the body flag bits, the material and the body class table through which the solver reaches
// each kind.
//
//   PhysicsElement* e = proxy->body;
//   if (e->kind & kBodyKindRigid) static_cast<RigidBody*>(e)->...;
//   e->bodyClass->integrate(e);                // the kind's own sub-step
//
// Thread contract: an element is written by the one thread that steps its island's sub-world, or by
// its owner outside phase 18.
#pragma once

#include "core/vec4.h"

#include <cstdint>

struct PhysicsSubWorld;
struct PhysicsObject;
struct PhysicsElement;

// Kind codes (BodyKind).
inline constexpr std::uint32_t kBodyKindRigid = 0x100;
inline constexpr std::uint32_t kBodySphere = 0x100;
inline constexpr std::uint32_t kBodyCompound = 0x101;
inline constexpr std::uint32_t kBodyBox = 0x102;
inline constexpr std::uint32_t kBodyHull = 0x103;
inline constexpr std::uint32_t kBodyCapsule = 0x104;
inline constexpr std::uint32_t kBodyCylinder = 0x105;
inline constexpr std::uint32_t kBodyKindTemporary = 0x200;
inline constexpr std::uint32_t kBodyTemporaryPolygon = 0x200;
inline constexpr std::uint32_t kBodyTemporaryTriangle = 0x201;
inline constexpr std::uint32_t kBodyKindStatic = 0x400;
inline constexpr std::uint32_t kBodyStaticSphere = 0x400;
inline constexpr std::uint32_t kBodyStaticBox = 0x401;
inline constexpr std::uint32_t kBodyStaticCapsule = 0x402;
inline constexpr std::uint32_t kBodyKindJoint = 0x800;
inline constexpr std::uint32_t kBodyKindPointMass = 0x1000;
inline constexpr std::uint32_t kBodyKindMoving = kBodyKindRigid | kBodyKindPointMass;
static_assert((kBodyKindRigid & kBodyKindStatic & kBodyKindPointMass & kBodyKindTemporary) == 0, "category bits");

// BodyFlag bits.
inline constexpr std::uint32_t kBodyMovedFast = 0x1;
inline constexpr std::uint32_t kBodySlowLinear = 0x2;
inline constexpr std::uint32_t kBodySlowAngular = 0x4;
inline constexpr std::uint32_t kBodySlow = kBodySlowLinear | kBodySlowAngular;
inline constexpr std::uint32_t kBodyPushed = 0x10;
inline constexpr std::uint32_t kBodyContactImpulse = 0x20;
inline constexpr std::uint32_t kBodyAsleep = 0x1000;
inline constexpr std::uint32_t kBodyWoken = 0x2000;
inline constexpr std::uint32_t kBodyGravityOff = 0x4000;
inline constexpr std::uint32_t kBodyNearlyStill = 0x8000;
inline constexpr std::uint32_t kBodyRotating = 0x10000;
inline constexpr std::uint32_t kBodyFullInertia = 0x20000;
inline constexpr std::uint32_t kBodyHeld = 0x100000;
inline constexpr std::uint32_t kBodyOnPlatform = 0x200000;
inline constexpr std::uint32_t kBodyPlatformFrozen = 0x400000;
inline constexpr std::uint32_t kBodyTouchedRigid = 0x1000000;
inline constexpr std::uint32_t kBodyTouchedLoosePolygon = 0x2000000;
inline constexpr std::uint32_t kBodyTouchedStatic = 0x4000000;
inline constexpr std::uint32_t kBodyTouchedPointMass = 0x8000000;
inline constexpr std::uint32_t kBodyTouchedPlatformPolygon = 0x10000000;
inline constexpr std::uint32_t kBodyNoShape = 0x80000000u;
// What RigidBody_ResetState keeps of the flags.
inline constexpr std::uint32_t kBodyResetKeep = 0xE0DF4000u;

inline constexpr std::uint32_t kNoStamp = 0xFFFFFFFFu;

// Restitution and friction are combined per contact; after a shape set-up the density slot holds the
// inverse mass.
struct alignas(16) PhysicsMaterial
{
    float restitution;
    float friction;
    float density; // inverse mass after the set-up
    float mass;
};
static_assert(sizeof(PhysicsMaterial) == 16, "a material travels as one vector");

// The motion of a moving collision owner (a lift, a vehicle) that carries bodies.
struct alignas(16) MotionRecord
{
    Vec4 position;
    Quat orientation;
    Vec4 linearVelocity;
    Vec4 angularVelocity; // in the owner's own frame
};

// Operations of a body kind, in slot order.
struct BodyClass
{
    void (*noop)(PhysicsElement* body);
    void (*destroy)(PhysicsElement* body);
    void (*updateShape)(PhysicsElement* body);
    void (*sweptBounds)(PhysicsElement* body, Vec4* centre, Vec4* halfExtents);
    void (*prepareStep)(PhysicsElement* body, Vec4* motionMeasure, bool wake);
    void (*integrate)(PhysicsElement* body);
    void (*extendBounds)(const PhysicsElement* body, Vec4* lo, Vec4* hi);
    std::int32_t (*generateContacts)(PhysicsElement* body, std::int32_t index, PhysicsSubWorld* subWorld);
    std::uint32_t (*applyImpulses)(PhysicsElement* body, bool wakeOnImpulse, bool takePlatform);
};

struct PhysicsElement
{
    const BodyClass* bodyClass;
    PhysicsSubWorld* subWorld;
    std::uint32_t kind;
    std::uint32_t flags;
    PhysicsObject* owner;
    std::uint32_t queryMask;
    std::uint32_t collideMask;
    std::uint32_t collideGroups;
    std::uint32_t groupId;
    std::uint32_t maskWord;
    std::uint32_t sameGroupMask;
    std::uint32_t sameGroupGroups;
    std::uint16_t groupSkip;
    std::uint16_t groupBoxIndex;
    const MotionRecord* platform;
    std::uint32_t platformStamp;
    std::uint32_t platformSeenStamp;
};

// The head's defaults: kind, flags 0x80000000 (no shape yet), masks all ones, group 0, no platform.
void PhysicsElement_Construct(PhysicsElement* element, const BodyClass* bodyClass, std::uint32_t kind);

// The contact generation's test of a candidate pair (tester first).
inline bool PhysicsElement_MayTest(const PhysicsElement* tester, const PhysicsElement* candidate)
{
    return (tester->collideMask & candidate->collideGroups) != 0 &&
           (tester->groupId != candidate->groupId || (candidate->sameGroupGroups & tester->sameGroupMask) != 0);
}
