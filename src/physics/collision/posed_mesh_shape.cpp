#include "physics/collision/posed_mesh_shape.h"

#include "core/quat.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/shape_frame.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace posed_mesh_shape
{

Vec4 Abs3(Vec4 v)
{
    return Vec4{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), 0.0f};
}

// Part box i from the inner box b under the part's world matrix w.
Aabb PlaceBox(const Aabb& b, const Mat44& w)
{
    Vec4 axes[3];
    Geom_QuatAxes(ShapeFrame_MatrixQuat(&w, false), axes);
    const Vec4 h =
        Geom_Add(Geom_Add(Geom_Scale(Abs3(axes[0]), b.halfExtents.x), Geom_Scale(Abs3(axes[1]), b.halfExtents.y)),
                 Geom_Scale(Abs3(axes[2]), b.halfExtents.z));
    return Aabb{Geom_WithW(Primitive_MapPoint(&w, b.centre), Vec4_Length3(h)), Geom_WithW(h, b.halfExtents.w)};
}

Mat44 PartMatrix(const GctdHeader* image, std::uint32_t part)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    if (image->partMatrices.Get() == nullptr)
        return m;
    std::memcpy(static_cast<void*>(&m), image->partMatrices.Get() + part * 16, sizeof m);
    for (int r = 0; r < 3; ++r)
        m.r[r].w = 0.0f;
    m.r[3].w = 1.0f;
    return m;
}

bool PartExcluded(std::uint64_t set, std::uint32_t part)
{
    return ((set >> part) & 1u) != 0;
}

void Grow(Vec4* low, Vec4* high, const Aabb& b)
{
    const __m128 c = Vec4_Load(b.centre), e = Vec4_Load(b.halfExtents);
    *low = Vec4_FromM128(_mm_min_ps(Vec4_Load(*low), _mm_sub_ps(c, e)));
    *high = Vec4_FromM128(_mm_max_ps(Vec4_Load(*high), _mm_add_ps(c, e)));
}

void MoveRecord(CollisionPrimitive* p, const PosedMeshShape* s, std::uint32_t part)
{
    p->TransformBy(&s->transforms[part].world);
    p->SetOwner(s->handle);
}

// Visits each part a query can reach: kept by the call's and the shape's own exclusion sets, of a wanted
// type, and with a world box that passes the query's filter. `visit(part, local, otherLow, otherHigh)`
// gets the query in the part's frame and the set that leaves the mesh only that part; true stops.
template <class Op, class Visit>
void ForEachPart(const PosedMeshShape* s, const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                 CollisionTypeMask m, Visit visit)
{
    const std::uint64_t x = ((static_cast<std::uint64_t>(hi | s->disabledHigh) << 32) | (lo | s->disabledLow));
    for (std::uint32_t i = 0; i < s->partCount; ++i)
    {
        if (PartExcluded(x, i) || (GctdBounds_TypeMask(s->partBoxes[i]) & m) == 0 ||
            Op::Filter(q, &s->partBoxes[i]) == 0)
            continue;
        const ShapeFrame frame = ShapeFrame_Make(&s->transforms[i].inverse, false);
        const auto local = ShapeFrame_Convert(frame, *q);
        const std::uint64_t others = x | ~(std::uint64_t{1} << i);
        if (visit(i, local, static_cast<std::uint32_t>(others), static_cast<std::uint32_t>(others >> 32)))
            return;
    }
}

// Drops the mesh reference and the part transforms (one block with the part boxes); both forms'
// destruction starts here.
void ReleaseHeld(PosedMeshShape* s)
{
    CollisionMeshShape* held = s->mesh;
    s->mesh = nullptr;
    s->partedMesh = nullptr;
    if (held != nullptr)
        RefObject_Release(held);
    CollisionShape_FreeAligned(s->transforms);
    s->transforms = nullptr;
    s->partBoxes = nullptr;
}

} // namespace posed_mesh_shape

namespace pms = posed_mesh_shape;

