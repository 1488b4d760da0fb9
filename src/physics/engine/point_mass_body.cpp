#include "physics/engine/point_mass_body.h"

#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace point_mass_body
{

Vec4 Xyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

bool Significant(Vec4 v)
{
    return std::fabs(v.x) > kTinyImpulse || std::fabs(v.y) > kTinyImpulse || std::fabs(v.z) > kTinyImpulse;
}

bool SizeOk(float s)
{
    return s >= 0.005f && std::isfinite(s);
}

struct StepValues
{
    float h, halfH;
    Vec4 gravity;
};

StepValues Values(const PointMassBody* body)
{
    if (const PhysicsSubWorld* s = body->subWorld)
        return {s->subStepTime, s->halfSubStepTime, s->gravity};
    const PhysicsStepSettings& g = PhysicsStepSettings_Get();
    return {g.stepTime, g.halfStepTime, g.gravityInUse};
}

bool GravityApplies(std::uint32_t flags)
{
    return (flags & kPointMassPersistent) != 0 && (flags & (0x20u | kPointMassTookRequest)) == 0;
}

void Wake(PointMassBody* body)
{
    body->flags = (body->flags & ~kBodyAsleep) | kBodyWoken;
}

HRESULT SetMass(PointMassBody* body, PhysicsMaterial material, float volume)
{
    if (!(material.mass > 0.0f) && !(material.density > 0.0f))
        return E_INVALIDARG;
    if (std::isnan(material.mass) || std::isnan(material.density))
        return E_INVALIDARG;
    body->material = PhysicsMaterial_Resolve(material, volume);
    body->volume = volume;
    body->flags = 0;
    return S_OK;
}

// The motion of the coming step, on a saved position: platform carry, then the prediction.
Vec4 PredictStep(PointMassBody* body)
{
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    Vec4 saved = body->position;
    if ((body->flags & kBodyOnPlatform) && (body->flags & 0x2800000u) == 0 && body->platform)
    {
        const MotionRecord* p = body->platform;
        Vec4 w = Quat_RotateVector(p->angularVelocity, p->orientation);
        Quat turn =
            Quat_Normalize(Quat{w.x * s.stepTime * 0.5f, w.y * s.stepTime * 0.5f, w.z * s.stepTime * 0.5f, 1.0f});
        Vec4 arm = Vec4_Sub(body->position, p->position);
        body->position =
            Vec4_Add(Vec4_Add(p->position, Quat_RotateVector(arm, turn)), Vec4_Scale(p->linearVelocity, s.stepTime));
    }
    Vec4 q;
    PointMass_Predict(&q, body, s.stepTime, s.halfStepTime);
    body->position = saved;
    return q;
}

void Noop(PhysicsElement*) {}
void Destroy(PhysicsElement*) {}
void Update(PhysicsElement* e)
{
    auto* body = static_cast<PointMassBody*>(e);
    PointMassBody_RefreshShape(body, body->position);
}
void Prepare(PhysicsElement* e, Vec4* measure, bool)
{
    auto* body = static_cast<PointMassBody*>(e);
    PointMass_EndStep(body, measure, PointMassBody_Size(body));
}
void Integrate(PhysicsElement* e)
{
    auto* body = static_cast<PointMassBody*>(e);
    Vec4 old;
    PointMass_Advance(&old, body);
    PointMassBody_RefreshShape(body, old);
}
void WorldBox(const PointMassBody* body, Vec4* centre, Vec4* half)
{
    BodyContacts_WorldBox(body, centre, half);
}
void Swept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<PointMassBody*>(e);
    Vec4 p = Xyz(body->position);
    Vec4 q = Xyz(PredictStep(body));
    Vec4 c, h;
    WorldBox(body, &c, &h);
    if (body->kind == kPointMassCapsule)
    {
        Vec4 t = Vec4_Scale(Xyz(body->shape[1]), body->shape[2].z);
        float r = body->shape[2].x;
        Vec4 rr{r, r, r, 0.0f};
        Vec4 hiQ = Vec4_Add(Vec4{std::fmax(q.x - t.x, q.x + t.x), std::fmax(q.y - t.y, q.y + t.y),
                                 std::fmax(q.z - t.z, q.z + t.z), 0.0f},
                            rr);
        Vec4 loQ = Vec4_Sub(Vec4{std::fmin(q.x - t.x, q.x + t.x), std::fmin(q.y - t.y, q.y + t.y),
                                 std::fmin(q.z - t.z, q.z + t.z), 0.0f},
                            rr);
        Vec4 hi = Vec4_Add(p, h), lo = Vec4_Sub(p, h);
        hi = Vec4{std::fmax(hi.x, hiQ.x), std::fmax(hi.y, hiQ.y), std::fmax(hi.z, hiQ.z), 0.0f};
        lo = Vec4{std::fmin(lo.x, loQ.x), std::fmin(lo.y, loQ.y), std::fmin(lo.z, loQ.z), 0.0f};
        *centre = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
        *half = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
        return;
    }
    Vec4 lo{std::fmin(p.x, q.x) - h.x, std::fmin(p.y, q.y) - h.y, std::fmin(p.z, q.z) - h.z, 0.0f};
    Vec4 hi{std::fmax(p.x, q.x) + h.x, std::fmax(p.y, q.y) + h.y, std::fmax(p.z, q.z) + h.z, 0.0f};
    *centre = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
    *half = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
}
void Extend(const PhysicsElement* e, Vec4* lo, Vec4* hi)
{
    Vec4 c, h;
    WorldBox(static_cast<const PointMassBody*>(e), &c, &h);
    *lo = Vec4{std::fmin(lo->x, c.x - h.x), std::fmin(lo->y, c.y - h.y), std::fmin(lo->z, c.z - h.z), 0.0f};
    *hi = Vec4{std::fmax(hi->x, c.x + h.x), std::fmax(hi->y, c.y + h.y), std::fmax(hi->z, c.z + h.z), 0.0f};
}
std::uint32_t NoImpulses(PhysicsElement* e, bool, bool)
{
    return e->flags;
}

