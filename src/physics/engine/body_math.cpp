#include "physics/engine/body_math.h"

#include "core/quat.h"
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/physics_world.h"

#include <bit>
#include <cmath>

Vec4 RigidBody_InverseInertiaTimes(const RigidBody* body, Vec4 v)
{
    if (body->flags & kBodyFullInertia)
    {
        Vec4 r = Vec4_Add(Vec4_Add(Vec4_Scale(body->inverseInertia[0], v.x), Vec4_Scale(body->inverseInertia[1], v.y)),
                          Vec4_Scale(body->inverseInertia[2], v.z));
        r.w = 0.0f;
        return r;
    }
    const Vec4& d = body->inverseInertia[0];
    return Vec4{d.x * v.x, d.y * v.y, d.z * v.z, 0.0f};
}

Vec4 RigidBody_InverseInertiaDot(const RigidBody* body, Vec4 v)
{
    if (body->flags & kBodyFullInertia)
    {
        float z = Vec4_Dot3(body->inverseInertia[2], v);
        return Vec4{Vec4_Dot3(body->inverseInertia[0], v), Vec4_Dot3(body->inverseInertia[1], v), z, z};
    }
    const Vec4& d = body->inverseInertia[0];
    return Vec4{d.x * v.x, d.y * v.y, d.z * v.z, 0.0f};
}

Vec4 RigidBody_AddAngularImpulse(const RigidBody* body, Vec4 angularVelocity, float dt)
{
    const Vec4& j = body->angularImpulse;
    if (std::fabs(j.x) > kTinyValue || std::fabs(j.y) > kTinyValue || std::fabs(j.z) > kTinyValue)
    {
        Vec4 local = Vec4_Scale(Quat_InverseRotateVector(j, body->orientation), dt);
        Vec4 dw = RigidBody_InverseInertiaDot(body, local);
        angularVelocity =
            Vec4{angularVelocity.x + dw.x, angularVelocity.y + dw.y, angularVelocity.z + dw.z, angularVelocity.w};
    }
    return angularVelocity;
}

Quat RigidBody_IntegrateOrientation(Vec4* angularVelocity, const RigidBody* body, float dt, float timeFactor)
{
    Vec4 w = *angularVelocity;
    Quat spin{w.x * timeFactor, w.y * timeFactor, w.z * timeFactor, 1.0f};
    Quat q = Quat_Normalize(Quat_Mul(body->orientation, spin));
    *angularVelocity = RigidBody_AddAngularImpulse(body, w, dt);
    return q;
}

Vec4 RigidBody_IntegratePosition(const RigidBody* body, Vec4* velocity, float dt, float b, Vec4 gravity)
{
    Vec4 a = Vec4_Add(Vec4_Scale(Vec4_Add(body->linearForce, body->linearImpulse), RigidBody_InverseMass(body)),
                      Vec4_Scale(gravity, body->gravityScale));
    a.w = 0.0f;
    Vec4 v = *velocity;
    Vec4 p = Vec4_Add(body->position, Vec4_Scale(Vec4_Add(v, Vec4_Scale(a, b)), dt));
    p.w = body->position.w;
    Vec4 nv = Vec4_Add(v, Vec4_Scale(a, dt));
    nv.w = v.w;
    *velocity = nv;
    return p;
}

void RigidBody_Integrate2(const RigidBody* body, Vec4* outPosition, float dt, float timeFactor, Quat* outOrientation)
{
    Vec4 w = body->angularVelocity;
    Vec4 v = body->linearVelocity;
    Quat q = body->orientation;
    if (body->flags & kBodyRotating)
        q = RigidBody_IntegrateOrientation(&w, body, dt, timeFactor);
    Vec4 g = (body->flags & kBodyGravityOff) ? Vec4{0.0f, 0.0f, 0.0f, 0.0f} : PhysicsStepSettings_Get().gravityInUse;
    *outPosition = RigidBody_IntegratePosition(body, &v, dt, timeFactor, g);
    if (outOrientation)
        *outOrientation = q;
}

Vec4 Body_PlatformSpin(const RigidBody* body)
{
    const PhysicsSubWorld* sub = body->subWorld;
    if (sub && (sub->solverFlags & kSolverOneOwner) &&
        static_cast<std::int32_t>(body->platformStamp) == sub->platformId)
        return Quat_RotateVector(sub->platformSpin, sub->platformOrientation);
    if (!body->platform)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return Quat_RotateVector(body->platform->angularVelocity, body->platform->orientation);
}

namespace body_math
{

Quat SpinOver(Vec4 spin, float dt)
{
    return Quat_Normalize(Quat{spin.x * dt * 0.5f, spin.y * dt * 0.5f, spin.z * dt * 0.5f, 1.0f});
}

Vec4 CarriedPosition(const RigidBody* body, Quat turn, float dt)
{
    const MotionRecord* p = body->platform;
    Vec4 arm = Vec4_Sub(body->position, p->position);
    Vec4 moved = Vec4_Add(Vec4_Add(p->position, Quat_RotateVector(arm, turn)), Vec4_Scale(p->linearVelocity, dt));
    moved.w = body->position.w;
    return moved;
}

} // namespace body_math

