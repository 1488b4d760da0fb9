#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/rigid_body_step.h"
#include "physics/engine/rigid_primitives.h"
#include "physics_engine_fixture.h"

#include <cmath>

namespace
{

class RigidBodyStepTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        PhysicsSubWorld_Construct(&sub);
        PhysicsStepParams_Init(3, &sub, 1.0f / 60.0f, 1, true);
        sub.gravity = PhysicsStepSettings_Get().gravitySetting;
    }
    void TearDown() override
    {
        PhysicsSubWorld_Destruct(&sub);
        PhysicsEngineTest::TearDown();
    }
    // An awake sphere at the origin in the test's sub-world.
    RigidBody MakeSphere()
    {
        RigidBody b;
        RigidBody_Construct(&b, &SphereBody_Class(), kBodySphere);
        EXPECT_EQ(SphereShape_Setup(&b, Material(), Vec4{0, 0, 0, 0.5f}), S_OK);
        const Vec4 zero{0, 0, 0, 0};
        RigidBody_ResetState(&b, zero, zero, zero, Quat{0, 0, 0, 1});
        b.subWorld = &sub;
        return b;
    }
    PhysicsSubWorld sub;
};

TEST_F(RigidBodyStepTest, RestingSlowSphereIsDampedBeforeGravity)
{
    RigidBody b = MakeSphere();
    b.linearVelocity = Vec4{0.09f, 0, 0, 0};
    b.contactCount = 1;
    b.flags |= kBodySlow;
    RigidBody_Integrate(&b, 1);
    EXPECT_NEAR(b.linearVelocity.x, 0.045f, 1e-6f);
    EXPECT_NEAR(b.linearVelocity.y, -9.79763f * sub.subStepTime, 1e-6f);
    EXPECT_EQ(b.contactCount, 0);
}

TEST_F(RigidBodyStepTest, SpeedLimitClampsOnlyAbove)
{
    RigidBody b = MakeSphere();
    b.flags |= kBodyGravityOff;
    b.linearVelocity = Vec4{100.0f, 0, 0, 0};
    RigidBody_Integrate(&b, 1);
    EXPECT_EQ(b.linearVelocity.x, 100.0f);
    b.linearVelocity = Vec4{100.001f, 0, 0, 0};
    RigidBody_Integrate(&b, 1);
    // The clamp scales by the hardware reciprocal square root estimate (relative error at most 1.5 x 2^-12),
    // whose rounding differs between processor makers: the result may land a little above the limit.
    EXPECT_NEAR(b.linearVelocity.x, 100.0f, 100.0f * 1.5f / 4096.0f);
}

TEST_F(RigidBodyStepTest, SixtyFourthSlowStepSleeps)
{
    RigidBody b = MakeSphere();
    b.linearDamping = 1.0f;
    b.angularDamping = 1.0f;
    b.linearVelocity = Vec4{0.01f, 0, 0, 0};
    b.flags |= kBodySlow;
    Vec4 measure;
    for (int i = 0; i < 63; ++i)
        RigidBody_PrepareStep(&b, &measure, false);
    EXPECT_EQ(b.flags & kBodyAsleep, 0u);
    EXPECT_EQ(b.quietSteps, 63);
    RigidBody_PrepareStep(&b, &measure, false);
    EXPECT_EQ(b.flags & kBodyAsleep, kBodyAsleep);
    EXPECT_EQ(b.linearVelocity.x, 0.0f);
    // Awake and not slow restarts the count.
    RigidBody c = MakeSphere();
    c.quietSteps = 10;
    c.flags &= ~kBodySlow;
    RigidBody_PrepareStep(&c, &measure, false);
    EXPECT_EQ(c.quietSteps, 0);
}

TEST_F(RigidBodyStepTest, TimeScaleHalvesTheAdvance)
{
    RigidBody a = MakeSphere(), b = MakeSphere();
    for (RigidBody* r : {&a, &b})
    {
        r->flags |= kBodyGravityOff;
        r->linearVelocity = Vec4{3.0f, 0, 0, 0};
    }
    b.bodyAngularVelocity.w = 0.5f;
    RigidBody_Integrate(&a, 1);
    RigidBody_Integrate(&b, 1);
    EXPECT_NEAR(b.position.x, a.position.x * 0.5f, 1e-7f);
}

