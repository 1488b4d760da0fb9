#include "physics/engine/physics_contact.h"

#include "core/diagnostics.h"
#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/compound_body.h"
#include "physics/engine/contact_helpers.h"
#include "physics/engine/physics_world.h"

#include <bit>
#include <cmath>
#include <utility>

namespace physics_contact
{

std::uint32_t Bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}
float Float(std::uint32_t u)
{
    return std::bit_cast<float>(u);
}
// x, y, z with w 0, as one register operation (a Vec4 put together a float at a time and then read
// whole stalls the read).
Vec4 Xyz(Vec4 v)
{
    return Vec4_FromM128(_mm_and_ps(Vec4_Load(v), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))));
}
bool AllTiny(Vec4 v, float limit)
{
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

std::uint32_t Group(const PhysicsElement* e)
{
    return e->kind & ~0xFFu;
}

// The velocity of a platform at a point: its linear velocity plus its world spin crossed with the arm.
Vec4 PlatformVelocityAt(const MotionRecord* platform, Vec4 point, const PhysicsSubWorld* sub, bool useStoredSpin)
{
    Vec4 spin =
        useStoredSpin && sub ? sub->platformSpin : Quat_RotateVector(platform->angularVelocity, platform->orientation);
    return Xyz(Vec4_Add(platform->linearVelocity, Vec4_Cross3(spin, Vec4_Sub(point, platform->position))));
}

// The platform terms of a dynamic body A against a static body B: A's velocity kept relative to the
// platform it rides; a body on no platform takes over a moving static body's platform.
Vec4 PlatformTerms(PhysicsElement* a, const PhysicsElement* b, Vec4 v, Vec4 pointA, const PhysicsSubWorld* sub)
{
    bool stored = sub && (sub->solverFlags & kSolverOneOwner) != 0;
    if ((a->flags & kBodyOnPlatform) && a->platform)
    {
        if (!b->platform)
            return Vec4_Add(v, PlatformVelocityAt(a->platform, pointA, sub, false));
        if (b->platformStamp != a->platformStamp)
            return Vec4_Sub(Vec4_Add(v, PlatformVelocityAt(a->platform, pointA, sub, false)),
                            PlatformVelocityAt(b->platform, pointA, sub, stored));
        return v;
    }
    if (b->platform)
    {
        v = Vec4_Sub(v, PlatformVelocityAt(b->platform, pointA, sub, stored));
        if ((a->flags & kBodyPlatformFrozen) == 0)
        {
            a->platform = b->platform;
            a->platformStamp = b->platformStamp;
            a->platformSeenStamp = b->platformStamp;
        }
    }
    return v;
}

void Count(PhysicsSubWorld* sub, ContactCounter counter)
{
    if (sub)
        sub->contactCounters[counter] += 1;
}

// One dynamic side of a rigid response.
struct Side
{
    RigidBody* rigid = nullptr;
    PointMassBody* pointMass = nullptr;
    Vec4 arm{};
    float inverseMass = 0.0f;
    float h = 0.0f;

    Vec4 Velocity() const
    {
        if (pointMass)
            return Xyz(pointMass->linearVelocity);
        Vec4 v = Xyz(rigid->linearVelocity);
        if (rigid->flags & kBodyRotating)
            v = Vec4_Add(v, Vec4_Cross3(rigid->bodyAngularVelocity, arm));
        return v;
    }
    float AngularTerm(Vec4 n) const
    {
        if (!rigid || rigid->kind == kBodySphere || (rigid->flags & kBodyRotating) == 0)
            return 0.0f;
        Vec4 t = RigidBody_ApplyInverseInertia(rigid, Vec4_Cross3(arm, n));
        return Vec4_Dot3(n, Vec4_Cross3(t, arm));
    }
};

Side RigidSide(RigidBody* body, Vec4 point)
{
    Side s;
    s.rigid = body;
    s.arm = Xyz(Vec4_Sub(point, body->position));
    s.inverseMass = RigidBody_InverseMass(body);
    return s;
}

Side PointMassSide(PointMassBody* body, Vec4 point)
{
    Side s;
    s.pointMass = body;
    s.arm = Xyz(Vec4_Sub(point, body->position));
    s.inverseMass = body->material.density;
    return s;
}

float ShareFactor(const Side& s, float p)
{
    if (!s.rigid || !(s.rigid->minHalfSize > 0.0f))
        return 0.0f;
    return Physics_Min(p / s.rigid->minHalfSize, 1.0f);
}

// A rigid side is not marked pushed here: a sleeping box under an awake one would then be integrated
// (gravity included) while its own ground contacts are not generated, sink, and wake the whole stack
// again. Its velocity still takes the contact impulse, and a real shove wakes it by speed.
void AddCorrection(Side& s, Vec4 force, Vec4 correction)
{
    if (s.rigid)
    {
        s.rigid->linearForce = Vec4_Add(s.rigid->linearForce, Xyz(force));
        s.rigid->positionCorrection = Vec4_Add(s.rigid->positionCorrection, Xyz(correction));
    }
    else
    {
        s.pointMass->positionCorrection = Vec4_Add(s.pointMass->positionCorrection, Xyz(correction));
        s.pointMass->flags |= kBodyPushed;
    }
}

void AddImpulse(Side& s, Vec4 j, float restitution, float vn, Vec4 weightedNormal)
{
    if (s.rigid)
    {
        s.rigid->linearImpulse = Vec4_Add(s.rigid->linearImpulse, Xyz(j));
        if (s.rigid->flags & kBodyRotating)
            s.rigid->angularImpulse = Vec4_Add(s.rigid->angularImpulse, Vec4_Cross3(s.arm, j));
        s.rigid->flags |= kBodyContactImpulse;
        return;
    }
    // A point-mass side takes the restitution term on its velocity directly.
    s.pointMass->linearVelocity = Vec4_Sub(s.pointMass->linearVelocity, Vec4_Scale(weightedNormal, restitution * vn));
    s.pointMass->flags |= kBodyContactImpulse;
}

// The shared scheme of the rigid responses; b null for a static B.
// How a pair's position correction is split: the body on top takes the smaller share, so a stack
// settles downwards; side by side both take half the correction at half strength.
// Which of the three cases applies depends on how the pair was found, in no order a branch could learn:
// the factors come from a table, a factor of 1 giving the value itself bit for bit.
void PairCorrectionShares(std::uint32_t flags, float e, float* eA, float* eB, float* m)
{
    static_assert(kContactBAbove == kContactAAbove << 1, "the two relation bits index the table side by side");
    struct Shares
    {
        float a, b, m;
    };
    // By relation bits: none, A above, B above, both (A above wins).
    static constexpr Shares kShares[4] = {
        {1.0f, 1.0f, 0.5f}, {0.7f, 0.3f, 1.0f}, {0.3f, 0.7f, 1.0f}, {0.7f, 0.3f, 1.0f}};
    const Shares& s = kShares[(flags / kContactAAbove) & 3u];
    *eA = s.a * e;
    *eB = s.b * e;
    *m *= s.m;
}

std::int32_t ResolveRigid(PhysicsContact* c, Side a, Side* b, const PhysicsElement* staticB, Vec4 set)
{
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    Vec4 n = Xyz(c->normal);
    float weight = c->normal.w;
    float r = Contact_RestitutionFactor(c);
    float f = Contact_Friction(c);
    PhysicsElement* aElement = a.rigid ? static_cast<PhysicsElement*>(a.rigid) : a.pointMass;
    Vec4 v = a.Velocity();
    if (b)
        v = Vec4_Sub(v, b->Velocity());
    else
        v = PlatformTerms(aElement, staticB, v, c->pointA, sub);
    float vn = Vec4_Dot3(v, n);
    if (vn > 0.0f)
        return 0;

    Vec4 d = Xyz(Vec4_Sub(c->pointB, c->pointA));
    if (!AllTiny(d, kTinyValue))
    {
        bool still = (aElement->flags & kBodyNearlyStill) != 0;
        if (b)
        {
            const PhysicsElement* bElement = b->rigid ? static_cast<PhysicsElement*>(b->rigid) : b->pointMass;
            still = still && (bElement->flags & kBodyNearlyStill) != 0;
        }
        Vec4 u;
        float p, s;
        if (still && (c->flags & kContactCorrectAlongNormal) == 0)
        {
            p = Vec4_Length3(d);
            u = Vec4_Scale(d, 1.0f / p);
            s = Physics_Min(vn, 0.0f);
        }
        else
        {
            u = n;
            p = Vec4_Dot3(d, n);
            s = vn;
        }
        float m = Physics_Max(set.y * s + set.x * p, 0.0f);
        a.h = ShareFactor(a, p);
        if (!b)
        {
            float mass = a.rigid ? a.rigid->material.mass : a.pointMass->material.mass;
            AddCorrection(a, Vec4_Scale(u, weight * m * mass * (1.0f - a.h)),
                          Vec4_Scale(n, weight * Vec4_Dot3(d, n) * (set.z + a.h)));
        }
        else
        {
            b->h = ShareFactor(*b, p);
            float eA, eB;
            PairCorrectionShares(c->flags, weight / (a.inverseMass + b->inverseMass), &eA, &eB, &m);
            AddCorrection(a, Vec4_Scale(u, (1.0f - a.h) * eA * m),
                          Vec4_Scale(u, a.inverseMass * eA * p * (set.z + a.h)));
            AddCorrection(*b, Vec4_Scale(u, -(1.0f - b->h) * eB * m),
                          Vec4_Scale(u, -b->inverseMass * eB * p * (set.z + b->h)));
        }
    }

    float k = a.inverseMass + a.AngularTerm(n);
    if (b)
        k += b->inverseMass + b->AngularTerm(n);
    Vec4 weightedNormal = Vec4_Scale(n, weight);
    Vec4 j{0.0f, 0.0f, 0.0f, 0.0f};
    if (k > 0.0f)
    {
        j = Vec4_Scale(weightedNormal, -r * vn / k);
        Vec4 vt = Vec4_Sub(v, Vec4_Scale(n, vn));
        if (!AllTiny(vt, kTinyImpulse))
        {
            float t = Vec4_Length3(vt);
            j = Vec4_Sub(j, Vec4_Scale(vt, f * r / k * Physics_Min(t, -vn) * weight / t));
        }
    }
    AddImpulse(a, j, r, vn, weightedNormal);
    if (a.pointMass)
    {
        Vec4 vt = Vec4_Sub(v, Vec4_Scale(n, vn));
        a.pointMass->linearVelocity =
            Vec4_Sub(a.pointMass->linearVelocity, Vec4_Scale(vt, weight * std::fmin(f, 1.0f)));
    }
    if (b)
        AddImpulse(*b, Vec4_Scale(j, -1.0f), r, -vn, Vec4_Scale(weightedNormal, -1.0f));

    PhysicsElement* bElement =
        b ? (b->rigid ? static_cast<PhysicsElement*>(b->rigid) : b->pointMass) : const_cast<PhysicsElement*>(staticB);
    if (a.rigid)
        RigidBody_RecordSupport(a.rigid, bElement, c->pointB, n);
    else
        PointMassBody_RecordSupport(a.pointMass, bElement, c->pointB, n);
    if (b && b->rigid)
        RigidBody_RecordSupport(b->rigid, aElement, c->pointA, Vec4_Scale(n, -1.0f));
    return 1;
}

// The rigid pair response on SSE values: the same steps, products and sums in the same order as
// ResolveRigid with two rigid sides (each lane works as the scalar form does), without the side
// records and the vectors passing through memory between them. Two boxes resting in a stack go
// through here several times per body and sub-step.
namespace pair_sse
{

[[gnu::always_inline]] inline __m128 Load(const Vec4& v)
{
    return _mm_load_ps(&v.x);
}
[[gnu::always_inline]] inline __m128 Xyz(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}
[[gnu::always_inline]] inline float Dot3(__m128 a, __m128 b)
{
    const __m128 m = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1))),
                                    _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2))));
}
// a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x; w 0 (Vec4_Cross3).
[[gnu::always_inline]] inline __m128 Cross(__m128 a, __m128 b)
{
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b1), _mm_mul_ps(a1, b));
    return Xyz(_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1)));
}
[[gnu::always_inline]] inline __m128 Scale(__m128 v, float s)
{
    return _mm_mul_ps(v, _mm_set1_ps(s));
}
[[gnu::always_inline]] inline bool AllTiny(__m128 v, float limit)
{
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(limit))) & 7) == 7;
}
[[gnu::always_inline]] inline float Sqrt(float x)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
}

