// Lists, single primitives and the placed shapes over them: answers as the primitives give them, with
// the right handle and index; queries reach inner shapes moved, turned and scaled; moving shapes
// record their motion; the create-and-register functions leave nothing behind on failure.
#include "core/math_expect.h"
#include "core/quat.h"
#include "geometry_builders.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/primitive_list_shape.h"
#include "physics/collision/single_primitive_shape.h"
#include "physics/collision/transformed_shape.h"
#include "shape_fixtures.h"

#include <bit>
#include <cmath>

using namespace geomtest;
using namespace shapetest;

namespace
{

class PlacedShapeTest : public ShapeTest
{
};

// An inner shape that records what reaches it and answers a fixed hit.
struct SpyShape : ShapeQuery_Dispatch<SpyShape>
{
    Obb lastObb{};
    Segment lastSegment{};
    MovingSphere lastSweep{};
    Sphere lastSphere{};
    std::uint32_t lastLow = 0, lastHigh = 0;
    int calls = 0;

    void Note(const Obb* q) { lastObb = *q; }
    void Note(const Aabb*) {}
    void Note(const Segment* q) { lastSegment = *q; }
    void Note(const MovingSphere* q) { lastSweep = *q; }
    void Note(const Sphere* q) { lastSphere = *q; }
    void Note(const Quad*) {}

    template <class Op>
    std::int32_t RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi, CollisionTypeMask, bool)
    {
        Note(q);
        lastLow = lo;
        lastHigh = hi;
        ++calls;
        return 1;
    }
    template <class Op>
    std::int32_t RunClosest(CollisionHit* hit, const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                            CollisionTypeMask, bool)
    {
        Note(q);
        lastLow = lo;
        lastHigh = hi;
        CollisionHit_Clear(hit);
        hit->flags = kHitFlagHit;
        hit->normal = Vec4{0, 1, 0, std::bit_cast<float>(3u)};
        hit->position = Vec4{0, 0, 0, 1.5f};
        hit->contact = Vec4{0, 0, 0, 0};
        return 1;
    }
    template <class Op>
    std::int32_t RunGather(ContactList*, const typename Op::Query* q, std::uint32_t, std::uint32_t, CollisionTypeMask,
                           bool)
    {
        Note(q);
        return 1;
    }
    CollisionPrimitive* GetPrimitive(CollisionPrimitive*, std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecord(std::uint32_t) override { return nullptr; }
    CollisionShape* Destruct(std::uint32_t) override
    {
        CollisionShape_DestructBase(this);
        return this;
    }
};

struct Spy
{
    SpyShape shape;
    Spy()
    {
        CollisionShape_ConstructBase(&shape);
        shape.typeMask = ~0u;
        shape.bounds = Box(P(0, 0, 0), P(1, 1, 1));
        shape.kind = 0x55;
    }
    ~Spy()
    {
        if (shape.handle != kCollisionHandleNone)
            CollisionShape_DestructBase(&shape);
    }
};

Mat44 Pose(Quat q, Vec4 t, float scale = 1.0f)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    Geom_QuatAxes(q, m.r);
    for (int i = 0; i < 3; ++i)
        m.r[i] = Geom_Scale(m.r[i], scale);
    m.r[3] = Geom_WithW(t, 1.0f);
    return m;
}

TEST_F(PlacedShapeTest, AOnePrimitiveListAnswersAsItsPrimitive)
{
    alignas(16) CollisionPrimitive tri;
    const Triangle t = FloorTriangle(0.0f);
    TrianglePrimitive_Construct(&tri, &t);
    PrimitiveListShape* list = PrimitiveListShape_Create(&tri, 1);
    ASSERT_NE(list, nullptr);
    PrimitiveListShape_SetOwnerHandle(list);
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionHit want, got;
    CollisionHit_Clear(&want);
    ASSERT_EQ(tri.SegmentClosest(&want, &down), 1);
    ASSERT_EQ(list->SegmentClosest(&got, &down, ~0u), 1);
    EXPECT_EQ(got.PrimitiveIndex(), 0u);
    EXPECT_EQ(got.ShapeHandle(), list->handle);
    EXPECT_FLOAT_EQ(got.position.w, want.position.w);
    EXPECT_EQ(list->SegmentAny(&down, ~0u), tri.SegmentAny(&down));
    EXPECT_EQ(list->SegmentAny(&down, 2u), 0); // mask shares no bit with the triangle's 1
    EXPECT_EQ(list->SegmentAnyExcluding(&down, 1u, 0u, ~0u), 0);
    alignas(16) CollisionPrimitive out;
    EXPECT_EQ(list->GetPrimitive(&out, 1), nullptr);
    ASSERT_NE(list->GetPrimitive(&out, 0), nullptr);
    EXPECT_EQ(out.Owner(), list->handle);
    EXPECT_EQ((out.descriptor & kDescriptorIndexMask), 0u);
    RefObject_Release(list);
}