TEST_F(RigidBodyStepTest, FastMoveFlagOnlyWithoutSimpleIntegration)
{
    RigidBody b = MakeSphere();
    b.linearVelocity = Vec4{90.0f, 0, 0, 0};
    sub.solverFlags = kSolverSimpleIntegration;
    PhysicsStepParams_Init(1, &sub, 1.0f / 30.0f, 1, false);
    RigidBody_Integrate(&b, 1);
    EXPECT_EQ(b.flags & kBodyMovedFast, 0u);
    sub.solverFlags = 0;
    RigidBody_Integrate(&b, 1);
    EXPECT_EQ(b.flags & kBodyMovedFast, kBodyMovedFast);
}

TEST_F(RigidBodyStepTest, TinyImpulseLeavesASleeperAsleep)
{
    RigidBody b = MakeSphere();
    RigidBody_ResetMotion(&b);
    const float tiny = 1.0f / 131072.0f;
    b.linearImpulse = Vec4{tiny, tiny, tiny, 0};
    RigidBody_ApplyImpulses(&b, true, false);
    EXPECT_EQ(b.flags & kBodyAsleep, kBodyAsleep);
    EXPECT_EQ(b.linearVelocity.x, 0.0f);
    EXPECT_EQ(b.linearImpulse.x, 0.0f);
    // A real one wakes it.
    b.linearImpulse = Vec4{1000.0f, 0, 0, 0};
    RigidBody_ApplyImpulses(&b, true, false);
    EXPECT_EQ(b.flags & kBodyAsleep, 0u);
    EXPECT_GT(b.linearVelocity.x, 0.0f);
}

TEST_F(RigidBodyStepTest, AsleepBodyIsNotIntegratedUnlessPushed)
{
    RigidBody b = MakeSphere();
    RigidBody_ResetMotion(&b);
    RigidBody_Integrate(&b, 1);
    EXPECT_EQ(b.position.y, 0.0f);
    Vec4 measure;
    RigidBody_PrepareStep(&b, &measure, true); // woken by the step
    EXPECT_EQ(b.flags & kBodyAsleep, 0u);
    RigidBody_Integrate(&b, 1);
    EXPECT_LT(b.position.y, 0.0f);
}

TEST_F(RigidBodyStepTest, MotionMeasureOfAFallingBody)
{
    RigidBody b = MakeSphere();
    b.linearVelocity = Vec4{0, -30.0f, 0, 0};
    Vec4 m;
    RigidBody_PrepareStep(&b, &m, false);
    float expected = std::fabs((-30.0f * b.linearDamping - 9.79763f * sub.stepTime) * sub.stepTime) / 0.5f;
    EXPECT_NEAR(m.x, expected, 1e-4f);
    // A body without a shape measures 0 instead of dividing by a zero size.
    RigidBody none;
    RigidBody_Construct(&none, &SphereBody_Class(), kBodySphere);
    none.linearVelocity = Vec4{5, 0, 0, 0};
    RigidBody_PrepareStep(&none, &m, false);
    EXPECT_EQ(m.x, 0.0f);
}

TEST_F(RigidBodyStepTest, TurningBodyFollowsTheQuaternionStep)
{
    RigidBody b = MakeSphere();
    b.flags |= kBodyGravityOff;
    Quat start = Quat_Normalize(Quat{0.1f, 0.2f, 0.3f, 0.9f});
    b.orientation = start;
    b.angularVelocity = Vec4{0.5f, 2.0f, -1.0f, 0.0f};
    RigidBody_Integrate(&b, 1);
    float t = sub.halfSubStepTime;
    Quat expected = Quat_Normalize(Quat_Mul(start, Quat{0.5f * t, 2.0f * t, -1.0f * t, 1.0f}));
    EXPECT_NEAR(b.orientation.x, expected.x, 1e-6f);
    EXPECT_NEAR(b.orientation.y, expected.y, 1e-6f);
    EXPECT_NEAR(b.orientation.w, expected.w, 1e-6f);
    Vec4 world = Quat_RotateVector(Vec4{0.5f, 2.0f, -1.0f, 0.0f}, b.orientation);
    EXPECT_NEAR(b.bodyAngularVelocity.x, world.x, 1e-5f);
    EXPECT_NEAR(b.bodyAngularVelocity.y, world.y, 1e-5f);
    EXPECT_NEAR(b.bodyAngularVelocity.z, world.z, 1e-5f);
    EXPECT_EQ(b.bodyAngularVelocity.w, 1.0f);
    EXPECT_EQ(b.inverseInertia[1].x, b.inverseInertia[0].x);
}

} // namespace