struct Body
{
    RigidBody* rigid;
    __m128 arm;
    float inverseMass;
    bool rotating;

    Body(RigidBody* body, const Vec4& point)
        : rigid(body), arm(Xyz(_mm_sub_ps(Load(point), Load(body->position)))),
          inverseMass(RigidBody_InverseMass(body)), rotating((body->flags & kBodyRotating) != 0)
    {
    }
    __m128 Velocity() const
    {
        const __m128 v = Xyz(Load(rigid->linearVelocity));
        return rotating ? _mm_add_ps(v, Cross(Load(rigid->bodyAngularVelocity), arm)) : v;
    }
    float AngularTerm(__m128 n) const
    {
        if (rigid->kind == kBodySphere || !rotating)
            return 0.0f;
        const __m128 c = Cross(arm, n);
        __m128 t;
        if (rigid->flags & kBodyFullInertia)
            t = Load(RigidBody_ApplyInverseInertia(rigid, Vec4_FromM128(c)));
        else
            t = Xyz(_mm_mul_ps(Load(rigid->inverseInertia[1]), c));
        return Dot3(n, Cross(t, arm));
    }
    void AddCorrection(__m128 force, __m128 correction) const
    {
        _mm_store_ps(&rigid->linearForce.x, _mm_add_ps(Load(rigid->linearForce), Xyz(force)));
        _mm_store_ps(&rigid->positionCorrection.x, _mm_add_ps(Load(rigid->positionCorrection), Xyz(correction)));
    }
    void AddImpulse(__m128 j) const
    {
        _mm_store_ps(&rigid->linearImpulse.x, _mm_add_ps(Load(rigid->linearImpulse), Xyz(j)));
        if (rigid->flags & kBodyRotating)
            _mm_store_ps(&rigid->angularImpulse.x, _mm_add_ps(Load(rigid->angularImpulse), Cross(arm, j)));
        rigid->flags |= kBodyContactImpulse;
    }
};