std::uint32_t PosedMeshShape::PartOfPrimitive(std::uint32_t primitiveIndex) const
{
    if (partedMesh == nullptr || partedMesh->image == nullptr || primitiveIndex >= partedMesh->primitiveCount)
        return 0;
    const std::uint32_t part =
        (partedMesh->image->primitives[primitiveIndex].descriptor >> kDescriptorPartShift) & kDescriptorPartMask;
    return part < partCount ? part : 0;
}

void PosedMeshShape_HitToWorld(CollisionHit* hit, const PosedMeshShape* shape)
{
    const Mat44* w = &shape->transforms[shape->PartOfPrimitive(hit->PrimitiveIndex())].world;
    ShapeFrame_HitToWorld(hit, w, false, 1.0f, shape->handle,
                          shape->flags & (kShapeFlagPartMoved | kShapeFlagFollowsParts));
}

template <class Op>
std::int32_t PosedMeshShape::RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                                     CollisionTypeMask m, bool)
{
    if (mesh == nullptr || (m & typeMask) == 0 || Op::Filter(q, &bounds) == 0)
        return 0;
    using Forward = typename shape_query::ObbTwin<Op>::Type;
    std::int32_t found = 0;
    pms::ForEachPart<Op>(this, q, lo, hi, m,
                         [&](std::uint32_t, const auto& local, std::uint32_t otherLow, std::uint32_t otherHigh)
                         {
                             found = Forward::Excluding(mesh, &local, otherLow, otherHigh, m) != 0 ? 1 : 0;
                             return found != 0;
                         });
    return found;
}

template <class Op>
std::int32_t PosedMeshShape::RunClosest(CollisionHit* hit, const typename Op::Query* query, std::uint32_t lo,
                                        std::uint32_t hi, CollisionTypeMask m, bool)
{
    CollisionHit_Clear(hit);
    if (mesh == nullptr || (m & typeMask) == 0 || Op::Filter(query, &bounds) == 0)
        return 0;
    typename Op::Query q = *query; // shortened as hits come in, so later parts are filtered by it
    alignas(16) CollisionHit local;
    pms::ForEachPart<Op>(this, &q, lo, hi, m,
                         [&](std::uint32_t, const auto& moved, std::uint32_t otherLow, std::uint32_t otherHigh)
                         {
                             if (Op::Excluding(mesh, &local, &moved, otherLow, otherHigh, m) == 0)
                                 return false;
                             // A shortened segment or sweep admits no farther hit: only the sphere query compares.
                             if (Op::kKind == ShapeQueryKind::Sphere && !(local.position.w < hit->position.w))
                                 return false;
                             *hit = local;
                             PosedMeshShape_HitToWorld(hit, this);
                             ShapeQuery_Shorten(&q, *hit);
                             return false;
                         });
    return (hit->flags & kHitFlagHit) != 0 ? 1 : 0;
}

template <class Op>
std::int32_t PosedMeshShape::RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo,
                                       std::uint32_t hi, CollisionTypeMask m, bool)
{
    if (mesh == nullptr || (m & typeMask) == 0 || Op::Filter(q, &bounds) == 0)
        return 1;
    using Forward = typename shape_query::ObbTwin<Op>::Type;
    std::int32_t status = 1;
    pms::ForEachPart<Op>(this, q, lo, hi, m,
                         [&](std::uint32_t i, const auto& local, std::uint32_t otherLow, std::uint32_t otherHigh)
                         {
                             const std::uint32_t before = list->count;
                             Vec4 low = list->low, high = list->high;
                             status = Forward::Excluding(mesh, list, &local, otherLow, otherHigh, m);
                             for (std::uint32_t k = before; k < list->count; ++k)
                             {
                                 pms::MoveRecord(&list->base[k], this, i);
                                 pms::Grow(&low, &high, list->base[k].bounds);
                             }
                             if (list->count != before)
                             {
                                 list->low = low;
                                 list->high = high;
                             }
                             return status < 0;
                         });
    return status;
}