const BodyClass kPointMassClass = {
    &Noop, &Destroy, &Update, &Swept, &Prepare, &Integrate, &Extend, &PointMassBody_GenerateContacts, &NoImpulses};

struct alignas(16) PointMassProxy
{
    PhysicsBodyProxy proxy;
    PointMassBody body;
};

PointMassBody* BodyOf(PhysicsObject* object)
{
    return static_cast<PointMassBody*>(static_cast<PhysicsBodyProxy*>(object)->body);
}

HRESULT SetState(PhysicsObject* object, Vec4 position, Quat orientation, Vec4 linear, Vec4)
{
    PointMassBody* body = BodyOf(object);
    if (body->volume <= 0.0f)
        return CO_E_NOTINITIALIZED;
    Vec4 old = body->position;
    PointMass_ResetState(body, Xyz(position), Xyz(linear));
    body->orientation = orientation;
    PointMassBody_RefreshShape(body, old);
    static_cast<PhysicsBodyProxy*>(object)->position = Vec4{position.x, position.y, position.z, body->shape[0].w};
    return S_OK;
}

HRESULT CopyBody(PhysicsObject* object, const PhysicsElement* source)
{
    PointMassBody* target = BodyOf(object);
    if (!source || source->kind != target->kind)
        return E_INVALIDARG;
    std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(PointMassBody));
    target->owner = object;
    target->subWorld = nullptr;
    return S_OK;
}

void ProxyBounds(const PhysicsObject* object, Vec4* centre, Vec4* half)
{
    WorldBox(BodyOf(const_cast<PhysicsObject*>(object)), centre, half);
}

void EndFrame(PhysicsObject* object)
{
    auto* proxy = static_cast<PhysicsBodyProxy*>(object);
    proxy->proxyFlags &= static_cast<std::uint16_t>(~kProxyRegistered);
    BodyOf(object)->supportBody = nullptr;
}

const PhysicsObjectClass kProxyClass = {&BodyProxy_Release,  &BodyProxy_Destroy, &EndFrame, &BodyProxy_ForgetPlatform,
                                        &BodyProxy_Destruct, &BodyProxy_Noop,    &SetState, &CopyBody,
                                        &ProxyBounds};

} // namespace point_mass_body

