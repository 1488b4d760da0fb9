#include "physics/collision/transformed_shape.h"

#include "core/quat.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_primitive.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace transformed_shape
{

ShapeFrame FrameOf(const TransformedShape* s)
{
    return ShapeFrame_Make(&s->inverse, s->scaled);
}

void PlaceBounds(TransformedShape* s)
{
    const Quat q = ShapeFrame_MatrixQuat(&s->transform, s->scaled);
    s->bounds = ShapeFrame_PlaceBounds(s->inner->bounds, &s->transform, q, s->scaled ? s->worldScale : 1.0f,
                                       s->bounds.halfExtents.w);
}

bool Finite(const Mat44* m)
{
    for (const Vec4& r : m->r)
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z))
            return false;
    return true;
}

float Determinant3(const Mat44* m)
{
    return Vec4_Dot3(m->r[0], Vec4_Cross3(m->r[1], m->r[2]));
}

// The common part of the three inits: resolve, reference, copy.
HRESULT InitCommon(TransformedShape* s, const CollisionHandle* innerHandle, const Mat44* transform,
                   std::uint32_t kindBit, bool scaled)
{
    CollisionShape* inner = innerHandle != nullptr ? CollisionHandle_Resolve(*innerHandle) : nullptr;
    if (inner == nullptr)
        return E_FAIL;
    if (scaled && (!Finite(transform) || Determinant3(transform) == 0.0f))
        return E_FAIL;
    s->kind = inner->kind | kindBit;
    RefObject_AddRef(inner);
    s->inner = inner;
    s->transform = *transform;
    s->scaled = scaled;
    if (scaled)
    {
        Mat44_InverseAffine(&s->inverse, transform);
        const Mat44& m = *transform;
        s->worldScale = std::sqrt(m.r[0].x * m.r[0].x + m.r[1].x * m.r[1].x + m.r[2].x * m.r[2].x);
    }
    else
        Mat44_InverseRigid(&s->inverse, transform);
    s->typeMask = inner->typeMask;
    PlaceBounds(s);
    s->primitiveCount = inner->primitiveCount;
    return S_OK;
}

void MoveEntry(const TransformedShape* s, CollisionPrimitive* p)
{
    if (s->scaled)
        p->TransformByScaled(&s->transform);
    else
        p->TransformBy(&s->transform);
    p->SetOwner(s->handle);
}

// Drops the inner shape's reference; both forms' destruction starts here.
void ReleaseInner(TransformedShape* s)
{
    CollisionShape* held = s->inner;
    s->inner = nullptr;
    if (held != nullptr)
        RefObject_Release(held);
}

// The moving form's one part record while it is flagged as moved this frame.
PartMotion* MotionIfMoved(MovingTransformedShape* s)
{
    return (std::bit_cast<std::uint32_t>(s->motion.position.w) & 0x80000000u) != 0 ? &s->motion : nullptr;
}

// Both forms start with the identity transform, the base constructed.
template <class T>
T* ConstructIdentity(void* memory)
{
    auto* shape = new (memory) T;
    CollisionShape_ConstructBase(shape);
    Mat44_SetIdentity(&shape->transform);
    Mat44_SetIdentity(&shape->inverse);
    return shape;
}

template <class T>
T* Allocate()
{
    void* block = CollisionShape_AllocAligned(sizeof(T), 16);
    return block != nullptr ? static_cast<T*>(block) : nullptr;
}

template <class T, class Construct, class Init>
CollisionHandle* CreateHandle(CollisionHandle* out, Construct construct, Init init)
{
    *out = kCollisionHandleNone;
    T* memory = Allocate<T>();
    if (memory == nullptr)
        return out;
    T* shape = construct(memory);
    if (FAILED(init(shape)) || shape->handle == kCollisionHandleNone)
    {
        RefObject_Release(shape);
        return out;
    }
    *out = shape->handle;
    return out;
}

} // namespace transformed_shape

namespace ts = transformed_shape;

template <class Op>
std::int32_t TransformedShape::RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                                       CollisionTypeMask m, bool)
{
    if (inner == nullptr)
        return 0;
    using Forward = typename shape_query::ObbTwin<Op>::Type;
    const auto local = ShapeFrame_Convert(ts::FrameOf(this), *q);
    return Forward::Excluding(inner, &local, lo | exclusionLow, hi | exclusionHigh, m);
}

