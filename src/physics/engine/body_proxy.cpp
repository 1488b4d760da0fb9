#include "physics/engine/body_proxy.h"

#include "core/heap.h"
#include "core/program_ids.h"
#include "core/quat.h"
#include "physics/engine/compound_body.h"
#include "physics/engine/hull_body.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "physics/engine/rigid_primitives.h"
#include "physics/engine/static_body.h"
#include "platform/frame/frame_time.h"

#include <cmath>

BodyCreateRecord BodyCreateRecord_Make(std::uint32_t kind, float a, float b, float c, PhysicsMaterial material)
{
    BodyCreateRecord r{};
    r.kind = kind;
    r.sizeA = a;
    r.sizeB = b;
    r.sizeC = c;
    r.material = material;
    r.orientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

std::uint32_t PhysicsId_Next()
{
    return ProgramId_Take();
}

void BodyProxy_Construct(PhysicsBodyProxy* proxy, const PhysicsObjectClass* objectClass, std::int32_t kind,
                         PhysicsElement* body)
{
    proxy->objectClass = objectClass;
    proxy->kind = kind;
    proxy->previous = nullptr;
    proxy->next = nullptr;
    proxy->listState = PhysicsListState::None;
    proxy->body = body;
    proxy->holder = nullptr;
    proxy->reserved = 0;
    proxy->proxyFlags = 0;
    proxy->spare = 0;
    proxy->position = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    proxy->rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
}

void BodyProxy_Release(PhysicsObject* object)
{
    PhysicsObjectList_Release(object);
}

void BodyProxy_Destruct(PhysicsObject* object)
{
    auto* proxy = static_cast<PhysicsBodyProxy*>(object);
    if (proxy->body && proxy->body->bodyClass && proxy->body->bodyClass->destroy)
        proxy->body->bodyClass->destroy(proxy->body);
}

void BodyProxy_Destroy(PhysicsObject* object)
{
    object->objectClass->destruct(object);
    Mem_Free(object); // the body lives in the same block
}

void BodyProxy_ClearSupport(PhysicsObject* object)
{
    auto* proxy = static_cast<PhysicsBodyProxy*>(object);
    proxy->proxyFlags &= static_cast<std::uint16_t>(~kProxyRegistered);
    if (proxy->body->kind & kBodyKindRigid)
        static_cast<RigidBody*>(proxy->body)->supportBody = nullptr;
}

bool BodyProxy_ForgetPlatform(PhysicsObject* object, const void* const* platforms, std::int32_t count)
{
    PhysicsElement* body = static_cast<PhysicsBodyProxy*>(object)->body;
    if ((body->kind & kBodyKindMoving) == 0 || !body->platform)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (platforms[i] == body->platform)
        {
            body->flags &= ~kBodyOnPlatform;
            body->platform = nullptr;
            body->platformStamp = kNoStamp;
            body->platformSeenStamp = kNoStamp;
            return true;
        }
    }
    return false;
}

void BodyProxy_Noop(PhysicsObject*) {}

bool BodyProxy_PlaceCreated(PhysicsBodyProxy* proxy, HRESULT setUp)
{
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    HRESULT hr = setUp;
    if (SUCCEEDED(hr))
        hr = proxy->objectClass->setState(proxy, zero, Quat{0.0f, 0.0f, 0.0f, 1.0f}, zero, zero);
    if (FAILED(hr))
    {
        BodyProxy_Destroy(proxy);
        return false;
    }
    proxy->body->owner = proxy;
    return true;
}

HRESULT BodyProxy_SetRigidState(PhysicsObject* object, Vec4 position, Quat orientation, Vec4 linear, Vec4 angular)
{
    auto* body = static_cast<RigidBody*>(static_cast<PhysicsBodyProxy*>(object)->body);
    if (body->flags & kBodyNoShape)
        return CO_E_NOTINITIALIZED;
    RigidBody_ResetState(body, position, linear, angular, orientation);
    body->bodyClass->updateShape(body);
    return S_OK;
}

void BodyProxy_ShapeBoxBounds(const PhysicsObject* object, Vec4* centre, Vec4* half)
{
    const auto* body = static_cast<const RigidBody*>(static_cast<const PhysicsBodyProxy*>(object)->body);
    *centre = body->shape[1];
    *half = body->shape[2];
}

namespace body_proxy
{

PhysicsBodyProxy* Register(PhysicsBodyProxy* proxy)
{
    if (!proxy)
        return nullptr;
    if (FAILED(PhysicsObjectList_Add(proxy)))
    {
        BodyProxy_Destroy(proxy);
        return nullptr;
    }
    proxy->proxyFlags |= kProxyEnabled;
    return proxy;
}

PhysicsBodyProxy* CreateByKind(const BodyCreateRecord* desc)
{
    switch (desc->kind)
    {
    case kPointMassSphere:
    case kPointMassCapsule:
    case kPointMassBox:
        return PointMassBody_Create(desc);
    case kBodyHull:
    case kBodyCylinder:
        return HullBody_Create(desc);
    case kBodyCompound:
        return CompoundBody_Create(desc);
    default:
        return PrimitiveBody_Create(desc);
    }
}

} // namespace body_proxy

