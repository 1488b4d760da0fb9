#include "physics/engine/compound_body.h"

#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/hull_body.h"
#include "physics/engine/mass_properties.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body_step.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace compound_body
{

bool SizeAbove(float s)
{
    return s > 0.005f && std::isfinite(s);
}

// The box of a child placed at the world pose (p, q) of its reference point.
void ChildBox(const CompoundChild* c, Vec4 p, Quat q, Vec4* lo, Vec4* hi)
{
    Vec4 rows[3];
    Quat_ToRows(q, rows);
    Vec4 h;
    switch (c->kind)
    {
    case kBodySphere:
        h = Vec4{c->localHalfExtents.x, c->localHalfExtents.x, c->localHalfExtents.x, 0.0f};
        break;
    case kBodyBox:
        h = Box_WorldHalfExtents(rows, c->localHalfExtents);
        break;
    case kBodyCapsule:
    {
        float r = c->localHalfExtents.x, half = c->localHalfExtents.z;
        Vec4 axis = rows[1];
        h = Vec4{std::fabs(axis.x) * half + r, std::fabs(axis.y) * half + r, std::fabs(axis.z) * half + r, 0.0f};
        break;
    }
    default:
    {
        Vec4 l{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f}, u = Vec4_Scale(l, -1.0f);
        for (int i = 0; i < c->hull->vertexCount; ++i)
        {
            const Vec4& s = c->hull->sourceVertices[i];
            Vec4 v = Vec4_Add(Vec4_Add(Vec4_Add(Vec3_Xyz(p), Vec4_Scale(rows[0], s.x)), Vec4_Scale(rows[1], s.y)),
                              Vec4_Scale(rows[2], s.z));
            l = Vec3_Min(l, v);
            u = Vec3_Max(u, v);
        }
        *lo = Vec3_Min(*lo, l);
        *hi = Vec3_Max(*hi, u);
        return;
    }
    }
    *lo = Vec3_Min(*lo, Vec4_Sub(Vec3_Xyz(p), h));
    *hi = Vec3_Max(*hi, Vec4_Add(Vec3_Xyz(p), h));
}

// The inertia of a child about its own reference point, in its own frame.
void ChildInertia(const CompoundChild* c, Vec4* out)
{
    float m = c->material.mass;
    const Vec4& e = c->localHalfExtents;
    Vec4 d{0.0f, 0.0f, 0.0f, 0.0f};
    switch (c->kind)
    {
    case kBodySphere:
        d = Vec4{0.4f * m * e.x * e.x, 0.4f * m * e.x * e.x, 0.4f * m * e.x * e.x, 0.0f};
        break;
    case kBodyBox:
        d = Vec4{m * (e.y * e.y + e.z * e.z) / 3.0f, m * (e.x * e.x + e.z * e.z) / 3.0f,
                 m * (e.x * e.x + e.y * e.y) / 3.0f, 0.0f};
        break;
    case kBodyCapsule:
        d = Capsule_InertiaDiagonal(e.y, e.x, m);
        break;
    default:
        ConvexHull_InertiaTensor(c->hull, out, m);
        return;
    }
    out[0] = Vec4{d.x, 0.0f, 0.0f, 0.0f};
    out[1] = Vec4{0.0f, d.y, 0.0f, 0.0f};
    out[2] = Vec4{0.0f, 0.0f, d.z, 0.0f};
}

// total += R I R^T + m (|d|^2 E - d d^T).
void Inertia_AddRotatedShifted(Vec4* total, const Vec4* inertia, Quat q, Vec4 d, float m)
{
    Vec4 rows[3];
    Quat_ToRows(q, rows); // rows: the child's axes in the body frame (R^T's rows are R's columns)
    float r[3][3], in[3][3], out[3][3];
    for (int i = 0; i < 3; ++i)
    {
        r[0][i] = (&rows[i].x)[0];
        r[1][i] = (&rows[i].x)[1];
        r[2][i] = (&rows[i].x)[2];
        for (int j = 0; j < 3; ++j)
            in[i][j] = (&inertia[i].x)[j];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    s += r[i][k] * in[k][l] * r[j][l];
            out[i][j] = s;
        }
    const float dv[3] = {d.x, d.y, d.z};
    float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    for (int i = 0; i < 3; ++i)
    {
        float* row = &total[i].x;
        for (int j = 0; j < 3; ++j)
            row[j] += out[i][j] + m * ((i == j ? d2 : 0.0f) - dv[i] * dv[j]);
    }
}

void Noop(PhysicsElement*) {}
void Destroy(PhysicsElement*) {}
void Update(PhysicsElement* e)
{
    auto* body = static_cast<CompoundBody*>(e);
    CompoundBody_UpdateChildren(body);
    RigidBody_ResetMotion(body);
}
void Integrate(PhysicsElement* e)
{
    auto* body = static_cast<CompoundBody*>(e);
    RigidBody_Integrate(body, 3);
    CompoundBody_UpdateChildren(body);
    body->rollOnFirst = body->rollOnSecond = 0;
}
void Prepare(PhysicsElement* e, Vec4* measure, bool wake)
{
    auto* body = static_cast<CompoundBody*>(e);
    RigidBody_PrepareStep(body, measure, wake);
    if ((body->flags & (kBodyOnPlatform | kBodyTouchedLoosePolygon)) == kBodyOnPlatform)
        CompoundBody_UpdateChildren(body);
}
void Extend(const PhysicsElement* e, Vec4* lo, Vec4* hi)
{
    const auto* body = static_cast<const CompoundBody*>(e);
    *lo = Vec3_Min(*lo, Vec4_Sub(body->shape[1], body->shape[2]));
    *hi = Vec3_Max(*hi, Vec4_Add(body->shape[1], body->shape[2]));
}
void Swept(PhysicsElement* e, Vec4* centre, Vec4* half)
{
    auto* body = static_cast<CompoundBody*>(e);
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    Vec4 p;
    Quat q;
    RigidBody_Integrate2(body, &p, s.stepTime, s.halfStepTime, &q);
    Vec4 lo = Vec4_Sub(body->shape[1], body->shape[2]), hi = Vec4_Add(body->shape[1], body->shape[2]);
    for (std::uint8_t i = 0; i < body->childCount; ++i)
    {
        const CompoundChild* c = body->children[i];
        ChildBox(c, Vec4_Add(Vec3_Xyz(p), Quat_RotateVector(c->offset, q)), Quat_Mul(q, c->localOrientation), &lo, &hi);
    }
    *centre = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
    *half = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
}
// Rolling damping at the sub-step's end: a rotating compound resting on one contact loses a little
// spin, all of it on one first-class sub-part contact, about its own z only on a second-class one.
std::uint32_t Impulses(PhysicsElement* e, bool wake, bool take)
{
    auto* body = static_cast<CompoundBody*>(e);
    std::uint32_t flags = RigidBody_ApplyImpulses(body, wake, take);
    if (take && (body->flags & kBodyRotating) && body->peakContactCount == 1)
    {
        if (body->rollOnFirst == 1)
            body->angularVelocity = Vec4_Scale(body->angularVelocity, 0.99f);
        else if (body->rollOnSecond == 1)
            body->angularVelocity = Vec4_Mul(body->angularVelocity, Vec4{1.0f, 1.0f, 0.75f, 0.0f});
    }
    return flags;
}

const BodyClass kCompoundClass = {
    &Noop, &Destroy, &Update, &Swept, &Prepare, &Integrate, &Extend, &RigidBody_GenerateContacts, &Impulses};

CompoundBody* BodyOf(PhysicsObject* object)
{
    return static_cast<CompoundBody*>(static_cast<PhysicsBodyProxy*>(object)->body);
}

HRESULT CopyBody(PhysicsObject* object, const PhysicsElement* source)
{
    CompoundBody* target = BodyOf(object);
    if (!source || source->kind != kBodyCompound)
        return E_INVALIDARG;
    CompoundChild* keep[kCompoundMaxChildren];
    std::memcpy(keep, target->children, sizeof(keep));
    std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(CompoundBody));
    std::memcpy(target->children, keep, sizeof(keep));
    target->owner = object;
    target->subWorld = nullptr;
    return S_OK;
}