// The axis a penetration d is corrected along, with its depth and the speed that counts: the gap
// itself and only a closing speed when both sides are nearly still, else the contact normal.
struct CorrectionAxis
{
    __m128 u;
    float depth;
    float speed;
};
[[gnu::always_inline]] inline CorrectionAxis CorrectionAxisOf(__m128 d, __m128 n, float vn, bool alongGap)
{
    if (alongGap)
    {
        const float p = Sqrt(Dot3(d, d));
        return {Scale(d, 1.0f / p), p, Physics_Min(vn, 0.0f)};
    }
    return {n, Dot3(d, n), vn};
}

[[gnu::always_inline]] inline std::int32_t ResolveInline(PhysicsContact* c, RigidBody* bodyA, RigidBody* bodyB,
                                                         const Vec4& set)
{
    const Body a(bodyA, c->pointA), b(bodyB, c->pointB);
    const __m128 n = Xyz(Load(c->normal));
    const float weight = c->normal.w;
    const float r = Contact_RestitutionFactor(c);
    const float f = Contact_Friction(c);
    const __m128 v = _mm_sub_ps(a.Velocity(), b.Velocity());
    const float vn = Dot3(v, n);
    if (vn > 0.0f)
        return 0;

    const __m128 d = Xyz(_mm_sub_ps(Load(c->pointB), Load(c->pointA)));
    if (!AllTiny(d, kTinyValue))
    {
        const bool still = (bodyA->flags & bodyB->flags & kBodyNearlyStill) != 0;
        const CorrectionAxis axis = CorrectionAxisOf(d, n, vn, still && (c->flags & kContactCorrectAlongNormal) == 0);
        const __m128 u = axis.u;
        const float p = axis.depth, s = axis.speed;
        float m = Physics_Max(set.y * s + set.x * p, 0.0f);
        // Both sides' shares (Share) in one division: p over each minimum half size, at most 1 (minps
        // gives fmin's result, 1 for a NaN quotient), 0 for a side without a positive half size.
        const __m128 halves = _mm_setr_ps(bodyA->minHalfSize, bodyB->minHalfSize, 1.0f, 1.0f);
        const __m128 shares = _mm_and_ps(_mm_min_ps(_mm_div_ps(_mm_set1_ps(p), halves), _mm_set1_ps(1.0f)),
                                         _mm_cmpgt_ps(halves, _mm_setzero_ps()));
        const float hA = _mm_cvtss_f32(shares),
                    hB = _mm_cvtss_f32(_mm_shuffle_ps(shares, shares, _MM_SHUFFLE(1, 1, 1, 1)));
        float eA, eB;
        physics_contact::PairCorrectionShares(c->flags, weight / (a.inverseMass + b.inverseMass), &eA, &eB, &m);
        a.AddCorrection(Scale(u, (1.0f - hA) * eA * m), Scale(u, a.inverseMass * eA * p * (set.z + hA)));
        b.AddCorrection(Scale(u, -(1.0f - hB) * eB * m), Scale(u, -b.inverseMass * eB * p * (set.z + hB)));
    }

    float k = a.inverseMass + a.AngularTerm(n);
    k += b.inverseMass + b.AngularTerm(n);
    const __m128 weightedNormal = Scale(n, weight);
    __m128 j = _mm_setzero_ps();
    if (k > 0.0f)
    {
        j = Scale(weightedNormal, -r * vn / k);
        const __m128 vt = _mm_sub_ps(v, Scale(n, vn));
        if (!AllTiny(vt, kTinyImpulse))
        {
            const float t = Sqrt(Dot3(vt, vt));
            j = _mm_sub_ps(j, Scale(vt, f * r / k * Physics_Min(t, -vn) * weight / t));
        }
    }
    a.AddImpulse(j);
    b.AddImpulse(Scale(j, -1.0f));
    Vec4 normal = Vec4_FromM128(n);
    RigidBody_RecordSupport(bodyA, bodyB, c->pointB, normal);
    RigidBody_RecordSupport(bodyB, bodyA, c->pointA, Vec4_Scale(normal, -1.0f));
    return 1;
}

