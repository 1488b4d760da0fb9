#include "physics/collision/collision_primitive.h"

#include "core/float_math.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/gctd.h"

#include <bit>

namespace collision_primitive
{

// The abstract base: a record whose class was reset (or never set) answers nothing.
const CollisionPrimitiveClass kBaseClass = {
    [](const CollisionPrimitive*, const Sphere*) { return 0; },
    [](const CollisionPrimitive*, const MovingSphere*) { return 0; },
    [](const CollisionPrimitive*, const Segment*) { return 0; },
    [](const CollisionPrimitive*, CollisionHit*, const Sphere*) { return 0; },
    [](const CollisionPrimitive*, CollisionHit*, const MovingSphere*) { return 0; },
    [](const CollisionPrimitive*, CollisionHit*, const Segment*) { return 0; },
    [](const CollisionPrimitive*, const Quad*) { return 0; },
    [](const CollisionPrimitive*, const Capsule*) { return 0; },
    [](const CollisionPrimitive*, const Segment*) { return 0; },
    [](const CollisionPrimitive*, const Obb*) { return 0; },
    [](const CollisionPrimitive*, const Aabb*) { return 0; },
    [](const CollisionPrimitive*, const Sphere*) { return 0; },
    [](CollisionPrimitive*, const Mat44*) {},
    [](CollisionPrimitive*, const Mat44*) {},
};

inline Vec4 FloatsOf(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w)
{
    return Vec4{std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z), std::bit_cast<float>(w)};
}

} // namespace collision_primitive

const CollisionPrimitiveClass& CollisionPrimitive_ClassOf(std::uint32_t classIndex)
{
    switch (classIndex)
    {
    case kPrimitiveTriangle:
        return kTrianglePrimitiveClass;
    case kPrimitiveQuad:
        return kQuadPrimitiveClass;
    case kPrimitiveBox:
        return kBoxPrimitiveClass;
    case kPrimitiveOrientedBox:
        return kOrientedBoxPrimitiveClass;
    case kPrimitiveSphere:
        return kSpherePrimitiveClass;
    case kPrimitiveCapsule:
        return kCapsulePrimitiveClass;
    default:
        return collision_primitive::kBaseClass;
    }
}

std::uint32_t CollisionPrimitive::Owner() const
{
    return std::bit_cast<std::uint32_t>(bounds.halfExtents.w);
}

void CollisionPrimitive::SetOwner(std::uint32_t handle)
{
    bounds.halfExtents.w = std::bit_cast<float>(handle);
}

CollisionPrimitive* CollisionPrimitive::Destruct(std::uint32_t destructFlags)
{
    classIndex = kPrimitiveNone;
    if ((destructFlags & 1) != 0)
    {
        if (CollisionAllocator* allocator = CollisionAllocator_Current())
            allocator->FreeAligned(this);
    }
    return this;
}