const PhysicsObjectClass kProxyClass = {&BodyProxy_Release,        &BodyProxy_Destroy,  &BodyProxy_ClearSupport,
                                        &BodyProxy_ForgetPlatform, &BodyProxy_Destruct, &BodyProxy_Noop,
                                        &BodyProxy_SetRigidState,  &CopyBody,           &BodyProxy_ShapeBoxBounds};

struct alignas(16) CompoundProxy
{
    PhysicsBodyProxy proxy;
    CompoundBody body;
};

// One block for a compound proxy with `count` children, `hullCount` of them with hull data: the
// proxy and its body constructed, the children's and the hulls' room right behind them (not yet
// constructed). Null when the physics heap has no room.
CompoundProxy* AllocateProxy(std::uint32_t count, std::uint32_t hullCount, CompoundChild** children,
                             ConvexHullData** hulls)
{
    const std::size_t size = sizeof(CompoundProxy) + count * sizeof(CompoundChild) + hullCount * sizeof(ConvexHullData);
    void* block = Mem_AllocPhysics(size);
    if (!block)
        return nullptr;
    auto* p = new (block) CompoundProxy;
    RigidBody_Construct(&p->body, &kCompoundClass, kBodyCompound);
    BodyProxy_Construct(&p->proxy, &kProxyClass, kBodyCompound, &p->body);
    *children = reinterpret_cast<CompoundChild*>(reinterpret_cast<std::uint8_t*>(block) + sizeof(CompoundProxy));
    *hulls = reinterpret_cast<ConvexHullData*>(*children + count);
    return p;
}