TEST_F(PlacedShapeTest, AListReportsTheNearestAndTheLowerOfEqualHits)
{
    alignas(16) CollisionPrimitive prims[3];
    const Triangle far = FloorTriangle(-2.0f), near = FloorTriangle(0.5f), same = FloorTriangle(0.5f);
    TrianglePrimitive_Construct(&prims[0], &far);
    TrianglePrimitive_Construct(&prims[1], &near);
    TrianglePrimitive_Construct(&prims[2], &same);
    PrimitiveListShape* list = PrimitiveListShape_Create(prims, 3);
    ASSERT_NE(list, nullptr);
    const Segment down = Segment_Make(P(0, 5, 0), P(0, -5, 0));
    CollisionHit hit;
    ASSERT_EQ(list->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.PrimitiveIndex(), 1u);
    EXPECT_NEAR(hit.position.w, 4.5f, 1e-5f);
    EXPECT_NEAR(list->bounds.halfExtents.y, 1.25f, 1e-5f);
    alignas(16) CollisionPrimitive slots[1];
    ContactList full = ContactList_Make(slots, 1);
    EXPECT_LT(list->GatherSegment(&full, &down, ~0u), 0); // the second overlap finds the list full
    EXPECT_EQ(full.count, 1u);
    ContactList none = ContactList_Make(slots, 1);
    EXPECT_EQ(list->GatherSegmentExcluding(&none, &down, ~0u, ~0u, ~0u), 1);
    RefObject_Release(list);
}

TEST_F(PlacedShapeTest, SingleShapesTakeTheirBoundsFromTheirGeometry)
{
    const float r = 0.75f;
    const Sphere ball = Ball(P(1, 2, 3), r);
    SinglePrimitiveShape* sphere = SphereCollisionShape_Create(&ball, 42, 0x10);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->kind, kShapeKindSphere);
    EXPECT_FLOAT_EQ(sphere->bounds.halfExtents.x, r);
    EXPECT_FLOAT_EQ(sphere->bounds.halfExtents.z, r);
    EXPECT_NEAR(sphere->bounds.centre.w, r * std::sqrt(3.0f), 1e-6f);
    EXPECT_EQ(sphere->primitive.attribute, 42u);
    EXPECT_EQ(sphere->primitive.Owner(), kPrimitiveOwnerNone);

    const Obb turned = OBox(P(0, 0, 0), P(1, 1, 1), AxisAngle(P(0, 1, 0), 3.14159265f / 4));
    SinglePrimitiveShape* box = BoxCollisionShape_Create(&turned, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->bounds.halfExtents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box->bounds.halfExtents.y, 1.0f, 1e-5f);
    EXPECT_NEAR(box->bounds.halfExtents.z, std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(box->primitive.attribute, 255u);

    const Quad floor = FloorQuad(0.0f, 2.0f);
    SinglePrimitiveShape* quad = QuadCollisionShape_Create(&floor, 1);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->primitive.descriptor, 0xF0000002u);
    const Segment down = Segment_Make(P(0.5f, 1, 0.5f), P(0.5f, -1, 0.5f));
    CollisionHit hit;
    ASSERT_EQ(quad->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.PrimitiveIndex(), 0u);
    EXPECT_EQ(hit.ShapeHandle(), quad->handle);
    EXPECT_EQ(quad->SegmentClosestExcluding(&hit, &down, 1u, 0u, ~0u), 0); // part 0 excluded
    EXPECT_EQ(hit.position.w, kGeomFloatMax);
    alignas(16) CollisionPrimitive out;
    EXPECT_EQ(quad->GetPrimitive(&out, 1), nullptr);

    const Capsule arm = Segment_Make(P(0, 0, 0), P(0, 2, 0), 0.5f);
    SinglePrimitiveShape* capsule = CapsuleCollisionShape_Create(&arm, 1);
    ASSERT_NE(capsule, nullptr);
    EXPECT_NEAR(capsule->bounds.centre.y, 1.0f, 1e-6f);
    EXPECT_NEAR(capsule->bounds.halfExtents.y, 1.5f, 1e-6f);
    EXPECT_NEAR(capsule->bounds.halfExtents.x, 0.5f, 1e-6f);
    for (SinglePrimitiveShape* s : {sphere, box, quad, capsule})
        RefObject_Release(s);
}