CollisionPrimitive* PosedMeshShape::GetPrimitive(CollisionPrimitive* out, std::uint32_t index)
{
    if (mesh == nullptr)
        return nullptr;
    CollisionPrimitive* got = mesh->GetPrimitive(out, index);
    if (got != nullptr)
        pms::MoveRecord(got, this, got->Part() < partCount && partedMesh != nullptr ? got->Part() : 0);
    return got;
}

CollisionShape* PosedMeshShape::Destruct(std::uint32_t flagsArg)
{
    pms::ReleaseHeld(this);
    return CollisionShape_DestroyAs<PosedMeshShape>(this, flagsArg);
}

HRESULT PosedMeshShape_SetPose(PosedMeshShape* shape, const Mat44* nodes, std::uint32_t nodeCount,
                               const std::uint8_t* partToNode)
{
    if (shape->mesh == nullptr || shape->transforms == nullptr || nodes == nullptr)
        return E_INVALIDARG;
    for (std::uint32_t i = 0; i < shape->partCount; ++i)
        if ((partToNode != nullptr ? partToNode[i] : i) >= nodeCount)
            return E_INVALIDARG;
    const GctdHeader* image = shape->mesh->image;
    if (shape->partedMesh == nullptr)
    {
        const Mat44& w = nodes[partToNode != nullptr ? partToNode[0] : 0];
        shape->transforms[0].world = w;
        Mat44_InverseRigid(&shape->transforms[0].inverse, &w);
        Aabb inner = shape->mesh->bounds;
        inner.halfExtents.w = std::bit_cast<float>(shape->mesh->typeMask);
        shape->partBoxes[0] = pms::PlaceBox(inner, w);
        shape->bounds.centre = shape->partBoxes[0].centre;
        shape->bounds.halfExtents = Geom_WithW(shape->partBoxes[0].halfExtents, shape->bounds.halfExtents.w);
        return 1;
    }
    Vec4 low, high;
    Vec4_Splat(&low, kGeomFloatMax);
    Vec4_Splat(&high, -kGeomFloatMax);
    for (std::uint32_t i = 0; i < shape->partCount; ++i)
    {
        const Mat44& n = nodes[partToNode != nullptr ? partToNode[i] : i];
        const Mat44 p = pms::PartMatrix(image, i);
        Mat44& w = shape->transforms[i].world;
        Mat44_Multiply(&w, &p, &n);
        Mat44_InverseRigid(&shape->transforms[i].inverse, &w);
        shape->partBoxes[i] = pms::PlaceBox(image->nodeBounds[image->partRoots[i]], w);
        pms::Grow(&low, &high, shape->partBoxes[i]);
    }
    const Vec4 centre = Geom_Scale(Geom_Add(low, high), 0.5f);
    const Vec4 h = Geom_Sub(high, centre);
    shape->bounds.centre = Geom_WithW(centre, Vec4_Length3(h));
    shape->bounds.halfExtents = Geom_WithW(h, shape->bounds.halfExtents.w);
    return 0;
}

HRESULT PosedMeshShape_Init(PosedMeshShape* shape, const CollisionHandle* meshHandle, const Mat44* nodes,
                            std::uint32_t nodeCount, const std::uint8_t* partToNode)
{
    CollisionMeshShape* mesh =
        CollisionShape_AsMesh(meshHandle != nullptr ? CollisionHandle_Resolve(*meshHandle) : nullptr);
    if (mesh == nullptr || mesh->image == nullptr)
        return E_FAIL;
    const std::uint32_t parts = mesh->image->partCount;
    const std::uint32_t count = parts > 0 ? parts : 1;
    auto* block =
        static_cast<std::uint8_t*>(CollisionShape_AllocAligned(count * (sizeof(PartTransform) + sizeof(Aabb)), 128));
    if (block == nullptr)
        return E_OUTOFMEMORY;
    shape->kind = kShapeKindPosedMesh;
    RefObject_AddRef(mesh);
    shape->mesh = mesh;
    shape->typeMask = mesh->typeMask;
    shape->primitiveCount = mesh->primitiveCount;
    shape->partCount = count;
    shape->partedMesh = parts > 0 ? mesh : nullptr;
    shape->transforms = reinterpret_cast<PartTransform*>(block);
    shape->partBoxes = reinterpret_cast<Aabb*>(block + count * sizeof(PartTransform));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Mat44_SetIdentity(&shape->transforms[i].world);
        Mat44_SetIdentity(&shape->transforms[i].inverse);
        shape->partBoxes[i] = Aabb{};
    }
    return PosedMeshShape_SetPose(shape, nodes, nodeCount, partToNode);
}