std::int32_t Resolve(PhysicsContact* c, RigidBody* bodyA, RigidBody* bodyB, Vec4 set)
{
    return ResolveInline(c, bodyA, bodyB, set);
}

// ResolveRigid of a rigid A against a static B when neither side brings a platform velocity (B has no
// platform, A rides none), on SSE values: the same steps, products and sums in the same order. Every
// box resting on the ground goes through here each sub-step.
std::int32_t ResolveStatic(PhysicsContact* c, RigidBody* bodyA, PhysicsElement* staticB, const Vec4& set)
{
    const Body a(bodyA, c->pointA);
    const __m128 n = Xyz(Load(c->normal));
    const float weight = c->normal.w;
    const float r = Contact_RestitutionFactor(c);
    const float f = Contact_Friction(c);
    const __m128 v = a.Velocity();
    const float vn = Dot3(v, n);
    if (vn > 0.0f)
        return 0;

    const __m128 d = Xyz(_mm_sub_ps(Load(c->pointB), Load(c->pointA)));
    if (!AllTiny(d, kTinyValue))
    {
        const CorrectionAxis axis = CorrectionAxisOf(
            d, n, vn, (bodyA->flags & kBodyNearlyStill) != 0 && (c->flags & kContactCorrectAlongNormal) == 0);
        const __m128 u = axis.u;
        const float p = axis.depth, s = axis.speed;
        const float m = Physics_Max(set.y * s + set.x * p, 0.0f);
        const float h = bodyA->minHalfSize > 0.0f ? Physics_Min(p / bodyA->minHalfSize, 1.0f) : 0.0f;
        const float mass = bodyA->material.mass;
        a.AddCorrection(Scale(u, weight * m * mass * (1.0f - h)), Scale(n, weight * Dot3(d, n) * (set.z + h)));
    }

    const float k = a.inverseMass + a.AngularTerm(n);
    __m128 j = _mm_setzero_ps();
    if (k > 0.0f)
    {
        j = Scale(Scale(n, weight), -r * vn / k);
        const __m128 vt = _mm_sub_ps(v, Scale(n, vn));
        if (!AllTiny(vt, kTinyImpulse))
        {
            const float t = Sqrt(Dot3(vt, vt));
            j = _mm_sub_ps(j, Scale(vt, f * r / k * Physics_Min(t, -vn) * weight / t));
        }
    }
    a.AddImpulse(j);
    RigidBody_RecordSupport(bodyA, staticB, c->pointB, Vec4_FromM128(n));
    return 1;
}

} // namespace pair_sse

