#include "physics/engine/physics_contact.h"
#include "physics/engine/rigid_primitives.h"
#include "physics_engine_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{

class PhysicsContactTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        PhysicsSubWorld_Construct(&sub);
        ASSERT_EQ(PhysicsSubWorld_Init(nullptr, &sub), S_OK);
        PhysicsStepParams_Init(3, &sub, 1.0f / 60.0f, 1, true);
    }
    void TearDown() override
    {
        PhysicsSubWorld_Shutdown(&sub);
        PhysicsSubWorld_Destruct(&sub);
        PhysicsEngineTest::TearDown();
    }
    std::uint32_t Add(PhysicsElement* e)
    {
        SubWorldList list = (e->kind & kBodyKindRigid)       ? kListDynamic
                            : (e->kind & kBodyKindPointMass) ? kListPointMass
                                                             : kListPrimitives;
        std::uint32_t index = sub.lists[list].count;
        EXPECT_GE(PhysicsSubWorld_AddBody(e, &sub), 0);
        return ElementRef_Make(list, index);
    }
    RigidBody Box(Vec4 position, Vec4 velocity)
    {
        RigidBody b;
        RigidBody_Construct(&b, &BoxBody_Class(), kBodyBox);
        EXPECT_EQ(BoxShape_Setup(&b, Material(), Vec4{0.5f, 0.5f, 0.5f, 0}), S_OK);
        RigidBody_ResetState(&b, position, velocity, Vec4{}, Quat{0, 0, 0, 1});
        b.flags &= ~kBodyNearlyStill;
        return b;
    }
    PointMassBody PointMass(float inverseMass, Vec4 velocity)
    {
        PointMassBody p;
        PointMassBody_Construct(&p, kBodyKindPointMass);
        p.material = PhysicsMaterial{0.0f, 0.5f, inverseMass, inverseMass > 0 ? 1.0f / inverseMass : 0.0f};
        PointMass_ResetState(&p, Vec4{}, velocity);
        return p;
    }
    PhysicsSubWorld sub;
};

TEST_F(PhysicsContactTest, DisabledContactTouchesNothing)
{
    RigidBody a = Box(Vec4{0, 1, 0, 0}, Vec4{0, -1, 0, 0});
    RigidBody b = Box(Vec4{}, Vec4{});
    PhysicsContact c =
        Contact_Make(&sub, Add(&a), Add(&b), Vec4{0, 1, 0, 0}, Vec4{0, 0.4f, 0, 0}, Vec4{0, 0.5f, 0, 0}, 1.0f);
    c.flags = kContactDisabled;
    RigidBody before = a;
    EXPECT_EQ(Contact_Resolve(&c), 1);
    EXPECT_EQ(std::memcmp(static_cast<void*>(&before), static_cast<void*>(&a), sizeof(a)), 0);
    EXPECT_EQ(sub.contactCounters[kCounterRigidPair], 0u);
}

TEST_F(PhysicsContactTest, PointMassesShareTheCorrectionByInverseMass)
{
    PointMassBody a = PointMass(1.0f, Vec4{}), b = PointMass(1.0f, Vec4{});
    PhysicsContact c =
        Contact_Make(&sub, Add(&a), Add(&b), Vec4{1, 0, 0, 0}, Vec4{0, 0, 0, 0}, Vec4{0.2f, 0, 0, 0}, 1.0f);
    Contact_CombineMaterials(&c);
    ASSERT_EQ(Contact_Resolve(&c), 1);
    EXPECT_FLOAT_EQ(a.positionCorrection.x, 0.1f);
    EXPECT_FLOAT_EQ(b.positionCorrection.x, -0.1f);
    EXPECT_EQ(a.flags & kBodyTouchedPointMass, kBodyTouchedPointMass);

    PointMassBody light = PointMass(1.0f, Vec4{}), fixed = PointMass(0.0f, Vec4{});
    PhysicsContact d =
        Contact_Make(&sub, Add(&light), Add(&fixed), Vec4{1, 0, 0, 0}, Vec4{}, Vec4{0.2f, 0, 0, 0}, 1.0f);
    Contact_CombineMaterials(&d);
    ASSERT_EQ(Contact_Resolve(&d), 1);
    EXPECT_FLOAT_EQ(light.positionCorrection.x, 0.2f);
    EXPECT_FLOAT_EQ(fixed.positionCorrection.x, 0.0f);
}