TEST_F(PlacedShapeTest, AnIdentityPlacementAnswersAsTheInnerShapeWithItsOwnHandle)
{
    const Quad floor = FloorQuad(0.0f, 2.0f);
    SinglePrimitiveShape* quad = QuadCollisionShape_Create(&floor, 1);
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    CollisionHandle placed;
    TransformedShape_CreateHandle(&placed, &quad->handle, &identity);
    ASSERT_NE(placed, kCollisionHandleNone);
    CollisionShape* shape = CollisionHandle_Resolve(placed);
    EXPECT_EQ(shape->kind, kShapeKindQuad | kShapeKindTransformed);
    EXPECT_EQ(quad->refCount, 2);
    const Segment down = Segment_Make(P(0.5f, 1, 0.5f), P(0.5f, -1, 0.5f));
    CollisionHit inner, outer;
    ASSERT_EQ(quad->SegmentClosest(&inner, &down, ~0u), 1);
    ASSERT_EQ(shape->SegmentClosest(&outer, &down, ~0u), 1);
    EXPECT_EQ(outer.ShapeHandle(), placed);
    EXPECT_FLOAT_EQ(outer.position.w, inner.position.w);
    ExpectNear(outer.normal, inner.normal, 1e-6f);
    EXPECT_EQ(outer.flags, inner.flags); // a plain placement adds no flag
    // Hidden by its own set, the placed shape finds nothing.
    auto* t = static_cast<TransformedShape*>(shape);
    t->exclusionLow = t->exclusionHigh = ~0u;
    EXPECT_EQ(shape->SegmentAny(&down, ~0u), 0);
    alignas(16) CollisionPrimitive slots[2];
    ContactList list = ContactList_Make(slots, 2);
    EXPECT_EQ(shape->GatherSegment(&list, &down, ~0u), 1);
    RefObject_Release(quad);
    RefObject_Release(shape); // releases the quad's last reference too
}

TEST_F(PlacedShapeTest, QueriesReachTheInnerShapeTurnedAndMoved)
{
    Spy spy;
    const Quat turn = AxisAngle(P(0, 1, 0), 3.14159265f / 2);
    const Mat44 pose = Pose(turn, P(5, 0, 0));
    CollisionHandle placed;
    TransformedShape_CreateHandle(&placed, &spy.shape.handle, &pose);
    CollisionShape* shape = CollisionHandle_Resolve(placed);
    ASSERT_NE(shape, nullptr);
    const Aabb box = Box(P(5, 0, 2), P(1, 2, 3));
    EXPECT_EQ(shape->BoxOverlap(&box, ~0u), 1);
    // The inverse rotation, the centre in the inner frame, the half extents unchanged.
    const Quat inverse{-turn.x, -turn.y, -turn.z, turn.w};
    const float sign = spy.shape.lastObb.rotation.w * inverse.w >= 0 ? 1.0f : -1.0f;
    EXPECT_NEAR(spy.shape.lastObb.rotation.y * sign, inverse.y, 1e-5f);
    EXPECT_NEAR(spy.shape.lastObb.rotation.w * sign, inverse.w, 1e-5f);
    const Vec4 c = Quat_InverseRotateVector(P(0, 0, 2), turn);
    ExpectNear(Geom_WithW(spy.shape.lastObb.centre, 0), c, 1e-5f);
    ExpectNear(spy.shape.lastObb.halfExtents, box.halfExtents, 1e-6f);
    // The exclusion sets combine.
    auto* t = static_cast<TransformedShape*>(shape);
    t->exclusionLow = 0x10;
    const Sphere ball = Ball(P(5, 0, 0), 1);
    shape->SphereAnyExcluding(&ball, 0x1, 0x2, ~0u);
    EXPECT_EQ(spy.shape.lastLow, 0x11u);
    EXPECT_EQ(spy.shape.lastHigh, 0x2u);
    // A hit comes back into the world with the placed shape's handle.
    const Segment shot = Segment_Make(P(5, 5, 0), P(5, -5, 0));
    CollisionHit hit;
    ASSERT_EQ(shape->SegmentClosest(&hit, &shot, ~0u), 1);
    EXPECT_EQ(hit.ShapeHandle(), placed);
    EXPECT_EQ(hit.PrimitiveIndex(), 3u);
    EXPECT_NEAR(hit.position.x, 5.0f, 1e-5f);
    RefObject_Release(shape);
}