PosedMeshShape* PosedMeshShape_Create(const CollisionHandle* mesh, const Mat44* nodes, std::uint32_t nodeCount,
                                      const std::uint8_t* partToNode)
{
    return CollisionShape_CreateWith<PosedMeshShape>(
        [&](PosedMeshShape* shape) { return PosedMeshShape_Init(shape, mesh, nodes, nodeCount, partToNode); });
}

// The moving form.

namespace posed_mesh_shape
{

bool Moved(const PartMotion& m)
{
    return (std::bit_cast<std::uint32_t>(m.position.w) & 0x80000000u) != 0;
}

} // namespace posed_mesh_shape

PartMotion* MovingPosedMeshShape::GetPartRecordOfPrimitiveIfFlagged(std::uint32_t primitiveIndex)
{
    if (primitiveIndex >= primitiveCount)
        return nullptr;
    return GetPartRecordIfFlagged(PartOfPrimitive(primitiveIndex));
}

PartMotion* MovingPosedMeshShape::GetPartRecordIfFlagged(std::uint32_t partIndex)
{
    PartMotion* record = GetPartRecord(partIndex);
    return record != nullptr && pms::Moved(*record) ? record : nullptr;
}

PartMotion* MovingPosedMeshShape::GetPartRecordOfPrimitive(std::uint32_t primitiveIndex)
{
    if (primitiveIndex >= primitiveCount)
        return nullptr;
    return GetPartRecord(PartOfPrimitive(primitiveIndex));
}

PartMotion* MovingPosedMeshShape::GetPartRecord(std::uint32_t partIndex)
{
    return motion != nullptr && partIndex < partCount ? &motion[partIndex] : nullptr;
}

CollisionShape* MovingPosedMeshShape::Destruct(std::uint32_t flagsArg)
{
    CollisionShape_FreeAligned(motion);
    motion = nullptr;
    pms::ReleaseHeld(this);
    return CollisionShape_DestroyAs<MovingPosedMeshShape>(this, flagsArg);
}

HRESULT MovingPosedMeshShape_Init(MovingPosedMeshShape* shape, const CollisionHandle* mesh, const Mat44* nodes,
                                  std::uint32_t nodeCount, const std::uint8_t* partToNode)
{
    const HRESULT result = PosedMeshShape_Init(shape, mesh, nodes, nodeCount, partToNode);
    if (FAILED(result))
        return result;
    shape->kind |= kShapeKindPartRecords;
    shape->motion = static_cast<PartMotion*>(CollisionShape_AllocAligned(shape->partCount * sizeof(PartMotion), 16));
    if (shape->motion == nullptr)
        return E_FAIL;
    for (std::uint32_t i = 0; i < shape->partCount; ++i)
    {
        PartMotion& m = shape->motion[i];
        const Mat44& w = shape->transforms[i].world;
        m.position = Geom_WithW(w.r[3], std::bit_cast<float>(((i & 63u) << 25) | (shape->handle & 0x1FFFFFFu)));
        m.rotation = ShapeFrame_MatrixQuat(&w, false);
        m.linearVelocity = Vec4{};
        m.angularVelocity = Vec4{};
    }
    shape->flags &= ~kShapeFlagPartMoved;
    return result;
}

