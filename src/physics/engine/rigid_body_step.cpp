#include "physics/engine/rigid_body_step.h"

#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/physics_world.h"

#include <cmath>
#include <xmmintrin.h>

namespace rigid_body_step
{

struct StepValues
{
    float h, halfH, rate, step, halfStep;
    Vec4 gravity;
    std::uint32_t solverFlags;
};

StepValues Values(const RigidBody* body)
{
    if (const PhysicsSubWorld* s = body->subWorld)
        return {s->subStepTime,  s->halfSubStepTime, s->subStepRate, s->stepTime,
                s->halfStepTime, s->gravity,         s->solverFlags};
    const PhysicsStepSettings& g = PhysicsStepSettings_Get();
    return {g.stepTime, g.halfStepTime, g.stepTime > 0.0f ? 1.0f / g.stepTime : 0.0f,
            g.stepTime, g.halfStepTime, g.gravityInUse,
            0};
}

void Wake(RigidBody* body)
{
    body->flags = (body->flags & ~kBodyAsleep) | kBodyWoken;
}

bool AnyAbove(Vec4 v, float limit)
{
    return std::fabs(v.x) > limit || std::fabs(v.y) > limit || std::fabs(v.z) > limit;
}

Vec4 Xyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

// v x limit / |v| with the reciprocal square root estimate, when |v| exceeds the limit.
Vec4 ClampSpeed(Vec4 v, float limit)
{
    float s = Vec4_Dot3(v, v);
    if (!(s > limit * limit))
        return v;
    float inv = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
    Vec4 r = Vec4_Scale(v, inv * limit);
    r.w = v.w;
    return r;
}

// v x |v| x factor, or zero when |v|^2 is at most 2^-23.
Vec4 RestingDamp(Vec4 v, float factor)
{
    float s = Vec4_Dot3(v, v);
    if (s <= kTinyValue)
        return Vec4{0.0f, 0.0f, 0.0f, v.w};
    Vec4 r = Vec4_Scale(v, std::sqrt(s) * factor);
    r.w = v.w;
    return r;
}

} // namespace rigid_body_step

void RigidBody_PrepareStep(RigidBody* body, Vec4* motionMeasure, bool wake)
{
    using namespace rigid_body_step;
    const PhysicsStepSettings& settings = PhysicsStepSettings_Get();
    StepValues sv = Values(body);
    if (settings.momentumLimit != 3.4028235e38f)
    {
        Vec4 p = Vec4_Scale(Xyz(body->linearVelocity), body->material.mass);
        float p2 = Vec4_Dot3(p, p);
        if (p2 > settings.momentumLimit * settings.momentumLimit)
            body->linearVelocity = Vec4_Scale(p, settings.momentumLimit / std::sqrt(p2) * RigidBody_InverseMass(body));
    }
    body->linearVelocity = Vec4_Scale(body->linearVelocity, body->linearDamping);
    body->angularVelocity = Vec4_Scale(body->angularVelocity, body->angularDamping);
    if (wake && (body->flags & kBodyAsleep))
    {
        Wake(body);
        body->quietSteps = 0;
    }
    if ((body->flags & (kBodyPlatformFrozen | kBodyOnPlatform | kBodyTouchedLoosePolygon)) ==
        (kBodyOnPlatform | kBodyTouchedLoosePolygon))
    {
        body->platform = nullptr;
        body->platformStamp = kNoStamp;
        body->platformSeenStamp = kNoStamp;
        body->flags &= ~kBodyOnPlatform;
        if (body->flags & kBodyAsleep)
            Wake(body);
    }
    if (body->platform)
        Body_CarryWithPlatform(body, sv.step, Body_PlatformSpin(body));
    body->flags &= 0xE0FFDFFFu;
    if (AnyAbove(body->linearImpulse, kTinyValue) || AnyAbove(body->angularImpulse, kTinyValue))
        body->flags |= kBodyPushed;
    if (sv.h != body->linearForce.w)
    {
        float k = body->linearForce.w * sv.rate;
        float w = body->linearForce.w;
        body->linearForce = Vec4_Scale(body->linearForce, k * k);
        body->linearForce.w = w;
    }
    bool slow = (body->flags & kBodySlow) == kBodySlow;
    if (body->flags & kBodyAsleep)
    {
        if (!slow && body->quietSteps == 0)
            Wake(body);
    }
    else if (slow)
    {
        if (body->quietSteps != 0xFFFF)
            body->quietSteps += 1;
        if (body->quietSteps == kSleepSteps)
            RigidBody_ResetMotion(body);
    }
    else
    {
        body->quietSteps = 0;
    }
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;

    float measure = 0.0f;
    if (body->minHalfSize > 0.0f)
    {
        Vec4 a = Vec4_Add(Vec4_Scale(sv.gravity, body->gravityScale),
                          Vec4_Scale(body->linearImpulse, RigidBody_InverseMass(body)));
        Vec4 u = Vec4_Add(Vec4_Scale(a, sv.step), body->linearVelocity);
        u = Vec4{std::fabs(u.x), std::fabs(u.y), std::fabs(u.z), 0.0f};
        Vec4 r{0.0f, 0.0f, 0.0f, 0.0f};
        if (body->flags & kBodyRotating)
        {
            Vec4 w =
                Quat_RotateVector(RigidBody_AddAngularImpulse(body, body->angularVelocity, sv.step), body->orientation);
            float d = body->boundingRadius - body->minHalfSize;
            Vec4 c = Vec4_Cross3(w, Vec4{d, d, d, 0.0f});
            r = Vec4{std::fabs(c.x), std::fabs(c.y), std::fabs(c.z), 0.0f};
        }
        Vec4 m = Vec4_Scale(Vec4_Add(Vec4_Scale(r, 0.5f), u), sv.step);
        measure = Vec4_Length3(m) / body->minHalfSize;
    }
    *motionMeasure = Vec4{measure, measure, measure, measure};
}

