// The collision tree over mesh shapes: the build's shape of tree, edits that count and stay visible
// until the edit ends, walks that agree with a test of every primitive, gathers and the moved-shape test.
#include "geometry_builders.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/collision_tree.h"
#include "shape_fixtures.h"

#include <bit>
#include <cmath>

using namespace geomtest;
using namespace shapetest;

namespace
{

class CollisionTreeTest : public ShapeTest
{
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        tree = CollisionTree_Create();
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        CollisionTree_Clear(tree);
        ProcessHeap_FreeAligned(tree);
        for (CollisionMeshShape* m : meshes)
            RefObject_Release(m);
        meshes.clear();
        images.clear();
        ShapeTest::TearDown();
    }
    // A mesh of one floor quad of half size `half` at `centre`; the tree's test reference is dropped
    // by the caller's release at tear-down.
    CollisionMeshShape* Tile(GctdFloat3 c, float half = 0.5f, std::uint32_t mask = 1)
    {
        GctdMesh m;
        m.primitives.push_back(GctdMesh_Quad({c.x - half, c.y, c.z + half}, {c.x + half, c.y, c.z + half},
                                             {c.x + half, c.y, c.z - half}, {c.x - half, c.y, c.z - half}, 0, mask));
        return Add(m);
    }
    CollisionMeshShape* Add(const GctdMesh& m)
    {
        images.push_back(std::make_unique<GctImage>(WriteMesh(m)));
        CollisionMeshShape* mesh = CollisionMeshShape_Create(images.back()->Bytes(), images.back()->size);
        EXPECT_NE(mesh, nullptr);
        meshes.push_back(mesh);
        return mesh;
    }
    void AddAll()
    {
        CollisionTree_BeginEdit(tree);
        for (CollisionMeshShape* m : meshes)
            EXPECT_EQ(CollisionTree_AddShape(tree, m->handle), S_OK);
        CollisionTree_EndEdit(tree);
    }

    CollisionTree* tree = nullptr;
    std::vector<std::unique_ptr<GctImage>> images;
    std::vector<CollisionMeshShape*> meshes;
};

TEST_F(CollisionTreeTest, SevenShapesMakeTheRootALeaf)
{
    for (int i = 0; i < 7; ++i)
        Tile({static_cast<float>(i) * 3, 0, 0});
    AddAll();
    EXPECT_EQ(tree->nodeCount, 1u);
    EXPECT_EQ(tree->nodes[0].shapeCount, 7u);
    EXPECT_EQ(tree->stackDepth, 2u);
    // The root's bounds are the union of the tiles, its mask the OR.
    const Aabb& root = tree->bounds[tree->capacity];
    EXPECT_NEAR(root.centre.x, 9.0f, 1e-5f);
    EXPECT_NEAR(root.halfExtents.x, 9.5f, 1e-5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(root.halfExtents.w), 1u);
}

TEST_F(CollisionTreeTest, EightShapesWithOneCentreEndAsOneLeaf)
{
    for (int i = 0; i < 8; ++i)
        Tile({1, 2, 3}); // one centre, whatever the axis
    AddAll();
    EXPECT_EQ(tree->nodeCount, 1u);
    EXPECT_EQ(tree->nodes[0].shapeCount, 8u);
    EXPECT_EQ(tree->nodes[0].firstChild, 0u);
}

TEST_F(CollisionTreeTest, SpreadShapesSplitAndACentreOnTheSplitGoesFirst)
{
    // Eight tiles along x from 0 to 14 and one at the node centre (7): it lands in the first child.
    for (int i = 0; i < 8; ++i)
        Tile({static_cast<float>(i) * 2, 0, 0}, 0.25f);
    CollisionMeshShape* middle = Tile({7, 0, 0}, 0.25f);
    AddAll();
    ASSERT_GT(tree->nodeCount, 1u);
    const CollisionTreeNode& root = tree->nodes[0];
    ASSERT_NE(root.firstChild, 0u);
    ASSERT_NE(root.secondChild, 0u);
    const CollisionTreeNode& first = tree->nodes[root.firstChild];
    bool found = false;
    for (std::uint32_t i = 0; i < first.shapeCount; ++i)
        found |= tree->shapes[tree->leafList[first.first + i]] == middle;
    EXPECT_TRUE(found);
    EXPECT_GE(tree->stackDepth, 3u);
}

