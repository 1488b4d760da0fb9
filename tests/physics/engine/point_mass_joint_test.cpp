#include "core/quat.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/physics_joint.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "physics_engine_fixture.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{

class PointMassJointTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        MakeWorld();
        sub = &world->subWorlds[0];
        PhysicsSubWorld_ResetLists(sub);
    }
    PhysicsBodyProxy* Make(std::uint32_t kind, float size, Vec4 position)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kind, size, size, size, Material());
        PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false);
        EXPECT_NE(p, nullptr);
        const Vec4 zero{0, 0, 0, 0};
        p->objectClass->setState(p, position, Quat{0, 0, 0, 1}, zero, zero);
        if (kind & kBodyKindRigid)
            p->body->flags &= ~kBodyAsleep;
        return p;
    }
    PhysicsSubWorld* sub = nullptr;
};

TEST_F(PointMassJointTest, PointMassMovesOnlyWhileDriven)
{
    PhysicsBodyProxy* p = Make(kPointMassSphere, 0.25f, Vec4{0, 1, 0, 0});
    auto* body = static_cast<PointMassBody*>(p->body);
    body->linearVelocity = Vec4{3, 0, 0, 0};
    body->nextVelocity = Vec4{0, 0, 0, 0};
    ASSERT_EQ(PhysicsSubWorld_AddBody(body, sub), 0);
    // Without the persistent flag and without a request the body rests at the next step.
    PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    EXPECT_FLOAT_EQ(body->position.x, 0.0f);
    EXPECT_FLOAT_EQ(body->position.y, 1.0f);
    // A requested velocity moves it one step along z and marks it taken.
    body->nextVelocity = Vec4{0, 0, 1, 0};
    PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    EXPECT_NEAR(body->position.z, 1.0f / 60.0f, 1e-6f);
    EXPECT_NE(body->flags & kPointMassTookRequest, 0u);
    EXPECT_FLOAT_EQ(body->position.y, 1.0f);
    // The motion sphere of a requested step spans it plus the radius.
    body->nextVelocity = Vec4{0, 0, 6, 0};
    Vec4 sphere;
    PointMassClass_MotionSphere(body, &sphere);
    float step = PhysicsStepSettings_Get().stepTime;
    EXPECT_NEAR(sphere.z, body->position.z + 3.0f * step, 1e-5f);
    EXPECT_NEAR(sphere.w, 3.0f * step + 0.25f, 1e-5f);
    // A point mass over static geometry takes at least three sub-steps.
    EXPECT_EQ(PhysicsSubWorld_MinimumSubSteps(1, 1, 1), 3);
}

TEST_F(PointMassJointTest, SixtyFourSlowStepsPutAPointMassToSleep)
{
    PhysicsBodyProxy* p = Make(kPointMassBox, 0.25f, Vec4{0, 0, 0, 0});
    auto* body = static_cast<PointMassBody*>(p->body);
    body->subWorld = sub;
    PhysicsStepParams_Init(3, sub, 1.0f / 60.0f, 1, true);
    Vec4 m;
    for (int step = 0; step < 64; ++step)
    {
        EXPECT_EQ(body->flags & kBodyAsleep, 0u) << step;
        Vec4 old;
        PointMass_Advance(&old, body);
        PointMass_EndStep(body, &m, PointMassBody_Size(body));
    }
    EXPECT_NE(body->flags & kBodyAsleep, 0u);
    // A taken request wakes it.
    body->nextVelocity = Vec4{1, 0, 0, 0};
    PointMass_EndStep(body, &m, PointMassBody_Size(body));
    EXPECT_EQ(body->flags & kBodyAsleep, 0u);
    EXPECT_GT(m.x, 0.0f);
}

TEST_F(PointMassJointTest, OrientedBoxPointMassTurnsItsExtents)
{
    PhysicsBodyProxy* p = Make(kPointMassBox, 0.25f, Vec4{0, 0, 0, 0});
    auto* body = static_cast<PointMassBody*>(p->body);
    ASSERT_EQ(PointMassBody_SetBox(body, Vec4{1, 0.5f, 0.25f, 0}, Material()), S_OK);
    body->flags |= kPointMassOriented;
    body->orientation = Quat{0, std::sin(0.7853982f), 0, std::cos(0.7853982f)};
    PointMassBody_RefreshShape(body, body->position);
    EXPECT_NEAR(body->shape[5].x, 0.25f, 1e-5f);
    EXPECT_NEAR(body->shape[5].z, 1.0f, 1e-5f);
    // Bad sizes are refused.
    EXPECT_EQ(PointMassBody_SetSphere(body, 0.001f, Material()), E_INVALIDARG);
    EXPECT_EQ(PointMassBody_SetSphere(body, std::numeric_limits<float>::quiet_NaN(), Material()), E_INVALIDARG);
}

