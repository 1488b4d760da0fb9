#include "physics/engine/body_math.h"
#include "physics/engine/rigid_primitives.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"

#include <cmath>
#include <cstring>

namespace
{

class RigidPrimitivesTest : public PhysicsEngineTest
{
protected:
    PhysicsBodyProxy* Create(std::uint32_t kind, float a, float b = 0.0f, float c = 0.0f, float density = 1.0f,
                             float mass = 0.0f)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kind, a, b, c, Material(density, mass));
        return PhysicsObject_CreateFromDesc(&d, false);
    }
    static RigidBody* Body(PhysicsBodyProxy* p) { return static_cast<RigidBody*>(p->body); }
};

TEST_F(RigidPrimitivesTest, SizeLimitsAndBadNumbers)
{
    struct Case
    {
        std::uint32_t kind;
        float a, b, c;
        bool made;
    } cases[] = {
        {kBodySphere, 0.005f, 0, 0, true},      {kBodySphere, 0.0049f, 0, 0, false},
        {kBodySphere, NAN, 0, 0, false},        {kBodySphere, INFINITY, 0, 0, false},
        {kBodyCapsule, 0.5f, 0.004f, 0, false}, {kBodyCapsule, 0.5f, 0.005f, 0, true},
        {kBodyBox, 0.5f, 0.5f, 0.0049f, false}, {kBodyBox, 0.5f, NAN, 0.5f, false},
        {kBodyHull, 0.5f, 0.5f, 0.5f, false},   {0x777, 1.0f, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        std::uint32_t before = ProgramId_Take();
        PhysicsBodyProxy* p = Create(c.kind, c.a, c.b, c.c);
        EXPECT_EQ(p != nullptr, c.made) << std::hex << c.kind << " " << c.a << " " << c.b << " " << c.c;
        if (!c.made)
        {
            // A refused body draws no group id.
            EXPECT_EQ(ProgramId_Take(), before + 1);
        }
    }
    EXPECT_EQ(PhysicsObjectList_Get().live.count, 2);
}

TEST_F(RigidPrimitivesTest, MassFromDensityOrGiven)
{
    PhysicsBodyProxy* unit = Create(kBodySphere, 1.0f);
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(Body(unit)->material.mass, 4188.79f, 0.01f);
    EXPECT_NEAR(RigidBody_InverseMass(Body(unit)), 1.0f / 4188.79f, 1e-9f);
    PhysicsBodyProxy* given = Create(kBodySphere, 1.0f, 0, 0, 7.0f, 2.0f);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(Body(given)->material.mass, 2.0f);
    // Neither mass nor density: refused rather than an inverse mass of 1 / 0.
    EXPECT_EQ(Create(kBodyBox, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f), nullptr);
}

TEST_F(RigidPrimitivesTest, UnitCubeAndNewBodiesSleep)
{
    PhysicsBodyProxy* cube = Create(kBodyBox, 0.5f, 0.5f, 0.5f);
    ASSERT_NE(cube, nullptr);
    RigidBody* b = Body(cube);
    EXPECT_NEAR(b->volume, 1.0f, 1e-6f);
    EXPECT_NEAR(b->material.mass, 1000.0f, 1e-3f);
    for (float inv : {b->inverseInertia[0].x, b->inverseInertia[0].y, b->inverseInertia[0].z})
        EXPECT_NEAR(1.0f / inv, 166.667f, 1e-2f);
    EXPECT_NEAR(b->boundingRadius, 0.866f, 1e-3f);
    EXPECT_EQ(b->minHalfSize, 0.5f);
    EXPECT_NEAR(b->equalVolumeRadius, std::cbrt(0.23873241f), 1e-5f);
    EXPECT_EQ(b->flags, 0x11006u);
    EXPECT_EQ(cube->proxyFlags & kProxyEnabled, kProxyEnabled);
    EXPECT_EQ(b->owner, cube);
    EXPECT_NE(b->groupId, 0u);
}

TEST_F(RigidPrimitivesTest, CopyAcrossKindsIsRefusedAndChangesNothing)
{
    PhysicsBodyProxy* box = Create(kBodyBox, 0.5f, 0.5f, 0.5f);
    PhysicsBodyProxy* sphere = Create(kBodySphere, 0.25f);
    ASSERT_TRUE(box && sphere);
    RigidBody before = *Body(sphere);
    EXPECT_EQ(sphere->objectClass->copyBody(sphere, box->body), E_INVALIDARG);
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(Body(sphere)), sizeof(RigidBody)),
              0);
    EXPECT_EQ(PhysicsObject_CreateCopy(box)->body->kind, kBodyBox);
}

TEST_F(RigidPrimitivesTest, PlacementWithoutAShapeIsRefused)
{
    RigidBody body;
    RigidBody_Construct(&body, &SphereBody_Class(), kBodySphere);
    EXPECT_EQ(SphereShape_Setup(&body, Material(), Vec4{0, 0, 0, 0.001f}), E_INVALIDARG);
    EXPECT_EQ(body.flags & kBodyNoShape, kBodyNoShape);
}

