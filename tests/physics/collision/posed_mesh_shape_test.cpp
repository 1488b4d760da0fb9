// Posed meshes over writer-built meshes: parts placed by node matrices answer in world space with the
// posed shape's handle, hidden parts find nothing, moving posed meshes record part motion, and bad
// node indices or handles make nothing.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/posed_mesh_shape.h"
#include "shape_fixtures.h"

#include <bit>
#include <cmath>

using namespace geomtest;
using namespace shapetest;

namespace
{

class PosedMeshShapeTest : public ShapeTest
{
protected:
    void TearDown() override
    {
        RefObject_Release(mesh);
        mesh = nullptr;
        image.reset();
        ShapeTest::TearDown();
    }
    // Two parts, each a 2 x 2 floor quad at its own origin (y = 0).
    void MakeTwoPartMesh()
    {
        GctdMesh m;
        m.primitives.push_back(GctdMesh_Quad({-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, 10, 1, 0));
        m.primitives.push_back(GctdMesh_Quad({-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, 11, 1, 1));
        m.partNames = {"low", "high"};
        Build(m);
    }
    void Build(const GctdMesh& m)
    {
        image = std::make_unique<GctImage>(WriteMesh(m, 1));
        mesh = CollisionMeshShape_Create(image->Bytes(), image->size);
        ASSERT_NE(mesh, nullptr);
    }
    static Mat44 At(float x, float y, float z)
    {
        Mat44 m;
        Mat44_SetIdentity(&m);
        m.r[3] = Vec4{x, y, z, 1};
        return m;
    }

    std::unique_ptr<GctImage> image;
    CollisionMeshShape* mesh = nullptr;
};

TEST_F(PosedMeshShapeTest, ASegmentAcrossTwoPartsReportsTheNearerInTheWorld)
{
    MakeTwoPartMesh();
    const Mat44 nodes[2] = {At(0, 1, 0), At(0, 3, 0)};
    PosedMeshShape* posed = PosedMeshShape_Create(&mesh->handle, nodes, 2, nullptr);
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(posed->kind, kShapeKindPosedMesh);
    EXPECT_EQ(mesh->refCount, 2);
    EXPECT_NEAR(posed->bounds.centre.y, 2.0f, 1e-5f);
    const Segment down = Segment_Make(P(0.2f, 10, 0.2f), P(0.2f, -10, 0.2f));
    CollisionHit hit;
    ASSERT_EQ(posed->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_NEAR(hit.position.y, 3.0f, 1e-5f);
    EXPECT_NEAR(hit.position.w, 7.0f, 1e-5f);
    EXPECT_EQ(hit.ShapeHandle(), posed->handle);
    EXPECT_EQ(hit.attribute, 11u);
    // Swapping the parts' nodes: the nearer crossing is now part 0's.
    const std::uint8_t swapped[2] = {1, 0};
    ASSERT_EQ(PosedMeshShape_SetPose(posed, nodes, 2, swapped), 0);
    ASSERT_EQ(posed->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_NEAR(hit.position.y, 3.0f, 1e-5f);
    EXPECT_EQ(hit.attribute, 10u);
    const Sphere ball = Ball(P(0, 1.5f, 0), 0.6f);
    ASSERT_EQ(posed->SphereClosest(&hit, &ball, ~0u), 1);
    EXPECT_EQ(hit.ShapeHandle(), posed->handle);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);

    // Gathered records come back in world space with the posed shape's handle.
    alignas(16) CollisionPrimitive slots[4];
    ContactList list = ContactList_Make(slots, 4);
    const Aabb all = Box(P(0, 2, 0), P(3, 3, 3));
    EXPECT_EQ(posed->GatherBox(&list, &all, ~0u), 0);
    ASSERT_EQ(list.count, 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(slots[i].Owner(), posed->handle);
        EXPECT_GE(slots[i].bounds.centre.y, 0.9f);
    }
    EXPECT_NEAR(list.low.y, 1.0f, 1e-5f);
    EXPECT_NEAR(list.high.y, 3.0f, 1e-5f);

    // All parts disabled: nothing anywhere.
    posed->disabledLow = posed->disabledHigh = ~0u;
    EXPECT_EQ(posed->SegmentClosest(&hit, &down, ~0u), 0);
    EXPECT_EQ(hit.position.w, kGeomFloatMax);
    EXPECT_EQ(posed->SegmentAny(&down, ~0u), 0);
    list = ContactList_Make(slots, 4);
    EXPECT_EQ(posed->GatherBox(&list, &all, ~0u), 1);
    EXPECT_EQ(list.count, 0u);
    RefObject_Release(posed);
    EXPECT_EQ(mesh->refCount, 1);
}

TEST_F(PosedMeshShapeTest, AMeshWithoutPartsFollowsOneNode)
{
    GctdMesh m;
    m.primitives.push_back(GctdMesh_Triangle({-1, 0, 1}, {1, 0, 1}, {0, 0, -1}, 7));
    Build(m);
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    PosedMeshShape* posed = PosedMeshShape_Create(&mesh->handle, &identity, 1, nullptr);
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(posed->partCount, 1u);
    EXPECT_EQ(PosedMeshShape_SetPose(posed, &identity, 1, nullptr), 1);
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionHit a, b;
    ASSERT_EQ(mesh->SegmentClosest(&a, &down, ~0u), 1);
    ASSERT_EQ(posed->SegmentClosest(&b, &down, ~0u), 1);
    EXPECT_FLOAT_EQ(a.position.w, b.position.w);
    EXPECT_EQ(b.ShapeHandle(), posed->handle);
    alignas(16) CollisionPrimitive prim;
    ASSERT_NE(posed->GetPrimitive(&prim, 0), nullptr);
    EXPECT_EQ(prim.Owner(), posed->handle);
    EXPECT_EQ(posed->GetPartRecord(0), nullptr);
    RefObject_Release(posed);
}

TEST_F(PosedMeshShapeTest, BadNodesAndHandlesMakeNothing)
{
    MakeTwoPartMesh();
    const Mat44 nodes[2] = {At(0, 0, 0), At(0, 1, 0)};
    const std::uint8_t beyond[2] = {0, 2};
    const std::uint32_t before = CollisionHandleTable_Registered();
    EXPECT_EQ(PosedMeshShape_Create(&mesh->handle, nodes, 2, beyond), nullptr);
    EXPECT_EQ(PosedMeshShape_Create(&mesh->handle, nodes, 1, nullptr), nullptr); // part 1 -> node 1 of 1
    const CollisionHandle stale = mesh->handle + (1u << 15);
    EXPECT_EQ(PosedMeshShape_Create(&stale, nodes, 2, nullptr), nullptr);
    EXPECT_EQ(MovingPosedMeshShape_Create(&stale, nodes, 2, nullptr), nullptr);
    EXPECT_EQ(CollisionHandleTable_Registered(), before);
    EXPECT_EQ(mesh->refCount, 1);
    PosedMeshShape* posed = PosedMeshShape_Create(&mesh->handle, nodes, 2, nullptr);
    ASSERT_NE(posed, nullptr);
    const CollisionHandle self = posed->handle;
    EXPECT_EQ(PosedMeshShape_Create(&self, nodes, 2, nullptr), nullptr); // not a mesh
    EXPECT_EQ(PosedMeshShape_SetPose(posed, nodes, 2, beyond), E_INVALIDARG);
    RefObject_Release(posed);
}

TEST_F(PosedMeshShapeTest, MovingPartsRecordTheirMotion)
{
    MakeTwoPartMesh();
    Mat44 nodes[2] = {At(0, 0, 0), At(0, 2, 0)};
    MovingPosedMeshShape* mover = MovingPosedMeshShape_Create(&mesh->handle, nodes, 2, nullptr);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->kind, kShapeKindMovingPosedMesh);
    EXPECT_EQ(mover->flags, kShapeFlagFollowsParts);
    const std::uint32_t tag = std::bit_cast<std::uint32_t>(mover->motion[1].position.w);
    EXPECT_EQ(tag, (1u << 25) | (mover->handle & 0x1FFFFFFu));

    nodes[1].r[3].x = 1.0f;
    EXPECT_EQ(MovingPosedMeshShape_UpdatePose(mover, nodes, 2, 60.0f, nullptr), 0);
    ExpectNear(Geom_WithW(mover->motion[1].linearVelocity, 0), P(60, 0, 0), 1e-3f);
    ExpectNear(mover->motion[1].angularVelocity, P(0, 0, 0), 1e-6f);
    EXPECT_NE(std::bit_cast<std::uint32_t>(mover->motion[1].position.w) & 0x80000000u, 0u);
    EXPECT_EQ(mover->GetPartRecordIfFlagged(0), nullptr);
    EXPECT_EQ(mover->GetPartRecordIfFlagged(1), &mover->motion[1]);
    EXPECT_EQ(mover->GetPartRecord(0), &mover->motion[0]);
    EXPECT_EQ(mover->GetPartRecord(2), nullptr); // indices out of range find nothing
    EXPECT_EQ(mover->GetPartRecordOfPrimitive(2), nullptr);
    EXPECT_EQ(mover->GetPartRecordOfPrimitiveIfFlagged(0xFFFFFFFFu), nullptr);
    const Segment down = Segment_Make(P(1.2f, 10, 0.2f), P(1.2f, -10, 0.2f));
    CollisionHit hit;
    ASSERT_EQ(mover->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.flags & (kShapeFlagFollowsParts | kShapeFlagPartMoved), kShapeFlagFollowsParts | kShapeFlagPartMoved);
    EXPECT_EQ(CollisionHit_GetPartMotion(&hit), &mover->motion[1]);

    // The same pose again: nothing moved.
    EXPECT_EQ(MovingPosedMeshShape_UpdatePose(mover, nodes, 2, 60.0f, nullptr), 1);
    EXPECT_EQ(mover->flags & kShapeFlagPartMoved, 0u);
    ExpectNear(mover->motion[1].linearVelocity, P(0, 0, 0), 0.0f);
    // A move of 2^-17 is none.
    nodes[1].r[3].x += 1.0f / 131072.0f;
    EXPECT_EQ(MovingPosedMeshShape_UpdatePose(mover, nodes, 2, 60.0f, nullptr), 1);
    // A quarter turn about y at 60 per second.
    nodes[0].r[0] = Vec4{0, 0, -1, 0};
    nodes[0].r[2] = Vec4{1, 0, 0, 0};
    EXPECT_EQ(MovingPosedMeshShape_UpdatePose(mover, nodes, 2, 60.0f, nullptr), 0);
    EXPECT_NEAR(std::fabs(mover->motion[0].angularVelocity.y), 3.14159265f / 2 * 60, 1e-2f);
    EXPECT_EQ(MovingPosedMeshShape_ClearMotion(mover), 1);
    EXPECT_EQ(mover->GetPartRecordIfFlagged(0), nullptr);
    EXPECT_EQ(mover->flags & kShapeFlagPartMoved, 0u);
    RefObject_Release(mover);
}

} // namespace
