#include "physics/engine/rigid_primitives.h"

#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/mass_properties.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body_step.h"

#include <cmath>
#include <cstring>
#include <new>

namespace rigid_primitives
{

bool SizeOk(float s)
{
    return s >= kMinimumBodySize && std::isfinite(s);
}

void SetInverseInertia(RigidBody* body, Vec4 inertia)
{
    body->inverseInertia[0] = Vec4{1.0f / inertia.x, 1.0f / inertia.y, 1.0f / inertia.z, 0.0f};
    body->inverseInertia[1] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    body->inverseInertia[2] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CapsuleTransform(RigidBody* body)
{
    Vec4* s = body->shape;
    const Quat q = body->orientation;
    s[4] = body->previousPosition;
    s[0] = Vec4{body->position.x, body->position.y, body->position.z, s[0].w};
    s[1] = Vec4{2.0f * q.x * q.y - 2.0f * q.w * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z,
                2.0f * q.y * q.z + 2.0f * q.w * q.x, 0.0f};
    float r = s[2].x, half = s[2].z;
    s[3] = Vec4{std::fabs(s[1].x) * half + r, std::fabs(s[1].y) * half + r, std::fabs(s[1].z) * half + r, 0.0f};
}

void SphereTransform(RigidBody* body)
{
    body->shape[0] = Vec4{body->position.x, body->position.y, body->position.z, body->shape[0].w};
    body->shape[1] = body->previousPosition;
}

void Noop(PhysicsElement*) {}
void Destroy(PhysicsElement*) {}

void SphereUpdate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    SphereTransform(body);
    RigidBody_ResetMotion(body);
}
void BoxUpdate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    RigidBody_SetTransform(body->shape, body->previousPosition, body->position, body->orientation);
    RigidBody_ResetMotion(body);
}
void CapsuleUpdate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    CapsuleTransform(body);
    RigidBody_ResetMotion(body);
}

// One predicted step of the pose with the global step settings, on a saved copy of the pose.
void Predict(RigidBody* body, bool positionOnlyCarry, Vec4* position, Quat* orientation)
{
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    Vec4 savedPosition = body->position;
    Quat savedOrientation = body->orientation;
    if (body->platform)
    {
        if (positionOnlyCarry)
            Body_CarryPositionWithPlatform(body, s.stepTime, Body_PlatformSpin(body), kBodyTouchedLoosePolygon);
        else
            Body_CarryWithPlatform(body, s.stepTime, Body_PlatformSpin(body));
    }
    RigidBody_Integrate2(body, position, s.stepTime, s.halfStepTime, orientation);
    body->position = savedPosition;
    body->orientation = savedOrientation;
}

void Finish(Vec4 lo, Vec4 hi, Vec4* centre, Vec4* half)
{
    Vec4 c = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
    Vec4 h = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
    c.w = 0.0f;
    h.w = 0.0f;
    *centre = c;
    *half = h;
}

Vec4 Min(Vec4 a, Vec4 b)
{
    return Vec4_FromM128(_mm_min_ps(Vec4_Load(a), Vec4_Load(b)));
}
Vec4 Max(Vec4 a, Vec4 b)
{
    return Vec4_FromM128(_mm_max_ps(Vec4_Load(a), Vec4_Load(b)));
}

void SphereSwept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<RigidBody*>(e);
    Vec4 p;
    Quat q;
    Predict(body, true, &p, &q);
    float r = body->shape[0].w;
    Vec4 rr{r, r, r, 0.0f};
    Vec4 current = body->position;
    Finish(Vec4_Sub(Min(p, current), rr), Vec4_Add(Max(p, current), rr), centre, half);
}

void BoxSwept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<RigidBody*>(e);
    Vec4 p;
    Quat q;
    Predict(body, false, &p, &q);
    Vec4 rows[3];
    Quat_ToRows(q, rows);
    Vec4 e2 = Box_WorldHalfExtents(rows, body->shape[4]);
    Vec4 c = body->shape[0];
    c.w = 0.0f;
    Vec4 lo = Min(Vec4_Sub(c, body->shape[5]), Vec4_Sub(p, e2));
    Vec4 hi = Max(Vec4_Add(c, body->shape[5]), Vec4_Add(p, e2));
    Finish(lo, hi, centre, half);
}