// Contact_Resolve of a record between a box of the dynamic list and a static box of the primitive
// list, neither on a platform, in the sub-world that owns the records: the same flip, response, flags
// and count, without the general dispatch. False, untouched, for any other record.
bool ResolveBoxOnStatic(PhysicsSubWorld* sub, PhysicsContact* c)
{
    const std::uint32_t refA = Contact_RefA(c), refB = Contact_RefB(c);
    const std::uint32_t dynamicRef = static_cast<std::uint32_t>(kListDynamic) << 16;
    const std::uint32_t staticRef = static_cast<std::uint32_t>(kListPrimitives) << 16;
    bool staticFirst;
    if ((refA & 0xFFFF0000u) == dynamicRef && (refB & 0xFFFF0000u) == staticRef)
        staticFirst = false;
    else if ((refA & 0xFFFF0000u) == staticRef && (refB & 0xFFFF0000u) == dynamicRef)
        staticFirst = true;
    else
        return false;
    const SubWorldListHeader &dynamic = sub->lists[kListDynamic], &statics = sub->lists[kListPrimitives];
    const std::uint32_t slotA = (staticFirst ? refB : refA) & 0xFFFFu, slotB = (staticFirst ? refA : refB) & 0xFFFFu;
    if (c->step != sub->id || !dynamic.items || !statics.items || slotA >= dynamic.count || slotB >= statics.count)
        return false;
    PhysicsElement* a = static_cast<PhysicsElement* const*>(dynamic.items)[slotA];
    PhysicsElement* b = static_cast<PhysicsElement* const*>(statics.items)[slotB];
    if (!a || !b || a->kind != kBodyBox || physics_contact::Group(b) != kBodyKindStatic || b->platform ||
        ((a->flags & kBodyOnPlatform) && a->platform))
        return false;
    if (c->flags & kContactDisabled)
        return true;
    if (staticFirst)
        Contact_Flip(c);
    if (!physics_contact::pair_sse::ResolveStatic(c, static_cast<RigidBody*>(a), b, sub->contactSets[1]))
        return true;
    a->flags |= kBodyTouchedStatic;
    sub->contactCounters[kCounterRigidStatic] += 1;
    return true;
}

template <typename Body>
void RecordSupport(Body* body, PhysicsElement* partner, Vec4 point, Vec4 normal)
{
    // A static support stays once taken; a dynamic one is replaced by the latest contact.
    if (!body->supportBody || (body->supportBody->kind & kBodyKindMoving) != 0)
    {
        body->supportBody = partner;
        body->supportPoint = Xyz(point);
        body->supportNormal = Xyz(normal);
    }
    // The count saturates at 255 and the peak follows it, as selects rather than branches.
    const std::uint8_t count = static_cast<std::uint8_t>(body->contactCount + (body->contactCount != 255));
    body->contactCount = count;
    body->peakContactCount = count > body->peakContactCount ? count : body->peakContactCount;
}

// Flags of a dynamic body that touched a static body of group 0x200 or 0x400.
std::uint32_t StaticTouchFlag(const PhysicsElement* b)
{
    if (Group(b) == kBodyKindStatic)
        return kBodyTouchedStatic;
    return b->platform ? kBodyTouchedPlatformPolygon : kBodyTouchedLoosePolygon;
}

} // namespace physics_contact

PhysicsContact Contact_Make(const PhysicsSubWorld* subWorld, std::uint32_t refA, std::uint32_t refB, Vec4 normal,
                            Vec4 pointA, Vec4 pointB, float weight)
{
    PhysicsContact c{};
    c.normal = Vec4{normal.x, normal.y, normal.z, weight};
    c.pointA = Vec4{pointA.x, pointA.y, pointA.z, std::bit_cast<float>(refA)};
    c.pointB = Vec4{pointB.x, pointB.y, pointB.z, std::bit_cast<float>(refB)};
    c.step = subWorld ? subWorld->id : 0xFFFFFFFFu;
    return c;
}

float Contact_RestitutionFactor(const PhysicsContact* contact)
{
    return physics_contact::Float(contact->coefficients[0]);
}

float Contact_Friction(const PhysicsContact* contact)
{
    return physics_contact::Float(contact->coefficients[1]);
}

void Contact_Flip(PhysicsContact* c)
{
    c->normal = Vec4{-c->normal.x, -c->normal.y, -c->normal.z, c->normal.w};
    std::swap(c->pointA, c->pointB);
    std::uint32_t f = c->flags;
    if (f & (kContactAAbove | kContactBAbove))
        f ^= kContactAAbove | kContactBAbove;
    f |= ((f >> 20) & 0xFu) << 24;
    f |= ((f >> 16) & 0xFu) << 12;
    f &= ~0x00FF0000u;
    c->flags = f;
}