TEST_F(RigidPrimitivesTest, TurnedBoxHasWiderWorldExtents)
{
    PhysicsBodyProxy* box = Create(kBodyBox, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(box, nullptr);
    float s = std::sin(0.3926991f);
    Quat q{0.0f, s, 0.0f, std::cos(0.3926991f)};
    const Vec4 zero{0, 0, 0, 0};
    ASSERT_EQ(box->objectClass->setState(box, Vec4{1, 2, 3, 0}, q, zero, zero), S_OK);
    Vec4 c, h;
    box->objectClass->getBounds(box, &c, &h);
    EXPECT_NEAR(h.x, 1.41421f, 1e-4f);
    EXPECT_NEAR(h.y, 1.0f, 1e-5f);
    EXPECT_NEAR(h.z, 1.41421f, 1e-4f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
}

TEST_F(RigidPrimitivesTest, RestingSphereSweptBoxReachesOneStepOfGravityDown)
{
    PhysicsBodyProxy* sphere = Create(kBodySphere, 0.5f);
    ASSERT_NE(sphere, nullptr);
    Vec4 c, h;
    PhysicsBody_GetBounds(sphere, &h, &c);
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    float drop = 9.79763f * s.stepTime * s.halfStepTime;
    EXPECT_NEAR(c.y - h.y, -0.5f - drop, 1e-6f);
    EXPECT_NEAR(c.y + h.y, 0.5f, 1e-6f);
    EXPECT_NEAR(h.x, 0.5f, 1e-6f);
}

TEST_F(RigidPrimitivesTest, CapsuleRecordAndReset)
{
    Vec4 record[4];
    CapsuleShape_SetUpright(record, Vec4{0, 0, 0, 0}, 0.3f, 1.2f);
    EXPECT_FLOAT_EQ(record[0].w, 0.9f);
    EXPECT_FLOAT_EQ(record[3].x, 0.3f);
    EXPECT_FLOAT_EQ(record[3].y, 0.9f);
    EXPECT_FLOAT_EQ(record[3].z, 0.3f);

    PhysicsBodyProxy* capsule = Create(kBodyCapsule, 0.3f, 1.2f);
    ASSERT_NE(capsule, nullptr);
    RigidBody* b = Body(capsule);
    MotionRecord lift{};
    b->flags |= kBodyGravityOff | kBodyOnPlatform | kBodyAsleep;
    b->platform = &lift;
    b->platformStamp = 5;
    const Vec4 zero{0, 0, 0, 0};
    RigidBody_ResetState(b, Vec4{0, 1, 0, 0}, zero, zero, Quat{0, 0, 0, 1});
    EXPECT_EQ(b->flags & (kBodyAsleep | kBodyOnPlatform), 0u);
    EXPECT_EQ(b->flags & kBodyGravityOff, kBodyGravityOff);
    EXPECT_EQ(b->platform, nullptr);
    EXPECT_EQ(b->platformStamp, kNoStamp);
    EXPECT_EQ(b->platformSeenStamp, kNoStamp);
    EXPECT_FLOAT_EQ(b->linearDamping, 0.99995f);
}

TEST_F(RigidPrimitivesTest, PointVelocityOfAStillOwnerIsItsLinearVelocity)
{
    MotionRecord m{Vec4{1, 2, 3, 0}, Quat{0, 0, 0, 1}, Vec4{4, 5, 6, 0}, Vec4{0, 0, 0, 0}};
    Vec4 v = MotionRecord_PointVelocity(&m, Vec4{9, 9, 9, 0});
    EXPECT_FLOAT_EQ(v.x, 4.0f);
    EXPECT_FLOAT_EQ(v.z, 6.0f);
    EXPECT_EQ(MotionRecord_PointVelocity(nullptr, Vec4{1, 1, 1, 0}).x, 0.0f);
}

TEST_F(RigidPrimitivesTest, StaticSphereBounds)
{
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticSphere, 0.5f, 0, 0, Material());
    d.placement = Vec4{1, 2, 3, 0};
    PhysicsBodyProxy* p = PhysicsObject_CreateStatic(&d);
    ASSERT_NE(p, nullptr);
    Vec4 c, h;
    PhysicsBody_GetBounds(p, &h, &c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(h.x, 0.5f);
    EXPECT_FLOAT_EQ(h.z, 0.5f);
    d.kind = kBodySphere;
    EXPECT_EQ(PhysicsObject_CreateStatic(&d), nullptr);
    BodyCreateRecord cap = BodyCreateRecord_Make(kBodyStaticCapsule, 0.25f, 0, 0, Material());
    cap.placement = Vec4{0, 0, 0, 0};
    cap.placementEnd = Vec4{0, 2, 0, 0};
    PhysicsBodyProxy* pc = PhysicsObject_CreateStatic(&cap);
    ASSERT_NE(pc, nullptr);
    PhysicsBody_GetBounds(pc, &h, &c);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_FLOAT_EQ(h.y, 1.25f);
    EXPECT_FLOAT_EQ(h.x, 0.25f);
}

TEST(BodyMathTest, HelpersAtTheirEdges)
{
    EXPECT_NEAR(Float_AcosTableScalar(0.0f), 1.5707964f, 2e-3f);
    EXPECT_NEAR(Float_AcosTableScalar(-1.0f), 3.1415927f, 1e-6f);
    EXPECT_EQ(Float_AcosTableScalar(1.0f), 0.0f);
    // Out of the domain: clamped, never read past the table.
    EXPECT_EQ(Float_AcosTableScalar(1.5f), 0.0f);
    EXPECT_NEAR(Float_AcosTableScalar(-7.0f), 3.1415927f, 1e-6f);
    EXPECT_NEAR(Float_AcosTableScalar(NAN), 3.1415927f, 1e-6f);
    Vec4 c{1, 2, 3, 0};
    Vec4 same = Quat_RotateShortestArc(Vec4{1, 0, 0, 0}, Vec4{-1, 0, 0, 0}, c);
    EXPECT_EQ(same.y, 2.0f);
    Vec4 turned = Quat_RotateShortestArc(Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Vec4{1, 0, 0, 0});
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    Vec4 fallback{0, 0, 1, 0};
    EXPECT_EQ(Vec3_CrossNormalizedOr(Vec4{1, 0, 0, 0}, Vec4{2, 0, 0, 0}, fallback).z, 1.0f);
    RigidBody body;
    RigidBody_Construct(&body, &SphereBody_Class(), kBodySphere);
    body.flags = 0; // does not rotate
    RigidBody_UpdateRestFlags(&body, 1.0f, 100.0f);
    EXPECT_EQ(body.flags & kBodySlow, kBodySlowAngular);
}

} // namespace

namespace
{

class BodyQueriesTest : public PhysicsEngineTest
{
};

TEST_F(BodyQueriesTest, GroundContactPlatformAndTranslate)
{
    BodyCreateRecord d = BodyCreateRecord_Make(kBodySphere, 0.5f, 0, 0, Material());
    PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false);
    BodyCreateRecord g = BodyCreateRecord_Make(kBodyStaticBox, 5, 1, 5, Material());
    PhysicsBodyProxy* ground = PhysicsObject_CreateStatic(&g);
    ASSERT_TRUE(p && ground);
    Vec4 n{9, 9, 9, 9}, at{9, 9, 9, 9};
    EXPECT_EQ(PhysicsBody_GetGroundContact(p, &n, &at), nullptr);
    EXPECT_EQ(n.x, 9.0f);
    EXPECT_EQ(PhysicsBody_GetGroundContactId(p, &n, nullptr), 0u);
    EXPECT_EQ(n.x, 0.0f);
    auto* body = static_cast<RigidBody*>(p->body);
    ground->body->groupId = 77;
    body->supportBody = ground->body;
    body->supportNormal = Vec4{0, 1, 0, 0};
    EXPECT_EQ(PhysicsBody_GetGroundContactId(p, &n, &at), 77u);
    EXPECT_EQ(n.y, 1.0f);

    MotionRecord lift{};
    PhysicsBody_SetPlatformFlags(p, true, &lift, kNoStamp, false);
    EXPECT_EQ(body->flags & (kBodyOnPlatform | kBodyPlatformFrozen), kBodyOnPlatform | kBodyPlatformFrozen);
    EXPECT_EQ(body->platformStamp, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&lift)));
    const void* platforms[] = {&lift};
    EXPECT_TRUE(p->objectClass->forgetPlatform(p, platforms, 1));
    EXPECT_EQ(body->platform, nullptr);
    EXPECT_EQ(body->flags & kBodyOnPlatform, 0u);

    PhysicsBody_Translate(ground, Vec4{1, 2, 3, 4});
    Vec4 c, h;
    PhysicsBody_GetBounds(ground, &h, &c);
    EXPECT_EQ(c.y, 2.0f);
    EXPECT_EQ(h.x, 5.0f);
}

} // namespace

namespace
{

using TipOverTest = PhysicsEngineTest;

TEST_F(TipOverTest, UprightCapsuleGetsAQuarterTurnPerSecond)
{
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyCapsule, 0.2f, 1.0f, 0, PhysicsEngineTest::Material());
    PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false);
    ASSERT_NE(p, nullptr);
    auto* body = static_cast<RigidBody*>(p->body);
    PhysicsBody_TipOverCapsule(p);
    EXPECT_NEAR(std::sqrt(Vec4_Dot3(body->angularVelocity, body->angularVelocity)), 1.5707964f, 1e-5f);
    EXPECT_NEAR(std::sqrt(Vec4_Dot3(body->linearVelocity, body->linearVelocity)), 1.5707964f * 0.5f, 1e-5f);
    // Lying down: nothing.
    PhysicsBodyProxy* q = PhysicsObject_CreateFromDesc(&d, false);
    float s = std::sin(0.7853982f);
    const Vec4 zero{0, 0, 0, 0};
    q->objectClass->setState(q, zero, Quat{0, 0, s, s}, zero, zero);
    PhysicsBody_TipOverCapsule(q);
    EXPECT_EQ(static_cast<RigidBody*>(q->body)->angularVelocity.x, 0.0f);
}

} // namespace