void CapsuleSwept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<RigidBody*>(e);
    Vec4 p;
    Quat q;
    Predict(body, false, &p, &q);
    Vec4 axis{2.0f * q.x * q.y - 2.0f * q.w * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z,
              2.0f * q.y * q.z + 2.0f * q.w * q.x, 0.0f};
    float r = body->shape[2].x;
    Vec4 t = Vec4_Scale(axis, body->shape[2].z);
    Vec4 rr{r, r, r, 0.0f};
    Vec4 c = body->shape[0];
    c.w = 0.0f;
    Vec4 hi = Max(Vec4_Add(c, body->shape[3]), Vec4_Add(Max(Vec4_Sub(p, t), Vec4_Add(p, t)), rr));
    Vec4 lo = Min(Vec4_Sub(c, body->shape[3]), Vec4_Sub(Min(Vec4_Sub(p, t), Vec4_Add(p, t)), rr));
    Finish(lo, hi, centre, half);
}

void Prepare(PhysicsElement* e, Vec4* measure, bool wake)
{
    RigidBody_PrepareStep(static_cast<RigidBody*>(e), measure, wake);
}

void SphereIntegrate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    RigidBody_Integrate(body, 1);
    SphereTransform(body);
}
void BoxIntegrate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    RigidBody_Integrate(body, 4);
    RigidBody_SetTransform(body->shape, body->previousPosition, body->position, body->orientation);
}
void CapsuleIntegrate(PhysicsElement* e)
{
    auto* body = static_cast<RigidBody*>(e);
    RigidBody_Integrate(body, 2);
    CapsuleTransform(body);
}

void Extend(const PhysicsElement* e, Vec4* lo, Vec4* hi)
{
    Vec4 c, h;
    PrimitiveBody_GetBounds(static_cast<const RigidBody*>(e), &c, &h);
    *lo = Min(*lo, Vec4_Sub(c, h));
    *hi = Max(*hi, Vec4_Add(c, h));
}

std::uint32_t SphereImpulses(PhysicsElement* e, bool wakeOnImpulse, bool takePlatform)
{
    auto* body = static_cast<RigidBody*>(e);
    std::uint32_t flags = RigidBody_ApplyImpulses(body, wakeOnImpulse, takePlatform);
    if (takePlatform && body->peakContactCount == 1 && (body->flags & kBodyContactImpulse))
    {
        body->linearVelocity = Vec4_Scale(body->linearVelocity, 0.995f);
        body->angularVelocity = Vec4_Scale(body->angularVelocity, 0.99f);
    }
    return flags;
}
std::uint32_t BoxImpulses(PhysicsElement* e, bool wakeOnImpulse, bool takePlatform)
{
    return RigidBody_ApplyImpulses(static_cast<RigidBody*>(e), wakeOnImpulse, takePlatform);
}
std::uint32_t CapsuleImpulses(PhysicsElement* e, bool wakeOnImpulse, bool takePlatform)
{
    auto* body = static_cast<RigidBody*>(e);
    std::uint32_t flags = RigidBody_ApplyImpulses(body, wakeOnImpulse, takePlatform);
    if (takePlatform && (body->flags & kBodyContactImpulse))
    {
        if (body->peakContactCount == 1)
        {
            body->angularVelocity = Vec4_Mul(body->angularVelocity, Vec4{1.0f, 1.0f, 0.75f, 0.0f});
        }
        else if (body->peakContactCount == 2)
        {
            body->linearVelocity = Vec4_Scale(body->linearVelocity, 0.995f);
            body->angularVelocity = Vec4_Scale(body->angularVelocity, 0.99f);
        }
    }
    return flags;
}