bool IsHullRecord(const BodyCreateRecord& r)
{
    return r.kind == kBodyHull || r.kind == kBodyCylinder;
}

// One child built from its record: sizes, material, volume, mass from density when none is given.
HRESULT SetUpChild(CompoundChild* c, const CompoundChildRecord& record)
{
    const BodyCreateRecord& r = record.body;
    for (float f : {record.offset.x, record.offset.y, record.offset.z, record.orientation.x, record.orientation.y,
                    record.orientation.z, record.orientation.w})
    {
        if (!std::isfinite(f))
            return E_INVALIDARG;
    }
    c->material = r.material;
    c->offset = Vec3_Xyz(record.offset);
    c->localOrientation = Quat_Normalize(record.orientation);
    c->flags = kCompoundChildPending;
    switch (r.kind)
    {
    case kBodySphere:
        if (!(r.sizeA >= 0.005f) || !std::isfinite(r.sizeA))
            return E_INVALIDARG;
        c->kind = kBodySphere;
        c->localHalfExtents = Vec4{r.sizeA, r.sizeA, r.sizeA, 0.0f};
        c->volume = 4.1887903f * r.sizeA * r.sizeA * r.sizeA;
        c->minHalfSize = r.sizeA;
        break;
    case kBodyBox:
        if (!SizeAbove(r.sizeA) || !SizeAbove(r.sizeB) || !SizeAbove(r.sizeC))
            return E_INVALIDARG;
        c->kind = kBodyBox;
        c->localHalfExtents = Vec4{r.sizeA, r.sizeB, r.sizeC, 0.0f};
        c->volume = 8.0f * r.sizeA * r.sizeB * r.sizeC;
        c->minHalfSize = std::fmin(r.sizeA, std::fmin(r.sizeB, r.sizeC));
        break;
    case kBodyCapsule:
        if (!SizeAbove(r.sizeA) || !SizeAbove(r.sizeB))
            return E_INVALIDARG;
        c->kind = kBodyCapsule;
        c->localHalfExtents = Vec4{r.sizeA, r.sizeB, r.sizeB * 0.5f, 0.0f};
        c->volume = (3.1415927f * r.sizeB + 4.1887903f * r.sizeA) * r.sizeA * r.sizeA;
        c->minHalfSize = r.sizeA;
        break;
    case kBodyHull:
    case kBodyCylinder:
    {
        c->kind = kBodyHull;
        std::memset(static_cast<void*>(c->hull), 0, sizeof(ConvexHullData));
        std::int32_t groups;
        if (r.kind == kBodyHull)
        {
            std::uint32_t packed = std::bit_cast<std::uint32_t>(r.sizeC);
            std::int32_t vertexCount = static_cast<std::int32_t>(packed & 0xFF);
            std::int32_t stride = static_cast<std::int32_t>((packed >> 8) & 0xFF);
            std::int32_t indexCount = static_cast<std::int32_t>((packed >> 16) & 0xFF);
            std::uint8_t form = static_cast<std::uint8_t>(packed >> 24);
            // A child keeps one vertex and one face fewer than a hull body.
            if (vertexCount >= kHullMaxVertices || stride % 4 != 0 || !r.data[0] || !r.data[1])
                return E_INVALIDARG;
            if (form == kHullFormTriangles ? indexCount / 3 >= kHullMaxFaces
                                           : (form != kHullFormQuads || (indexCount & ~3) >= 4 * kHullMaxFaces))
                return E_INVALIDARG;
            groups = ConvexHull_Build(r.data[1], indexCount, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, c->hull, nullptr, r.data[0],
                                      vertexCount, stride, form == kHullFormTriangles ? 1 : 0, false);
        }
        else
        {
            float vertices[kHullMaxVertices * 3];
            std::uint8_t faces[kHullMaxFaces * 4];
            std::int32_t nv = 0, nf = 0;
            HRESULT hr = Cylinder_Tessellate(
                Cylinder_SegmentCount(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(r.sizeC) & 0x7FFFFFFFu),
                                      r.sizeA),
                r.sizeA, r.sizeB, vertices, &nv, faces, &nf);
            if (FAILED(hr))
                return hr;
            groups = ConvexHull_Build(faces, nf * 4, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, c->hull, nullptr, vertices, nv, 12,
                                      0, false);
            if (groups >= 0)
                ConvexHull_SetCylinderParameters(c->hull, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, r.sizeA, r.sizeB);
        }
        if (groups < 0)
            return groups;
        c->volume = ConvexHull_Volume(c->hull).x;
        if (!(c->volume > 0.0f) || !std::isfinite(c->volume))
            return E_INVALIDARG;
        c->minHalfSize = ConvexHull_ThinnestHalfExtentOfHull(c->hull).x;
        c->localHalfExtents = c->hull->halfExtents;
        break;
    }
    default:
        return E_INVALIDARG;
    }
    c->material = PhysicsMaterial_Resolve(c->material, c->volume);
    return S_OK;
}

} // namespace compound_body