std::uint32_t RigidBody_ApplyImpulses(RigidBody* body, bool wakeOnImpulse, bool takePlatform)
{
    using namespace rigid_body_step;
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    bool angular = AnyAbove(body->angularImpulse, kTinyValue);
    if (wakeOnImpulse)
    {
        if (!AnyAbove(body->linearImpulse, kTinyImpulse))
            body->linearImpulse = zero;
        else
            Wake(body);
        if (!AnyAbove(body->angularImpulse, kTinyImpulse))
        {
            body->angularImpulse = zero;
            angular = false;
        }
        else
        {
            Wake(body);
        }
    }
    body->linearVelocity =
        Vec4_Add(body->linearVelocity, Xyz(Vec4_Scale(body->linearImpulse, RigidBody_InverseMass(body))));
    if ((body->flags & kBodyRotating) && angular)
    {
        Vec4 local = Quat_InverseRotateVector(body->angularImpulse, body->orientation);
        body->angularVelocity = Vec4_Add(body->angularVelocity, RigidBody_InverseInertiaTimes(body, local));
    }
    if (body->flags & kBodyAsleep)
    {
        float v2 = Vec4_Dot3(body->linearVelocity, body->linearVelocity);
        float w2 = Vec4_Dot3(body->angularVelocity, body->angularVelocity);
        if ((v2 > kLinearSlowSquared && w2 > kAngularSlowSquared) ||
            (body->flags & (kBodyOnPlatform | kBodyTouchedLoosePolygon)) ==
                (kBodyOnPlatform | kBodyTouchedLoosePolygon))
            Wake(body);
    }
    else
    {
        body->position = Vec4_Add(body->position, Xyz(body->positionCorrection));
        if ((body->flags & kBodyPlatformFrozen) == 0 && body->platform &&
            body->platformStamp != body->platformSeenStamp)
        {
            body->platformSeenStamp = body->platformStamp;
            body->flags |= kBodyOnPlatform;
        }
    }
    body->positionCorrection = zero;
    body->linearImpulse = zero;
    body->angularImpulse = zero;
    if (takePlatform)
    {
        body->linearForce.w = Values(body).h;
        if (body->flags & kBodyTouchedLoosePolygon)
            body->linearVelocity = Vec4_Scale(body->linearVelocity, body->velocityScale);
        const PhysicsElement* support = body->supportBody;
        if ((body->flags & kBodyPlatformFrozen) == 0 && support && support->platform)
        {
            bool same =
                body->platform ? body->platformStamp == support->platformStamp : (support->kind & kBodyKindRigid) == 0;
            if (!same)
            {
                body->flags |= kBodyOnPlatform;
                body->platform = support->platform;
                std::uint32_t stamp = support->platformStamp;
                if (stamp == kNoStamp)
                    stamp = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(support->platform));
                body->platformStamp = stamp;
                body->platformSeenStamp = stamp;
            }
        }
    }
    return body->flags;
}