const BodyClass kSphere = {&Noop,          &Destroy,         &SphereUpdate, &SphereSwept,
                           &Prepare,       &SphereIntegrate, &Extend,       &RigidBody_GenerateContacts,
                           &SphereImpulses};
const BodyClass kBox = {&Noop,       &Destroy,      &BoxUpdate, &BoxSwept,
                        &Prepare,    &BoxIntegrate, &Extend,    &RigidBody_GenerateContacts,
                        &BoxImpulses};
const BodyClass kCapsule = {&Noop,           &Destroy,          &CapsuleUpdate, &CapsuleSwept,
                            &Prepare,        &CapsuleIntegrate, &Extend,        &RigidBody_GenerateContacts,
                            &CapsuleImpulses};

struct alignas(16) PrimitiveProxy
{
    PhysicsBodyProxy proxy;
    RigidBody body;
};

RigidBody* BodyOf(PhysicsObject* object)
{
    return static_cast<RigidBody*>(static_cast<PhysicsBodyProxy*>(object)->body);
}

HRESULT CopyBody(PhysicsObject* object, const PhysicsElement* source)
{
    auto* proxy = static_cast<PhysicsBodyProxy*>(object);
    RigidBody* target = BodyOf(object);
    if (!source || !target || source->kind != target->kind)
        return E_INVALIDARG;
    std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(RigidBody));
    target->owner = proxy;
    target->subWorld = nullptr;
    return S_OK;
}

void ProxyBounds(const PhysicsObject* object, Vec4* centre, Vec4* half)
{
    PrimitiveBody_GetBounds(BodyOf(const_cast<PhysicsObject*>(object)), centre, half);
}

const PhysicsObjectClass kProxyClass = {&BodyProxy_Release,        &BodyProxy_Destroy,  &BodyProxy_ClearSupport,
                                        &BodyProxy_ForgetPlatform, &BodyProxy_Destruct, &BodyProxy_Noop,
                                        &BodyProxy_SetRigidState,  &CopyBody,           &ProxyBounds};

const BodyClass* ClassOf(std::uint32_t kind)
{
    switch (kind)
    {
    case kBodySphere:
        return &kSphere;
    case kBodyBox:
        return &kBox;
    case kBodyCapsule:
        return &kCapsule;
    default:
        return nullptr;
    }
}

PrimitiveProxy* Allocate(std::uint32_t kind)
{
    const BodyClass* bodyClass = ClassOf(kind);
    if (!bodyClass)
        return nullptr;
    void* block = Mem_AllocPhysics(sizeof(PrimitiveProxy));
    if (!block)
        return nullptr;
    auto* p = new (block) PrimitiveProxy;
    RigidBody_Construct(&p->body, bodyClass, kind);
    BodyProxy_Construct(&p->proxy, &kProxyClass, static_cast<std::int32_t>(kind), &p->body);
    return p;
}

} // namespace rigid_primitives

HRESULT SphereShape_Setup(RigidBody* body, PhysicsMaterial material, Vec4 centreAndRadius)
{
    float r = centreAndRadius.w;
    if (!rigid_primitives::SizeOk(r))
        return E_INVALIDARG;
    HRESULT hr = RigidBody_SetMass(body, material, 4.1887903f * r * r * r);
    if (FAILED(hr))
        return hr;
    float i = 0.4f * body->material.mass * r * r;
    rigid_primitives::SetInverseInertia(body, Vec4{i, i, i, 0.0f});
    body->boundingRadius = r;
    body->minHalfSize = r;
    body->equalVolumeRadius = r;
    body->shape[0] = centreAndRadius;
    body->shape[1] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return S_OK;
}

