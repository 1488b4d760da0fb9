#include "physics/engine/physics_joint.h"

#include "core/heap.h"
#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_result.h"
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

namespace physics_joint
{

constexpr float kFloatMax = 3.4028235e38f;
constexpr float kPi = 3.1415927f;

Vec4 Xyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

bool Finite(Vec4 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Significant(Vec4 v, float limit)
{
    return std::fabs(v.x) > limit || std::fabs(v.y) > limit || std::fabs(v.z) > limit;
}

bool IsRigid(const PhysicsElement* e)
{
    return e && (e->kind & kBodyKindRigid) != 0;
}
bool IsPointMass(const PhysicsElement* e)
{
    return e && (e->kind & kBodyKindPointMass) != 0;
}

bool TakesPointMass(std::uint32_t type)
{
    return type == kJointDistance || type == kJointFixed;
}

Vec4 PositionOf(const PhysicsElement* e)
{
    if (IsRigid(e))
        return Xyz(static_cast<const RigidBody*>(e)->position);
    if (IsPointMass(e))
        return Xyz(static_cast<const PointMassBody*>(e)->position);
    return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// A world point into the body's frame (rigid: turned back; point mass: moved only; none: as it is).
Vec4 PointToBody(const PhysicsElement* e, Vec4 p)
{
    if (IsRigid(e))
        return Quat_InverseRotateVector(Vec4_Sub(Xyz(p), PositionOf(e)), static_cast<const RigidBody*>(e)->orientation);
    if (IsPointMass(e))
        return Vec4_Sub(Xyz(p), PositionOf(e));
    return Xyz(p);
}
Vec4 DirectionToBody(const PhysicsElement* e, Vec4 d)
{
    if (IsRigid(e))
        return Quat_InverseRotateVector(Xyz(d), static_cast<const RigidBody*>(e)->orientation);
    return Xyz(d);
}
Vec4 PointToWorld(const PhysicsElement* e, Vec4 p)
{
    if (IsRigid(e))
        return Vec4_Add(Quat_RotateVector(Xyz(p), static_cast<const RigidBody*>(e)->orientation), PositionOf(e));
    if (IsPointMass(e))
        return Vec4_Add(Xyz(p), PositionOf(e));
    return Xyz(p);
}
Vec4 DirectionToWorld(const PhysicsElement* e, Vec4 d)
{
    if (IsRigid(e))
        return Quat_RotateVector(Xyz(d), static_cast<const RigidBody*>(e)->orientation);
    return Xyz(d);
}

void UpdateWorldFrames(PhysicsJointRecord* r)
{
    r->worldFrameA[0] = PointToWorld(r->bodyA, r->anchorA);
    r->worldFrameA[1] = DirectionToWorld(r->bodyA, r->axisA);
    r->worldFrameA[2] = DirectionToWorld(r->bodyA, r->normalA);
    r->worldFrameB[0] = PointToWorld(r->bodyB, r->anchorB);
    r->worldFrameB[1] = DirectionToWorld(r->bodyB, r->axisB);
    r->worldFrameB[2] = DirectionToWorld(r->bodyB, r->normalB);
}

Vec4 Perpendicular(Vec4 axis, Vec4 reference)
{
    Vec4 n = Vec4_Cross3(axis, Vec4_Cross3(reference, axis));
    float l = Vec4_Length3(n);
    if (!(l > kTinyValue))
        n = Vec3_CrossNormalizedOr(axis, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    else
        n = Vec4_Scale(n, 1.0f / l);
    return n;
}

Vec4 NormalizeOr(Vec4 v, Vec4 fallback)
{
    float l = Vec4_Length3(v);
    return l > kTinyValue ? Vec4_Scale(Xyz(v), 1.0f / l) : fallback;
}

void Defaults(PhysicsJointRecord* r)
{
    r->strength = 1.0f;
    r->velocityFactor = 1.0f;
    r->angleLimitA = r->angleLimitB = kPi;
    r->upperBound = kFloatMax;
    r->lowerBound = 0.0f;
    r->breakForceSq = r->breakTorqueSq = kFloatMax;
    r->peakForceSq = r->peakTorqueSq = 0.0f;
    r->cosLimitA = r->cosLimitB = -1.0f;
    r->correctionFactor = 0.0f;
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    r->linearImpulse = r->angularImpulseA = r->angularImpulseB = r->lastError = zero;
}

// The dynamic side of a constraint: a rigid body, or nothing (world or a sleeping partner's frame).
struct Side
{
    RigidBody* body = nullptr;
    Vec4 arm{};

    float InverseMass() const { return body ? RigidBody_InverseMass(body) : 0.0f; }
    Vec4 PointVelocity() const
    {
        if (!body)
            return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        return Vec4_Add(Xyz(body->linearVelocity), Vec4_Cross3(Xyz(body->bodyAngularVelocity), arm));
    }
    float Angular(Vec4 n) const
    {
        if (!body || (body->flags & kBodyRotating) == 0)
            return 0.0f;
        return Vec4_Dot3(n, Vec4_Cross3(RigidBody_ApplyInverseInertia(body, Vec4_Cross3(arm, n)), arm));
    }
};

Side MakeSide(PhysicsElement* e, Vec4 point)
{
    Side s;
    if (IsRigid(e))
    {
        s.body = static_cast<RigidBody*>(e);
        s.arm = Vec4_Sub(Xyz(point), Xyz(s.body->position));
    }
    return s;
}

float SubStepRate(const PhysicsJointRecord* r)
{
    const PhysicsElement* b = r->bodyB;
    return b && b->subWorld ? b->subWorld->subStepRate : 180.0f;
}

// The point constraint between A's point pa and B's point pb: an impulse that closes the gap and
// stops the points sliding apart, accumulated into the joint (B takes it negatively).
void PointImpulse(PhysicsJointRecord* r, Vec4 pa, Vec4 pb)
{
    Vec4 e = Vec4_Sub(Xyz(pb), Xyz(pa));
    r->lastError = e;
    if (!Significant(e, kTinyValue))
        return;
    float len = Vec4_Length3(e);
    Vec4 n = Vec4_Scale(e, 1.0f / len);
    Side a = MakeSide(r->bodyA, pa), b = MakeSide(r->bodyB, pb);
    Vec4 u = Vec4_Sub(b.PointVelocity(), a.PointVelocity());
    float un = Vec4_Dot3(u, n);
    float rate = SubStepRate(r);
    Vec4 j{0.0f, 0.0f, 0.0f, 0.0f};
    float c = len * (rate * 0.75f) + r->velocityFactor * 0.55f * un;
    float kn = a.InverseMass() + b.InverseMass() + a.Angular(n) + b.Angular(n);
    if (c > 0.0f && kn > 0.0f)
        j = Vec4_Scale(n, c / kn);
    Vec4 ut = Vec4_Sub(u, Vec4_Scale(n, un));
    if (Significant(ut, kTinyValue))
    {
        float lt = Vec4_Length3(ut);
        Vec4 t = Vec4_Scale(ut, 1.0f / lt);
        float kt = a.InverseMass() + b.InverseMass() + a.Angular(t) + b.Angular(t);
        if (kt > 0.0f)
            j = Vec4_Add(j, Vec4_Scale(t, lt * 0.55f / kt));
    }
    r->linearImpulse = Vec4_Add(r->linearImpulse, j);
    r->angularImpulseA = Vec4_Add(r->angularImpulseA, Vec4_Cross3(a.arm, j));
    r->angularImpulseB = Vec4_Add(r->angularImpulseB, Vec4_Cross3(b.arm, j));
}

Vec4 WorldAngularVelocity(const PhysicsElement* e)
{
    return IsRigid(e) ? Xyz(static_cast<const RigidBody*>(e)->bodyAngularVelocity) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void LimitImpulse(PhysicsJointRecord* r, Vec4 a, Vec4 b, float cosLimit, float limit)
{
    float ab = Vec4_Dot3(a, b);
    if (ab >= cosLimit)
        return;
    Vec4 m = Vec4_Cross3(b, a);
    float ml = Vec4_Length3(m);
    if (!(ml > kTinyValue))
        return;
    m = Vec4_Scale(m, 1.0f / ml);
    float rel = Vec4_Dot3(Vec4_Sub(WorldAngularVelocity(r->bodyB), WorldAngularVelocity(r->bodyA)), m);
    if (!(rel < 0.0f))
        return;
    float excess = std::fmax(Float_AcosTableScalar(ab) - limit, 0.0f);
    float k = 0.0f;
    for (PhysicsElement* e : {r->bodyA, r->bodyB})
    {
        if (IsRigid(e) && (e->flags & kBodyRotating))
            k += Vec4_Dot3(m, RigidBody_ApplyInverseInertia(static_cast<RigidBody*>(e), m));
    }
    if (!(k > 0.0f))
        return;
    float lambda = std::fmax((excess * (SubStepRate(r) * 0.4f) - rel * r->velocityFactor) / k, 0.0f);
    Vec4 impulse = Vec4_Scale(m, lambda);
    r->angularImpulseB = Vec4_Sub(r->angularImpulseB, impulse);
    r->angularImpulseA = Vec4_Sub(r->angularImpulseA, impulse);
}

bool CheckLimit(std::uint32_t adoptBit, PhysicsJointRecord* r, Vec4 a, Vec4 b, float c)
{
    if ((r->flags & adoptBit) == 0)
        return true;
    r->flags &= ~adoptBit;
    float ab = Vec4_Dot3(a, b);
    if (ab < c)
    {
        float angle = Float_AcosTableScalar(ab);
        if (adoptBit == kJointAdoptA)
            r->angleLimitA = angle, r->cosLimitA = ab;
        else
            r->angleLimitB = angle, r->cosLimitB = ab;
        return false;
    }
    return true;
}

void ApplyImpulse(PhysicsJointRecord* r)
{
    float s = r->strength;
    float rate = SubStepRate(r);
    Vec4 j = r->linearImpulse;
    Vec4 torque = r->angularImpulseB;
    if (IsRigid(r->bodyB))
    {
        auto* b = static_cast<RigidBody*>(r->bodyB);
        b->linearImpulse = Vec4_Sub(b->linearImpulse, Vec4_Scale(j, s));
        b->angularImpulse = Vec4_Sub(b->angularImpulse, Vec4_Scale(r->angularImpulseB, s));
    }
    if (IsRigid(r->bodyA))
    {
        auto* a = static_cast<RigidBody*>(r->bodyA);
        a->linearImpulse = Vec4_Add(a->linearImpulse, Vec4_Scale(j, s));
        a->angularImpulse = Vec4_Add(a->angularImpulse, Vec4_Scale(r->angularImpulseA, s));
        torque = Vec4_Sub(r->angularImpulseA, r->angularImpulseB);
    }
    Vec4 fv = Vec4_Scale(j, rate), tv = Vec4_Scale(torque, rate);
    float f = Vec4_Dot3(fv, fv), t = Vec4_Dot3(tv, tv);
    r->peakForceSq = std::fmax(r->peakForceSq, f);
    r->peakTorqueSq = std::fmax(r->peakTorqueSq, t);
    if (((r->flags & kJointBreakByForce) && f > r->breakForceSq) ||
        ((r->flags & kJointBreakByTorque) && t > r->breakTorqueSq))
        r->flags |= kJointBroken;
}

void ApplyCorrection(PhysicsJointRecord* r)
{
    if (r->correctionFactor == 0.0f)
        return;
    Vec4 c = Vec4_Scale(r->lastError, r->correctionFactor);
    if (IsRigid(r->bodyB))
    {
        auto* b = static_cast<RigidBody*>(r->bodyB);
        b->positionCorrection = Vec4_Sub(b->positionCorrection, c);
    }
    if (IsRigid(r->bodyA))
    {
        auto* a = static_cast<RigidBody*>(r->bodyA);
        a->positionCorrection = Vec4_Add(a->positionCorrection, c);
    }
}

void PointMassImpulse(PhysicsJointRecord* r, Vec4 e)
{
    if (!Significant(e, kTinyImpulse))
        return;
    auto* b = static_cast<PointMassBody*>(r->bodyB);
    auto* a = IsPointMass(r->bodyA) ? static_cast<PointMassBody*>(r->bodyA) : nullptr;
    float wB = b->material.density, wA = a ? a->material.density : 0.0f;
    float sum = wA + wB;
    if (!(sum > 0.0f))
        return;
    Vec4 moveA = a ? Vec4_Scale(e, wA / sum) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 moveB = Vec4_Scale(e, -wB / sum);
    if (a)
        a->position = Vec4_Add(a->position, moveA);
    b->position = Vec4_Add(b->position, moveB);
    float rate = SubStepRate(r);
    Vec4 d = Vec4_Sub(moveA, moveB);
    float mass = b->material.mass + (a ? a->material.mass : 0.0f);
    float f = Vec4_Dot3(d, d) * rate * rate * mass;
    r->peakForceSq = std::fmax(r->peakForceSq, f);
    if ((r->flags & kJointBreakByForce) && f > r->breakForceSq)
        r->flags |= kJointBroken;
}

Vec4 Along(Vec4 p, Vec4 dir, float amount)
{
    return Vec4_Add(p, Vec4_Scale(dir, amount));
}

float HingeRadius(const PhysicsJointRecord* r)
{
    return IsRigid(r->bodyB) ? static_cast<const RigidBody*>(r->bodyB)->equalVolumeRadius : 0.0f;
}

// Drives the pair (pa, pb) to the distance t along its own direction.
void DistanceImpulse(PhysicsJointRecord* r, Vec4 pa, Vec4 pb, float t)
{
    Vec4 d = Vec4_Sub(pb, pa);
    float l = Vec4_Length3(d);
    Vec4 target = l > kTinyValue ? Vec4_Add(pa, Vec4_Scale(d, t / l)) : pa;
    PointImpulse(r, target, pb);
}

HRESULT CheckSetter(const PhysicsJointRecord* r, float value)
{
    if (!r || !r->bodyB)
        return CO_E_NOTINITIALIZED;
    if (std::isnan(value))
        return E_INVALIDARG;
    return S_OK;
}

void Destruct(PhysicsObject*) {}
void Destroy(PhysicsObject* object)
{
    object->objectClass->destruct(object);
    Mem_Free(object);
}
void NoFrame(PhysicsObject*) {}
bool NoPlatform(PhysicsObject*, const void* const*, std::int32_t)
{
    return false;
}
HRESULT NoState(PhysicsObject*, Vec4, Quat, Vec4, Vec4)
{
    return E_NOTIMPL;
}
HRESULT CopyJoint(PhysicsObject* object, const PhysicsElement* source)
{
    auto* joint = static_cast<PhysicsJoint*>(object);
    if (!source || (source->kind & 0xFF00u) != kBodyKindJoint)
        return E_INVALIDARG;
    const auto* s = static_cast<const PhysicsJointRecord*>(source);
    return Joint_Copy(&joint->record, s, s->bodyA, s->bodyB);
}
void NoBounds(const PhysicsObject*, Vec4* centre, Vec4* half)
{
    *centre = *half = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

const PhysicsObjectClass kJointObjectClass = {&BodyProxy_Release, &Destroy, &NoFrame,   &NoPlatform, &Destruct,
                                              &NoFrame,           &NoState, &CopyJoint, &NoBounds};

// An angle limit of either side: kept below a half turn; a half turn or more frees the side (and it
// stops adopting the other's limit).
HRESULT SetAngleLimit(PhysicsJointRecord* r, float angle, float* limit, float* cosLimit, std::uint32_t limitFlag,
                      std::uint32_t adoptFlag)
{
    HRESULT hr = CheckSetter(r, angle);
    if (FAILED(hr))
        return hr;
    if (!(angle > 0.0f))
        return E_INVALIDARG;
    if (angle < kPi)
    {
        *limit = angle;
        *cosLimit = std::cos(angle);
        r->flags |= limitFlag;
    }
    else
    {
        *limit = kPi;
        *cosLimit = -1.0f;
        r->flags &= ~(limitFlag | adoptFlag);
    }
    return S_OK;
}

} // namespace physics_joint

PhysicsJointParams PhysicsJointParams_Make(std::uint32_t type, std::uint32_t options)
{
    PhysicsJointParams p{};
    p.type = type;
    p.options = options;
    p.axisA = p.axisB = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    p.referenceA = p.referenceB = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    return p;
}

HRESULT Joint_SetUp(PhysicsJointRecord* r, std::uint32_t type, PhysicsElement* bodyA, PhysicsElement* bodyB,
                    const PhysicsJointParams* params)
{
    using namespace physics_joint;
    if (!r || !params || type < kJointDistance || type > kJointCone)
        return E_INVALIDARG;
    if (!bodyB)
        return E_PHYSICS_EMPTY;
    auto accepted = [type](const PhysicsElement* e) { return IsRigid(e) || (TakesPointMass(type) && IsPointMass(e)); };
    if (!accepted(bodyB))
        return CO_E_NOTINITIALIZED;
    if (bodyA && !accepted(bodyA))
        return E_INVALIDARG;
    if (bodyA && IsRigid(bodyA) != IsRigid(bodyB))
        return CO_E_NOTINITIALIZED;
    const PhysicsJointParams& p = *params;
    for (Vec4 v : {p.anchorA, p.anchorB, p.axisA, p.axisB, p.referenceA, p.referenceB})
    {
        if (!Finite(v))
            return E_INVALIDARG;
    }
    Vec4 anchorA = Xyz(p.anchorA), anchorB = Xyz(p.anchorB), axisA = Xyz(p.axisA), axisB = Xyz(p.axisB);
    Vec4 refA = Xyz(p.referenceA), refB = Xyz(p.referenceB);
    bool world = (p.options & kJointOptionWorld) != 0;
    if (type == kJointCone)
        world = (p.options & kJointOptionConeLocalAnchor) == 0;
    if (world)
    {
        anchorA = PointToBody(bodyA, anchorA);
        anchorB = PointToBody(bodyB, anchorB);
        axisA = DirectionToBody(bodyA, axisA);
        axisB = DirectionToBody(bodyB, axisB);
        refA = DirectionToBody(bodyA, refA);
        refB = DirectionToBody(bodyB, refB);
    }
    bool rigid = IsRigid(bodyB);
    const RigidBody* ra = IsRigid(bodyA) ? static_cast<const RigidBody*>(bodyA) : nullptr;
    const auto* rb = rigid ? static_cast<const RigidBody*>(bodyB) : nullptr;
    if ((p.options & kJointOptionAnchorBFromA) || (type == kJointCone && !world))
        anchorB = rigid ? Joint_PointToFrame(ra, rb, anchorA) : PointToBody(bodyB, PointToWorld(bodyA, anchorA));
    if ((p.options & kJointOptionAxisBFromA) && rigid)
        axisB = Joint_DirectionToFrame(ra, axisA, rb);
    const Vec4 unitX{1.0f, 0.0f, 0.0f, 0.0f}, unitY{0.0f, 1.0f, 0.0f, 0.0f};
    axisA = NormalizeOr(axisA, unitY);
    axisB = NormalizeOr(axisB, unitY);
    if (p.options & kJointOptionCrossReference)
    {
        refA = Vec3_CrossNormalizedOr(axisA, unitX, unitY);
        refB = Vec3_CrossNormalizedOr(axisB, unitX, unitY);
    }
    PhysicsElement_Construct(r, nullptr, type);
    r->flags = 0;
    Defaults(r);
    r->bodyA = bodyA;
    r->bodyB = bodyB;
    r->anchorA = anchorA;
    r->anchorB = anchorB;
    if (type == kJointDistance)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        r->axisA = r->normalA = Vec4{nan, nan, nan, nan};
        r->axisB = r->normalB = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    else
    {
        r->axisA = axisA;
        r->normalA = Perpendicular(axisA, refA);
        r->axisB = axisB;
        r->normalB = Perpendicular(axisB, refB);
    }
    if (type == kJointHinge || type == kJointSlide || (type == kJointFixed && !bodyA))
        r->flags |= kJointFilter;
    if (!rigid && TakesPointMass(type))
        r->flags |= kJointPointMass;
    UpdateWorldFrames(r);
    return S_OK;
}

HRESULT PhysicsJoint_SetAngleLimitA(PhysicsJointRecord* r, float angle)
{
    return physics_joint::SetAngleLimit(r, angle, &r->angleLimitA, &r->cosLimitA, kJointLimitA, kJointAdoptA);
}

HRESULT PhysicsJoint_SetAngleLimitB(PhysicsJointRecord* r, float angle)
{
    return physics_joint::SetAngleLimit(r, angle, &r->angleLimitB, &r->cosLimitB, kJointLimitB, kJointAdoptB);
}

HRESULT PhysicsJoint_SetUpperBound(PhysicsJointRecord* r, float d)
{
    HRESULT hr = physics_joint::CheckSetter(r, d);
    if (FAILED(hr))
        return hr;
    if (!(d > 0.0f))
        return E_INVALIDARG;
    if (d < physics_joint::kFloatMax)
    {
        r->upperBound = d;
        r->flags |= kJointUpperBound;
    }
    else
    {
        r->upperBound = physics_joint::kFloatMax;
        r->flags &= ~kJointUpperBound;
    }
    return S_OK;
}

HRESULT PhysicsJoint_SetLowerBound(PhysicsJointRecord* r, float d)
{
    HRESULT hr = physics_joint::CheckSetter(r, d);
    if (FAILED(hr))
        return hr;
    if (d < 0.0f || std::isinf(d))
        return E_INVALIDARG;
    r->lowerBound = d;
    if (d > 0.0f)
        r->flags |= kJointLowerBound;
    else
        r->flags &= ~kJointLowerBound;
    return S_OK;
}

HRESULT PhysicsJoint_SetBreakForce(PhysicsJointRecord* r, float f)
{
    HRESULT hr = physics_joint::CheckSetter(r, f);
    if (FAILED(hr))
        return hr;
    if (f < 0.0f)
        return E_INVALIDARG;
    if (f < 1.8446743e19f)
    {
        r->breakForceSq = f * f;
        r->flags |= kJointBreakByForce;
    }
    else
    {
        r->breakForceSq = physics_joint::kFloatMax;
        r->flags &= ~kJointBreakByForce;
    }
    return S_OK;
}

HRESULT PhysicsJoint_SetBreakTorque(PhysicsJointRecord* r, float t)
{
    HRESULT hr = physics_joint::CheckSetter(r, t);
    if (FAILED(hr))
        return hr;
    if (t < 0.0f)
        return E_INVALIDARG;
    if (t < 1.8446743e19f)
    {
        r->breakTorqueSq = t * t;
        r->flags |= kJointBreakByTorque;
    }
    else
    {
        r->breakTorqueSq = physics_joint::kFloatMax;
        r->flags &= ~kJointBreakByTorque;
    }
    return S_OK;
}

HRESULT PhysicsJoint_SetStrength(PhysicsJointRecord* r, float strength)
{
    HRESULT hr = physics_joint::CheckSetter(r, strength);
    if (FAILED(hr))
        return hr;
    if (std::isinf(strength))
        return E_INVALIDARG;
    r->strength = strength;
    return S_OK;
}

HRESULT Joint_Copy(PhysicsJointRecord* target, const PhysicsJointRecord* source, PhysicsElement* newA,
                   PhysicsElement* newB)
{
    if (!target || !source || !newB || newB->kind != (source->bodyB ? source->bodyB->kind : 0u))
        return E_INVALIDARG;
    if (source->bodyA && (!newA || newA->kind != source->bodyA->kind))
        return E_INVALIDARG;
    if (target->kind != source->kind)
        return E_INVALIDARG;
    std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(PhysicsJointRecord));
    target->bodyA = source->bodyA ? newA : nullptr;
    target->bodyB = newB;
    return S_OK;
}

void PhysicsJoint_Solve(PhysicsJointRecord* r)
{
    using namespace physics_joint;
    if (!r || !r->bodyB || (r->flags & kJointBrokenBit))
        return;
    bool awakeB = (r->bodyB->flags & kBodyAsleep) == 0;
    bool awakeA = r->bodyA && (r->bodyA->flags & kBodyAsleep) == 0;
    if (!awakeA && !awakeB)
        return;
    UpdateWorldFrames(r);
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    r->linearImpulse = r->angularImpulseA = r->angularImpulseB = zero;
    const Vec4* fa = r->worldFrameA;
    const Vec4* fb = r->worldFrameB;
    if (r->flags & kJointPointMass)
    {
        if (r->kind == kJointDistance)
        {
            Vec4 d = Vec4_Sub(fb[0], fa[0]);
            float l = Vec4_Length3(d);
            if ((r->flags & kJointUpperBound) && l > r->upperBound)
                PointMassImpulse(r, Vec4_Sub(d, Vec4_Scale(d, r->upperBound / l)));
            else if ((r->flags & kJointLowerBound) && l < r->lowerBound && l > kTinyValue)
                PointMassImpulse(r, Vec4_Sub(d, Vec4_Scale(d, r->lowerBound / l)));
        }
        else
        {
            PointMassImpulse(r, Vec4_Sub(fb[0], fa[0]));
        }
        return;
    }
    const float radius = HingeRadius(r);
    switch (r->kind)
    {
    case kJointDistance:
    {
        Vec4 d = Vec4_Sub(fb[0], fa[0]);
        float l = Vec4_Length3(d);
        if ((r->flags & kJointUpperBound) && l > r->upperBound)
            DistanceImpulse(r, fa[0], fb[0], r->upperBound);
        else if ((r->flags & kJointLowerBound) && l < r->lowerBound && l > kTinyValue)
            DistanceImpulse(r, fa[0], fb[0], r->lowerBound);
        else
            return;
        break;
    }
    case kJointBall:
        if (r->flags & kJointLimitA)
        {
            Vec4 a = Quat_RotateShortestArc(fa[1], fb[1], fa[2]);
            if (CheckLimit(kJointAdoptA, r, a, fb[2], r->cosLimitA))
                LimitImpulse(r, a, fb[2], r->cosLimitA, r->angleLimitA);
        }
        if ((r->flags & kJointLimitB) && CheckLimit(kJointAdoptB, r, fa[1], fb[1], r->cosLimitB))
            LimitImpulse(r, fa[1], fb[1], r->cosLimitB, r->angleLimitB);
        PointImpulse(r, fa[0], fb[0]);
        ApplyCorrection(r);
        break;
    case kJointHinge:
        if ((r->flags & kJointLimitB) && CheckLimit(kJointAdoptB, r, fa[1], fb[1], r->cosLimitB))
            LimitImpulse(r, fa[1], fb[1], r->cosLimitB, r->angleLimitB);
        PointImpulse(r, fa[0], fb[0]);
        PointImpulse(r, Along(fa[0], fa[2], -radius), Along(fb[0], fb[2], -radius));
        break;
    case kJointFixed:
        for (int i = 1; i <= 2; ++i)
        {
            PointImpulse(r, Along(fa[0], fa[i], -radius), Along(fb[0], fb[i], -radius));
            PointImpulse(r, Along(fa[0], fa[i], radius), Along(fb[0], fb[i], radius));
        }
        break;
    case kJointSlide:
    {
        Vec4 wa = NormalizeOr(Vec4_Cross3(fa[1], fa[2]), Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        Vec4 wb = NormalizeOr(Vec4_Cross3(fb[1], fb[2]), Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        float t = Vec4_Length3(Vec4_Sub(fb[0], fa[0]));
        if (r->flags & kJointUpperBound)
            t = std::fmin(t, r->upperBound);
        if (r->flags & kJointLowerBound)
            t = std::fmax(t, r->lowerBound);
        for (float s : {-radius, radius})
        {
            DistanceImpulse(r, Along(fa[0], fa[2], s), Along(fb[0], fb[2], s), t);
            DistanceImpulse(r, Along(fa[0], wa, s), Along(fb[0], wb, s), t);
        }
        break;
    }
    case kJointCone:
        if (r->flags & kJointLimitA)
            LimitImpulse(r, fa[1], fb[1], r->cosLimitA, r->angleLimitA);
        if (r->flags & kJointLimitB)
        {
            Vec4 na, nb;
            Vec3_OrthonormalizePair(&na, &nb, fb[1], Quat_RotateShortestArc(fa[1], fb[1], fa[2]), fb[2]);
            LimitImpulse(r, na, nb, r->cosLimitB, r->angleLimitB);
        }
        PointImpulse(r, fa[0], fb[0]);
        break;
    default:
        return;
    }
    ApplyImpulse(r);
}

void Joint_FilterVelocity(PhysicsJointRecord* r)
{
    using namespace physics_joint;
    if (!r || !IsRigid(r->bodyB) || (r->flags & kJointBrokenBit))
        return;
    auto* b = static_cast<RigidBody*>(r->bodyB);
    auto* a = IsRigid(r->bodyA) ? static_cast<RigidBody*>(r->bodyA) : nullptr;
    auto keepAlong = [](Vec4 v, Vec4 axis, float loss)
    {
        Vec4 along = Vec4_Scale(axis, Vec4_Dot3(v, axis));
        return Vec4_Add(along, Vec4_Scale(Vec4_Sub(Xyz(v), along), 1.0f - loss));
    };
    switch (r->kind)
    {
    case kJointHinge:
        if (!a)
            b->angularVelocity = keepAlong(b->angularVelocity, r->normalB, 0.995f);
        else if (r->flags & kJointFilterBoth)
        {
            a->angularVelocity = keepAlong(a->angularVelocity, r->normalA, 0.995f);
            b->angularVelocity = keepAlong(b->angularVelocity, r->normalB, 0.995f);
        }
        break;
    case kJointSlide:
        if (!a)
        {
            Vec4 axis = r->worldFrameB[1];
            b->linearVelocity = Vec4_Scale(axis, Vec4_Dot3(b->linearVelocity, axis));
            b->angularVelocity = Vec4_Scale(r->axisB, Vec4_Dot3(b->angularVelocity, r->axisB));
        }
        else if (r->flags & kJointFilterBoth)
        {
            a->angularVelocity = Vec4_Scale(r->axisA, Vec4_Dot3(a->angularVelocity, r->axisA));
            b->angularVelocity = Vec4_Scale(r->axisB, Vec4_Dot3(b->angularVelocity, r->axisB));
        }
        break;
    case kJointFixed:
        if (!a)
        {
            b->linearVelocity = Vec4_Scale(b->linearVelocity, 0.75f);
            b->angularVelocity = Vec4_Scale(b->angularVelocity, 0.75f);
        }
        break;
    default:
        break;
    }
}

PhysicsJoint* PhysicsJoint_Create(std::uint32_t type)
{
    if (type < kJointDistance || type > kJointCone)
        return nullptr;
    void* block = Mem_AllocPhysics(sizeof(PhysicsJoint));
    if (!block)
        return nullptr;
    auto* joint = new (block) PhysicsJoint;
    joint->objectClass = &physics_joint::kJointObjectClass;
    joint->kind = static_cast<std::int32_t>(type);
    joint->previous = joint->next = nullptr;
    joint->listState = PhysicsListState::None;
    joint->objectFlags = 0;
    std::memset(static_cast<void*>(&joint->record), 0, sizeof(PhysicsJointRecord));
    PhysicsElement_Construct(&joint->record, nullptr, type);
    joint->record.flags = 0;
    physics_joint::Defaults(&joint->record);
    joint->record.owner = joint;
    joint->recordPointer = &joint->record;
    return joint;
}

PhysicsJoint* PhysicsJointA_Create()
{
    return PhysicsJoint_Create(kJointBall);
}
PhysicsJoint* PhysicsJointB_Create()
{
    return PhysicsJoint_Create(kJointHinge);
}
PhysicsJoint* PhysicsJointDistance_Create()
{
    return PhysicsJoint_Create(kJointDistance);
}
PhysicsJoint* PhysicsJointFixed_Create()
{
    return PhysicsJoint_Create(kJointFixed);
}
PhysicsJoint* PhysicsJointSlide_Create()
{
    return PhysicsJoint_Create(kJointSlide);
}
PhysicsJoint* PhysicsJointCone_Create()
{
    return PhysicsJoint_Create(kJointCone);
}

PhysicsJoint* PhysicsJoint_CreateByType(std::uint32_t type)
{
    PhysicsJoint* joint = PhysicsJoint_Create(type);
    if (!joint)
        return nullptr;
    if (FAILED(PhysicsObjectList_Add(joint)))
    {
        physics_joint::Destroy(joint);
        return nullptr;
    }
    joint->objectFlags |= 1u;
    return joint;
}

HRESULT PhysicsJoint_Attach(PhysicsJoint* joint, PhysicsBodyProxy* a, PhysicsBodyProxy* b,
                            const PhysicsJointParams* params)
{
    if (!joint || !params)
        return E_INVALIDARG;
    PhysicsJointRecord* r = joint->recordPointer;
    HRESULT hr =
        Joint_SetUp(r, static_cast<std::uint32_t>(joint->kind), a ? a->body : nullptr, b ? b->body : nullptr, params);
    if (SUCCEEDED(hr))
        r->owner = joint;
    return hr;
}
