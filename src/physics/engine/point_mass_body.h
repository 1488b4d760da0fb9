// Point-mass bodies (kinds 0x1000 sphere, 0x1001 capsule, 0x1002 box): bodies that translate but never
// rotate, for light props and for bodies an owner moves by requesting velocities. The record, its
// shape set-ups, the step routines the island solver calls, the body class and the proxy creator.
//
//   BodyCreateRecord d = BodyCreateRecord_Make(kPointMassSphere, 0.3f, 0, 0, material);
//   PhysicsBodyProxy* p = PointMassBody_Create(&d);        // at the origin, at rest
//   auto* body = static_cast<PointMassBody*>(p->body);
//   body->flags |= kPointMassPersistent;                   // velocity kept, gravity applies
//   body->nextVelocity = Vec4{0, 0, 1, 0};                 // or: driven by its owner each step
//
// Thread contract: as for rigid bodies.
#pragma once

#include "core/result.h"
#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_element.h"

#include <cstdint>

struct alignas(16) PointMassBody : PhysicsElement
{
    PhysicsMaterial material; // density slot: inverse mass
    Vec4 position;            // w: radius
    Vec4 linearVelocity;
    Vec4 nextVelocity;
    Vec4 positionCorrection;
    Quat orientation; // the orientation row the movement code keeps
    Vec4 supportPoint;
    Vec4 supportNormal;
    PhysicsElement* supportBody;
    float separationLimit;
    float separationFactor;
    float separationCap;
    std::uint8_t contactCount;
    std::uint8_t peakContactCount;
    std::uint16_t quietSteps;
    std::uint32_t stamps[2];
    float volume;
    // sphere: [0] centre with radius in w, [1] previous position; capsule: the five-vector capsule
    // block; box: the seven-vector box block.
    Vec4 shape[7];
};

inline constexpr std::uint32_t kPointMassSphere = 0x1000;
inline constexpr std::uint32_t kPointMassCapsule = 0x1001;
inline constexpr std::uint32_t kPointMassBox = 0x1002;
inline constexpr std::uint32_t kPointMassPersistent = 0x10000; // velocity kept between steps, gravity on
inline constexpr std::uint32_t kPointMassTookRequest = 0x40;   // nextVelocity taken at this step's start
inline constexpr std::uint32_t kPointMassOriented = 0x80;      // capsule or box follows `orientation`
inline constexpr std::uint32_t kPointMassTouchedStatic = 0x100;
inline constexpr float kPointMassSlowSquared = 0.0004f;
inline constexpr std::uint16_t kPointMassSleepSteps = 64;

// The head of the kind (with the point-mass class) and zero motion (flags 0).
void PointMassBody_Construct(PointMassBody* body, std::uint32_t kind);
PointMassBody* PointMass_ResetState(PointMassBody* body, Vec4 position, Vec4 velocity);
// Shape set-ups: E_INVALIDARG for sizes below 0.005 (or not finite) or a material without mass or
// density; flags 0 afterwards.
HRESULT PointMassBody_SetSphere(PointMassBody* body, float radius, PhysicsMaterial material);
HRESULT PointMassBody_SetCapsule(PointMassBody* body, float radius, float length, PhysicsMaterial material);
HRESULT PointMassBody_SetBox(PointMassBody* body, Vec4 halfExtents, PhysicsMaterial material);
// The smallest size of the shape (sphere and capsule radius, smallest box half extent).
float PointMassBody_Size(const PointMassBody* body);
// The shape block moved from old position o to the body's position.
void PointMassBody_RefreshShape(PointMassBody* body, Vec4 oldPosition);

// The step routines the island solver runs (sub-world step values; the global ones outside a solve).
void PointMass_FinishStep(PointMassBody* body, bool take);
void PointMass_Predict(Vec4* out, const PointMassBody* body, float step, float halfStep);
void PointMass_Advance(Vec4* oldPosition, PointMassBody* body);
void PointMass_EndStep(PointMassBody* body, Vec4* motionMeasure, float size);

// The sphere around the coming step's motion: centre between the position and the predicted one,
// radius their half distance plus the shape's bounding radius (global step settings).
void PointMassClass_MotionSphere(PointMassBody* body, Vec4* out);

const BodyClass& PointMassBody_Class();
// Kinds 0x1000-0x1002: a listed-ready proxy at the origin at rest; null for another kind or a bad size.
PhysicsBodyProxy* PointMassBody_Create(const BodyCreateRecord* desc);