TEST_F(CollisionTreeTest, EditsCountAndRemovalsWaitForTheEndOfTheEdit)
{
    CollisionMeshShape* a = Tile({0, 0, 0});
    EXPECT_EQ(CollisionTree_AddShape(tree, a->handle), E_FAIL); // closed
    CollisionTree_BeginEdit(tree);
    EXPECT_EQ(CollisionTree_AddShape(tree, a->handle), S_OK);
    EXPECT_EQ(CollisionTree_AddShape(tree, a->handle), 1);
    EXPECT_EQ(CollisionTree_AddShape(tree, kCollisionHandleNone), E_FAIL);
    EXPECT_EQ(CollisionTree_AddShape(tree, a->handle + (1u << 15)), E_FAIL); // stale generation
    CollisionTree_EndEdit(tree);
    EXPECT_EQ(a->refCount, 2);
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionTree_BeginEdit(tree);
    CollisionTree_RemoveShape(tree, a->handle);
    CollisionTree_EndEdit(tree);
    EXPECT_EQ(CollisionTree_AnyHit(tree, &down, ~0u), 1); // one of two adds is still there
    CollisionTree_BeginEdit(tree);
    CollisionTree_RemoveShape(tree, a->handle);
    EXPECT_EQ(tree->shapeCount, 1u);                      // the slot stays until the edit ends
    EXPECT_EQ(CollisionTree_AnyHit(tree, &down, ~0u), 1); // and walks still see it
    EXPECT_EQ(a->refCount, 2);
    CollisionTree_EndEdit(tree);
    EXPECT_EQ(tree->shapeCount, 0u);
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(CollisionTree_AnyHit(tree, &down, ~0u), 0);
    EXPECT_EQ(CollisionTree_AddRefShape(tree, a->handle), 0);
}

TEST_F(CollisionTreeTest, AFullTreeRefusesMore)
{
    CollisionMeshShape* a = Tile({0, 0, 0});
    CollisionMeshShape* b = Tile({2, 0, 0});
    CollisionTree_BeginEdit(tree);
    tree->shapeCount = tree->capacity; // as if full
    EXPECT_EQ(CollisionTree_AddShape(tree, a->handle), E_FAIL);
    tree->shapeCount = 0;
    EXPECT_EQ(CollisionTree_AddShape(tree, b->handle), S_OK);
    EXPECT_EQ(CollisionTree_AddRefShape(tree, b->handle), 2);
    CollisionTree_EndEdit(tree);
}

TEST_F(CollisionTreeTest, AnEmptyTreeFindsNothing)
{
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionHit hit;
    EXPECT_EQ(CollisionTree_RayCastClosest(tree, &down, &hit, ~0u), 0);
    EXPECT_EQ(hit.position.w, kGeomFloatMax);
    alignas(16) CollisionPrimitive slots[2];
    ContactList list = ContactList_Make(slots, 2);
    const Aabb box = Box(P(0, 0, 0), P(5, 5, 5));
    EXPECT_EQ(CollisionTree_GatherInBox(tree, &list, &box, ~0u), 0u);
    EXPECT_EQ(list.low.x, 0.0f);
    EXPECT_EQ(list.high.x, -kGeomFloatMax);
    EXPECT_TRUE(std::isinf(list.low.w));
}