template <class Op>
std::int32_t TransformedShape::RunClosest(CollisionHit* hit, const typename Op::Query* q, std::uint32_t lo,
                                          std::uint32_t hi, CollisionTypeMask m, bool)
{
    if (inner == nullptr)
    {
        CollisionHit_Clear(hit);
        return 0;
    }
    const auto local = ShapeFrame_Convert(ts::FrameOf(this), *q);
    const std::int32_t result = Op::Excluding(inner, hit, &local, lo | exclusionLow, hi | exclusionHigh, m);
    if (result != 0)
        ShapeFrame_HitToWorld(hit, &transform, scaled, worldScale, handle,
                              flags & (kShapeFlagPartMoved | kShapeFlagFollowsParts));
    return result;
}

template <class Op>
std::int32_t TransformedShape::RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo,
                                         std::uint32_t hi, CollisionTypeMask m, bool)
{
    if (inner == nullptr)
        return 1;
    using Forward = typename shape_query::ObbTwin<Op>::Type;
    const auto local = ShapeFrame_Convert(ts::FrameOf(this), *q);
    const std::uint32_t before = list->count;
    Vec4 low = list->low, high = list->high;
    const std::int32_t status = Forward::Excluding(inner, list, &local, lo | exclusionLow, hi | exclusionHigh, m);
    for (std::uint32_t i = before; i < list->count; ++i)
    {
        CollisionPrimitive* p = &list->base[i];
        ts::MoveEntry(this, p);
        const __m128 c = Vec4_Load(p->bounds.centre), e = Vec4_Load(p->bounds.halfExtents);
        low = Vec4_FromM128(_mm_min_ps(Vec4_Load(low), _mm_sub_ps(c, e)));
        high = Vec4_FromM128(_mm_max_ps(Vec4_Load(high), _mm_add_ps(c, e)));
    }
    list->low = low;
    list->high = high;
    return status;
}

CollisionPrimitive* TransformedShape::GetPrimitive(CollisionPrimitive* out, std::uint32_t index)
{
    if (inner == nullptr)
        return nullptr;
    CollisionPrimitive* got = inner->GetPrimitive(out, index);
    if (got != nullptr)
        ts::MoveEntry(this, got);
    return got;
}

CollisionShape* TransformedShape::Destruct(std::uint32_t flagsArg)
{
    ts::ReleaseInner(this);
    return CollisionShape_DestroyAs<TransformedShape>(this, flagsArg);
}

PartMotion* MovingTransformedShape::GetPartRecordOfPrimitiveIfFlagged(std::uint32_t)
{
    return ts::MotionIfMoved(this);
}

PartMotion* MovingTransformedShape::GetPartRecordIfFlagged(std::uint32_t)
{
    return ts::MotionIfMoved(this);
}

CollisionShape* MovingTransformedShape::Destruct(std::uint32_t flagsArg)
{
    ts::ReleaseInner(this);
    return CollisionShape_DestroyAs<MovingTransformedShape>(this, flagsArg);
}

TransformedShape* TransformedShape_Construct(void* memory)
{
    return ts::ConstructIdentity<TransformedShape>(memory);
}

MovingTransformedShape* MovingTransformedShape_Construct(void* memory)
{
    auto* shape = ts::ConstructIdentity<MovingTransformedShape>(memory);
    shape->flags |= kShapeFlagFollowsParts;
    shape->motion = PartMotion{};
    shape->motion.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    return shape;
}

HRESULT TransformedShape_Init(TransformedShape* shape, const CollisionHandle* inner, const Mat44* transform)
{
    return ts::InitCommon(shape, inner, transform, kShapeKindTransformed, false);
}

HRESULT ScaledTransformedShape_Init(TransformedShape* shape, const CollisionHandle* inner, const Mat44* transform)
{
    return ts::InitCommon(shape, inner, transform, kShapeKindScaled, true);
}

HRESULT MovingTransformedShape_Init(MovingTransformedShape* shape, const CollisionHandle* inner, const Mat44* transform)
{
    const HRESULT hr = ts::InitCommon(shape, inner, transform, kShapeKindMoving, false);
    if (FAILED(hr))
        return hr;
    shape->motion.position = Geom_WithW(transform->r[3], std::bit_cast<float>(shape->handle & 0x1FFFFFFu));
    shape->motion.rotation = ShapeFrame_MatrixQuat(transform, false);
    shape->motion.linearVelocity = Vec4{};
    shape->motion.angularVelocity = Vec4{};
    shape->flags &= ~kShapeFlagPartMoved;
    return S_OK;
}

TransformedShape* ScaledTransformedShape_Create(const CollisionHandle* inner, const Mat44* transform)
{
    auto* memory = ts::Allocate<TransformedShape>();
    if (memory == nullptr)
        return nullptr;
    TransformedShape* shape = TransformedShape_Construct(memory);
    if (FAILED(ScaledTransformedShape_Init(shape, inner, transform)))
    {
        RefObject_Release(shape);
        return nullptr;
    }
    return shape;
}

