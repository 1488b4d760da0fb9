// Small vector, quaternion and inertia routines that the bodies, the contact response and the joints
// share: rest flags, inverse-inertia products, the integration steps, the platform carry, shape-block
// builders, shortest-arc rotation and the table arc cosine.
//
//   RigidBody_UpdateRestFlags(body, Vec4_Dot3(v, v), Vec4_Dot3(w, w));
//   Vec4 p = RigidBody_IntegratePosition(body, &velocity, h, halfH, gravity);
//   float angle = Float_AcosTableScalar(Vec4_Dot3(a, b));
//
// Thread contract: pure functions, or writes to the one body given.
#pragma once

#include "core/vec4.h"
#include "physics/engine/rigid_body.h"

#include <cmath>
#include <cstdint>

inline constexpr float kLinearSlowSquared = 0.0324f;
inline constexpr float kAngularSlowSquared = 0.12184697f;
inline constexpr float kTinyImpulse = 1.0f / 65536.0f; // 2^-16
inline constexpr float kTinyValue = 1.1920929e-7f;     // 2^-23

// std::fmin and std::fmax, bit for bit, inline. g++ calls the C library for them, whose result for two
// ordered values is minss / maxss (x < y ? x : y, x > y ? x : y: the second of two equal values, so of
// -0 and +0 too); here only a NaN takes the library call. clang forms them inline already (keeping the
// first of two equal values), so there they stay as they are. The hot contact and sweep paths call
// these in place of a library call per value.
inline float Physics_Min(float x, float y)
{
#if defined(__clang__)
    return std::fmin(x, y);
#else
    if (__builtin_isunordered(x, y))
        return std::fmin(x, y);
    return x < y ? x : y;
#endif
}
inline float Physics_Max(float x, float y)
{
#if defined(__clang__)
    return std::fmax(x, y);
#else
    if (__builtin_isunordered(x, y))
        return std::fmax(x, y);
    return x > y ? x : y;
#endif
}

// Flag 0x2 when v2 <= 0.0324; flag 0x4 when the body does not rotate or w2 <= 0.12184697. Inline: every
// body's integration sets them twice a sub-step.
inline void RigidBody_UpdateRestFlags(RigidBody* body, float linearSquared, float angularSquared)
{
    std::uint32_t flags = body->flags & ~kBodySlow;
    if (linearSquared <= kLinearSlowSquared)
        flags |= kBodySlowLinear;
    if ((flags & kBodyRotating) == 0 || angularSquared <= kAngularSlowSquared)
        flags |= kBodySlowAngular;
    body->flags = flags;
}
// Inverse inertia times a body-frame vector (full matrix with 0x20000, else the diagonal).
Vec4 RigidBody_InverseInertiaTimes(const RigidBody* body, Vec4 v);
// The row dot products with 0x20000 (z repeated in w), else the diagonal product.
Vec4 RigidBody_InverseInertiaDot(const RigidBody* body, Vec4 v);
// The angular impulse accumulator (world) in the body frame x dt through the inverse inertia, added
// to the angular velocity when some component exceeds 2^-23; returns the velocity.
Vec4 RigidBody_AddAngularImpulse(const RigidBody* body, Vec4 angularVelocity, float dt);
// normalise(q x (f o w, 1)), then the angular velocity takes the pending angular impulse over dt.
Quat RigidBody_IntegrateOrientation(Vec4* angularVelocity, const RigidBody* body, float dt, float timeFactor);
// Returns position + (v + a b) dt and advances v by a dt, a from the accumulators and gravity.
Vec4 RigidBody_IntegratePosition(const RigidBody* body, Vec4* velocity, float dt, float b, Vec4 gravity);
// One predicted step of the pose with the step settings' gravity; the body is not changed.
void RigidBody_Integrate2(const RigidBody* body, Vec4* outPosition, float dt, float timeFactor, Quat* outOrientation);
// For a body on a platform (0x200000 set, 0x2000000 clear): the pose moved with the platform over dt.
void Body_CarryWithPlatform(RigidBody* body, float dt, Vec4 platformSpin);
// The same for the position only; the flags in mustBeClear (0x2000000 or 0x2800000) must be clear.
void Body_CarryPositionWithPlatform(RigidBody* body, float dt, Vec4 platformSpin, std::uint32_t mustBeClear);
// The platform's angular velocity in the world that the carry uses for this body.
Vec4 Body_PlatformSpin(const RigidBody* body);
// Mass from density x volume x 1000 when no mass is given; both 0 when neither is positive.
PhysicsMaterial PhysicsMaterial_Resolve(PhysicsMaterial material, float volume);
// Centre with |h| in w, axes x, y, z, half extents twice.
void ShapeBlock_InitAxisAligned(Vec4* block, Vec4 centre, Vec4 halfExtents);
// Per world axis: radius x sqrt(1 - a_i^2) + half length x |a_i|.
Vec4 Cylinder_WorldHalfExtents(float radius, float halfLength, Vec4 axis);
void RigidBody_CountContactPair(RigidBody* a, RigidBody* b);

// x, y, z with w = 0; per-axis minimum and maximum of x, y, z (w = 0), as the bounds builders use them.
inline Vec4 Vec3_Xyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}
inline Vec4 Vec3_Min(Vec4 a, Vec4 b)
{
    return Vec4{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), 0.0f};
}
inline Vec4 Vec3_Max(Vec4 a, Vec4 b)
{
    return Vec4{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), 0.0f};
}

Vec4 Vec3_RejectFrom(Vec4 a, Vec4 b);
Vec4 Vec3_CrossNormalizedOr(Vec4 a, Vec4 b, Vec4 fallback);
void Vec3_OrthonormalizePair(Vec4* out1, Vec4* out2, Vec4 a, Vec4 b, Vec4 c);
// c turned by the shortest rotation taking unit a to unit b; c unchanged when they are opposite.
Vec4 Quat_RotateShortestArc(Vec4 a, Vec4 b, Vec4 c);
// Arc cosine from a 1024-entry table, in all lanes. The input is clamped to [-1, 1] first (NaN as -1).
Vec4 Float_AcosTable(float x);
float Float_AcosTableScalar(float x);
// A point given in a's frame (world for null) expressed in b's frame.
Vec4 Joint_PointToFrame(const RigidBody* a, const RigidBody* b, Vec4 point);
Vec4 Joint_DirectionToFrame(const RigidBody* a, Vec4 direction, const RigidBody* b);