TEST_F(CollisionTreeTest, WalksAgreeWithEveryPrimitiveOfEveryShape)
{
    // A stage cut into 40 meshes of 10 triangles.
    const GctdMesh all = ScatterMesh(400, 1, 3);
    for (int k = 0; k < 40; ++k)
    {
        GctdMesh piece;
        piece.primitives.assign(all.primitives.begin() + k * 10, all.primitives.begin() + k * 10 + 10);
        Add(piece);
    }
    AddAll();
    std::vector<CollisionPrimitive> prims;
    for (CollisionMeshShape* m : meshes)
        for (const CollisionPrimitive& p : PrimitivesOf(m))
            prims.push_back(p);
    std::uint32_t s = 5;
    auto next = [&]()
    {
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
    };
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        const Vec4 a = P(next() * 50 - 25, next() * 14 - 2, next() * 50 - 25);
        const Vec4 b = P(next() * 50 - 25, next() * 14 - 2, next() * 50 - 25);
        const Segment shot = Segment_Make(a, b);
        const std::uint32_t mask = i % 3 == 0 ? 0x400u : ~0u;
        std::uint32_t want = 0;
        const float best = BruteClosest(
            prims, shot, mask,
            [](const CollisionPrimitive& p, CollisionHit* h, const Segment* q) { return p.SegmentClosest(h, q); },
            &want);
        CollisionHit hit;
        ASSERT_EQ(CollisionTree_RayCastClosest(tree, &shot, &hit, mask), want != 0xFFFFFFFFu ? 1 : 0) << i;
        if (want != 0xFFFFFFFFu)
        {
            ++hits;
            EXPECT_NEAR(hit.position.w, best, 1e-4f);
            EXPECT_EQ(hit.ShapeHandle(), prims[want].Owner());
        }
        EXPECT_EQ(CollisionTree_AnyHit(tree, &shot, mask), want != 0xFFFFFFFFu ? 1 : 0);
        const MovingSphere sweep = MovingSphere_Make(a, b, 0.3f);
        const float bestSweep = BruteClosest(
            prims, sweep, mask,
            [](const CollisionPrimitive& p, CollisionHit* h, const MovingSphere* q) { return p.SweepClosest(h, q); },
            &want);
        ASSERT_EQ(CollisionTree_SweepClosest(tree, &sweep, &hit, mask), want != 0xFFFFFFFFu ? 1 : 0) << i;
        if (want != 0xFFFFFFFFu)
        {
            EXPECT_NEAR(hit.position.w, bestSweep, 1e-3f);
        }
        // Gathers: the sphere one asks with 0x4000, the segment one with 0x400.
        const Sphere ball = Ball(a, 2.0f);
        std::uint32_t inSphere = 0, onSegment = 0;
        for (const CollisionPrimitive& p : prims)
        {
            inSphere += (p.typeMask & 0x4000) && p.SphereOverlap(&ball) ? 1u : 0u;
            onSegment += (p.typeMask & 0x400) && p.SegmentOverlap(&shot) ? 1u : 0u;
        }
        std::vector<CollisionPrimitive> slots(prims.size());
        ContactList list = ContactList_Make(slots.data(), static_cast<std::uint32_t>(slots.size()));
        EXPECT_EQ(CollisionTree_GatherSphere(tree, &list, &ball), inSphere);
        for (std::uint32_t k = 0; k < list.count; ++k)
            EXPECT_EQ(slots[k].typeMask, 0x4000u);
        EXPECT_EQ(CollisionTree_GatherSegment(tree, &list, &shot), onSegment);
    }
    EXPECT_GT(hits, 10);
}

TEST_F(CollisionTreeTest, AFullGatherStopsAndReportsTheBoxOfWhatItHolds)
{
    for (int i = 0; i < 20; ++i)
        Tile({static_cast<float>(i), 0, 0}, 0.25f, 0x4000);
    AddAll();
    alignas(16) CollisionPrimitive slots[3];
    ContactList list = ContactList_Make(slots, 3);
    const Aabb box = Box(P(10, 0, 0), P(20, 1, 1));
    EXPECT_EQ(CollisionTree_GatherInBox(tree, &list, &box, ~0u), 3u);
    Vec4 low{kGeomFloatMax, kGeomFloatMax, kGeomFloatMax, 0}, high{-kGeomFloatMax, -kGeomFloatMax, -kGeomFloatMax, 0};
    for (const CollisionPrimitive& p : slots)
    {
        low.x = std::min(low.x, p.bounds.centre.x - p.bounds.halfExtents.x);
        high.x = std::max(high.x, p.bounds.centre.x + p.bounds.halfExtents.x);
    }
    EXPECT_NEAR(list.low.x, (low.x + high.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(list.high.x, (high.x - low.x) * 0.5f, 1e-5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(list.high.w), 0x4000u);
}

TEST_F(CollisionTreeTest, OnlyMovedShapesCountAsMoved)
{
    CollisionMeshShape* still = Tile({0, 0, 0});
    CollisionMeshShape* moved = Tile({10, 0, 0});
    AddAll();
    moved->flags |= kShapeFlagPartMoved;
    const Aabb nearStill = Box(P(0, 0, 0), P(1, 1, 1));
    const Aabb nearMoved = Box(P(10, 0, 0), P(1, 1, 1));
    EXPECT_EQ(CollisionTree_AnyMovedShapeInBox(tree, &nearStill, ~0u), 0);
    EXPECT_EQ(CollisionTree_AnyMovedShapeInBox(tree, &nearMoved, ~0u), 1);
    EXPECT_EQ(CollisionTree_AnyMovedShapeInBox(tree, &nearMoved, 2u), 0);
    moved->flags = 0;
    (void)still;
}

TEST_F(CollisionTreeTest, EqualDistancesKeepTheFirstShapeVisited)
{
    CollisionMeshShape* a = Tile({0, 0, 0});
    CollisionMeshShape* b = Tile({0, 0, 0});
    AddAll();
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionHit hit;
    ASSERT_EQ(CollisionTree_RayCastClosest(tree, &down, &hit, ~0u), 1);
    EXPECT_EQ(hit.ShapeHandle(), a->handle); // the root's own shapes in slot order
    (void)b;
}

} // namespace