CompoundChildRecord CompoundChildRecord_Make(const BodyCreateRecord& body, Vec4 offset)
{
    CompoundChildRecord r{};
    r.body = body;
    r.offset = offset;
    r.orientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

BodyCreateRecord BodyCreateRecord_Compound(const CompoundChildRecord* children, std::uint32_t count,
                                           PhysicsMaterial material)
{
    BodyCreateRecord r = BodyCreateRecord_Make(kBodyCompound, 0.0f, static_cast<float>(count), 0.0f, material);
    r.data[0] = children;
    return r;
}

HRESULT CompoundBody_Begin(CompoundBody* body, std::uint32_t capacity, PhysicsMaterial material)
{
    if (capacity < kCompoundMinChildren || capacity > kCompoundMaxChildren)
        return E_INVALIDARG;
    body->material = material;
    body->flags = kBodyRotating | kBodyNoShape;
    body->childCount = 0;
    body->childCapacity = static_cast<std::uint8_t>(capacity);
    body->rollOnFirst = body->rollOnSecond = 0;
    std::memset(body->children, 0, sizeof(body->children));
    return S_OK;
}

HRESULT CompoundBody_Finish(CompoundBody* body)
{
    using namespace compound_body;
    const std::uint8_t n = body->childCount;
    if (n < kCompoundMinChildren)
        return E_INVALIDARG;
    CompoundChild* const* c = body->children;
    const bool massesGiven = c[0]->material.mass > 0.0f;
    for (std::uint8_t i = 0; i < n; ++i)
    {
        if (massesGiven && !(c[i]->material.mass > 0.0f))
            return E_FAIL;
    }
    if (!massesGiven && !(body->material.mass > 0.0f) && !(body->material.density > 0.0f))
        return E_FAIL;
    const bool combine = c[0]->material.restitution > 0.0f || c[0]->material.friction > 0.0f;
    for (std::uint8_t i = 0; combine && i < n; ++i)
    {
        if (!(c[i]->material.restitution > 0.0f) && !(c[i]->material.friction > 0.0f))
            return E_FAIL;
    }
    float volume = 0.0f, minHalf = 0.0f;
    for (std::uint8_t i = 0; i < n; ++i)
    {
        volume += c[i]->volume;
        minHalf += c[i]->minHalfSize;
    }
    body->volume = volume;
    body->minHalfSize = minHalf / static_cast<float>(n);
    body->equalVolumeRadius = std::cbrt(volume * 0.23873241f);
    // The mass and its share per child.
    float mass = 0.0f;
    if (massesGiven)
    {
        for (std::uint8_t i = 0; i < n; ++i)
            mass += c[i]->material.mass;
    }
    else
    {
        mass = body->material.mass > 0.0f ? body->material.mass : body->material.density * volume * 1000.0f;
        for (std::uint8_t i = 0; i < n; ++i)
        {
            c[i]->material.mass = c[i]->volume / volume * mass;
            c[i]->material.density = 1.0f / c[i]->material.mass;
        }
    }
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return E_FAIL;
    body->material.mass = mass;
    body->material.density = 1.0f / mass;
    if (combine)
    {
        float restitution = 0.0f, friction = 1.0f;
        for (std::uint8_t i = 0; i < n; ++i)
        {
            restitution += c[i]->material.restitution;
            friction *= c[i]->material.friction;
        }
        body->material.restitution = restitution / static_cast<float>(n);
        body->material.friction = std::pow(friction, 1.0f / static_cast<float>(n));
    }
    else
    {
        for (std::uint8_t i = 0; i < n; ++i)
        {
            c[i]->material.restitution = body->material.restitution;
            c[i]->material.friction = body->material.friction;
        }
    }
    // The centre of mass becomes the body's reference point.
    Vec4 com{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint8_t i = 0; i < n; ++i)
        com = Vec4_Add(com, Vec4_Scale(c[i]->offset, c[i]->material.mass));
    com = Vec4_Scale(com, body->material.density);
    Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f}, hi = Vec4_Scale(lo, -1.0f);
    Vec4 inertia[3] = {};
    for (std::uint8_t i = 0; i < n; ++i)
    {
        c[i]->offset = Vec3_Xyz(Vec4_Sub(c[i]->offset, com));
        ChildBox(c[i], c[i]->offset, c[i]->localOrientation, &lo, &hi);
        Vec4 own[3];
        ChildInertia(c[i], own);
        Inertia_AddRotatedShifted(inertia, own, c[i]->localOrientation, c[i]->offset, c[i]->material.mass);
        c[i]->flags = 0;
    }
    Vec4 far = Vec3_Max(Vec4{std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), 0.0f},
                        Vec4{std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z), 0.0f});
    body->boundingRadius = Vec4_Length3(far);
    if (RigidBody_StoreInverseInertia(body, inertia))
        body->flags |= kBodyFullInertia;
    body->flags &= ~kBodyNoShape;
    return S_OK;
}

