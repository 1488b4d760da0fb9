#include "physics/engine/hull_body.h"

#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/mass_properties.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body_step.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace hull_body
{

void StoreBox(HullBody* body)
{
    body->shape[0] = Vec4{body->position.x, body->position.y, body->position.z, body->boundingRadius};
    body->shape[1] = body->hull.boxCentre;
    body->shape[2] = body->hull.halfExtents;
}

void Noop(PhysicsElement*) {}
void Destroy(PhysicsElement*) {}
void Update(PhysicsElement* e)
{
    auto* body = static_cast<HullBody*>(e);
    HullBody_Transform(body, body->previousPosition, body->position, body->orientation);
    RigidBody_ResetMotion(body);
}
void Integrate(PhysicsElement* e)
{
    auto* body = static_cast<HullBody*>(e);
    RigidBody_Integrate(body, 3);
    HullBody_Transform(body, body->previousPosition, body->position, body->orientation);
}
void Prepare(PhysicsElement* e, Vec4* measure, bool wake)
{
    RigidBody_PrepareStep(static_cast<RigidBody*>(e), measure, wake);
}
void Extend(const PhysicsElement* e, Vec4* lo, Vec4* hi)
{
    const auto* body = static_cast<const HullBody*>(e);
    *lo = Vec3_Min(*lo, Vec4_Sub(body->shape[1], body->shape[2]));
    *hi = Vec3_Max(*hi, Vec4_Add(body->shape[1], body->shape[2]));
}
void Swept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<HullBody*>(e);
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    Vec4 savedPosition = body->position;
    Quat savedOrientation = body->orientation;
    if (body->platform)
        Body_CarryWithPlatform(body, s.stepTime, Body_PlatformSpin(body));
    Vec4 c = Vec4_Add(body->shape[1], Vec3_Xyz(Vec4_Sub(body->position, savedPosition)));
    Vec4 p;
    Quat q;
    RigidBody_Integrate2(body, &p, s.stepTime, s.halfStepTime, &q);
    body->position = savedPosition;
    body->orientation = savedOrientation;
    Vec4 lo = Vec4_Sub(c, body->shape[2]), hi = Vec4_Add(c, body->shape[2]);
    for (int i = 0; i < body->hull.vertexCount; ++i)
    {
        Vec4 v = Vec4_Add(Vec3_Xyz(p), Quat_RotateVector(Vec3_Xyz(body->hull.sourceVertices[i]), q));
        lo = Vec3_Min(lo, v);
        hi = Vec3_Max(hi, v);
    }
    *centre = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
    *half = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
}
std::uint32_t Impulses(PhysicsElement* e, bool wake, bool take)
{
    return RigidBody_ApplyImpulses(static_cast<RigidBody*>(e), wake, take);
}

const BodyClass kHullClass = {
    &Noop, &Destroy, &Update, &Swept, &Prepare, &Integrate, &Extend, &RigidBody_GenerateContacts, &Impulses};

struct alignas(16) HullProxy
{
    PhysicsBodyProxy proxy;
    HullBody body;
};

HullBody* BodyOf(PhysicsObject* object)
{
    return static_cast<HullBody*>(static_cast<PhysicsBodyProxy*>(object)->body);
}

HRESULT CopyBody(PhysicsObject* object, const PhysicsElement* source)
{
    HullBody* target = BodyOf(object);
    if (!source || source->kind != kBodyHull)
        return E_INVALIDARG;
    std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(HullBody));
    target->owner = object;
    target->subWorld = nullptr;
    return S_OK;
}

const PhysicsObjectClass kProxyClass = {&BodyProxy_Release,        &BodyProxy_Destroy,  &BodyProxy_ClearSupport,
                                        &BodyProxy_ForgetPlatform, &BodyProxy_Destruct, &BodyProxy_Noop,
                                        &BodyProxy_SetRigidState,  &CopyBody,           &BodyProxy_ShapeBoxBounds};

HullProxy* Allocate(std::int32_t proxyKind)
{
    void* block = Mem_AllocPhysics(sizeof(HullProxy));
    if (!block)
        return nullptr;
    auto* p = new (block) HullProxy;
    std::memset(static_cast<void*>(&p->body.hull), 0, sizeof(ConvexHullData));
    RigidBody_Construct(&p->body, &kHullClass, kBodyHull);
    BodyProxy_Construct(&p->proxy, &kProxyClass, proxyKind, &p->body);
    return p;
}

} // namespace hull_body