std::int32_t MovingTransformedShape_SetPose(MovingTransformedShape* shape, const Mat44* transform, float invDt)
{
    PartMotion& m = shape->motion;
    const std::uint32_t word = std::bit_cast<std::uint32_t>(m.position.w);
    bool same = true;
    for (int r = 0; r < 4 && same; ++r)
    {
        const Vec4 a = transform->r[r], b = shape->transform.r[r];
        same = std::fabs(a.x - b.x) <= kGeomEpsilon && std::fabs(a.y - b.y) <= kGeomEpsilon &&
               std::fabs(a.z - b.z) <= kGeomEpsilon && std::fabs(a.w - b.w) <= kGeomEpsilon;
    }
    if (same)
    {
        m.linearVelocity = Vec4{};
        m.angularVelocity = Vec4{};
        m.position.w = std::bit_cast<float>(word & 0x7FFFFFFFu);
        shape->flags &= ~kShapeFlagPartMoved;
        return 1;
    }
    const Quat qn = ShapeFrame_MatrixQuat(transform, false);
    const Vec4 p = Geom_WithW(transform->r[3], 0.0f);
    m.linearVelocity = Geom_Scale(Geom_Sub(p, m.position), invDt);
    const Quat old{-m.rotation.x, -m.rotation.y, -m.rotation.z, m.rotation.w};
    Quat r = Quat_Mul(old, qn);
    if (r.w < 0.0f)
        r = Quat{-r.x, -r.y, -r.z, -r.w};
    const Vec4 v{r.x, r.y, r.z, 0.0f};
    const float lengthSq = Vec4_Dot3(v, v);
    if (lengthSq <= kGeomMotionEpsilon)
        m.angularVelocity = Vec4{};
    else
    {
        const float length = std::sqrt(lengthSq);
        m.angularVelocity = Geom_Scale(v, 2.0f * std::atan2(length, r.w) * invDt / length);
    }
    m.position = Geom_WithW(p, std::bit_cast<float>(word | 0x80000000u));
    m.rotation = qn;
    shape->transform = *transform;
    Mat44_InverseRigid(&shape->inverse, transform);
    if (shape->inner != nullptr)
        ts::PlaceBounds(shape);
    shape->flags |= kShapeFlagPartMoved;
    return 0;
}

Mat44* PartMotion_GetStepTransform(Mat44* out, const PartMotion* motion, float dt)
{
    Mat44_SetIdentity(out);
    if (motion == nullptr || (std::bit_cast<std::uint32_t>(motion->position.w) & 0x80000000u) == 0)
        return out;
    Mat44 a;
    Mat44_SetIdentity(&a);
    Geom_QuatAxes(motion->rotation, a.r);
    a.r[3] = Geom_WithW(motion->position, 1.0f);
    const Vec4 w = motion->angularVelocity;
    const Quat back = Quat_Mul(motion->rotation, Quat{-0.5f * dt * w.x, -0.5f * dt * w.y, -0.5f * dt * w.z, 1.0f});
    Mat44 b;
    Mat44_SetIdentity(&b);
    Geom_QuatAxes(back, b.r);
    b.r[3] = Geom_WithW(Geom_Sub(motion->position, Geom_Scale(motion->linearVelocity, dt)), 1.0f);
    Mat44 inverseB;
    Mat44_SetIdentity(&inverseB);
    Mat44_InverseAffine(&inverseB, &b);
    Mat44_Multiply(out, &inverseB, &a);
    return out;
}

CollisionHandle* TransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                               const Mat44* transform)
{
    return ts::CreateHandle<TransformedShape>(
        out, [](TransformedShape* m) { return TransformedShape_Construct(m); },
        [&](TransformedShape* s) { return TransformedShape_Init(s, inner, transform); });
}

CollisionHandle* MovingTransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                                     const Mat44* transform)
{
    return ts::CreateHandle<MovingTransformedShape>(
        out, [](MovingTransformedShape* m) { return MovingTransformedShape_Construct(m); },
        [&](MovingTransformedShape* s) { return MovingTransformedShape_Init(s, inner, transform); });
}

CollisionHandle* ScaledTransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                                     const Mat44* transform)
{
    return ts::CreateHandle<TransformedShape>(
        out, [](TransformedShape* m) { return TransformedShape_Construct(m); },
        [&](TransformedShape* s) { return ScaledTransformedShape_Init(s, inner, transform); });
}