void PointMassBody_Construct(PointMassBody* body, std::uint32_t kind)
{
    std::memset(static_cast<void*>(body), 0, sizeof(PointMassBody));
    PhysicsElement_Construct(body, &point_mass_body::kPointMassClass, kind);
    body->flags = 0;
    body->orientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    body->separationFactor = 0.5f;
    body->separationCap = 3.4028235e38f;
    body->separationLimit = 3.4028235e38f;
}

PointMassBody* PointMass_ResetState(PointMassBody* body, Vec4 position, Vec4 velocity)
{
    body->position = position;
    body->positionCorrection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    body->separationCap = 3.4028235e38f;
    body->nextVelocity = velocity;
    body->linearVelocity = velocity;
    body->separationFactor = 0.5f;
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;
    body->flags &= 0xE0DF4000u;
    body->platform = nullptr;
    body->quietSteps = 0;
    body->platformStamp = kNoStamp;
    body->platformSeenStamp = kNoStamp;
    return body;
}

HRESULT PointMassBody_SetSphere(PointMassBody* body, float r, PhysicsMaterial material)
{
    if (!point_mass_body::SizeOk(r))
        return E_INVALIDARG;
    HRESULT hr = point_mass_body::SetMass(body, material, 4.1887903f * r * r * r);
    if (FAILED(hr))
        return hr;
    body->shape[0] = Vec4{0.0f, 0.0f, 0.0f, r};
    body->shape[1] = Vec4{0.0f, 0.0f, 0.0f, r};
    return S_OK;
}

HRESULT PointMassBody_SetCapsule(PointMassBody* body, float r, float length, PhysicsMaterial material)
{
    if (!point_mass_body::SizeOk(r) || !point_mass_body::SizeOk(length))
        return E_INVALIDARG;
    HRESULT hr = point_mass_body::SetMass(body, material, (4.1887903f * r + 3.1415927f * length) * r * r);
    if (FAILED(hr))
        return hr;
    CapsuleShape_SetUpright(body->shape, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, r, length);
    return S_OK;
}

HRESULT PointMassBody_SetBox(PointMassBody* body, Vec4 h, PhysicsMaterial material)
{
    if (!point_mass_body::SizeOk(h.x) || !point_mass_body::SizeOk(h.y) || !point_mass_body::SizeOk(h.z))
        return E_INVALIDARG;
    HRESULT hr = point_mass_body::SetMass(body, material, 8.0f * h.x * h.y * h.z);
    if (FAILED(hr))
        return hr;
    ShapeBlock_InitAxisAligned(body->shape, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, h);
    return S_OK;
}

float PointMassBody_Size(const PointMassBody* body)
{
    switch (body->kind)
    {
    case kPointMassCapsule:
        return body->shape[2].x;
    case kPointMassBox:
        return std::fmin(body->shape[4].x, std::fmin(body->shape[4].y, body->shape[4].z));
    default:
        return body->shape[0].w;
    }
}

void PointMassBody_RefreshShape(PointMassBody* body, Vec4 old)
{
    Vec4* s = body->shape;
    Vec4 p = body->position;
    switch (body->kind)
    {
    case kPointMassCapsule:
        if (body->flags & kPointMassOriented)
        {
            Quat q = body->orientation;
            s[1] = Vec4{2.0f * q.x * q.y - 2.0f * q.w * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z,
                        2.0f * q.y * q.z + 2.0f * q.w * q.x, 0.0f};
            float r = s[2].x, half = s[2].z;
            s[3] = Vec4{std::fabs(s[1].x) * half + r, std::fabs(s[1].y) * half + r, std::fabs(s[1].z) * half + r, 0.0f};
        }
        s[4] = old;
        s[0] = Vec4{p.x, p.y, p.z, s[0].w};
        break;
    case kPointMassBox:
        if (body->flags & kPointMassOriented)
        {
            RigidBody_SetTransform(s, old, p, body->orientation);
            break;
        }
        s[6] = old;
        s[0] = Vec4{p.x, p.y, p.z, s[0].w};
        break;
    default:
        s[1] = old;
        s[0] = Vec4{p.x, p.y, p.z, s[0].w};
        break;
    }
}