TEST_F(PlacedShapeTest, MovingShapesRecordTheirMotion)
{
    const Quad floor = FloorQuad(0.0f, 2.0f);
    SinglePrimitiveShape* quad = QuadCollisionShape_Create(&floor, 1);
    Mat44 pose = Pose(Quat{0, 0, 0, 1}, P(0, 0, 0));
    CollisionHandle h;
    MovingTransformedShape_CreateHandle(&h, &quad->handle, &pose);
    RefObject_Release(quad); // the moving shape holds the only reference
    auto* mover = static_cast<MovingTransformedShape*>(CollisionHandle_Resolve(h));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->kind, kShapeKindQuad | kShapeKindMoving);
    EXPECT_EQ(mover->flags, kShapeFlagFollowsParts);
    EXPECT_EQ(mover->GetPartRecordIfFlagged(0), nullptr);
    EXPECT_EQ(mover->GetPartRecord(0), &mover->motion);

    const Segment down = Segment_Make(P(1.2f, 1, 0.5f), P(1.2f, -1, 0.5f));
    CollisionHit hit;
    ASSERT_EQ(mover->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.flags & (kShapeFlagFollowsParts | kShapeFlagPartMoved), kShapeFlagFollowsParts);

    pose.r[3] = Vec4{1, 0, 0, 1};
    EXPECT_EQ(MovingTransformedShape_SetPose(mover, &pose, 30.0f), 0);
    ExpectNear(Geom_WithW(mover->motion.linearVelocity, 0), P(30, 0, 0), 1e-4f);
    ExpectNear(mover->motion.angularVelocity, P(0, 0, 0), 1e-6f);
    EXPECT_NE(std::bit_cast<std::uint32_t>(mover->motion.position.w) & 0x80000000u, 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(mover->motion.position.w) & 0x1FFFFFFu, h & 0x1FFFFFFu);
    ASSERT_EQ(mover->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.flags & (kShapeFlagFollowsParts | kShapeFlagPartMoved), kShapeFlagFollowsParts | kShapeFlagPartMoved);
    EXPECT_EQ(CollisionHit_GetPartMotion(&hit), &mover->motion);
    Mat44 step;
    PartMotion_GetStepTransform(&step, &mover->motion, 1.0f / 30.0f);
    ExpectNear(Geom_WithW(step.r[3], 0), P(1, 0, 0), 1e-5f);
    ExpectNear(step.r[0], (Vec4{1, 0, 0, 0}), 1e-5f);

    EXPECT_EQ(MovingTransformedShape_SetPose(mover, &pose, 30.0f), 1);
    ExpectNear(mover->motion.linearVelocity, P(0, 0, 0), 0.0f);
    EXPECT_EQ(mover->flags & kShapeFlagPartMoved, 0u);
    EXPECT_EQ(mover->GetPartRecordIfFlagged(0), nullptr);
    PartMotion_GetStepTransform(&step, &mover->motion, 1.0f / 30.0f);
    ExpectNear(step.r[3], (Vec4{0, 0, 0, 1}), 0.0f);

    // A quarter turn about y in one step at 30 per second.
    const Mat44 turned = Pose(AxisAngle(P(0, 1, 0), 3.14159265f / 2), P(1, 0, 0));
    EXPECT_EQ(MovingTransformedShape_SetPose(mover, &turned, 30.0f), 0);
    EXPECT_NEAR(std::fabs(mover->motion.angularVelocity.y), 3.14159265f / 2 * 30, 1e-2f);
    EXPECT_NEAR(mover->motion.angularVelocity.x, 0.0f, 1e-4f);
    RefObject_Release(mover);
}

