#include "physics/engine/static_body.h"

#include "physics/engine/body_math.h"
#include "physics/engine/physics_memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace static_body
{

void Noop(PhysicsElement*) {}
void Destroy(PhysicsElement*) {}
void NoPrepare(PhysicsElement*, Vec4* measure, bool)
{
    *measure = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}
std::int32_t NoContacts(PhysicsElement*, std::int32_t, PhysicsSubWorld*)
{
    return 0;
}
std::uint32_t NoImpulses(PhysicsElement* body, bool, bool)
{
    return body->flags;
}
void Bounds(PhysicsElement* body, Vec4* centre, Vec4* half)
{
    StaticBody_GetBounds(static_cast<StaticBody*>(body), centre, half);
}
void Extend(const PhysicsElement* body, Vec4* lo, Vec4* hi)
{
    Vec4 c, e;
    StaticBody_GetBounds(static_cast<const StaticBody*>(body), &c, &e);
    *lo = Vec4_FromM128(_mm_min_ps(Vec4_Load(*lo), Vec4_Load(Vec4_Sub(c, e))));
    *hi = Vec4_FromM128(_mm_max_ps(Vec4_Load(*hi), Vec4_Load(Vec4_Add(c, e))));
}

const BodyClass kStaticClass = {&Noop, &Destroy, &Noop, &Bounds, &NoPrepare, &Noop, &Extend, &NoContacts, &NoImpulses};

bool SizeOk(float s)
{
    return s >= 0.005f && std::isfinite(s);
}

struct alignas(16) StaticProxy
{
    PhysicsBodyProxy proxy;
    StaticBody body;
};

HRESULT NoState(PhysicsObject*, Vec4, Quat, Vec4, Vec4)
{
    return S_OK;
}
HRESULT NoCopy(PhysicsObject*, const PhysicsElement*)
{
    return S_OK;
}
void ProxyBounds(const PhysicsObject* object, Vec4* centre, Vec4* half)
{
    StaticBody_GetBounds(static_cast<const StaticBody*>(static_cast<const PhysicsBodyProxy*>(object)->body), centre,
                         half);
}
void EndFrame(PhysicsObject* object)
{
    auto* proxy = static_cast<PhysicsBodyProxy*>(object);
    proxy->proxyFlags &= static_cast<std::uint16_t>(~kProxyRegistered);
}
bool NoPlatform(PhysicsObject*, const void* const*, std::int32_t)
{
    return false;
}

const PhysicsObjectClass kStaticProxyClass = {&BodyProxy_Release,  &BodyProxy_Destroy, &EndFrame, &NoPlatform,
                                              &BodyProxy_Destruct, &BodyProxy_Noop,    &NoState,  &NoCopy,
                                              &ProxyBounds};

PhysicsBodyProxy* Create(const BodyCreateRecord* desc)
{
    void* block = Mem_AllocPhysics(sizeof(StaticProxy));
    if (!block)
        return nullptr;
    auto* p = new (block) StaticProxy;
    StaticElement_Construct(&p->body, desc->kind);
    BodyProxy_Construct(&p->proxy, &kStaticProxyClass, static_cast<std::int32_t>(desc->kind), &p->body);
    HRESULT hr = E_INVALIDARG;
    if (desc->kind == kBodyStaticSphere)
        hr = StaticBody_SetSphere(&p->body, desc->placement, desc->sizeA);
    else if (desc->kind == kBodyStaticBox)
        hr = StaticBody_SetBox(&p->body, desc->placement, desc->orientation,
                               Vec4{desc->sizeA, desc->sizeB, desc->sizeC, 0.0f});
    else if (desc->kind == kBodyStaticCapsule)
        hr = StaticBody_SetCapsule(&p->body, desc->placement, desc->placementEnd, desc->sizeA);
    if (FAILED(hr))
    {
        BodyProxy_Destroy(&p->proxy);
        return nullptr;
    }
    p->body.material = desc->material;
    p->body.owner = &p->proxy;
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}

} // namespace static_body

void StaticElement_Construct(StaticBody* body, std::uint32_t kind)
{
    std::memset(static_cast<void*>(body), 0, sizeof(StaticBody));
    PhysicsElement_Construct(body, &static_body::kStaticClass, kind);
}

HRESULT StaticBody_SetSphere(StaticBody* body, Vec4 centre, float radius)
{
    if (!static_body::SizeOk(radius))
        return E_INVALIDARG;
    body->position = Vec4{centre.x, centre.y, centre.z, radius};
    body->shape[0] = body->position;
    body->flags &= ~kBodyNoShape;
    return S_OK;
}

HRESULT StaticBody_SetBox(StaticBody* body, Vec4 centre, Quat orientation, Vec4 h)
{
    if (!static_body::SizeOk(h.x) || !static_body::SizeOk(h.y) || !static_body::SizeOk(h.z))
        return E_INVALIDARG;
    ShapeBlock_InitAxisAligned(body->shape, centre, h);
    Quat_ToRows(orientation, &body->shape[1]);
    body->shape[5] = Box_WorldHalfExtents(&body->shape[1], body->shape[4]);
    body->position = body->shape[0];
    body->flags &= ~kBodyNoShape;
    return S_OK;
}

HRESULT StaticBody_SetCapsule(StaticBody* body, Vec4 a, Vec4 b, float radius)
{
    Vec4 d = Vec4_Sub(b, a);
    d.w = 0.0f;
    float length = Vec4_Length3(d);
    if (!static_body::SizeOk(radius) || !static_body::SizeOk(length))
        return E_INVALIDARG;
    Vec4 dir = Vec4_Scale(d, 1.0f / length);
    Vec4 centre = Vec4_Scale(Vec4_Add(a, b), 0.5f);
    body->shape[0] = Vec4{centre.x, centre.y, centre.z, radius + length * 0.5f};
    body->shape[1] = dir;
    body->shape[2] = Vec4{radius, length, length * 0.5f, radius * radius};
    body->shape[3] = Vec4{0.5f * length * std::fabs(dir.x) + radius, 0.5f * length * std::fabs(dir.y) + radius,
                          0.5f * length * std::fabs(dir.z) + radius, 0.0f};
    body->position = body->shape[0];
    body->flags &= ~kBodyNoShape;
    return S_OK;
}

void StaticBody_GetBounds(const StaticBody* body, Vec4* centre, Vec4* halfExtents)
{
    Vec4 c = body->position;
    c.w = 0.0f;
    *centre = c;
    switch (body->kind)
    {
    case kBodyStaticBox:
        *halfExtents = body->shape[5];
        break;
    case kBodyStaticCapsule:
        *halfExtents = body->shape[3];
        break;
    default:
    {
        float r = body->position.w;
        *halfExtents = Vec4{r, r, r, r};
    }
    }
}

PhysicsBodyProxy* PhysicsObject_CreateStaticSphere(const BodyCreateRecord* desc)
{
    return desc && desc->kind == kBodyStaticSphere ? static_body::Create(desc) : nullptr;
}

PhysicsBodyProxy* PhysicsObject_CreateStaticPrimitive(const BodyCreateRecord* desc)
{
    if (!desc || (desc->kind != kBodyStaticBox && desc->kind != kBodyStaticCapsule))
        return nullptr;
    return static_body::Create(desc);
}
