#include "core/quat.h"
#include "physics/engine/compound_body.h"
#include "physics/engine/hull_body.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"

#include <cmath>
#include <vector>

namespace
{

// A unit cube's corners and its twelve triangles (16-bit indices, counter-clockwise from outside).
const float kCube[8 * 3] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
const std::uint16_t kCubeFaces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                      2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

class HullCompoundTest : public PhysicsEngineTest
{
protected:
    PhysicsBodyProxy* Create(const BodyCreateRecord& d) { return PhysicsObject_CreateFromDesc(&d, false); }
};

TEST_F(HullCompoundTest, CylinderSegmentCounts)
{
    struct Case
    {
        std::int32_t count;
        float radius;
        std::int32_t expected;
    };
    for (const Case& c : {Case{0, 0.3f, 8}, Case{0, 1.0f, 16}, Case{20, 0.3f, 16}, Case{3, 0.3f, 6}, Case{0, 0.2f, 6},
                          Case{0, 0.5f, 10}, Case{0, 0.7f, 12}})
        EXPECT_EQ(Cylinder_SegmentCount(c.count, c.radius), c.expected) << c.count << " " << c.radius;
    PhysicsBodyProxy* p = Create(BodyCreateRecord_Cylinder(0.3f, 1.0f, 0, Material()));
    ASSERT_NE(p, nullptr);
    const auto* body = static_cast<const HullBody*>(p->body);
    EXPECT_EQ(body->kind, kBodyHull);
    EXPECT_EQ(p->kind, static_cast<std::int32_t>(kBodyCylinder));
    EXPECT_EQ(body->hull.vertexCount, 16);
    EXPECT_NEAR(ConvexHull_GetCylinderParameters(&body->hull).radius, 0.3f, 1e-3f);
}

TEST_F(HullCompoundTest, HullLimitsAreChecked)
{
    std::vector<float> many(33 * 3, 0.0f);
    for (int i = 0; i < 33; ++i)
        many[i * 3] = static_cast<float>(i);
    EXPECT_EQ(Create(BodyCreateRecord_Hull(many.data(), 33, 12, kCubeFaces, 36, kHullFormTriangles, Material())),
              nullptr);
    EXPECT_EQ(Create(BodyCreateRecord_Hull(kCube, 8, 14, kCubeFaces, 36, kHullFormTriangles, Material())), nullptr);
    EXPECT_EQ(Create(BodyCreateRecord_Hull(kCube, 8, 12, kCubeFaces, 36, 3, Material())), nullptr);
    HullBody body;
    RigidBody_Construct(&body, &HullBody_Class(), kBodyHull);
    std::vector<std::uint16_t> triangles(183, 0);
    EXPECT_EQ(HullBody_SetUp(&body, 8, 12, Vec4{}, kCube, triangles.data(), 183, kHullFormTriangles, Material(), 0, 0),
              E_INVALIDARG);
    // 60 triangles pass the count check (and then the build judges them).
    std::vector<std::uint16_t> sixty(180);
    for (int i = 0; i < 180; ++i)
        sixty[i] = kCubeFaces[i % 36];
    EXPECT_NE(HullBody_SetUp(&body, 8, 12, Vec4{}, kCube, sixty.data(), 180, kHullFormTriangles, Material(), 0, 0),
              E_INVALIDARG);
    // A face index past the vertex count is refused.
    std::uint16_t bad[36];
    std::copy(kCubeFaces, kCubeFaces + 36, bad);
    bad[5] = 8;
    EXPECT_EQ(HullBody_SetUp(&body, 8, 12, Vec4{}, kCube, bad, 36, kHullFormTriangles, Material(), 0, 0), E_INVALIDARG);
}

TEST_F(HullCompoundTest, CubeHullFallsAndKeepsItsVerticesInItsBox)
{
    PhysicsBodyProxy* p = Create(BodyCreateRecord_Hull(kCube, 8, 12, kCubeFaces, 36, kHullFormTriangles, Material()));
    ASSERT_NE(p, nullptr);
    auto* body = static_cast<HullBody*>(p->body);
    EXPECT_EQ(body->flags & kBodyFullInertia, 0u); // an axis-aligned box keeps the diagonal form
    EXPECT_NEAR(body->volume, 8.0f, 1e-4f);
    const Vec4 zero{0, 0, 0, 0};
    float s = std::sin(0.3f), c = std::cos(0.3f);
    p->objectClass->setState(p, Vec4{0, 5, 0, 0}, Quat{s, 0, 0, c}, zero, Vec4{1, 2, 0, 0});
    body->flags &= ~kBodyAsleep;
    body->angularVelocity = Vec4{1, 2, 0, 0};
    PhysicsSubWorld sub;
    PhysicsSubWorld_Construct(&sub);
    SubWorldListHeader pairs{0, nullptr, 0, 0};
    PhysicsElement* items[1] = {};
    SubWorldListHeader dynamic{0, items, 0, 1};
    const SubWorldListHeader* headers[kSubWorldListCount] = {&pairs, &dynamic, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(PhysicsSubWorld_BindLists(&sub, headers), S_OK);
    ASSERT_EQ(PhysicsSubWorld_AddBody(body, &sub), 0);
    for (int frame = 0; frame < 30; ++frame)
    {
        PhysicsSubWorld_Solve(&sub, 1.0f / 60.0f, 3, 1, true);
        for (int i = 0; i < body->hull.vertexCount; ++i)
        {
            Vec4 d = Vec4_Sub(body->hull.vertices[i], body->shape[1]);
            EXPECT_LE(std::fabs(d.x), body->shape[2].x + 1e-4f);
            EXPECT_LE(std::fabs(d.y), body->shape[2].y + 1e-4f);
            EXPECT_LE(std::fabs(d.z), body->shape[2].z + 1e-4f);
        }
    }
    EXPECT_LT(body->position.y, 5.0f);
    PhysicsSubWorld_Destruct(&sub);
}

TEST_F(HullCompoundTest, CompoundOfTwoSpheresCentresItsMass)
{
    BodyCreateRecord sphere = BodyCreateRecord_Make(kBodySphere, 1.0f, 0, 0, PhysicsMaterial{0.5f, 0.5f, 1.0f, 0});
    CompoundChildRecord parts[2] = {CompoundChildRecord_Make(sphere, Vec4{3, 0, 0, 0}),
                                    CompoundChildRecord_Make(sphere, Vec4{5, 0, 0, 0})};
    PhysicsBodyProxy* p = Create(BodyCreateRecord_Compound(parts, 2, PhysicsMaterial{0.5f, 0.5f, 1.0f, 0}));
    ASSERT_NE(p, nullptr);
    auto* body = static_cast<CompoundBody*>(p->body);
    ASSERT_EQ(body->childCount, 2);
    EXPECT_FLOAT_EQ(body->children[0]->offset.x, -1.0f);
    EXPECT_FLOAT_EQ(body->children[1]->offset.x, 1.0f);
    EXPECT_NEAR(body->material.mass, 2 * 4.1887903f * 1000.0f, 1.0f);
    // World shapes follow the body.
    const Vec4 zero{0, 0, 0, 0};
    p->objectClass->setState(p, Vec4{0, 2, 0, 0}, Quat{0, 0, std::sin(0.7853982f), std::cos(0.7853982f)}, zero, zero);
    EXPECT_NEAR(body->children[1]->shape[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(body->shape[2].y, 2.0f, 1e-5f);
}

// A contact against a static body counts the compound's sub-part flags; at the sub-step's end a
// rotating compound on one contact loses spin by the counter that is exactly 1.
TEST_F(HullCompoundTest, CompoundRollingDampingFollowsTheSubPartCounters)
{
    struct Case
    {
        std::uint32_t contactFlags;
        bool takePlatform;
        std::uint8_t first, second;
        Vec4 spin; // the angular velocity (2, 2, 2) after the impulses
    } cases[] = {
        {kContactSubPartA, true, 1, 0, Vec4{1.98f, 1.98f, 1.98f, 0}},
        {kContactSubPartB, true, 0, 1, Vec4{2, 2, 1.5f, 0}},
        {kContactSubPartA | kContactSubPartB, true, 1, 1, Vec4{1.98f, 1.98f, 1.98f, 0}},
        {0, true, 0, 0, Vec4{2, 2, 2, 0}},
        {kContactSubPartA, false, 1, 0, Vec4{2, 2, 2, 0}},
    };
    BodyCreateRecord sphere = BodyCreateRecord_Make(kBodySphere, 1.0f, 0, 0, PhysicsMaterial{0.5f, 0.5f, 1.0f, 0});
    CompoundChildRecord parts[2] = {CompoundChildRecord_Make(sphere, Vec4{-1, 0, 0, 0}),
                                    CompoundChildRecord_Make(sphere, Vec4{1, 0, 0, 0})};
    for (const Case& k : cases)
    {
        PhysicsBodyProxy* p = Create(BodyCreateRecord_Compound(parts, 2, PhysicsMaterial{0.5f, 0.5f, 1.0f, 0}));
        ASSERT_NE(p, nullptr);
        auto* body = static_cast<CompoundBody*>(p->body);
        body->flags |= kBodyRotating;
        StaticBody ground;
        StaticElement_Construct(&ground, kBodyStaticBox);
        ASSERT_EQ(StaticBody_SetBox(&ground, Vec4{0, -1, 0, 0}, Quat{0, 0, 0, 1}, Vec4{5, 1, 5, 0}), S_OK);
        PhysicsSubWorld sub;
        PhysicsSubWorld_Construct(&sub);
        ASSERT_EQ(PhysicsSubWorld_Init(nullptr, &sub), S_OK);
        PhysicsStepParams_Init(3, &sub, 1.0f / 60.0f, 1, true);
        ASSERT_GE(PhysicsSubWorld_AddBody(body, &sub), 0);
        ASSERT_GE(PhysicsSubWorld_AddBody(&ground, &sub), 0);
        PhysicsContact c = Contact_Make(&sub, ElementRef_Make(kListDynamic, 0), ElementRef_Make(kListPrimitives, 0),
                                        Vec4{0, 1, 0, 0}, Vec4{0, -0.05f, 0, 0}, Vec4{0, 0, 0, 0}, 1.0f);
        c.flags |= k.contactFlags;
        Contact_CombineMaterials(&c);
        ASSERT_EQ(Contact_Resolve(&c), 1);
        EXPECT_EQ(body->rollOnFirst, k.first);
        EXPECT_EQ(body->rollOnSecond, k.second);

        body->linearImpulse = body->angularImpulse = Vec4{0, 0, 0, 0};
        body->angularVelocity = Vec4{2, 2, 2, 0};
        body->peakContactCount = 1;
        body->bodyClass->applyImpulses(body, false, k.takePlatform);
        EXPECT_FLOAT_EQ(body->angularVelocity.x, k.spin.x);
        EXPECT_FLOAT_EQ(body->angularVelocity.y, k.spin.y);
        EXPECT_FLOAT_EQ(body->angularVelocity.z, k.spin.z);
        // The counters start again with the next integration.
        body->bodyClass->integrate(body);
        EXPECT_EQ(body->rollOnFirst, 0);
        EXPECT_EQ(body->rollOnSecond, 0);
        PhysicsSubWorld_Shutdown(&sub);
        PhysicsSubWorld_Destruct(&sub);
    }
}

// A copy through the object creator holds the whole body and children of its own: moving the copy
// leaves the source's child shapes where they were.
TEST_F(HullCompoundTest, CompoundCopyOwnsItsChildren)
{
    BodyCreateRecord sphere = BodyCreateRecord_Make(kBodySphere, 1.0f, 0, 0, Material());
    CompoundChildRecord parts[2] = {
        CompoundChildRecord_Make(sphere, Vec4{-1.5f, 0, 0, 0}),
        CompoundChildRecord_Make(BodyCreateRecord_Cylinder(0.5f, 1.0f, 12, Material()), Vec4{1.5f, 0, 0, 0})};
    PhysicsBodyProxy* p = Create(BodyCreateRecord_Compound(parts, 2, Material()));
    ASSERT_NE(p, nullptr);
    const Vec4 zero{0, 0, 0, 0};
    p->objectClass->setState(p, Vec4{0, 3, 0, 0}, Quat{0, 0, 0, 1}, zero, zero);
    const auto* from = static_cast<const CompoundBody*>(p->body);

    PhysicsBodyProxy* q = PhysicsObject_CreateCopy(p);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, p);
    auto* copy = static_cast<CompoundBody*>(q->body);
    EXPECT_EQ(copy->kind, kBodyCompound);
    EXPECT_EQ(copy->owner, q);
    EXPECT_EQ(copy->groupId, from->groupId);
    EXPECT_FLOAT_EQ(copy->material.mass, from->material.mass);
    EXPECT_FLOAT_EQ(copy->position.y, 3.0f);
    ASSERT_EQ(copy->childCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(copy->children[i], nullptr);
        EXPECT_NE(copy->children[i], from->children[i]);
        EXPECT_FLOAT_EQ(copy->children[i]->offset.x, from->children[i]->offset.x);
    }
    ASSERT_NE(copy->children[1]->hull, nullptr);
    EXPECT_NE(copy->children[1]->hull, from->children[1]->hull);
    EXPECT_EQ(copy->children[1]->hull->vertexCount, from->children[1]->hull->vertexCount);

    const float sourceChildY = from->children[1]->shape[0].y;
    q->objectClass->setState(q, Vec4{0, 10, 0, 0}, Quat{0, 0, 0, 1}, zero, zero);
    EXPECT_NEAR(copy->children[1]->shape[0].y, 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(from->children[1]->shape[0].y, sourceChildY);
}

TEST_F(HullCompoundTest, CompoundMaterialsAndMassesMustAgree)
{
    auto sphere = [](float friction, float mass) {
        return BodyCreateRecord_Make(kBodySphere, 0.5f, 0, 0, PhysicsMaterial{0.1f, friction, 0.0f, mass});
    };
    CompoundChildRecord parts[3] = {CompoundChildRecord_Make(sphere(0.5f, 1), Vec4{0, 0, 0, 0}),
                                    CompoundChildRecord_Make(sphere(0.5f, 0), Vec4{1, 0, 0, 0}),
                                    CompoundChildRecord_Make(sphere(2.0f, 1), Vec4{2, 0, 0, 0})};
    // Only the first has a mass.
    EXPECT_EQ(Create(BodyCreateRecord_Compound(parts, 2, PhysicsMaterial{0.1f, 0.5f, 1.0f, 0})), nullptr);
    parts[1].body.material.mass = 1.0f;
    PhysicsBodyProxy* p = Create(BodyCreateRecord_Compound(parts, 3, PhysicsMaterial{0.1f, 0.5f, 1.0f, 0}));
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(static_cast<RigidBody*>(p->body)->material.friction, 0.7937f, 1e-4f);
    EXPECT_FLOAT_EQ(static_cast<RigidBody*>(p->body)->material.mass, 3.0f);
    // Capacity limits.
    CompoundBody b;
    RigidBody_Construct(&b, &CompoundBody_Class(), kBodyCompound);
    EXPECT_EQ(CompoundBody_Begin(&b, 1, Material()), E_INVALIDARG);
    EXPECT_EQ(CompoundBody_Begin(&b, 16, Material()), E_INVALIDARG);
    EXPECT_EQ(CompoundBody_Begin(&b, 2, Material()), S_OK);
    EXPECT_EQ(CompoundBody_Begin(&b, 15, Material()), S_OK);
    // A child below the size limit refuses the whole compound.
    parts[0].body.sizeA = 0.001f;
    EXPECT_EQ(Create(BodyCreateRecord_Compound(parts, 3, Material())), nullptr);
}

TEST_F(HullCompoundTest, HullChildTakesOneVertexFewerThanAHullBody)
{
    float vertices[32 * 3];
    std::uint8_t faces[60 * 4];
    std::int32_t nv = 0, nf = 0;
    ASSERT_EQ(Cylinder_Tessellate(16, 1.0f, 2.0f, vertices, &nv, faces, &nf), S_OK);
    ASSERT_EQ(nv, 32);
    BodyCreateRecord hull =
        BodyCreateRecord_Hull(vertices, 32, 12, faces, static_cast<std::uint8_t>(nf * 4), kHullFormQuads, Material());
    PhysicsBodyProxy* body = Create(hull);
    EXPECT_NE(body, nullptr);
    CompoundChildRecord parts[2] = {CompoundChildRecord_Make(hull, Vec4{0, 0, 0, 0}),
                                    CompoundChildRecord_Make(hull, Vec4{3, 0, 0, 0})};
    EXPECT_EQ(Create(BodyCreateRecord_Compound(parts, 2, Material())), nullptr);
    BodyCreateRecord cylinder = BodyCreateRecord_Cylinder(0.5f, 1.0f, 12, Material());
    parts[0].body = parts[1].body = cylinder;
    EXPECT_NE(Create(BodyCreateRecord_Compound(parts, 2, Material())), nullptr);
}

} // namespace