HRESULT BoxShape_Setup(RigidBody* body, PhysicsMaterial material, Vec4 h)
{
    if (!rigid_primitives::SizeOk(h.x) || !rigid_primitives::SizeOk(h.y) || !rigid_primitives::SizeOk(h.z))
        return E_INVALIDARG;
    float volume = 8.0f * h.x * h.y * h.z;
    HRESULT hr = RigidBody_SetMass(body, material, volume);
    if (FAILED(hr))
        return hr;
    float m = body->material.mass;
    Vec4 inertia{m * (h.y * h.y + h.z * h.z) / 3.0f, m * (h.x * h.x + h.z * h.z) / 3.0f,
                 m * (h.x * h.x + h.y * h.y) / 3.0f, 0.0f};
    rigid_primitives::SetInverseInertia(body, inertia);
    h.w = 0.0f;
    body->boundingRadius = Vec4_Length3(h);
    body->minHalfSize = std::fmin(h.x, std::fmin(h.y, h.z));
    body->equalVolumeRadius = Sphere_RadiusFromVolume(volume);
    ShapeBlock_InitAxisAligned(body->shape, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, h);
    body->shape[6] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return S_OK;
}

HRESULT CapsuleShape_Setup(RigidBody* body, PhysicsMaterial material, float radius, float length)
{
    if (!rigid_primitives::SizeOk(radius) || !rigid_primitives::SizeOk(length))
        return E_INVALIDARG;
    float volume = (4.1887903f * radius + 3.1415927f * length) * radius * radius;
    HRESULT hr = RigidBody_SetMass(body, material, volume);
    if (FAILED(hr))
        return hr;
    rigid_primitives::SetInverseInertia(body, Capsule_InertiaDiagonal(length, radius, body->material.mass));
    body->boundingRadius = length * 0.5f + radius;
    body->minHalfSize = std::fmin(length * 0.5f, radius);
    body->equalVolumeRadius = Sphere_RadiusFromVolume(volume);
    CapsuleShape_SetUpright(body->shape, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, radius, length);
    body->shape[4] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return S_OK;
}

const BodyClass& SphereBody_Class()
{
    return rigid_primitives::kSphere;
}
const BodyClass& BoxBody_Class()
{
    return rigid_primitives::kBox;
}
const BodyClass& CapsuleBody_Class()
{
    return rigid_primitives::kCapsule;
}

void PrimitiveBody_GetBounds(const RigidBody* body, Vec4* centre, Vec4* halfExtents)
{
    const Vec4* s = body->shape;
    *centre = Vec4{s[0].x, s[0].y, s[0].z, 0.0f};
    switch (body->kind)
    {
    case kBodyBox:
        *halfExtents = s[5];
        break;
    case kBodyCapsule:
        *halfExtents = s[3];
        break;
    default:
        *halfExtents = Vec4{s[0].w, s[0].w, s[0].w, 0.0f};
        break;
    }
}

PhysicsBodyProxy* PrimitiveBody_Create(const BodyCreateRecord* desc)
{
    rigid_primitives::PrimitiveProxy* p = rigid_primitives::Allocate(desc->kind);
    if (!p)
        return nullptr;
    HRESULT hr = E_INVALIDARG;
    switch (desc->kind)
    {
    case kBodySphere:
        hr = SphereShape_Setup(&p->body, desc->material, Vec4{0.0f, 0.0f, 0.0f, desc->sizeA});
        break;
    case kBodyBox:
        hr = BoxShape_Setup(&p->body, desc->material, Vec4{desc->sizeA, desc->sizeB, desc->sizeC, 0.0f});
        break;
    case kBodyCapsule:
        hr = CapsuleShape_Setup(&p->body, desc->material, desc->sizeA, desc->sizeB);
        break;
    default:
        break;
    }
    if (!BodyProxy_PlaceCreated(&p->proxy, hr))
        return nullptr;
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}

PhysicsBodyProxy* PrimitiveBody_CreateCopy(const PhysicsBodyProxy* source)
{
    rigid_primitives::PrimitiveProxy* p = rigid_primitives::Allocate(static_cast<std::uint32_t>(source->kind));
    if (!p)
        return nullptr;
    if (FAILED(rigid_primitives::CopyBody(&p->proxy, source->body)))
    {
        BodyProxy_Destroy(&p->proxy);
        return nullptr;
    }
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}