PhysicsBodyProxy* PhysicsObject_CreateFromDesc(const BodyCreateRecord* desc, bool keepGroup)
{
    if (!desc)
        return nullptr;
    PhysicsBodyProxy* proxy = body_proxy::CreateByKind(desc);
    if (!proxy)
        return nullptr;
    if (!keepGroup)
        proxy->body->groupId = PhysicsId_Next();
    return body_proxy::Register(proxy);
}

PhysicsBodyProxy* PhysicsObject_CreateCopy(const PhysicsBodyProxy* source)
{
    if (!source || !source->body)
        return nullptr;
    if (source->body->kind & kBodyKindPointMass)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(source->body->kind, 1.0f, 1.0f, 1.0f, PhysicsMaterial{0, 0, 1, 0});
        PhysicsBodyProxy* copy = PointMassBody_Create(&d);
        if (copy && FAILED(copy->objectClass->copyBody(copy, source->body)))
        {
            BodyProxy_Destroy(copy);
            copy = nullptr;
        }
        return body_proxy::Register(copy);
    }
    if (source->body->kind == kBodyHull)
        return body_proxy::Register(HullBody_CreateCopy(source));
    if (source->body->kind == kBodyCompound)
        return body_proxy::Register(CompoundBody_CreateCopy(source));
    return body_proxy::Register(PrimitiveBody_CreateCopy(source));
}

PhysicsBodyProxy* PhysicsObject_CreateStatic(const BodyCreateRecord* desc)
{
    if (!desc)
        return nullptr;
    if (desc->kind == kBodyStaticSphere)
        return body_proxy::Register(PhysicsObject_CreateStaticSphere(desc));
    return body_proxy::Register(PhysicsObject_CreateStaticPrimitive(desc));
}

void PhysicsBody_GetBounds(const PhysicsBodyProxy* proxy, Vec4* halfExtents, Vec4* centre)
{
    PhysicsElement* body = proxy->body;
    if (body->kind & kBodyKindRigid)
    {
        body->bodyClass->sweptBounds(body, centre, halfExtents);
        return;
    }
    if (body->kind & kBodyKindStatic)
    {
        StaticBody_GetBounds(static_cast<const StaticBody*>(body), centre, halfExtents);
        return;
    }
    if (body->bodyClass && body->bodyClass->sweptBounds)
    {
        body->bodyClass->sweptBounds(body, centre, halfExtents);
        return;
    }
    Vec4 p = proxy->position;
    *centre = Vec4{p.x, p.y, p.z, 0.0f};
    *halfExtents = Vec4{p.w, p.w, p.w, p.w};
}

void BodyProxy_SyncTransform(PhysicsBodyProxy* proxy)
{
    PhysicsElement* body = proxy->body;
    Vec4 p{};
    if (body->kind & kBodyKindRigid)
    {
        const auto* rigid = static_cast<const RigidBody*>(body);
        p = rigid->position;
        proxy->rotation = rigid->orientation;
    }
    else if (body->kind & kBodyKindStatic)
    {
        p = static_cast<const StaticBody*>(body)->position;
    }
    else if (body->kind & kBodyKindPointMass)
    {
        p = static_cast<const PointMassBody*>(body)->position;
    }
    proxy->position = Vec4{p.x, p.y, p.z, proxy->position.w};
}

HRESULT PhysicsBody_UpdateBroadphase(PhysicsBodyProxy* proxy)
{
    PhysicsWorld* world = PhysicsWorld_Instance();
    if ((proxy->proxyFlags & kProxyEnabled) == 0 || FrameTime_Get().ticks == 0 || !world)
        return S_FALSE;
    proxy->body->groupSkip = 0;
    Vec4 centre, half;
    PhysicsBody_GetBounds(proxy, &half, &centre);
    HRESULT hr = PhysicsWorld_AddBroadphaseEntry(world, centre, half, proxy);
    BodyProxy_SyncTransform(proxy);
    proxy->proxyFlags |= kProxyRegistered;
    return hr;
}