void PointMass_FinishStep(PointMassBody* body, bool take)
{
    body->nextVelocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if (body->flags & kBodyAsleep)
    {
        float v2 = Vec4_Dot3(body->linearVelocity, body->linearVelocity);
        if (v2 > kPointMassSlowSquared || (body->flags & (kBodyOnPlatform | kBodyTouchedLoosePolygon)) ==
                                              (kBodyOnPlatform | kBodyTouchedLoosePolygon))
            point_mass_body::Wake(body);
    }
    else if ((body->flags & kBodyPlatformFrozen) == 0 && body->platform &&
             body->platformStamp != body->platformSeenStamp)
    {
        body->platformSeenStamp = body->platformStamp;
        body->flags |= kBodyOnPlatform;
    }
    if (!take)
        return;
    body->position = Vec4_Add(body->position, point_mass_body::Xyz(body->positionCorrection));
    body->positionCorrection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if ((body->flags & (kBodyPushed | kPointMassPersistent)) == (kBodyPushed | kPointMassPersistent))
        body->linearVelocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    const PhysicsElement* support = body->supportBody;
    if ((body->flags & kBodyPlatformFrozen) == 0 && support && support->platform &&
        body->platformStamp != support->platformStamp)
    {
        body->flags |= kBodyOnPlatform;
        body->platform = support->platform;
        body->platformStamp = support->platformStamp;
        body->platformSeenStamp = support->platformStamp;
    }
}

void PointMass_Predict(Vec4* out, const PointMassBody* body, float step, float halfStep)
{
    using namespace point_mass_body;
    Vec4 v{0.0f, 0.0f, 0.0f, 0.0f};
    if (Significant(body->nextVelocity))
        v = Xyz(body->nextVelocity);
    else if (body->flags & (kPointMassPersistent | kPointMassTookRequest))
        v = Xyz(body->linearVelocity);
    Vec4 p = Vec4_Add(Xyz(body->position), Vec4_Scale(v, step));
    if (GravityApplies(body->flags))
    {
        Vec4 g = body->subWorld ? body->subWorld->gravity : PhysicsStepSettings_Get().gravityInUse;
        p = Vec4_Add(p, Vec4_Scale(Xyz(g), step * halfStep));
    }
    *out = Vec4{p.x, p.y, p.z, body->position.w};
}

void PointMass_Advance(Vec4* oldPosition, PointMassBody* body)
{
    using namespace point_mass_body;
    *oldPosition = body->position;
    if (body->flags & kBodyAsleep)
        return;
    StepValues sv = Values(body);
    Vec4 v{0.0f, 0.0f, 0.0f, 0.0f};
    if (body->flags & (kPointMassPersistent | kPointMassTookRequest))
        v = Xyz(body->linearVelocity);
    Vec4 g = GravityApplies(body->flags) ? Xyz(sv.gravity) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 p = Vec4_Add(Vec4_Add(body->position, Vec4_Scale(Vec4_Add(v, Vec4_Scale(g, sv.halfH)), sv.h)),
                      Xyz(body->positionCorrection));
    body->position = Vec4{p.x, p.y, p.z, body->position.w};
    v = Vec4_Add(v, Vec4_Scale(g, sv.h));
    body->linearVelocity = v;
    body->nextVelocity = v;
    body->positionCorrection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    body->contactCount = 0;
    std::uint32_t keep = body->flags & kPointMassTookRequest;
    body->flags = (body->flags & ~0xFFFu) | 0x4u | keep;
    if (Vec4_Dot3(v, v) <= kPointMassSlowSquared)
        body->flags = (body->flags & ~0xFFFu) | 0x6u | keep;
}