CollisionPrimitive* CollisionPrimitive_FromGctd(const GctdPrimitive* record, CollisionPrimitive* out,
                                                const GctdHeader* image)
{
    const GctdPrimitive* first = image->primitives.Get();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(record);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(first);
    if (first == nullptr || at < base || (at - base) % sizeof(GctdPrimitive) != 0 ||
        (at - base) / sizeof(GctdPrimitive) >= image->primitiveCount)
        return nullptr;
    const std::uint32_t index = static_cast<std::uint32_t>((at - base) / sizeof(GctdPrimitive));
    const std::uint32_t kind = record->descriptor & kDescriptorKindMask;
    const std::uint32_t* f = record->field;
    switch (kind)
    {
    case kPrimitiveTriangle:
        out->triangle.normal = Gctd_LoadVector(image, f[4]);
        out->triangle.corner[0] = Geom_WithW(Gctd_LoadVector(image, f[0]), std::bit_cast<float>(f[5]));
        out->triangle.corner[1] = Gctd_LoadVector(image, f[1]);
        out->triangle.corner[2] = Gctd_LoadVector(image, f[2]);
        break;
    case kPrimitiveQuad:
        out->quad.normal = Gctd_LoadVector(image, f[4]);
        out->quad.corner[0] = Geom_WithW(Gctd_LoadVector(image, f[0]), std::bit_cast<float>(f[5]));
        out->quad.corner[1] = Gctd_LoadVector(image, f[1]);
        out->quad.corner[2] = Gctd_LoadVector(image, f[2]);
        out->quad.corner[3] = Gctd_LoadVector(image, f[3]);
        break;
    case kPrimitiveBox:
        out->box.centre = collision_primitive::FloatsOf(f[2], f[3], f[4], f[5]);
        out->box.halfExtents = Gctd_LoadVector(image, f[0]);
        break;
    case kPrimitiveOrientedBox:
        out->orientedBox.centre = Geom_WithW(Gctd_LoadVector(image, f[0]), std::bit_cast<float>(f[4]));
        out->orientedBox.halfExtents = Gctd_LoadVector(image, f[1]);
        out->orientedBox.rotation = Geom_WithW(Gctd_LoadVector(image, f[2]), std::bit_cast<float>(f[5]));
        break;
    default:
        return nullptr;
    }
    out->classIndex = kind;
    out->descriptor = record->descriptor;
    out->attribute = record->attribute;
    const GctdBounds& bounds = image->primitiveBounds[index];
    out->bounds = bounds;
    out->typeMask = GctdBounds_TypeMask(bounds);
    out->SetOwner(kPrimitiveOwnerNone);
    return out;
}

void CollisionPrimitive_WriteHit(const CollisionPrimitive* self, CollisionHit* hit, std::uint32_t hitFlags, Vec4 normal,
                                 Vec4 position, float distance)
{
    hit->flags = hitFlags;
    hit->primitiveKind = self->classIndex;
    hit->attribute = self->attribute;
    hit->normal = normal;
    hit->position = Geom_WithW(position, distance);
}

void CollisionPrimitive_BoundsFromCorners(CollisionPrimitive* self, const Vec4* corners, int count)
{
    Vec4 lo = corners[0], hi = corners[0];
    for (int i = 1; i < count; ++i)
    {
        lo = Vec4{Float_Min(lo.x, corners[i].x), Float_Min(lo.y, corners[i].y), Float_Min(lo.z, corners[i].z), 0.0f};
        hi = Vec4{Float_Max(hi.x, corners[i].x), Float_Max(hi.y, corners[i].y), Float_Max(hi.z, corners[i].z), 0.0f};
    }
    const Vec4 half = Geom_Scale(Geom_Sub(hi, lo), 0.5f);
    self->bounds.centre = Geom_WithW(Geom_Scale(Geom_Add(lo, hi), 0.5f), Vec4_Length3(half));
    self->bounds.halfExtents = half;
    self->SetOwner(kPrimitiveOwnerNone);
}

Quat Mat44_RotationQuat(const Mat44* m, bool unscale, float* scale)
{
    Vec4 r0 = m->r[0], r1 = m->r[1], r2 = m->r[2];
    const float s0 = Vec4_Length3(r0);
    *scale = s0;
    if (unscale)
    {
        const float s1 = Vec4_Length3(r1), s2 = Vec4_Length3(r2);
        if (s0 > 0.0f)
            r0 = Geom_Scale(r0, 1.0f / s0);
        if (s1 > 0.0f)
            r1 = Geom_Scale(r1, 1.0f / s1);
        if (s2 > 0.0f)
            r2 = Geom_Scale(r2, 1.0f / s2);
    }
    // Rows are the images of the axes: element (a, b) of the rotation matrix is row b's lane a.
    const float m00 = r0.x, m11 = r1.y, m22 = r2.z;
    const float m21 = r1.z, m12 = r2.y, m02 = r2.x, m20 = r0.z, m10 = r0.y, m01 = r1.x;
    Quat q;
    const float trace = m00 + m11 + m22;
    if (trace >= 0.0f)
    {
        const float s = Float_Sqrt(trace + 1.0f) * 2.0f;
        q = Quat{(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        const float s = Float_Sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = Quat{0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 >= m22)
    {
        const float s = Float_Sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = Quat{(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        const float s = Float_Sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = Quat{(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    const float len = Float_Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len > 0.0f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat{0.0f, 0.0f, 0.0f, 1.0f};
}