HRESULT CompoundBody_SetUpFromChildren(CompoundBody* body, CompoundChild* const* children, std::uint32_t count,
                                       PhysicsMaterial material)
{
    if (!children || count == 0)
        return E_INVALIDARG;
    HRESULT hr = CompoundBody_Begin(body, count, material);
    if (FAILED(hr))
        return hr;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!children[i])
            return E_INVALIDARG;
        body->children[i] = children[i];
    }
    body->childCount = static_cast<std::uint8_t>(count);
    return CompoundBody_Finish(body);
}

void CompoundBody_UpdateChildren(CompoundBody* body)
{
    using namespace compound_body;
    Vec4 p = Vec3_Xyz(body->position);
    Quat q = (body->flags & kBodyRotating) ? body->orientation : Quat{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f}, hi = Vec4_Scale(lo, -1.0f);
    for (std::uint8_t i = 0; i < body->childCount; ++i)
    {
        CompoundChild* c = body->children[i];
        Vec4 at = Vec4_Add(p, Quat_RotateVector(c->offset, q));
        Quat turn = Quat_Mul(q, c->localOrientation);
        switch (c->kind)
        {
        case kBodySphere:
            c->shape[1] = c->shape[0];
            c->shape[0] = Vec4{at.x, at.y, at.z, c->localHalfExtents.x};
            break;
        case kBodyBox:
            ShapeBlock_InitAxisAligned(c->shape, at, c->localHalfExtents);
            RigidBody_SetTransform(c->shape, c->shape[6], at, turn);
            break;
        case kBodyCapsule:
        {
            Vec4 previous = c->shape[4];
            CapsuleShape_SetUpright(c->shape, at, c->localHalfExtents.x, c->localHalfExtents.y);
            Vec4 rows[3];
            Quat_ToRows(turn, rows);
            float r = c->localHalfExtents.x, half = c->localHalfExtents.z;
            c->shape[1] = rows[1];
            c->shape[3] = Vec4{std::fabs(rows[1].x) * half + r, std::fabs(rows[1].y) * half + r,
                               std::fabs(rows[1].z) * half + r, 0.0f};
            c->shape[4] = previous;
            break;
        }
        default:
            ConvexHull_PlaceAt(c->hull, at, turn);
            c->shape[0] = Vec4{at.x, at.y, at.z, c->hull->bounds.w};
            c->shape[1] = c->hull->boxCentre;
            c->shape[2] = c->hull->halfExtents;
            break;
        }
        ChildBox(c, at, turn, &lo, &hi);
    }
    body->shape[0] = Vec4{p.x, p.y, p.z, body->boundingRadius};
    body->shape[1] = Vec4_Scale(Vec4_Add(lo, hi), 0.5f);
    body->shape[2] = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
}