void PointMass_EndStep(PointMassBody* body, Vec4* motionMeasure, float size)
{
    using namespace point_mass_body;
    body->flags &= ~kPointMassTookRequest;
    if (Significant(body->nextVelocity))
    {
        body->linearVelocity = Xyz(body->nextVelocity);
        body->flags |= kPointMassTookRequest;
    }
    else if ((body->flags & kPointMassPersistent) == 0)
    {
        body->linearVelocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if ((body->flags & (kBodyOnPlatform | kBodyTouchedLoosePolygon | kBodyPlatformFrozen)) ==
        (kBodyOnPlatform | kBodyTouchedLoosePolygon))
    {
        body->platform = nullptr;
        body->platformStamp = body->platformSeenStamp = kNoStamp;
        body->flags &= ~kBodyOnPlatform;
        if (body->flags & kBodyAsleep)
            Wake(body);
    }
    if ((body->flags & (kBodyOnPlatform | 0x2000000u)) == kBodyOnPlatform && body->platform)
    {
        const PhysicsStepSettings& s = PhysicsStepSettings_Get();
        const MotionRecord* p = body->platform;
        Vec4 w = Quat_RotateVector(p->angularVelocity, p->orientation);
        Quat turn =
            Quat_Normalize(Quat{w.x * s.stepTime * 0.5f, w.y * s.stepTime * 0.5f, w.z * s.stepTime * 0.5f, 1.0f});
        Vec4 arm = Vec4_Sub(body->position, p->position);
        Vec4 moved =
            Vec4_Add(Vec4_Add(p->position, Quat_RotateVector(arm, turn)), Vec4_Scale(p->linearVelocity, s.stepTime));
        body->position = Vec4{moved.x, moved.y, moved.z, body->position.w};
    }
    body->flags &= 0xE0FFDFFFu;
    bool slow = (body->flags & kBodySlowLinear) != 0;
    if (body->flags & kBodyAsleep)
    {
        if ((body->flags & kPointMassTookRequest) || !slow)
        {
            Wake(body);
            body->quietSteps = 0;
        }
    }
    else if (slow)
    {
        if (body->quietSteps != 0xFFFF)
            body->quietSteps += 1;
        if (body->quietSteps >= kPointMassSleepSteps)
        {
            body->flags |= kBodyAsleep;
            body->linearVelocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            body->positionCorrection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    else
    {
        body->quietSteps = 0;
    }
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;
    body->separationLimit = body->separationFactor * size;
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    float step = body->subWorld ? body->subWorld->stepTime : s.stepTime;
    Vec4 g = GravityApplies(body->flags) ? Xyz(body->subWorld ? body->subWorld->gravity : s.gravityInUse)
                                         : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m = Vec4_Scale(Vec4_Add(Xyz(body->linearVelocity), Vec4_Scale(g, 0.5f * step)), step);
    float measure = size > 0.0f ? Vec4_Length3(m) / size : 0.0f;
    *motionMeasure = Vec4{measure, measure, measure, measure};
}

void PointMassClass_MotionSphere(PointMassBody* body, Vec4* out)
{
    Vec4 p = point_mass_body::Xyz(body->position);
    Vec4 q = point_mass_body::Xyz(point_mass_body::PredictStep(body));
    Vec4 centre = Vec4_Scale(Vec4_Add(p, q), 0.5f);
    *out = Vec4{centre.x, centre.y, centre.z, Vec4_Length3(Vec4_Sub(q, centre)) + body->shape[0].w};
}

const BodyClass& PointMassBody_Class()
{
    return point_mass_body::kPointMassClass;
}

PhysicsBodyProxy* PointMassBody_Create(const BodyCreateRecord* desc)
{
    using namespace point_mass_body;
    if (!desc || (desc->kind != kPointMassSphere && desc->kind != kPointMassCapsule && desc->kind != kPointMassBox))
        return nullptr;
    void* block = Mem_AllocPhysics(sizeof(PointMassProxy));
    if (!block)
        return nullptr;
    auto* p = new (block) PointMassProxy;
    PointMassBody_Construct(&p->body, desc->kind);
    BodyProxy_Construct(&p->proxy, &kProxyClass, static_cast<std::int32_t>(desc->kind), &p->body);
    HRESULT hr = E_INVALIDARG;
    if (desc->kind == kPointMassSphere)
        hr = PointMassBody_SetSphere(&p->body, desc->sizeA, desc->material);
    else if (desc->kind == kPointMassCapsule)
        hr = PointMassBody_SetCapsule(&p->body, desc->sizeA, desc->sizeB, desc->material);
    else
        hr = PointMassBody_SetBox(&p->body, Vec4{desc->sizeA, desc->sizeB, desc->sizeC, 0.0f}, desc->material);
    if (!BodyProxy_PlaceCreated(&p->proxy, hr))
        return nullptr;
    return &p->proxy;
}