TEST_F(PointMassJointTest, PointMassTouchingAStaticBodyIsMarked)
{
    PhysicsBodyProxy* p = Make(kPointMassSphere, 0.5f, Vec4{0, 0.45f, 0, 0});
    auto* body = static_cast<PointMassBody*>(p->body);
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticBox, 5, 0.5f, 5, Material());
    d.placement = Vec4{0, -0.5f, 0, 0};
    PhysicsBodyProxy* floor = PhysicsObject_CreateStatic(&d);
    ASSERT_EQ(PhysicsSubWorld_AddBody(body, sub), 0);
    ASSERT_EQ(PhysicsSubWorld_AddBody(floor->body, sub), 1);
    sub->lists[kListPairs].count = 0;
    EXPECT_EQ(body->bodyClass->generateContacts(body, 0, sub), 1);
    EXPECT_NE(body->flags & kPointMassTouchedStatic, 0u);
}

TEST_F(PointMassJointTest, JointSetUpRefusesMissingAndMixedBodies)
{
    PhysicsBodyProxy* a = Make(kBodySphere, 0.5f, Vec4{0, 0, 0, 0});
    PhysicsBodyProxy* b = Make(kBodySphere, 0.5f, Vec4{0, 2, 0, 0});
    PhysicsBodyProxy* m = Make(kPointMassSphere, 0.5f, Vec4{0, 4, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_CreateByType(kJointBall);
    ASSERT_NE(joint, nullptr);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointBall, kJointOptionWorld);
    EXPECT_EQ(PhysicsJoint_Attach(joint, a, nullptr, &params), E_PHYSICS_EMPTY);
    EXPECT_EQ(PhysicsJoint_Attach(joint, a, m, &params), CO_E_NOTINITIALIZED);
    EXPECT_EQ(PhysicsJoint_Attach(joint, m, b, &params), E_INVALIDARG);
    PhysicsJoint* distance = PhysicsJoint_CreateByType(kJointDistance);
    EXPECT_EQ(PhysicsJoint_Attach(distance, a, m, &params), CO_E_NOTINITIALIZED);
    params.anchorA.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PhysicsJoint_Attach(joint, a, b, &params), E_INVALIDARG);
    params.anchorA = params.anchorB = Vec4{0, 1, 0, 0};
    EXPECT_EQ(PhysicsJoint_Attach(joint, a, b, &params), S_OK);
    EXPECT_NEAR(joint->record.anchorA.y, 1.0f, 1e-6f);
    EXPECT_NEAR(joint->record.anchorB.y, -1.0f, 1e-6f);
    EXPECT_EQ(PhysicsJoint_CreateByType(0x900), nullptr);
    using Creator = PhysicsJoint* (*)();
    const std::pair<Creator, std::uint32_t> creators[] = {{&PhysicsJointA_Create, kJointBall},
                                                          {&PhysicsJointB_Create, kJointHinge},
                                                          {&PhysicsJointDistance_Create, kJointDistance},
                                                          {&PhysicsJointFixed_Create, kJointFixed},
                                                          {&PhysicsJointSlide_Create, kJointSlide},
                                                          {&PhysicsJointCone_Create, kJointCone}};
    for (const auto& [create, type] : creators)
    {
        PhysicsJoint* made = create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, static_cast<std::int32_t>(type));
        EXPECT_EQ(made->recordPointer, &made->record);
        made->objectClass->destroy(made);
    }
}