void RigidBody_Integrate(RigidBody* body, std::int32_t restingCount)
{
    using namespace rigid_body_step;
    StepValues sv = Values(body);
    bool rotating = (body->flags & kBodyRotating) != 0;
    body->linearVelocity = ClampSpeed(body->linearVelocity, kLinearSpeedLimit);
    body->angularVelocity = ClampSpeed(body->angularVelocity, kAngularSpeedLimit);
    RigidBody_UpdateRestFlags(body, Vec4_Dot3(body->linearVelocity, body->linearVelocity),
                              Vec4_Dot3(body->angularVelocity, body->angularVelocity));
    if (body->contactCount >= restingCount)
    {
        if ((body->flags & kBodySlow) == kBodySlow)
        {
            body->linearVelocity = RestingDamp(body->linearVelocity, kLinearRestingFactor);
            if (rotating)
                body->angularVelocity = RestingDamp(body->angularVelocity, kAngularRestingFactor);
        }
        if (body->flags & kBodyMovedFast)
        {
            body->linearVelocity = Vec4_Scale(body->linearVelocity, 0.75f);
            body->angularVelocity = Vec4_Scale(body->angularVelocity, 0.9995f);
        }
    }
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    if (body->flags & kBodyAsleep)
    {
        body->linearImpulse = zero;
        body->angularImpulse = zero;
        body->linearForce = zero;
    }
    body->contactCount = 0;
    if ((body->flags & (kBodyAsleep | kBodyPushed)) != kBodyAsleep)
    {
        float timeScale = RigidBody_TimeScale(body);
        float hs = sv.h * timeScale;
        float t = sv.halfH * timeScale;
        Vec4 g = (body->flags & kBodyGravityOff) ? zero : sv.gravity;
        body->previousPosition = body->position;
        Vec4 v = body->linearVelocity;
        body->position = RigidBody_IntegratePosition(body, &v, hs, t, g);
        body->linearVelocity = v;
        if (rotating)
        {
            Vec4 w = body->angularVelocity;
            body->orientation = RigidBody_IntegrateOrientation(&w, body, hs, t);
            body->angularVelocity = w;
            Vec4 world = Quat_RotateVector(w, body->orientation);
            body->bodyAngularVelocity = Vec4{world.x, world.y, world.z, body->bodyAngularVelocity.w};
            if ((body->flags & kBodyFullInertia) == 0)
                body->inverseInertia[1] = body->inverseInertia[0];
        }
        body->flags &= 0xFFFFF000u;
        float v2 = Vec4_Dot3(body->linearVelocity, body->linearVelocity);
        float w2 = Vec4_Dot3(body->angularVelocity, body->angularVelocity);
        if (v2 <= kStillSquared && w2 <= kStillSquared)
            body->flags |= kBodyNearlyStill;
        else
            body->flags &= ~kBodyNearlyStill;
        RigidBody_UpdateRestFlags(body, v2, w2);
        if ((sv.solverFlags & kSolverSimpleIntegration) == 0)
        {
            Vec4 moved = Vec4_Sub(body->position, body->previousPosition);
            float limit = kFastMoveFraction * body->equalVolumeRadius;
            if (Vec4_Dot3(moved, moved) > limit * limit)
                body->flags |= kBodyMovedFast;
        }
    }
    body->linearImpulse = zero;
    body->angularImpulse = zero;
    body->linearForce = zero;
    body->positionCorrection = zero;
}