BodyCreateRecord BodyCreateRecord_Hull(const void* vertices, std::uint8_t vertexCount, std::uint8_t stride,
                                       const void* indices, std::uint8_t indexCount, std::uint8_t form,
                                       PhysicsMaterial material)
{
    BodyCreateRecord r = BodyCreateRecord_Make(kBodyHull, 0.0f, 0.0f, 0.0f, material);
    std::uint32_t packed = vertexCount | (static_cast<std::uint32_t>(stride) << 8) |
                           (static_cast<std::uint32_t>(indexCount) << 16) | (static_cast<std::uint32_t>(form) << 24);
    r.sizeC = std::bit_cast<float>(packed);
    r.data[0] = vertices;
    r.data[1] = indices;
    return r;
}

BodyCreateRecord BodyCreateRecord_Cylinder(float radius, float height, std::uint32_t segments, PhysicsMaterial material)
{
    BodyCreateRecord r = BodyCreateRecord_Make(kBodyCylinder, radius, height, 0.0f, material);
    r.sizeC = std::bit_cast<float>(segments);
    return r;
}

std::int32_t Cylinder_SegmentCount(std::int32_t count, float radius)
{
    if (count != 0)
        return count < 6 ? 6 : (count > 16 ? 16 : count);
    if (radius <= 0.2f)
        return 6;
    if (radius <= 0.4f)
        return 8;
    if (radius <= 0.6f)
        return 10;
    if (radius <= 0.8f)
        return 12;
    return 16;
}

HRESULT HullBody_SetUp(HullBody* body, std::int32_t vertexCount, std::int32_t stride, Vec4 offset, const void* vertices,
                       const void* indices, std::int32_t indexCount, std::uint8_t form, PhysicsMaterial material,
                       float cylinderRadius, float cylinderHeight)
{
    if (vertexCount > kHullMaxVertices || vertexCount <= 0 || stride % 4 != 0 || !vertices || !indices)
        return E_INVALIDARG;
    if (form == kHullFormTriangles ? indexCount / 3 > kHullMaxFaces
                                   : (form != kHullFormQuads || (indexCount & ~3) > 4 * kHullMaxFaces))
        return E_INVALIDARG;
    ConvexHullData hull;
    std::memset(static_cast<void*>(&hull), 0, sizeof(hull));
    // Build checks every face index against the vertex count.
    std::int32_t groups = ConvexHull_Build(indices, indexCount, offset, &hull, nullptr, vertices, vertexCount, stride,
                                           form == kHullFormTriangles ? 1 : 0, false);
    if (groups < 0)
        return groups;
    float volume = ConvexHull_Volume(&hull).x;
    if (!(volume > 0.0f) || !std::isfinite(volume))
        return E_INVALIDARG;
    HRESULT hr = RigidBody_SetMass(body, material, volume);
    if (FAILED(hr))
        return hr;
    body->hull = hull;
    if (cylinderRadius > 0.0f && cylinderHeight > 0.0f)
        ConvexHull_SetCylinderParameters(&body->hull, offset, cylinderRadius, cylinderHeight);
    body->boundingRadius = hull.bounds.w;
    body->minHalfSize = ConvexHull_ThinnestHalfExtentOfHull(&hull).x;
    body->equalVolumeRadius = Sphere_RadiusFromVolume(volume);
    Vec4 tensor[3];
    ConvexHull_InertiaTensor(&hull, tensor, body->material.mass);
    if (RigidBody_StoreInverseInertia(body, tensor))
        body->flags |= kBodyFullInertia;
    body->previous = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return S_OK;
}

HRESULT CylinderBody_SetUp(HullBody* body, float radius, float height, std::int32_t segments, Vec4 offset,
                           PhysicsMaterial material)
{
    float vertices[kHullMaxVertices * 3];
    std::uint8_t faces[kHullMaxFaces * 4];
    std::int32_t vertexCount = 0, faceCount = 0;
    HRESULT hr = Cylinder_Tessellate(Cylinder_SegmentCount(segments, radius), radius, height, vertices, &vertexCount,
                                     faces, &faceCount);
    if (FAILED(hr))
        return hr;
    return HullBody_SetUp(body, vertexCount, 12, offset, vertices, faces, faceCount * 4, kHullFormQuads, material,
                          radius, height);
}