namespace physics_contact
{

const PhysicsMaterial* MaterialOf(const PhysicsElement* e)
{
    if (e->kind & kBodyKindRigid)
        return &static_cast<const RigidBody*>(e)->material;
    if (e->kind & kBodyKindPointMass)
        return &static_cast<const PointMassBody*>(e)->material;
    return &static_cast<const StaticBody*>(e)->material;
}

} // namespace physics_contact

void Contact_CombineMaterials(PhysicsContact* c)
{
    const PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    const PhysicsElement* a = PhysicsSubWorld_ResolveRef(sub, Contact_RefA(c));
    const PhysicsElement* b = PhysicsSubWorld_ResolveRef(sub, Contact_RefB(c));
    if (!a || !b)
        return;
    Contact_CombineMaterialsOf(c, a, b);
}

void Contact_CombineMaterialsOf(PhysicsContact* c, const PhysicsElement* a, const PhysicsElement* b)
{
    float restitution, friction;
    const std::uint32_t staticKinds = kBodyKindStatic | kBodyKindTemporary;
    if ((a->kind & staticKinds) || (b->kind & staticKinds))
    {
        const PhysicsElement* dynamic = (a->kind & staticKinds) ? b : a;
        const PhysicsElement* fixed = dynamic == a ? b : a;
        const PhysicsMaterial* md = physics_contact::MaterialOf(dynamic);
        const PhysicsMaterial* ms = physics_contact::MaterialOf(fixed);
        float fs = (dynamic->flags & kBodyNearlyStill) ? ms->density : ms->friction;
        friction = std::sqrt(md->friction * fs);
        restitution =
            (md->restitution + ms->restitution) * PhysicsStepSettings_Get().contactRestitutionScale * 0.5f + 1.0f;
    }
    else
    {
        const PhysicsMaterial* ma = physics_contact::MaterialOf(a);
        const PhysicsMaterial* mb = physics_contact::MaterialOf(b);
        friction = std::sqrt(ma->friction * mb->friction);
        // Both nearly still or not follows the stack's settling, not a pattern: the factor is looked up
        // (x 1 is x) rather than branched on, which the compiler does for a select.
        static constexpr float kStillFactor[2] = {1.0f, 1.8f};
        friction *= kStillFactor[(a->flags & b->flags & kBodyNearlyStill) != 0];
        restitution = (ma->restitution + mb->restitution) * 0.5f + 1.0f;
    }
    c->coefficients[0] = physics_contact::Bits(restitution);
    c->coefficients[1] = physics_contact::Bits(friction);
}

void RigidBody_RecordSupport(RigidBody* body, PhysicsElement* partner, Vec4 point, Vec4 normal)
{
    physics_contact::RecordSupport(body, partner, point, normal);
}

void PointMassBody_RecordSupport(PointMassBody* body, PhysicsElement* partner, Vec4 point, Vec4 normal)
{
    physics_contact::RecordSupport(body, partner, point, normal);
}

void PointMassBody_CountContactPair(PointMassBody* a, PointMassBody* b)
{
    for (PointMassBody* body : {a, b})
    {
        if (body->contactCount != 255)
            body->contactCount += 1;
        if (body->contactCount > body->peakContactCount)
            body->peakContactCount = body->contactCount;
    }
}

Vec4 RigidBody_ApplyInverseInertia(const RigidBody* body, Vec4 v)
{
    if (body->flags & kBodyFullInertia)
    {
        Vec4 local = Quat_InverseRotateVector(v, body->orientation);
        return Quat_RotateVector(RigidBody_InverseInertiaTimes(body, local), body->orientation);
    }
    const Vec4& d = body->inverseInertia[1];
    return Vec4{d.x * v.x, d.y * v.y, d.z * v.z, 0.0f};
}

std::int32_t Contact_ResolvePointMassPair(PointMassBody* b, PointMassBody* a, PhysicsContact* c)
{
    using namespace physics_contact;
    Vec4 n = Xyz(c->normal);
    Vec4 weighted = Vec4_Scale(n, c->normal.w);
    float h = Vec4_Dot3(Vec4_Sub(c->pointB, c->pointA), n);
    float wA = a->material.density, wB = b->material.density;
    float sA = 0.5f, sB = 0.5f;
    if (!((a->flags | b->flags) & kBodyFullInertia) && wA + wB > 0.0f)
        sA = wA / (wA + wB), sB = wB / (wA + wB);
    if ((a->flags | b->flags) & 0x40000u)
    {
        if (a->separationLimit <= sA * h || b->separationLimit <= sB * h)
            return 0;
    }
    Vec4 vA = a->linearVelocity, vB = b->linearVelocity;
    a->positionCorrection = Vec4_Add(a->positionCorrection, Vec4_Scale(weighted, sA * h));
    b->positionCorrection = Vec4_Sub(b->positionCorrection, Vec4_Scale(weighted, sB * h));
    a->flags |= kBodyPushed;
    b->flags |= kBodyPushed;
    PointMassBody_RecordSupport(a, b, c->pointB, n);
    PointMassBody_RecordSupport(b, a, c->pointA, Vec4_Scale(n, -1.0f));
    float u = Vec4_Dot3(Vec4_Sub(vA, vB), n);
    if (u < 0.0f)
    {
        float r = Contact_RestitutionFactor(c);
        a->linearVelocity = Vec4_Sub(a->linearVelocity, Vec4_Scale(weighted, u * sA * r));
        b->linearVelocity = Vec4_Add(b->linearVelocity, Vec4_Scale(weighted, u * sB * r));
        a->flags |= kBodyContactImpulse;
        b->flags |= kBodyContactImpulse;
    }
    return 1;
}