Vec4 BodyProxy_GetVelocity(const PhysicsBodyProxy* proxy)
{
    if (proxy->body->kind & kBodyKindRigid)
        return static_cast<const RigidBody*>(proxy->body)->linearVelocity;
    return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

Quat PhysicsBody_GetOrientation(const PhysicsBodyProxy* proxy)
{
    if (proxy->body->kind & kBodyKindRigid)
        return static_cast<const RigidBody*>(proxy->body)->orientation;
    return Quat{0.0f, 0.0f, 0.0f, 1.0f};
}

void BodyProxy_SetHeldFlag(PhysicsBodyProxy* proxy, bool on)
{
    if (on)
        proxy->body->flags |= kBodyHeld;
    else
        proxy->body->flags &= ~kBodyHeld;
}

PhysicsElement* PhysicsBody_GetGroundContact(const PhysicsBodyProxy* proxy, Vec4* normal, Vec4* point)
{
    if ((proxy->body->kind & kBodyKindRigid) == 0)
        return nullptr;
    const auto* body = static_cast<const RigidBody*>(proxy->body);
    if (body->supportBody)
    {
        *normal = body->supportNormal;
        *point = body->supportPoint;
    }
    return body->supportBody;
}

std::uint32_t PhysicsBody_GetGroundContactId(const PhysicsBodyProxy* proxy, Vec4* normal, Vec4* point)
{
    Vec4 n{0.0f, 0.0f, 0.0f, 0.0f}, p{0.0f, 0.0f, 0.0f, 0.0f};
    PhysicsElement* support = PhysicsBody_GetGroundContact(proxy, &n, &p);
    if (normal)
        *normal = n;
    if (point)
        *point = p;
    return support && (support->kind & (kBodyKindStatic | kBodyKindTemporary)) ? support->groupId : 0;
}

void PhysicsBody_SetPlatform(PhysicsBodyProxy* proxy, const MotionRecord* platform, std::uint32_t stamp)
{
    PhysicsElement* body = proxy->body;
    if (platform)
    {
        if (stamp == kNoStamp)
            stamp = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(platform));
        body->flags |= kBodyOnPlatform;
        body->platform = platform;
        body->platformStamp = stamp;
        body->platformSeenStamp = stamp;
        return;
    }
    body->flags &= ~kBodyOnPlatform;
    body->platform = nullptr;
    body->platformStamp = kNoStamp;
    body->platformSeenStamp = kNoStamp;
}

void PhysicsBody_SetPlatformFlags(PhysicsBodyProxy* proxy, bool freeze, const MotionRecord* platform,
                                  std::uint32_t stamp, bool flagB)
{
    PhysicsElement* body = proxy->body;
    if (body->kind & kBodyKindMoving)
    {
        body->flags = freeze ? (body->flags | kBodyPlatformFrozen) : (body->flags & ~kBodyPlatformFrozen);
        if (body->kind & kBodyKindPointMass)
            body->flags = flagB ? (body->flags | 0x800000u) : (body->flags & ~0x800000u);
    }
    PhysicsBody_SetPlatform(proxy, platform, stamp);
}

void PhysicsBody_Translate(PhysicsBodyProxy* proxy, Vec4 offset)
{
    PhysicsElement* body = proxy->body;
    offset.w = 0.0f;
    if (body->kind & kBodyKindRigid)
    {
        auto* rigid = static_cast<RigidBody*>(body);
        rigid->position = Vec4_Add(rigid->position, offset);
        return;
    }
    if (body->kind & kBodyKindStatic)
    {
        auto* fixed = static_cast<StaticBody*>(body);
        fixed->position = Vec4_Add(fixed->position, offset);
        fixed->shape[0] = Vec4{fixed->position.x, fixed->position.y, fixed->position.z, fixed->shape[0].w};
    }
}

void PhysicsBody_TipOverCapsule(PhysicsBodyProxy* proxy)
{
    if (proxy->body->kind != kBodyCapsule)
        return;
    auto* body = static_cast<RigidBody*>(proxy->body);
    Vec4 axis = body->shape[1];
    if (!(std::fabs(axis.y) > std::cos(0.4363217f)))
        return;
    if (axis.y < 0.0f)
        axis = Vec4_Scale(axis, -1.0f);
    axis.w = 0.0f;
    Vec4 turn = Vec4_Cross3(axis, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    if (Vec4_Dot3(turn, turn) < 1.1920929e-7f)
    {
        turn = Quat_RotateVector(body->angularVelocity, body->orientation);
        if (Vec4_Dot3(turn, turn) < 1.1920929e-7f)
            turn = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    }
    turn = Vec4_Normalize3(turn);
    const float rate = 1.5707964f;
    body->angularVelocity =
        Vec4_Add(body->angularVelocity, Vec4_Scale(Quat_InverseRotateVector(turn, body->orientation), rate));
    Vec4 upperEnd = Vec4_Scale(axis, body->shape[2].z);
    body->linearVelocity = Vec4_Add(body->linearVelocity, Vec4_Cross3(Vec4_Scale(turn, rate), upperEnd));
}