void Body_CarryWithPlatform(RigidBody* body, float dt, Vec4 platformSpin)
{
    if ((body->flags & (kBodyOnPlatform | kBodyTouchedLoosePolygon)) != kBodyOnPlatform || !body->platform)
        return;
    Quat turn = body_math::SpinOver(platformSpin, dt);
    body->position = body_math::CarriedPosition(body, turn, dt);
    body->orientation = Quat_Normalize(Quat_Mul(turn, body->orientation));
}

void Body_CarryPositionWithPlatform(RigidBody* body, float dt, Vec4 platformSpin, std::uint32_t mustBeClear)
{
    if ((body->flags & kBodyOnPlatform) == 0 || (body->flags & mustBeClear) != 0 || !body->platform)
        return;
    body->position = body_math::CarriedPosition(body, body_math::SpinOver(platformSpin, dt), dt);
}

PhysicsMaterial PhysicsMaterial_Resolve(PhysicsMaterial material, float volume)
{
    if (material.mass > 0.0f || material.density > 0.0f)
    {
        if (!(material.mass > 0.0f))
            material.mass = material.density * volume * 1000.0f;
        material.density = 1.0f / material.mass;
    }
    else
    {
        material.mass = 0.0f;
        material.density = 0.0f;
    }
    return material;
}

void ShapeBlock_InitAxisAligned(Vec4* block, Vec4 centre, Vec4 halfExtents)
{
    halfExtents.w = 0.0f;
    block[0] = Vec4{centre.x, centre.y, centre.z, Vec4_Length3(halfExtents)};
    block[1] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    block[2] = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    block[3] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    block[4] = halfExtents;
    block[5] = halfExtents;
}

Vec4 Cylinder_WorldHalfExtents(float radius, float halfLength, Vec4 axis)
{
    float out[3];
    const float a[3] = {axis.x, axis.y, axis.z};
    for (int i = 0; i < 3; ++i)
    {
        float side = std::sqrt(std::fmax(0.0f, 1.0f - a[i] * a[i]));
        out[i] = (side <= kTinyImpulse ? 0.0f : radius * side) + halfLength * std::fabs(a[i]);
    }
    return Vec4{out[0], out[1], out[2], 0.0f};
}

void RigidBody_CountContactPair(RigidBody* a, RigidBody* b)
{
    for (RigidBody* body : {a, b})
    {
        if (body->contactCount != 255)
            body->contactCount += 1;
        if (body->contactCount > body->peakContactCount)
            body->peakContactCount = body->contactCount;
    }
}

Vec4 Vec3_RejectFrom(Vec4 a, Vec4 b)
{
    return Vec4_Cross3(a, Vec4_Cross3(b, a));
}

Vec4 Vec3_CrossNormalizedOr(Vec4 a, Vec4 b, Vec4 fallback)
{
    Vec4 c = Vec4_Cross3(a, b);
    if (std::fabs(c.x) <= kTinyValue && std::fabs(c.y) <= kTinyValue && std::fabs(c.z) <= kTinyValue)
        return fallback;
    return Vec4_Normalize3(c);
}

void Vec3_OrthonormalizePair(Vec4* out1, Vec4* out2, Vec4 a, Vec4 b, Vec4 c)
{
    *out1 = Vec4_Normalize3(Vec4_Sub(b, Vec4_Scale(a, Vec4_Dot3(a, b))));
    *out2 = Vec4_Normalize3(Vec4_Sub(c, Vec4_Scale(a, Vec4_Dot3(a, c))));
}

Vec4 Quat_RotateShortestArc(Vec4 a, Vec4 b, Vec4 c)
{
    c.w = 0.0f;
    float s = 1.0f + Vec4_Dot3(a, b);
    if (!(s >= kTinyImpulse))
        return c;
    float r = std::sqrt(2.0f * s);
    Vec4 axis = Vec4_Scale(Vec4_Cross3(a, b), 1.0f / r);
    return Quat_RotateVector(c, Quat{axis.x, axis.y, axis.z, r * 0.5f});
}

namespace body_math
{

struct AcosTable
{
    float entries[1024];
    AcosTable()
    {
        for (int i = 0; i < 1024; ++i)
            entries[i] = std::acos(std::fmax(-1.0f, -1.0f + static_cast<float>(i) / 512.0f));
    }
};

const AcosTable& Acos()
{
    static const AcosTable table;
    return table;
}

} // namespace body_math

float Float_AcosTableScalar(float x)
{
    // Inputs outside [-1, 1] (rounding of a dot product of unit vectors) would index past the table's
    // domain; they are clamped first.
    if (!(x >= -1.0f))
        x = -1.0f;
    if (x > 1.0f)
        x = 1.0f;
    float y = 0.5f * x + 1.5f;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(y);
    if (bits & 0x40000000u)
        return 0.0f;
    return body_math::Acos().entries[(bits >> 13) & 1023];
}

Vec4 Float_AcosTable(float x)
{
    float a = Float_AcosTableScalar(x);
    return Vec4{a, a, a, a};
}

Vec4 Joint_PointToFrame(const RigidBody* a, const RigidBody* b, Vec4 point)
{
    Vec4 world = point;
    if (a)
        world = Vec4_Add(Quat_RotateVector(point, a->orientation), a->position);
    return Quat_InverseRotateVector(Vec4_Sub(world, b->position), b->orientation);
}

Vec4 Joint_DirectionToFrame(const RigidBody* a, Vec4 direction, const RigidBody* b)
{
    Vec4 world = a ? Quat_RotateVector(direction, a->orientation) : direction;
    return Quat_InverseRotateVector(world, b->orientation);
}