std::int32_t Contact_ResolvePointMassStatic(PhysicsContact* c, PointMassBody* a, StaticBody* b)
{
    using namespace physics_contact;
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    Vec4 n = Xyz(c->normal);
    Vec4 weighted = Vec4_Scale(n, c->normal.w);
    Vec4 v = PlatformTerms(a, b, Xyz(a->linearVelocity), c->pointA, sub);
    float depth = Vec4_Dot3(Vec4_Sub(c->pointB, c->pointA), n);
    a->positionCorrection = Vec4_Add(a->positionCorrection, Vec4_Scale(weighted, depth));
    a->flags |= kBodyPushed;
    PointMassBody_RecordSupport(a, b, c->pointB, n);
    float vn = Vec4_Dot3(v, n);
    if (vn < 0.0f)
    {
        float r = Contact_RestitutionFactor(c);
        float f = std::fmin(Contact_Friction(c), 1.0f);
        Vec4 tangential = Vec4_Sub(v, Vec4_Scale(n, vn));
        a->linearVelocity = Vec4_Sub(a->linearVelocity,
                                     Vec4_Add(Vec4_Scale(weighted, r * vn), Vec4_Scale(tangential, c->normal.w * f)));
        a->flags |= kBodyContactImpulse;
    }
    return 1;
}

std::int32_t Contact_ResolvePointMassRigid(PointMassBody* a, PhysicsContact* c, RigidBody* b)
{
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    Vec4 set = sub ? sub->contactSets[2] : Vec4{0.0f, 0.0f, 0.2f, 0.0f};
    physics_contact::Side rigid = physics_contact::RigidSide(b, c->pointB);
    return physics_contact::ResolveRigid(c, physics_contact::PointMassSide(a, c->pointA), &rigid, nullptr, set);
}

std::int32_t Contact_ResolveRigidStatic(RigidBody* a, PhysicsContact* c, StaticBody* b)
{
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    Vec4 set = sub ? sub->contactSets[1] : Vec4{0.0f, 0.0f, 0.4f, 0.0f};
    return physics_contact::ResolveRigid(c, physics_contact::RigidSide(a, c->pointA), nullptr, b, set);
}

std::int32_t Contact_ResolveRigidPair(PhysicsContact* c, RigidBody* a, RigidBody* b)
{
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    Vec4 set = sub ? sub->contactSets[0] : Vec4{0.0f, 0.0f, 0.3f, 0.0f};
    return physics_contact::pair_sse::Resolve(c, a, b, set);
}

namespace physics_contact
{

// The record pass's body, built for every processor and with the VEX encoding where the processor has
// AVX: the same operations in the same order (no fused multiply-add), so the same bodies and records.
[[gnu::always_inline]] inline void ResolveRecordsBody(PhysicsSubWorld* sub, PhysicsContact* records,
                                                      std::uint32_t first, std::uint32_t end)
{
    // A record carries its sub-world by id; the ones of this list all name this sub-world when its id
    // maps back to it, and then their dynamic references index the list directly.
    const bool owned = PhysicsSubWorld_FromId(sub->id) == sub;
    const SubWorldListHeader& dynamic = sub->lists[kListDynamic];
    auto* const* rigid = static_cast<PhysicsElement* const*>(dynamic.items);
    const std::uint32_t dynamicRef = static_cast<std::uint32_t>(kListDynamic) << 16;
    const std::uint32_t notRigidPair = kBodyKindPointMass | kBodyKindStatic | kBodyKindTemporary;
    const Vec4 set = sub->contactSets[0];
    // Every record looks its two bodies up afresh: whether a record starts a new pair's run depends on how
    // many records each pair brought, which a branch on the references checked last mispredicts about
    // once a pair; the look-up and its checks are the same for every record and predicted.
    for (std::uint32_t i = first; i < end; ++i)
    {
        PhysicsContact* c = &records[i];
        const std::uint32_t refA = Contact_RefA(c), refB = Contact_RefB(c);
        if (!owned || !rigid || (refA & 0xFFFF0000u) != dynamicRef || (refB & 0xFFFF0000u) != dynamicRef ||
            (refA & 0xFFFFu) >= dynamic.count || (refB & 0xFFFFu) >= dynamic.count)
        {
            if (!owned || !ResolveBoxOnStatic(sub, c))
                Contact_Resolve(c);
            continue;
        }
        PhysicsElement* const a = rigid[refA & 0xFFFFu];
        PhysicsElement* const b = rigid[refB & 0xFFFFu];
        if (!a || !b || ((a->kind | b->kind) & notRigidPair) != 0)
        {
            Contact_Resolve(c);
            continue;
        }
        if (c->step != sub->id)
        {
            Contact_Resolve(c);
            continue;
        }
        if (c->flags & kContactDisabled)
            continue;
        if (!pair_sse::ResolveInline(c, static_cast<RigidBody*>(a), static_cast<RigidBody*>(b), set))
            continue;
        a->flags |= kBodyTouchedRigid;
        b->flags |= kBodyTouchedRigid;
        sub->contactCounters[kCounterRigidPair] += 1;
    }
}

void ResolveRecordsSse(PhysicsSubWorld* sub, PhysicsContact* records, std::uint32_t first, std::uint32_t end)
{
    ResolveRecordsBody(sub, records, first, end);
}

[[gnu::target("avx")]] void ResolveRecordsAvx(PhysicsSubWorld* sub, PhysicsContact* records, std::uint32_t first,
                                              std::uint32_t end)
{
    ResolveRecordsBody(sub, records, first, end);
}

} // namespace physics_contact