TEST_F(PointMassJointTest, SettersCheckTheirValues)
{
    PhysicsBodyProxy* b = Make(kBodySphere, 0.5f, Vec4{0, 2, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_Create(kJointDistance);
    PhysicsJointRecord* r = &joint->record;
    EXPECT_EQ(PhysicsJoint_SetLowerBound(r, 1.0f), CO_E_NOTINITIALIZED);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointDistance, 0);
    ASSERT_EQ(PhysicsJoint_Attach(joint, nullptr, b, &params), S_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PhysicsJoint_SetAngleLimitA(r, 0.5f), S_OK);
    EXPECT_NE(r->flags & kJointLimitA, 0u);
    EXPECT_EQ(PhysicsJoint_SetAngleLimitA(r, 3.1415927f), S_OK);
    EXPECT_EQ(r->flags & kJointLimitA, 0u);
    EXPECT_FLOAT_EQ(r->cosLimitA, -1.0f);
    EXPECT_EQ(PhysicsJoint_SetLowerBound(r, 0.5f), S_OK);
    EXPECT_NE(r->flags & kJointLowerBound, 0u);
    EXPECT_EQ(PhysicsJoint_SetLowerBound(r, 0.0f), S_OK);
    EXPECT_EQ(r->flags & kJointLowerBound, 0u);
    EXPECT_EQ(PhysicsJoint_SetLowerBound(r, -0.1f), E_INVALIDARG);
    EXPECT_EQ(PhysicsJoint_SetBreakForce(r, 3.0f), S_OK);
    EXPECT_FLOAT_EQ(r->breakForceSq, 9.0f);
    for (HRESULT hr :
         {PhysicsJoint_SetAngleLimitA(r, nan), PhysicsJoint_SetAngleLimitB(r, nan), PhysicsJoint_SetUpperBound(r, nan),
          PhysicsJoint_SetLowerBound(r, nan), PhysicsJoint_SetBreakForce(r, nan), PhysicsJoint_SetBreakTorque(r, nan),
          PhysicsJoint_SetStrength(r, nan)})
        EXPECT_EQ(hr, E_INVALIDARG);
    joint->objectClass->destroy(joint);
}

TEST_F(PointMassJointTest, DistanceJointSolves)
{
    PhysicsBodyProxy* a = Make(kBodySphere, 0.25f, Vec4{0, 0, 0, 0});
    PhysicsBodyProxy* b = Make(kBodySphere, 0.25f, Vec4{0, 3, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_Create(kJointDistance);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointDistance, kJointOptionWorld);
    params.anchorA = Vec4{0, 0, 0, 0};
    params.anchorB = Vec4{0, 3, 0, 0};
    ASSERT_EQ(PhysicsJoint_Attach(joint, a, b, &params), S_OK);
    PhysicsJointRecord* r = &joint->record;
    a->body->subWorld = b->body->subWorld = sub;
    PhysicsStepParams_Init(3, sub, 1.0f / 60.0f, 1, true);
    auto* ra = static_cast<RigidBody*>(a->body);
    auto* rb = static_cast<RigidBody*>(b->body);
    // Without bounds nothing is applied.
    PhysicsJoint_Solve(r);
    EXPECT_FLOAT_EQ(rb->linearImpulse.y, 0.0f);
    // An upper bound of 2 pulls the two together.
    ASSERT_EQ(PhysicsJoint_SetUpperBound(r, 2.0f), S_OK);
    PhysicsJoint_Solve(r);
    EXPECT_LT(rb->linearImpulse.y, 0.0f);
    EXPECT_GT(ra->linearImpulse.y, 0.0f);
    // Two sleeping bodies are not solved.
    rb->linearImpulse = ra->linearImpulse = Vec4{0, 0, 0, 0};
    ra->flags |= kBodyAsleep;
    rb->flags |= kBodyAsleep;
    PhysicsJoint_Solve(r);
    EXPECT_FLOAT_EQ(rb->linearImpulse.y, 0.0f);
    // A force of exactly the break force does not break; above it does, and a broken joint rests.
    rb->flags &= ~kBodyAsleep;
    PhysicsJoint_Solve(r);
    float peak = std::sqrt(r->peakForceSq);
    ASSERT_GT(peak, 0.0f);
    ASSERT_EQ(PhysicsJoint_SetBreakForce(r, peak), S_OK);
    r->peakForceSq = 0.0f;
    rb->linearImpulse = ra->linearImpulse = Vec4{0, 0, 0, 0};
    PhysicsJoint_Solve(r);
    EXPECT_EQ(r->flags & kJointBrokenBit, 0u);
    ASSERT_EQ(PhysicsJoint_SetBreakForce(r, peak * 0.5f), S_OK);
    PhysicsJoint_Solve(r);
    EXPECT_EQ(r->flags & kJointBroken, kJointBroken);
    rb->linearImpulse = Vec4{0, 0, 0, 0};
    PhysicsJoint_Solve(r);
    EXPECT_FLOAT_EQ(rb->linearImpulse.y, 0.0f);
    joint->objectClass->destroy(joint);
}

TEST_F(PointMassJointTest, BallJointHangsABodyFromTheWorld)
{
    PhysicsBodyProxy* b = Make(kBodyBox, 0.25f, Vec4{1, 0, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_Create(kJointBall);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointBall, kJointOptionWorld);
    params.anchorA = params.anchorB = Vec4{0, 0, 0, 0};
    ASSERT_EQ(PhysicsJoint_Attach(joint, nullptr, b, &params), S_OK);
    ASSERT_EQ(PhysicsSubWorld_AddBody(b->body, sub), 0);
    ASSERT_EQ(PhysicsSubWorld_AddLink(sub, &joint->record), S_OK);
    auto* rb = static_cast<RigidBody*>(b->body);
    for (int frame = 0; frame < 240; ++frame)
        PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    // The pendulum swung down but stays about its anchor distance from it.
    float d = Vec4_Length3(rb->position);
    EXPECT_NEAR(d, 1.0f, 0.1f);
    EXPECT_LT(rb->position.y, -0.2f);
    joint->objectClass->destroy(joint);
}

TEST_F(PointMassJointTest, PointMassDistanceJointKeepsItsBound)
{
    PhysicsBodyProxy* a = Make(kPointMassSphere, 0.25f, Vec4{0, 0, 0, 0});
    PhysicsBodyProxy* b = Make(kPointMassSphere, 0.25f, Vec4{0, 3, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_Create(kJointDistance);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointDistance, kJointOptionWorld);
    params.anchorA = Vec4{0, 0, 0, 0};
    params.anchorB = Vec4{0, 3, 0, 0};
    ASSERT_EQ(PhysicsJoint_Attach(joint, a, b, &params), S_OK);
    EXPECT_NE(joint->record.flags & kJointPointMass, 0u);
    ASSERT_EQ(PhysicsJoint_SetUpperBound(&joint->record, 2.0f), S_OK);
    PhysicsJoint_Solve(&joint->record);
    auto* pa = static_cast<PointMassBody*>(a->body);
    auto* pb = static_cast<PointMassBody*>(b->body);
    EXPECT_NEAR(pb->position.y - pa->position.y, 2.0f, 1e-5f);
    joint->objectClass->destroy(joint);
}

} // namespace

namespace
{

TEST_F(PointMassJointTest, AdoptBitWidensTheSwingLimitToThePoseItFinds)
{
    PhysicsBodyProxy* a = Make(kBodyBox, 0.25f, Vec4{0, 0, 0, 0});
    PhysicsBodyProxy* b = Make(kBodyBox, 0.25f, Vec4{0, 1, 0, 0});
    PhysicsJoint* joint = PhysicsJoint_Create(kJointBall);
    PhysicsJointParams params = PhysicsJointParams_Make(kJointBall, kJointOptionWorld);
    params.anchorA = params.anchorB = Vec4{0, 0.5f, 0, 0};
    ASSERT_EQ(PhysicsJoint_Attach(joint, a, b, &params), S_OK);
    PhysicsJointRecord* r = &joint->record;
    ASSERT_EQ(PhysicsJoint_SetAngleLimitB(r, 0.1f), S_OK);
    // B turned by 0.5 rad about z: its axis lies 0.5 rad from A's.
    static_cast<RigidBody*>(b->body)->orientation = Quat{0, 0, std::sin(0.25f), std::cos(0.25f)};
    r->flags |= kJointAdoptB;
    a->body->subWorld = b->body->subWorld = sub;
    PhysicsStepParams_Init(3, sub, 1.0f / 60.0f, 1, true);
    PhysicsJoint_Solve(r);
    EXPECT_NEAR(r->angleLimitB, 0.5f, 0.01f);
    EXPECT_EQ(r->flags & kJointAdoptB, 0u);
    joint->objectClass->destroy(joint);
}

} // namespace