TEST_F(PhysicsContactTest, FrictionAboveOneRemovesTheTangentialVelocity)
{
    PointMassBody a = PointMass(1.0f, Vec4{3.0f, -1.0f, 0, 0});
    StaticBody ground;
    StaticElement_Construct(&ground, kBodyStaticBox);
    ASSERT_EQ(StaticBody_SetBox(&ground, Vec4{0, -1, 0, 0}, Quat{0, 0, 0, 1}, Vec4{5, 1, 5, 0}), S_OK);
    PhysicsContact c =
        Contact_Make(&sub, Add(&a), Add(&ground), Vec4{0, 1, 0, 0}, Vec4{0, -0.1f, 0, 0}, Vec4{0, 0, 0, 0}, 1.0f);
    c.coefficients[0] = std::bit_cast<std::uint32_t>(1.0f);
    c.coefficients[1] = std::bit_cast<std::uint32_t>(2.5f);
    ASSERT_EQ(Contact_Resolve(&c), 1);
    EXPECT_NEAR(a.linearVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(a.linearVelocity.y, 0.0f, 1e-6f);
    EXPECT_EQ(a.flags & kBodyTouchedStatic, kBodyTouchedStatic);
    EXPECT_EQ(a.supportBody, &ground);

    // Moving away: the correction only.
    PointMassBody away = PointMass(1.0f, Vec4{0, 2.0f, 0, 0});
    PhysicsContact e =
        Contact_Make(&sub, Add(&away), Add(&ground), Vec4{0, 1, 0, 0}, Vec4{0, -0.1f, 0, 0}, Vec4{0, 0, 0, 0}, 1.0f);
    Contact_CombineMaterials(&e);
    ASSERT_EQ(Contact_Resolve(&e), 1);
    EXPECT_FLOAT_EQ(away.linearVelocity.y, 2.0f);
    EXPECT_FLOAT_EQ(away.positionCorrection.y, 0.1f);
}

TEST_F(PhysicsContactTest, VerticalOrderSplitsTheRigidCorrection)
{
    struct Case
    {
        std::uint32_t flags;
        float forceShareA;     // of e x m x (1 - h)
        float correctionRatio; // A over B
    } cases[] = {{kContactAAbove, 0.7f, 0.7f / 0.3f}, {kContactBAbove, 0.3f, 0.3f / 0.7f}, {0, 0.5f, 1.0f}};
    float reference = 0.0f;
    for (const Case& k : cases)
    {
        sub.lists[kListDynamic].count = 0;
        RigidBody a = Box(Vec4{0, 0.9f, 0, 0}, Vec4{0, -1, 0, 0});
        RigidBody b = Box(Vec4{0, 0, 0, 0}, Vec4{0, 0, 0, 0});
        PhysicsContact c =
            Contact_Make(&sub, Add(&a), Add(&b), Vec4{0, 1, 0, 0}, Vec4{0, 0.4f, 0, 0}, Vec4{0, 0.5f, 0, 0}, 1.0f);
        c.flags = k.flags;
        Contact_CombineMaterials(&c);
        ASSERT_EQ(Contact_Resolve(&c), 1);
        EXPECT_NEAR(a.positionCorrection.y / -b.positionCorrection.y, k.correctionRatio, 1e-4f) << k.flags;
        if (k.flags == kContactAAbove)
            reference = a.linearForce.y / 0.7f;
        else
            EXPECT_NEAR(a.linearForce.y, reference * k.forceShareA, std::fabs(reference) * 1e-4f) << k.flags;
        EXPECT_GT(a.linearImpulse.y, 0.0f);
        EXPECT_FLOAT_EQ(b.linearImpulse.y, -a.linearImpulse.y);
        EXPECT_EQ(a.flags & kBodyTouchedRigid, kBodyTouchedRigid);
    }
    EXPECT_EQ(sub.contactCounters[kCounterRigidPair], 3u);
}

TEST_F(PhysicsContactTest, StaticSupportStaysAndStaticAIsFlipped)
{
    RigidBody a = Box(Vec4{0, 0.9f, 0, 0}, Vec4{0, -1, 0, 0});
    RigidBody other = Box(Vec4{2, 0.9f, 0, 0}, Vec4{});
    StaticBody ground;
    StaticElement_Construct(&ground, kBodyStaticBox);
    ASSERT_EQ(StaticBody_SetBox(&ground, Vec4{0, -1, 0, 0}, Quat{0, 0, 0, 1}, Vec4{5, 1, 5, 0}), S_OK);
    std::uint32_t ra = Add(&a), rg = Add(&ground), ro = Add(&other);
    // Given with the static body as A: flipped so that the box is pushed up.
    PhysicsContact c = Contact_Make(&sub, rg, ra, Vec4{0, -1, 0, 0}, Vec4{0, 0.45f, 0, 0}, Vec4{0, 0.4f, 0, 0}, 1.0f);
    Contact_CombineMaterials(&c);
    ASSERT_EQ(Contact_Resolve(&c), 1);
    EXPECT_GT(a.linearImpulse.y, 0.0f);
    EXPECT_EQ(a.supportBody, &ground);
    EXPECT_EQ(a.flags & kBodyTouchedStatic, kBodyTouchedStatic);
    EXPECT_EQ(sub.contactCounters[kCounterRigidStatic], 1u);
    PhysicsContact d =
        Contact_Make(&sub, ra, ro, Vec4{-1, 0, 0, 0}, Vec4{0.5f, 0.9f, 0, 0}, Vec4{0.6f, 0.9f, 0, 0}, 1.0f);
    a.linearVelocity = Vec4{1, 0, 0, 0};
    Contact_CombineMaterials(&d);
    ASSERT_EQ(Contact_Resolve(&d), 1);
    EXPECT_EQ(a.supportBody, &ground);
    EXPECT_EQ(a.contactCount, 2);
}

TEST_F(PhysicsContactTest, FlipTwiceRestoresAndMovesSideFields)
{
    PhysicsContact c = Contact_Make(&sub, 5, 7, Vec4{0, 1, 0, 0}, Vec4{1, 2, 3, 0}, Vec4{4, 5, 6, 0}, 0.5f);
    c.flags = kContactAAbove | 0x00A50000u;
    PhysicsContact once = c;
    Contact_Flip(&once);
    EXPECT_EQ(Contact_RefA(&once), 7u);
    EXPECT_EQ(once.normal.y, -1.0f);
    EXPECT_EQ(once.flags & (kContactAAbove | kContactBAbove), kContactBAbove);
    EXPECT_EQ(once.flags & 0x00FF0000u, 0u);
    EXPECT_EQ(once.flags & 0x0F00F000u, 0x0A005000u);
    Contact_Flip(&once);
    EXPECT_EQ(Contact_RefA(&once), 5u);
    EXPECT_EQ(once.pointA.x, 1.0f);
    EXPECT_EQ(once.normal.y, 1.0f);
}

TEST_F(PhysicsContactTest, AContactNamingNoBodyIsRefused)
{
    PhysicsContact c = Contact_Make(&sub, ElementRef_Make(kListDynamic, 40), ElementRef_Make(kListDynamic, 41),
                                    Vec4{0, 1, 0, 0}, Vec4{}, Vec4{}, 1.0f);
    EXPECT_EQ(Contact_Resolve(&c), 0);
}

} // namespace