void Contact_ResolveRecords(PhysicsSubWorld* sub, PhysicsContact* records, std::uint32_t first, std::uint32_t end)
{
    if (Box_ClipLanesAvailable() != BoxClipLanes::Four)
        physics_contact::ResolveRecordsAvx(sub, records, first, end);
    else
        physics_contact::ResolveRecordsSse(sub, records, first, end);
}

std::int32_t Contact_Resolve(PhysicsContact* c)
{
    using namespace physics_contact;
    if (c->flags & kContactDisabled)
        return 1;
    PhysicsSubWorld* sub = PhysicsSubWorld_FromId(c->step);
    PhysicsElement* a = PhysicsSubWorld_ResolveRef(sub, Contact_RefA(c));
    PhysicsElement* b = PhysicsSubWorld_ResolveRef(sub, Contact_RefB(c));
    if (!a || !b)
    {
        Diag_Print("Contact_Resolve: contact names a body its sub-world does not hold\n");
        return 0;
    }
    std::uint32_t kA = Group(a), kB = Group(b);
    const std::uint32_t staticKinds = kBodyKindStatic | kBodyKindTemporary;
    if ((kA | kB) & kBodyKindPointMass)
    {
        if ((kA & kBodyKindRigid) || (kB & kBodyKindRigid))
        {
            if (kA & kBodyKindRigid)
            {
                Contact_Flip(c);
                std::swap(a, b);
            }
            if (!Contact_ResolvePointMassRigid(static_cast<PointMassBody*>(a), c, static_cast<RigidBody*>(b)))
                return 0;
            a->flags |= kBodyTouchedRigid;
            b->flags |= kBodyTouchedPointMass;
            Count(sub, kCounterPointMassRigid);
            return 1;
        }
        if ((kA | kB) & staticKinds)
        {
            if (kA == kBodyKindStatic)
            {
                Contact_Flip(c);
                std::swap(a, b);
            }
            if (!Contact_ResolvePointMassStatic(c, static_cast<PointMassBody*>(a), static_cast<StaticBody*>(b)))
                return 0;
            a->flags |= StaticTouchFlag(b);
            return 1;
        }
        if (!Contact_ResolvePointMassPair(static_cast<PointMassBody*>(b), static_cast<PointMassBody*>(a), c))
            return 0;
        a->flags |= kBodyTouchedPointMass;
        b->flags |= kBodyTouchedPointMass;
        return 1;
    }
    if ((kA | kB) & staticKinds)
    {
        if (kA == kBodyKindStatic)
        {
            Contact_Flip(c);
            std::swap(a, b);
        }
        if ((Group(a) & kBodyKindRigid) == 0)
            return 0; // two static bodies never meet
        auto* rigid = static_cast<RigidBody*>(a);
        if (!Contact_ResolveRigidStatic(rigid, c, static_cast<StaticBody*>(b)))
            return 0;
        rigid->flags |= StaticTouchFlag(b);
        Count(sub, Group(b) == kBodyKindStatic ? kCounterRigidStatic : kCounterRigidTemporary);
        if ((rigid->kind == kBodySphere || rigid->kind == kBodyCapsule) &&
            (c->flags & (kContactSubPartA | kContactSubPartB)))
            rigid->flags |= kBodyContactImpulse;
        if (rigid->kind == kBodyCompound)
        {
            // The two sub-part counters choose the compound's rolling damping after the impulses.
            auto* compound = static_cast<CompoundBody*>(rigid);
            if ((c->flags & kContactSubPartA) && compound->rollOnFirst != 255)
                compound->rollOnFirst += 1;
            if ((c->flags & kContactSubPartB) && compound->rollOnSecond != 255)
                compound->rollOnSecond += 1;
            rigid->flags |= kBodyContactImpulse;
        }
        return 1;
    }
    if (!Contact_ResolveRigidPair(c, static_cast<RigidBody*>(a), static_cast<RigidBody*>(b)))
        return 0;
    a->flags |= kBodyTouchedRigid;
    b->flags |= kBodyTouchedRigid;
    Count(sub, kCounterRigidPair);
    return 1;
}
