#include "physics/engine/rigid_body_step.h"

#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/physics_world.h"

#include <cmath>
#include <xmmintrin.h>

namespace rigid_body_step
{

// The hot path works on SSE values: a Vec4 passed by value between functions costs a store and a
// wider reload each time, which dominates a step of thousands of bodies.
inline __m128 Load(const Vec4& v)
{
    return _mm_load_ps(&v.x);
}
inline void Store(Vec4& d, __m128 m)
{
    _mm_store_ps(&d.x, m);
}
inline __m128 MaskXyz()
{
    return _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
}
inline float Dot3(__m128 a, __m128 b)
{
    __m128 m = _mm_mul_ps(a, b);
    __m128 y = _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 z = _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, y), z));
}
inline __m128 Cross(__m128 a, __m128 b)
{
    __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    __m128 c = _mm_sub_ps(_mm_mul_ps(a, b1), _mm_mul_ps(a1, b));
    return _mm_and_ps(_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1)), MaskXyz());
}
// a (x) b, the Hamilton product.
inline __m128 Hamilton(__m128 a, __m128 b)
{
    __m128 aw = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 bw = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 xyz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(aw, b), _mm_mul_ps(bw, a)), Cross(a, b));
    float w = _mm_cvtss_f32(aw) * _mm_cvtss_f32(bw) - Dot3(a, b);
    return _mm_or_ps(_mm_and_ps(xyz, MaskXyz()), _mm_setr_ps(0.0f, 0.0f, 0.0f, w));
}
// q v q* for a unit q: v + w t + u x t with t = 2 u x v; w lane 0.
inline __m128 Rotate(__m128 v, __m128 q)
{
    __m128 t = Cross(q, v);
    t = _mm_add_ps(t, t);
    __m128 qw = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_and_ps(_mm_add_ps(_mm_add_ps(v, _mm_mul_ps(qw, t)), Cross(q, t)), MaskXyz());
}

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

// x, y, z with w 0, as one register operation (a Vec4 put together a float at a time and then read
// whole stalls the read).
Vec4 Xyz(Vec4 v)
{
    return Vec4_FromM128(_mm_and_ps(Vec4_Load(v), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))));
}

// v x limit / |v| with the reciprocal square root estimate, when |v| exceeds the limit (w kept).
__m128 ClampSpeed(__m128 v, float limit)
{
    float s = Dot3(v, v);
    if (!(s > limit * limit))
        return v;
    float k = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s))) * limit;
    return _mm_mul_ps(v, _mm_setr_ps(k, k, k, 1.0f));
}