void ConvexHull_PlaceAt(ConvexHullData* hull, Vec4 position, Quat q)
{
    using namespace hull_body;
    Vec4 rows[3];
    Quat_ToRows(q, rows);
    Vec4 p = Vec3_Xyz(position);
    Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f}, hi = Vec4_Scale(lo, -1.0f);
    for (int i = 0; i < hull->vertexCount; ++i)
    {
        const Vec4& s = hull->sourceVertices[i];
        Vec4 v = Vec4_Add(Vec4_Add(Vec4_Add(p, Vec4_Scale(rows[0], s.x)), Vec4_Scale(rows[1], s.y)),
                          Vec4_Scale(rows[2], s.z));
        v.w = 0.0f;
        hull->vertices[i] = v;
        lo = Vec3_Min(lo, v);
        hi = Vec3_Max(hi, v);
    }
    hull->boxCentre = Vec4_Scale(Vec4_Add(lo, hi), 0.5f);
    hull->halfExtents = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
    for (int f = 0; f < hull->faceCount && f < kCylinderParameterFace; ++f)
    {
        ConvexHullFace& face = hull->faces[f];
        Vec4 a = hull->vertices[face.index[0]], b = hull->vertices[face.index[1]], c = hull->vertices[face.index[2]];
        Vec4 n = Vec4_Cross3(Vec4_Sub(b, a), Vec4_Sub(c, b));
        float l = Vec4_Length3(n);
        if (l > 0.0f)
            n = Vec4_Scale(n, 1.0f / l);
        face.normal[0] = n.x;
        face.normal[1] = n.y;
        face.normal[2] = n.z;
    }
}

void HullBody_Transform(HullBody* body, Vec4 previous, Vec4 position, Quat orientation)
{
    ConvexHull_PlaceAt(&body->hull, position, orientation);
    body->previous = previous;
    hull_body::StoreBox(body);
}

const BodyClass& HullBody_Class()
{
    return hull_body::kHullClass;
}

PhysicsBodyProxy* HullBody_Create(const BodyCreateRecord* desc)
{
    using namespace hull_body;
    if (!desc || (desc->kind != kBodyHull && desc->kind != kBodyCylinder))
        return nullptr;
    HullProxy* p = Allocate(static_cast<std::int32_t>(desc->kind));
    if (!p)
        return nullptr;
    HRESULT hr;
    if (desc->kind == kBodyHull)
    {
        std::uint32_t packed = std::bit_cast<std::uint32_t>(desc->sizeC);
        hr = HullBody_SetUp(&p->body, static_cast<std::int32_t>(packed & 0xFF),
                            static_cast<std::int32_t>((packed >> 8) & 0xFF), Vec4{0.0f, 0.0f, 0.0f, 0.0f},
                            desc->data[0], desc->data[1], static_cast<std::int32_t>((packed >> 16) & 0xFF),
                            static_cast<std::uint8_t>(packed >> 24), desc->material, 0.0f, 0.0f);
    }
    else
    {
        std::uint32_t w = desc->kindWords[0];
        Vec4 offset{0.0f, 0.0f, 0.0f, 0.0f};
        if (w != 0)
            offset = Vec4{static_cast<float>(static_cast<std::int8_t>(w & 0xFF)) * 0.01f,
                          static_cast<float>(static_cast<std::int8_t>((w >> 8) & 0xFF)) * 0.01f,
                          static_cast<float>(static_cast<std::int8_t>((w >> 16) & 0xFF)) * 0.01f, 0.0f};
        hr = CylinderBody_SetUp(&p->body, desc->sizeA, desc->sizeB,
                                static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(desc->sizeC) & 0x7FFFFFFFu),
                                offset, desc->material);
    }
    if (!BodyProxy_PlaceCreated(&p->proxy, hr))
        return nullptr;
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}

PhysicsBodyProxy* HullBody_CreateCopy(const PhysicsBodyProxy* source)
{
    using namespace hull_body;
    HullProxy* p = Allocate(source->kind);
    if (!p)
        return nullptr;
    if (FAILED(CopyBody(&p->proxy, source->body)))
    {
        BodyProxy_Destroy(&p->proxy);
        return nullptr;
    }
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}