TEST_F(PlacedShapeTest, AFullTableLeavesNoMovingShapeBehind)
{
    const Sphere ball = Ball(P(0, 0, 0), 1);
    SinglePrimitiveShape* sphere = SphereCollisionShape_Create(&ball, 0, 1);
    std::vector<std::unique_ptr<Spy>> fillers;
    while (CollisionHandleTable_Registered() < kCollisionHandleTableSize)
        fillers.push_back(std::make_unique<Spy>());
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    CollisionHandle h = 0;
    MovingTransformedShape_CreateHandle(&h, &sphere->handle, &identity);
    EXPECT_EQ(h, kCollisionHandleNone);
    EXPECT_EQ(sphere->refCount, 1); // the half-built shape gave its reference back
    const CollisionHandle stale = sphere->handle + (1u << 15);
    fillers.clear();
    TransformedShape_CreateHandle(&h, &stale, &identity);
    EXPECT_EQ(h, kCollisionHandleNone);
    RefObject_Release(sphere);
}

TEST_F(PlacedShapeTest, AScaledPlacementScalesQueriesAndReportsWorldDistances)
{
    Spy spy;
    const Mat44 pose = Pose(Quat{0, 0, 0, 1}, P(0, 0, 0), 2.0f);
    TransformedShape* scaled = ScaledTransformedShape_Create(&spy.shape.handle, &pose);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->kind, 0x55u | kShapeKindScaled);
    EXPECT_NEAR(scaled->bounds.halfExtents.x, 2.0f, 1e-5f);
    const Segment shot = Segment_Make(P(0, 4, 0), P(0, 0, 0));
    CollisionHit hit;
    ASSERT_EQ(scaled->SegmentClosest(&hit, &shot, ~0u), 1);
    EXPECT_NEAR(spy.shape.lastSegment.end.w, 2.0f, 1e-5f);
    EXPECT_NEAR(hit.position.w, 3.0f, 1e-5f); // the inner 1.5 in world units
    EXPECT_NEAR(Vec4_Length3(hit.normal), 1.0f, 1e-5f);
    const MovingSphere sweep = MovingSphere_Make(P(0, 4, 0), P(0, 0, 0), 0.5f);
    scaled->SweepClosest(&hit, &sweep, ~0u);
    EXPECT_NEAR(spy.shape.lastSweep.start.w, 0.25f, 1e-6f);
    EXPECT_NEAR(spy.shape.lastSweep.end.w, 2.0f, 1e-5f);
    const Sphere ball = Ball(P(2, 0, 0), 1.0f);
    scaled->SphereAny(&ball, ~0u);
    EXPECT_NEAR(spy.shape.lastSphere.centre.x, 1.0f, 1e-6f);
    EXPECT_NEAR(spy.shape.lastSphere.centre.w, 0.5f, 1e-6f);
    RefObject_Release(scaled);

    Mat44 flat = pose;
    flat.r[1] = Vec4{0, 0, 0, 0};
    EXPECT_EQ(ScaledTransformedShape_Create(&spy.shape.handle, &flat), nullptr);
    Mat44 broken = pose;
    broken.r[0].x = std::nanf("");
    CollisionHandle h;
    ScaledTransformedShape_CreateHandle(&h, &spy.shape.handle, &broken);
    EXPECT_EQ(h, kCollisionHandleNone);
}

TEST_F(PlacedShapeTest, AScaledMeshHandsOutUnitNormalsInTheWorld)
{
    GctdMesh m;
    m.primitives.push_back(GctdMesh_Triangle({-1, 0, 1}, {1, 0, 1}, {0, 0, -1}));
    GctImage image = WriteMesh(m);
    CollisionMeshShape* mesh = CollisionMeshShape_Create(image.Bytes(), image.size);
    ASSERT_NE(mesh, nullptr);
    const Mat44 pose = Pose(AxisAngle(P(1, 0, 0), 0.3f), P(0, 1, 0), 2.0f);
    TransformedShape* scaled = ScaledTransformedShape_Create(&mesh->handle, &pose);
    ASSERT_NE(scaled, nullptr);
    alignas(16) CollisionPrimitive prim;
    ASSERT_NE(scaled->GetPrimitive(&prim, 0), nullptr);
    EXPECT_NEAR(Vec4_Length3(prim.triangle.normal), 1.0f, 1e-5f);
    EXPECT_EQ(prim.Owner(), scaled->handle);
    RefObject_Release(scaled);
    RefObject_Release(mesh);
}

} // namespace