// v x |v| x factor, or zero when |v|^2 is at most 2^-23 (w kept).
__m128 RestingDamp(__m128 v, float factor)
{
    float s = Dot3(v, v);
    float k = s <= kTinyValue ? 0.0f : std::sqrt(s) * factor;
    return _mm_mul_ps(v, _mm_setr_ps(k, k, k, 1.0f));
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
        __m128 a = _mm_add_ps(_mm_mul_ps(Load(sv.gravity), _mm_set1_ps(body->gravityScale)),
                              _mm_mul_ps(Load(body->linearImpulse), _mm_set1_ps(RigidBody_InverseMass(body))));
        __m128 absMask = _mm_castsi128_ps(_mm_setr_epi32(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0));
        __m128 u = _mm_and_ps(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(sv.step)), Load(body->linearVelocity)), absMask);
        __m128 r = _mm_setzero_ps();
        if (body->flags & kBodyRotating)
        {
            __m128 w = AnyAbove(body->angularImpulse, kTinyValue)
                           ? Load(RigidBody_AddAngularImpulse(body, body->angularVelocity, sv.step))
                           : Load(body->angularVelocity);
            w = Rotate(w, Load(body->orientation));
            float d = body->boundingRadius - body->minHalfSize;
            r = _mm_and_ps(Cross(w, _mm_set1_ps(d)), absMask);
        }
        __m128 m = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(0.5f)), u), _mm_set1_ps(sv.step));
        measure = std::sqrt(Dot3(m, m)) / body->minHalfSize;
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
    __m128 v = Load(body->linearVelocity);
    __m128 w = Load(body->angularVelocity);
    v = ClampSpeed(v, kLinearSpeedLimit);
    w = ClampSpeed(w, kAngularSpeedLimit);
    RigidBody_UpdateRestFlags(body, Dot3(v, v), Dot3(w, w));
    if (body->contactCount >= restingCount)
    {
        if ((body->flags & kBodySlow) == kBodySlow)
        {
            v = RestingDamp(v, kLinearRestingFactor);
            if (rotating)
                w = RestingDamp(w, kAngularRestingFactor);
        }
        if (body->flags & kBodyMovedFast)
        {
            v = _mm_mul_ps(v, _mm_set1_ps(0.75f));
            w = _mm_mul_ps(w, _mm_set1_ps(0.9995f));
        }
    }
    const __m128 zero = _mm_setzero_ps();
    if (body->flags & kBodyAsleep)
    {
        Store(body->linearImpulse, zero);
        Store(body->angularImpulse, zero);
        Store(body->linearForce, zero);
    }
    body->contactCount = 0;
    if ((body->flags & (kBodyAsleep | kBodyPushed)) != kBodyAsleep)
    {
        float timeScale = RigidBody_TimeScale(body);
        float hs = sv.h * timeScale;
        float t = sv.halfH * timeScale;
        __m128 g = (body->flags & kBodyGravityOff) ? zero : Load(sv.gravity);
        __m128 position = Load(body->position);
        Store(body->previousPosition, position);
        __m128 a = _mm_add_ps(_mm_mul_ps(_mm_add_ps(Load(body->linearForce), Load(body->linearImpulse)),
                                         _mm_set1_ps(RigidBody_InverseMass(body))),
                              _mm_mul_ps(g, _mm_set1_ps(body->gravityScale)));
        a = _mm_and_ps(a, MaskXyz());
        __m128 step = _mm_mul_ps(_mm_add_ps(v, _mm_mul_ps(a, _mm_set1_ps(t))), _mm_set1_ps(hs));
        __m128 moved = _mm_and_ps(step, MaskXyz());
        Store(body->position, _mm_add_ps(position, moved));
        v = _mm_add_ps(v, _mm_mul_ps(a, _mm_set1_ps(hs)));
        if (rotating)
        {
            __m128 spin =
                _mm_or_ps(_mm_and_ps(_mm_mul_ps(w, _mm_set1_ps(t)), MaskXyz()), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
            __m128 q = Hamilton(Load(body->orientation), spin);
            q = _mm_div_ps(q,
                           _mm_set1_ps(std::sqrt(_mm_cvtss_f32(_mm_add_ss(
                               _mm_set_ss(Dot3(q, q)), _mm_mul_ss(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)),
                                                                  _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3))))))));
            Store(body->orientation, q);
            if (AnyAbove(body->angularImpulse, kTinyValue))
            {
                Vec4 wv;
                Store(wv, w);
                w = Load(RigidBody_AddAngularImpulse(body, wv, hs));
            }
            __m128 world = Rotate(w, q);
            __m128 keepW = _mm_and_ps(Load(body->bodyAngularVelocity), _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1)));
            Store(body->bodyAngularVelocity, _mm_or_ps(world, keepW));
            if ((body->flags & kBodyFullInertia) == 0)
                body->inverseInertia[1] = body->inverseInertia[0];
        }
        body->flags &= 0xFFFFF000u;
        float v2 = Dot3(v, v);
        float w2 = Dot3(w, w);
        if (v2 <= kStillSquared && w2 <= kStillSquared)
            body->flags |= kBodyNearlyStill;
        else
            body->flags &= ~kBodyNearlyStill;
        RigidBody_UpdateRestFlags(body, v2, w2);
        if ((sv.solverFlags & kSolverSimpleIntegration) == 0)
        {
            float limit = kFastMoveFraction * body->equalVolumeRadius;
            if (Dot3(moved, moved) > limit * limit)
                body->flags |= kBodyMovedFast;
        }
    }
    Store(body->linearVelocity, v);
    Store(body->angularVelocity, w);
    Store(body->linearImpulse, zero);
    Store(body->angularImpulse, zero);
    Store(body->linearForce, zero);
    Store(body->positionCorrection, zero);
}