MovingPosedMeshShape* MovingPosedMeshShape_Create(const CollisionHandle* mesh, const Mat44* nodes,
                                                  std::uint32_t nodeCount, const std::uint8_t* partToNode)
{
    return CollisionShape_CreateWith<MovingPosedMeshShape>(
        [&](MovingPosedMeshShape* shape)
        {
            shape->flags |= kShapeFlagFollowsParts;
            return MovingPosedMeshShape_Init(shape, mesh, nodes, nodeCount, partToNode);
        });
}

HRESULT MovingPosedMeshShape_UpdatePose(MovingPosedMeshShape* shape, const Mat44* nodes, std::uint32_t nodeCount,
                                        float s, const std::uint8_t* partToNode)
{
    const HRESULT posed = PosedMeshShape_SetPose(shape, nodes, nodeCount, partToNode);
    if (FAILED(posed))
        return posed;
    if (shape->motion == nullptr)
        return E_INVALIDARG;
    bool anyMoved = false;
    for (std::uint32_t i = 0; i < shape->partCount; ++i)
    {
        PartMotion& m = shape->motion[i];
        const Mat44& w = shape->transforms[i].world;
        const Quat q = ShapeFrame_MatrixQuat(&w, false);
        const Vec4 t = Geom_WithW(w.r[3], 0.0f);
        const Quat q0 = m.rotation;
        const std::uint32_t word = std::bit_cast<std::uint32_t>(m.position.w);
        const bool still = std::fabs(q.x - q0.x) <= kGeomEpsilon && std::fabs(q.y - q0.y) <= kGeomEpsilon &&
                           std::fabs(q.z - q0.z) <= kGeomEpsilon && std::fabs(q.w - q0.w) <= kGeomEpsilon &&
                           std::fabs(t.x - m.position.x) <= kGeomEpsilon &&
                           std::fabs(t.y - m.position.y) <= kGeomEpsilon &&
                           std::fabs(t.z - m.position.z) <= kGeomEpsilon;
        if (still)
        {
            m.position.w = std::bit_cast<float>(word & 0x7FFFFFFFu);
            m.linearVelocity = Vec4{};
            m.angularVelocity = Vec4{};
            continue;
        }
        anyMoved = true;
        Quat r = Quat_Mul(Quat{-q0.x, -q0.y, -q0.z, q0.w}, q);
        if (r.w < 0.0f)
            r = Quat{-r.x, -r.y, -r.z, -r.w};
        m.linearVelocity = Geom_Scale(Geom_Sub(t, m.position), s);
        const Vec4 v{r.x, r.y, r.z, 0.0f};
        const float lengthSq = Vec4_Dot3(v, v);
        Vec4 axis{};
        if (lengthSq > kGeomMotionEpsilon)
            axis = Geom_Scale(v, 1.0f / std::sqrt(lengthSq));
        const float largest = std::fmax(std::fabs(axis.x), std::fmax(std::fabs(axis.y), std::fabs(axis.z)));
        const float angle = largest > kGeomMotionEpsilon ? 2.0f * std::atan2(std::sqrt(lengthSq), r.w) : 0.0f;
        m.angularVelocity = Geom_Scale(axis, angle * s);
        m.position = Geom_WithW(t, std::bit_cast<float>(word | 0x80000000u));
        m.rotation = q;
    }
    if (anyMoved)
    {
        shape->flags |= kShapeFlagPartMoved;
        return 0;
    }
    shape->flags &= ~kShapeFlagPartMoved;
    return 1;
}

std::int32_t MovingPosedMeshShape_ClearMotion(MovingPosedMeshShape* shape)
{
    for (std::uint32_t i = 0; shape->motion != nullptr && i < shape->partCount; ++i)
    {
        PartMotion& m = shape->motion[i];
        m.position.w = std::bit_cast<float>(std::bit_cast<std::uint32_t>(m.position.w) & 0x7FFFFFFFu);
        m.linearVelocity = Vec4{};
        m.angularVelocity = Vec4{};
    }
    shape->flags &= ~kShapeFlagPartMoved;
    return 1;
}
