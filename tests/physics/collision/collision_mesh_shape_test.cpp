// The collision mesh shape over writer-built images: every walk agrees with a test of all primitives,
// hits name the mesh and the image primitive, exclusion sets hide parts and start at a part's root.
#include "geometry_builders.h"
#include "physics/collision/collision_mesh_shape.h"
#include "shape_fixtures.h"

#include <bit>
#include <cmath>

using namespace geomtest;
using namespace shapetest;

namespace
{

class CollisionMeshShapeTest : public ShapeTest
{
};

struct MeshHolder
{
    GctImage image;
    CollisionMeshShape* mesh = nullptr;
    explicit MeshHolder(const GctdMesh& m, std::uint32_t leaf = 2) : image(WriteMesh(m, leaf))
    {
        mesh = CollisionMeshShape_Create(image.Bytes(), image.size);
    }
    ~MeshHolder() { RefObject_Release(mesh); }
};

// A deterministic list of query segments through the stage.
std::vector<Segment> Shots(int n)
{
    std::vector<Segment> out;
    std::uint32_t s = 99;
    auto next = [&]()
    {
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < n; ++i)
    {
        const Vec4 a = P(next() * 50 - 25, next() * 14 - 2, next() * 50 - 25);
        const Vec4 b = P(next() * 50 - 25, next() * 14 - 2, next() * 50 - 25);
        out.push_back(Segment_Make(a, b));
    }
    return out;
}

TEST_F(CollisionMeshShapeTest, WalksAgreeWithEveryPrimitiveTested)
{
    MeshHolder h(ScatterMesh(300));
    ASSERT_NE(h.mesh, nullptr);
    EXPECT_EQ(h.mesh->kind, kShapeKindMesh);
    const std::vector<CollisionPrimitive> prims = PrimitivesOf(h.mesh);
    for (const std::uint32_t mask : {0xFFFFFFFFu, 0x400u, 0x3u})
        for (const Segment& shot : Shots(200))
        {
            std::uint32_t want = 0;
            const float best = BruteClosest(
                prims, shot, mask,
                [](const CollisionPrimitive& p, CollisionHit* hit, const Segment* q)
                { return p.SegmentClosest(hit, q); },
                &want);
            CollisionHit hit;
            const std::int32_t got = h.mesh->SegmentClosest(&hit, &shot, mask);
            ASSERT_EQ(got, want != 0xFFFFFFFFu ? 1 : 0);
            if (got)
            {
                EXPECT_NEAR(hit.position.w, best, 1e-4f);
                EXPECT_EQ(hit.ShapeHandle(), h.mesh->handle);
                ASSERT_LT(hit.PrimitiveIndex(), prims.size());
                EXPECT_EQ(prims[hit.PrimitiveIndex()].attribute, hit.attribute); // the image's index
            }
            else
            {
                EXPECT_EQ(hit.position.w, kGeomFloatMax);
            }
            int anyOverlap = 0, anyHit = 0;
            std::uint32_t overlapCount = 0;
            for (const CollisionPrimitive& p : prims)
                if (p.typeMask & mask)
                {
                    anyHit |= p.SegmentAny(&shot);
                    const int o = p.SegmentOverlap(&shot);
                    anyOverlap |= o;
                    overlapCount += static_cast<std::uint32_t>(o);
                }
            EXPECT_EQ(h.mesh->SegmentAny(&shot, mask), anyHit);
            EXPECT_EQ(h.mesh->SegmentOverlap(&shot, mask), anyOverlap);
            std::vector<CollisionPrimitive> slots(prims.size());
            ContactList list = ContactList_Make(slots.data(), static_cast<std::uint32_t>(slots.size()));
            EXPECT_EQ(h.mesh->GatherSegment(&list, &shot, mask), 0);
            EXPECT_EQ(list.count, overlapCount);
            for (std::uint32_t i = 0; i < list.count; ++i)
                EXPECT_EQ(slots[i].Owner(), h.mesh->handle);
        }
    for (const Segment& shot : Shots(100))
    {
        const Sphere ball{Geom_WithW(shot.start, 1.5f)};
        int any = 0;
        std::uint32_t count = 0;
        for (const CollisionPrimitive& p : prims)
        {
            const int o = p.SphereOverlap(&ball);
            any |= o;
            count += static_cast<std::uint32_t>(o);
        }
        EXPECT_EQ(h.mesh->SphereOverlap(&ball, 0xFFFFFFFFu), any);
        std::vector<CollisionPrimitive> slots(prims.size());
        ContactList list = ContactList_Make(slots.data(), static_cast<std::uint32_t>(slots.size()));
        h.mesh->GatherSphere(&list, &ball, 0xFFFFFFFFu);
        EXPECT_EQ(list.count, count);
        const MovingSphere sweep = MovingSphere_Make(shot.start, shot.end, 0.3f);
        std::uint32_t want = 0;
        const float best = BruteClosest(
            prims, sweep, 0xFFFFFFFFu,
            [](const CollisionPrimitive& p, CollisionHit* hit, const MovingSphere* q)
            { return p.SweepClosest(hit, q); },
            &want);
        CollisionHit hit;
        ASSERT_EQ(h.mesh->SweepClosest(&hit, &sweep, 0xFFFFFFFFu), want != 0xFFFFFFFFu ? 1 : 0);
        if (want != 0xFFFFFFFFu)
        {
            EXPECT_NEAR(hit.position.w, best, 1e-3f);
        }
    }
}

TEST_F(CollisionMeshShapeTest, AllExclusionBitsFindNothingAndClearTheHit)
{
    MeshHolder h(ScatterMesh(40));
    const Segment down = Segment_Make(P(0, 30, 0), P(0, -30, 0));
    const Sphere everything = Ball(P(0, 5, 0), 100);
    CollisionHit hit;
    std::memset(static_cast<void*>(&hit), 0x5A, sizeof hit);
    EXPECT_EQ(h.mesh->SphereClosestExcluding(&hit, &everything, ~0u, ~0u, ~0u), 0);
    EXPECT_EQ(hit.position.w, kGeomFloatMax);
    EXPECT_EQ(hit.flags, 0u);
    EXPECT_EQ(h.mesh->SphereOverlapExcluding(&everything, ~0u, ~0u, ~0u), 0);
    EXPECT_EQ(h.mesh->SphereOverlap(&everything, ~0u), 1);
    EXPECT_EQ(h.mesh->SegmentAnyExcluding(&down, ~0u, ~0u, ~0u), 0);
    alignas(16) CollisionPrimitive slots[4];
    ContactList list = ContactList_Make(slots, 4);
    EXPECT_EQ(h.mesh->GatherSphereExcluding(&list, &everything, ~0u, ~0u, ~0u), 1);
    EXPECT_EQ(list.count, 0u);
}

TEST_F(CollisionMeshShapeTest, ExclusionSetsLeavingOnePartWalkFromItsRoot)
{
    // Three parts stacked in y: part p's floor quad at y = 2p.
    GctdMesh m;
    for (std::uint32_t p = 0; p < 3; ++p)
    {
        const float y = 2.0f * static_cast<float>(p);
        m.primitives.push_back(GctdMesh_Quad({-1, y, 1}, {1, y, 1}, {1, y, -1}, {-1, y, -1}, p, 1, p));
        m.primitives.push_back(GctdMesh_Triangle({3, y, 1}, {5, y, 1}, {4, y, -1}, 10 + p, 1, p));
        m.partNames.push_back("p" + std::to_string(p));
    }
    MeshHolder h(m, 1);
    ASSERT_NE(h.mesh, nullptr);
    const Segment down = Segment_Make(P(0, 10, 0), P(0, -10, 0));
    CollisionHit hit;
    ASSERT_EQ(h.mesh->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_NEAR(hit.position.y, 4.0f, 1e-5f); // the top part is nearest
    const std::uint32_t onlyPart1 = ~(1u << 1);
    ASSERT_EQ(h.mesh->SegmentClosestExcluding(&hit, &down, onlyPart1, ~0u, ~0u), 1);
    EXPECT_NEAR(hit.position.y, 2.0f, 1e-5f);
    // Leaving only part 5 of a 3-part mesh finds nothing.
    const std::uint32_t onlyPart5 = ~(1u << 5);
    EXPECT_EQ(h.mesh->SegmentClosestExcluding(&hit, &down, onlyPart5, ~0u, ~0u), 0);
    alignas(16) CollisionPrimitive slots[8];
    ContactList list = ContactList_Make(slots, 8);
    const Sphere all = Ball(P(0, 2, 0), 50);
    EXPECT_EQ(h.mesh->GatherSphereExcluding(&list, &all, onlyPart5, ~0u, ~0u), 1);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(h.mesh->GatherSphereExcluding(&list, &all, onlyPart1, ~0u, ~0u), 0);
    ASSERT_EQ(list.count, 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(slots[i].Part(), 1u);
    // Two parts excluded by bits walks from the root and skips them by the part test.
    list = ContactList_Make(slots, 8);
    EXPECT_EQ(h.mesh->GatherSphereExcluding(&list, &all, 0x5u, 0, ~0u), 0);
    EXPECT_EQ(list.count, 2u);
}

TEST_F(CollisionMeshShapeTest, ANodeTiesGoToTheFirstVisited)
{
    // Two triangles at the same height: the walk meets one first; a closest query keeps it.
    GctdMesh m;
    m.primitives.push_back(GctdMesh_Triangle({-1, 0, 1}, {1, 0, 1}, {0, 0, -1}, 1));
    m.primitives.push_back(GctdMesh_Triangle({-1, 0, 1}, {1, 0, 1}, {0, 0, -1}, 2));
    MeshHolder h(m, 4);
    const Segment down = Segment_Make(P(0, 1, 0), P(0, -1, 0));
    CollisionHit hit;
    ASSERT_EQ(h.mesh->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.PrimitiveIndex(), 0u); // a node's own primitives in order
    EXPECT_EQ(hit.attribute, 1u);
}

TEST_F(CollisionMeshShapeTest, PrimitivesCarryTheMeshHandleAndBadImagesAreRefused)
{
    MeshHolder h(ScatterMesh(5));
    alignas(16) CollisionPrimitive prim;
    EXPECT_EQ(h.mesh->GetPrimitive(&prim, 5), nullptr);
    ASSERT_EQ(h.mesh->GetPrimitive(&prim, 4), &prim);
    EXPECT_EQ(prim.Owner(), h.mesh->handle);
    EXPECT_EQ(h.mesh->GetPartRecord(0), nullptr);
    // The same image makes a second mesh: the second fix-up reports it was done.
    CollisionMeshShape* again = CollisionMeshShape_Create(h.image.Bytes(), h.image.size);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CollisionMeshShape_Init(again, h.image.Bytes(), h.image.size), 1);
    RefObject_Release(again);
    std::vector<Vec4> junk(32);
    std::memset(junk.data(), 0x41, junk.size() * sizeof(Vec4));
    const std::uint32_t before = CollisionHandleTable_Registered();
    EXPECT_EQ(CollisionMeshShape_Create(junk.data(), 512), nullptr);
    EXPECT_EQ(CollisionHandleTable_Registered(), before);
}

} // namespace