const BodyClass& CompoundBody_Class()
{
    return compound_body::kCompoundClass;
}

PhysicsBodyProxy* CompoundBody_Create(const BodyCreateRecord* desc)
{
    using namespace compound_body;
    if (!desc || desc->kind != kBodyCompound || !desc->data[0] || !(desc->sizeB >= 1.0f) ||
        !(desc->sizeB <= static_cast<float>(kCompoundMaxChildren)))
        return nullptr;
    const auto count = static_cast<std::uint32_t>(desc->sizeB);
    const auto* records = static_cast<const CompoundChildRecord*>(desc->data[0]);
    std::uint32_t hullCount = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        hullCount += IsHullRecord(records[i].body) ? 1 : 0;
    CompoundChild* children = nullptr;
    ConvexHullData* hulls = nullptr;
    CompoundProxy* p = AllocateProxy(count, hullCount, &children, &hulls);
    if (!p)
        return nullptr;
    HRESULT hr = CompoundBody_Begin(&p->body, count, desc->material);
    for (std::uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i)
    {
        CompoundChild* c = new (&children[i]) CompoundChild{};
        if (IsHullRecord(records[i].body))
            c->hull = hulls++;
        hr = SetUpChild(c, records[i]);
        p->body.children[i] = c;
        p->body.childCount = static_cast<std::uint8_t>(i + 1);
    }
    if (SUCCEEDED(hr))
        hr = CompoundBody_Finish(&p->body);
    if (!BodyProxy_PlaceCreated(&p->proxy, hr))
        return nullptr;
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}

PhysicsBodyProxy* CompoundBody_CreateCopy(const PhysicsBodyProxy* source)
{
    using namespace compound_body;
    if (!source || !source->body || source->body->kind != kBodyCompound)
        return nullptr;
    const auto* from = static_cast<const CompoundBody*>(source->body);
    const std::uint32_t count = from->childCount;
    if (count < kCompoundMinChildren || count > kCompoundMaxChildren)
        return nullptr;
    std::uint32_t hullCount = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!from->children[i])
            return nullptr;
        hullCount += from->children[i]->hull ? 1 : 0;
    }
    // The copy owns its children: each is the source child's record in the copy's own block (hull data
    // included), so that the copy outlives the source and moving one never moves the other's shapes.
    CompoundChild* children = nullptr;
    ConvexHullData* hulls = nullptr;
    CompoundProxy* p = AllocateProxy(count, hullCount, &children, &hulls);
    if (!p)
        return nullptr;
    std::memset(p->body.children, 0, sizeof(p->body.children));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CompoundChild* c = new (&children[i]) CompoundChild(*from->children[i]);
        if (c->hull)
        {
            *hulls = *from->children[i]->hull;
            c->hull = hulls++;
        }
        p->body.children[i] = c;
    }
    if (FAILED(CopyBody(&p->proxy, source->body)))
    {
        BodyProxy_Destroy(&p->proxy);
        return nullptr;
    }
    p->body.childCapacity = static_cast<std::uint8_t>(count); // the block holds no more
    BodyProxy_SyncTransform(&p->proxy);
    return &p->proxy;
}
