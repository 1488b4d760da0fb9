#include "physics/engine/body_math.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/rigid_primitives.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// The seeded generator of the randomised comparisons: numbers in [0, 1) and vectors around zero.
struct Lcg
{
    std::uint32_t seed;
    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    }
    Vec4 Around(float scale)
    {
        return Vec4{(Next() - 0.5f) * scale, (Next() - 0.5f) * scale, (Next() - 0.5f) * scale, 0};
    }
};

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
    // A static box whose top face is the plane y = 0, wide enough for every test's contacts.
    void MakeGround(StaticBody* ground)
    {
        StaticElement_Construct(ground, kBodyStaticBox);
        ASSERT_EQ(StaticBody_SetBox(ground, Vec4{0, -1, 0, 0}, Quat{0, 0, 0, 1}, Vec4{5, 1, 5, 0}), S_OK);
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

TEST(PhysicsMinMax, GiveTheLibraryResultsBitForBit)
{
    // Signed zeros either way round, equal values, infinities, NaNs of both signs on either side.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -2.5f, inf, -inf, nan, -nan, 3.4028235e38f};
    for (float x : values)
    {
        for (float y : values)
        {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Physics_Min(x, y)), std::bit_cast<std::uint32_t>(std::fmin(x, y)))
                << x << " " << y;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Physics_Max(x, y)), std::bit_cast<std::uint32_t>(std::fmax(x, y)))
                << x << " " << y;
        }
    }
}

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
    MakeGround(&ground);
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

// The rigid pair response worked side by side on Vec4 values, step for step: the form the packed
// response must reproduce bit for bit.
struct ReferenceSide
{
    RigidBody* body;
    Vec4 arm;
    float inverseMass;
};

Vec4 ReferenceXyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

Vec4 ReferenceVelocity(const ReferenceSide& s)
{
    Vec4 v = ReferenceXyz(s.body->linearVelocity);
    if (s.body->flags & kBodyRotating)
        v = Vec4_Add(v, Vec4_Cross3(s.body->bodyAngularVelocity, s.arm));
    return v;
}

float ReferenceAngularTerm(const ReferenceSide& s, Vec4 n)
{
    if ((s.body->flags & kBodyRotating) == 0)
        return 0.0f;
    Vec4 t = RigidBody_ApplyInverseInertia(s.body, Vec4_Cross3(s.arm, n));
    return Vec4_Dot3(n, Vec4_Cross3(t, s.arm));
}

float ReferenceShare(const ReferenceSide& s, float p)
{
    return s.body->minHalfSize > 0.0f ? std::fmin(p / s.body->minHalfSize, 1.0f) : 0.0f;
}

void ReferenceImpulse(const ReferenceSide& s, Vec4 j)
{
    s.body->linearImpulse = Vec4_Add(s.body->linearImpulse, ReferenceXyz(j));
    if (s.body->flags & kBodyRotating)
        s.body->angularImpulse = Vec4_Add(s.body->angularImpulse, Vec4_Cross3(s.arm, j));
    s.body->flags |= kBodyContactImpulse;
}

bool ReferenceTiny(Vec4 v, float limit)
{
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

std::int32_t ReferenceRigidPair(const PhysicsContact* c, RigidBody* bodyA, RigidBody* bodyB, Vec4 set)
{
    ReferenceSide a{bodyA, ReferenceXyz(Vec4_Sub(c->pointA, bodyA->position)), RigidBody_InverseMass(bodyA)};
    ReferenceSide b{bodyB, ReferenceXyz(Vec4_Sub(c->pointB, bodyB->position)), RigidBody_InverseMass(bodyB)};
    Vec4 n = ReferenceXyz(c->normal);
    float weight = c->normal.w, r = Contact_RestitutionFactor(c), f = Contact_Friction(c);
    Vec4 v = Vec4_Sub(ReferenceVelocity(a), ReferenceVelocity(b));
    float vn = Vec4_Dot3(v, n);
    if (vn > 0.0f)
        return 0;
    Vec4 d = ReferenceXyz(Vec4_Sub(c->pointB, c->pointA));
    if (!ReferenceTiny(d, kTinyValue))
    {
        bool still = (bodyA->flags & kBodyNearlyStill) && (bodyB->flags & kBodyNearlyStill);
        Vec4 u = n;
        float p = Vec4_Dot3(d, n), s = vn;
        if (still && (c->flags & kContactCorrectAlongNormal) == 0)
        {
            p = Vec4_Length3(d);
            u = Vec4_Scale(d, 1.0f / p);
            s = std::fmin(vn, 0.0f);
        }
        float m = std::fmax(set.y * s + set.x * p, 0.0f);
        float hA = ReferenceShare(a, p), hB = ReferenceShare(b, p);
        float e = weight / (a.inverseMass + b.inverseMass);
        float eA = e, eB = e;
        if (c->flags & kContactAAbove)
            eA = 0.7f * e, eB = 0.3f * e;
        else if (c->flags & kContactBAbove)
            eA = 0.3f * e, eB = 0.7f * e;
        else
            m *= 0.5f;
        bodyA->linearForce = Vec4_Add(bodyA->linearForce, ReferenceXyz(Vec4_Scale(u, (1.0f - hA) * eA * m)));
        bodyA->positionCorrection =
            Vec4_Add(bodyA->positionCorrection, ReferenceXyz(Vec4_Scale(u, a.inverseMass * eA * p * (set.z + hA))));
        bodyB->linearForce = Vec4_Add(bodyB->linearForce, ReferenceXyz(Vec4_Scale(u, -(1.0f - hB) * eB * m)));
        bodyB->positionCorrection =
            Vec4_Add(bodyB->positionCorrection, ReferenceXyz(Vec4_Scale(u, -b.inverseMass * eB * p * (set.z + hB))));
    }
    float k = a.inverseMass + ReferenceAngularTerm(a, n);
    k += b.inverseMass + ReferenceAngularTerm(b, n);
    Vec4 weighted = Vec4_Scale(n, weight);
    Vec4 j{0.0f, 0.0f, 0.0f, 0.0f};
    if (k > 0.0f)
    {
        j = Vec4_Scale(weighted, -r * vn / k);
        Vec4 vt = Vec4_Sub(v, Vec4_Scale(n, vn));
        if (!ReferenceTiny(vt, kTinyImpulse))
        {
            float t = Vec4_Length3(vt);
            j = Vec4_Sub(j, Vec4_Scale(vt, f * r / k * std::fmin(t, -vn) * weight / t));
        }
    }
    ReferenceImpulse(a, j);
    ReferenceImpulse(b, Vec4_Scale(j, -1.0f));
    RigidBody_RecordSupport(bodyA, bodyB, c->pointB, n);
    RigidBody_RecordSupport(bodyB, bodyA, c->pointA, Vec4_Scale(n, -1.0f));
    return 1;
}

TEST_F(PhysicsContactTest, RigidPairResponseMatchesTheStepByStepForm)
{
    Lcg rng{777u};
    int responded = 0;
    for (int round = 0; round < 4000; ++round)
    {
        sub.lists[kListDynamic].count = 0;
        RigidBody a = Box(rng.Around(0.2f), rng.Around(2.0f));
        RigidBody b = Box(Vec4_Add(Vec4{0, -1, 0, 0}, rng.Around(0.2f)), rng.Around(2.0f));
        for (RigidBody* body : {&a, &b})
        {
            body->bodyAngularVelocity = rng.Around(3.0f);
            body->bodyAngularVelocity.w = 1.0f;
            if (rng.Next() < 0.5f)
                body->flags |= kBodyNearlyStill;
            if (rng.Next() < 0.2f)
                body->flags &= ~kBodyRotating;
            body->linearForce = rng.Around(1.0f);
            body->positionCorrection = rng.Around(0.01f);
            body->linearImpulse = rng.Around(1.0f);
            body->angularImpulse = rng.Around(1.0f);
        }
        Vec4 normal = Vec4_Normalize3(Vec4_Add(Vec4{0, 1, 0, 0}, rng.Around(0.5f)));
        Vec4 pointA = Vec4_Add(Vec4{0, -0.5f, 0, 0}, rng.Around(0.8f));
        // Every fifth contact without depth, so the correction is skipped as well.
        Vec4 pointB = round % 5 == 0 ? pointA : Vec4_Add(pointA, Vec4_Scale(normal, rng.Next() * 0.05f));
        PhysicsContact c = Contact_Make(&sub, Add(&a), Add(&b), normal, pointA, pointB, 0.25f + rng.Next());
        c.coefficients[0] = std::bit_cast<std::uint32_t>(1.0f + rng.Next());
        c.coefficients[1] = std::bit_cast<std::uint32_t>(rng.Next() * 2.0f);
        const std::uint32_t relation[3] = {0, kContactAAbove, kContactBAbove};
        c.flags = relation[round % 3] | (round % 7 < 3 ? kContactCorrectAlongNormal : 0u);
        const RigidBody startA = a, startB = b;
        const PhysicsContact start = c;
        RigidBody wantA = a, wantB = b;
        PhysicsContact want = c;
        const std::int32_t expected = ReferenceRigidPair(&want, &wantA, &wantB, sub.contactSets[0]);
        ASSERT_EQ(Contact_ResolveRigidPair(&c, &a, &b), expected) << "round " << round;
        // The supports name the partner of each copy.
        ASSERT_EQ(wantA.supportBody, expected ? &wantB : a.supportBody);
        ASSERT_EQ(wantB.supportBody, expected ? &wantA : b.supportBody);
        wantA.supportBody = a.supportBody, wantB.supportBody = b.supportBody;
        ASSERT_EQ(std::memcmp(&a, &wantA, sizeof a), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&b, &wantB, sizeof b), 0) << "round " << round;
        // The record pass (built with the VEX encoding where the processor has AVX) leaves the bodies,
        // the record and the counters as the general resolve does, bit for bit.
        a = startA, b = startB;
        PhysicsContact general = start;
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        ASSERT_EQ(Contact_Resolve(&general), expected) << "round " << round;
        const RigidBody generalA = a, generalB = b;
        std::uint32_t generalCounters[4];
        std::memcpy(generalCounters, sub.contactCounters, sizeof generalCounters);
        a = startA, b = startB;
        PhysicsContact passed = start;
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        Contact_ResolveRecords(&sub, &passed, 0, 1);
        ASSERT_EQ(std::memcmp(&a, &generalA, sizeof a), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&b, &generalB, sizeof b), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&passed, &general, sizeof passed), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(sub.contactCounters, generalCounters, sizeof generalCounters), 0) << "round " << round;
        responded += expected;
    }
    EXPECT_GT(responded, 1000);
}

TEST_F(PhysicsContactTest, BoxOnStaticBoxInTheRecordPassMatchesTheGeneralResolve)
{
    // The record pass answers a box against a static box itself: over random contacts, either body as A,
    // turning or not, nearly still or not, some disabled, the box, the record (flipped when the static
    // body was A) and the counters end bit for bit as Contact_Resolve leaves them.
    ASSERT_EQ(PhysicsSubWorld_FromId(sub.id), &sub);
    Lcg rng{991u};
    StaticBody ground;
    MakeGround(&ground);
    int responded = 0;
    for (int round = 0; round < 3000; ++round)
    {
        sub.lists[kListDynamic].count = 0;
        sub.lists[kListPrimitives].count = 0;
        RigidBody a = Box(Vec4_Add(Vec4{0, 0.5f, 0, 0}, rng.Around(0.2f)), rng.Around(2.0f));
        a.bodyAngularVelocity = rng.Around(3.0f);
        a.bodyAngularVelocity.w = 1.0f;
        if (rng.Next() < 0.5f)
            a.flags |= kBodyNearlyStill;
        if (rng.Next() < 0.2f)
            a.flags &= ~kBodyRotating;
        a.linearForce = rng.Around(1.0f);
        a.positionCorrection = rng.Around(0.01f);
        a.linearImpulse = rng.Around(1.0f);
        a.angularImpulse = rng.Around(1.0f);
        const std::uint32_t refBox = Add(&a), refGround = Add(&ground);
        const Vec4 up = Vec4_Normalize3(Vec4_Add(Vec4{0, 1, 0, 0}, rng.Around(0.3f)));
        const Vec4 onBox = Vec4_Add(Vec4{0, 0, 0, 0}, rng.Around(0.8f));
        // Every fifth contact without depth, so the correction is skipped as well.
        const Vec4 onGround = round % 5 == 0 ? onBox : Vec4_Sub(onBox, Vec4_Scale(up, rng.Next() * 0.05f));
        const bool groundFirst = round % 2 == 1;
        PhysicsContact c = groundFirst
                               ? Contact_Make(&sub, refGround, refBox, Vec4_Scale(up, -1.0f), onGround, onBox, 0.25f)
                               : Contact_Make(&sub, refBox, refGround, up, onBox, onGround, 0.25f + rng.Next());
        c.coefficients[0] = std::bit_cast<std::uint32_t>(1.0f + rng.Next());
        c.coefficients[1] = std::bit_cast<std::uint32_t>(rng.Next() * 2.0f);
        const std::uint32_t relation[3] = {0, kContactAAbove, kContactBAbove};
        c.flags = relation[round % 3] | (round % 7 < 3 ? kContactCorrectAlongNormal : 0u) |
                  (round % 11 == 0 ? kContactDisabled : 0u);
        const RigidBody before = a;
        PhysicsContact want = c;
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        const std::int32_t result = Contact_Resolve(&want);
        const RigidBody wantA = a;
        std::uint32_t wantCounters[4];
        std::memcpy(wantCounters, sub.contactCounters, sizeof wantCounters);
        a = before;
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        Contact_ResolveRecords(&sub, &c, 0, 1);
        ASSERT_EQ(std::memcmp(&a, &wantA, sizeof a), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&c, &want, sizeof c), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(sub.contactCounters, wantCounters, sizeof wantCounters), 0) << "round " << round;
        responded += result == 1 && (c.flags & kContactDisabled) == 0 && wantCounters[kCounterRigidStatic] == 1;
    }
    EXPECT_GT(responded, 800);
}

TEST_F(PhysicsContactTest, ARecordListInTheRecordPassMatchesTheGeneralResolveRecordByRecord)
{
    // Lists as the contact pass leaves them: runs of one to four records of a box pair, each record
    // either way round, box-on-ground records (either body as A) and disabled ones between them. The
    // record pass over the whole list leaves the bodies, the records and the counters bit for bit as
    // Contact_Resolve record by record does, however the runs begin and end.
    ASSERT_EQ(PhysicsSubWorld_FromId(sub.id), &sub);
    Lcg rng{4711u};
    StaticBody ground;
    MakeGround(&ground);
    constexpr int kBoxes = 4;
    int responded = 0;
    for (int round = 0; round < 300; ++round)
    {
        sub.lists[kListDynamic].count = 0;
        sub.lists[kListPrimitives].count = 0;
        RigidBody boxes[kBoxes];
        std::uint32_t refs[kBoxes];
        for (int k = 0; k < kBoxes; ++k)
        {
            boxes[k] = Box(Vec4_Add(Vec4{0, 0.5f + static_cast<float>(k), 0, 0}, rng.Around(0.2f)), rng.Around(2.0f));
            boxes[k].bodyAngularVelocity = rng.Around(3.0f);
            boxes[k].bodyAngularVelocity.w = 1.0f;
            if (rng.Next() < 0.5f)
                boxes[k].flags |= kBodyNearlyStill;
            if (rng.Next() < 0.2f)
                boxes[k].flags &= ~kBodyRotating;
            boxes[k].linearForce = rng.Around(1.0f);
            boxes[k].positionCorrection = rng.Around(0.01f);
        }
        for (int k = 0; k < kBoxes; ++k)
            refs[k] = Add(&boxes[k]);
        const std::uint32_t refGround = Add(&ground);
        std::vector<PhysicsContact> list;
        while (list.size() < 40)
        {
            const Vec4 normal = Vec4_Normalize3(Vec4_Add(Vec4{0, 1, 0, 0}, rng.Around(0.5f)));
            const std::uint32_t relation[3] = {0, kContactAAbove, kContactBAbove};
            auto make = [&](std::uint32_t refA, std::uint32_t refB, Vec4 n)
            {
                const Vec4 pointA = rng.Around(0.8f);
                // Every fifth contact without depth, so the correction is skipped as well.
                const Vec4 pointB = rng.Next() < 0.2f ? pointA : Vec4_Sub(pointA, Vec4_Scale(n, rng.Next() * 0.05f));
                PhysicsContact c = Contact_Make(&sub, refA, refB, n, pointA, pointB, 0.25f + rng.Next());
                c.coefficients[0] = std::bit_cast<std::uint32_t>(1.0f + rng.Next());
                c.coefficients[1] = std::bit_cast<std::uint32_t>(rng.Next() * 2.0f);
                c.flags = relation[static_cast<int>(rng.Next() * 3.0f) % 3] |
                          (rng.Next() < 0.4f ? kContactCorrectAlongNormal : 0u) |
                          (rng.Next() < 0.1f ? kContactDisabled : 0u);
                list.push_back(c);
            };
            const int box = static_cast<int>(rng.Next() * kBoxes) % kBoxes;
            if (rng.Next() < 0.25f)
            {
                if (rng.Next() < 0.5f)
                    make(refs[box], refGround, normal);
                else
                    make(refGround, refs[box], Vec4_Scale(normal, -1.0f));
                continue;
            }
            const int other = (box + 1 + static_cast<int>(rng.Next() * (kBoxes - 1)) % (kBoxes - 1)) % kBoxes;
            for (int n = 1 + static_cast<int>(rng.Next() * 4.0f) % 4; n > 0; --n)
            {
                if (rng.Next() < 0.5f)
                    make(refs[box], refs[other], normal);
                else
                    make(refs[other], refs[box], Vec4_Scale(normal, -1.0f));
            }
        }
        RigidBody start[kBoxes];
        std::copy(boxes, boxes + kBoxes, start);
        std::vector<PhysicsContact> general = list;
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        for (PhysicsContact& c : general)
            responded += Contact_Resolve(&c);
        RigidBody want[kBoxes];
        std::copy(boxes, boxes + kBoxes, want);
        std::uint32_t wantCounters[4];
        std::memcpy(wantCounters, sub.contactCounters, sizeof wantCounters);
        std::copy(start, start + kBoxes, boxes);
        std::memset(sub.contactCounters, 0, sizeof(sub.contactCounters));
        Contact_ResolveRecords(&sub, list.data(), 0, static_cast<std::uint32_t>(list.size()));
        for (int k = 0; k < kBoxes; ++k)
            ASSERT_EQ(std::memcmp(&boxes[k], &want[k], sizeof(RigidBody)), 0) << "round " << round << " box " << k;
        ASSERT_EQ(std::memcmp(list.data(), general.data(), list.size() * sizeof(PhysicsContact)), 0)
            << "round " << round;
        ASSERT_EQ(std::memcmp(sub.contactCounters, wantCounters, sizeof wantCounters), 0) << "round " << round;
    }
    EXPECT_GT(responded, 3000);
}

TEST_F(PhysicsContactTest, StaticSupportStaysAndStaticAIsFlipped)
{
    RigidBody a = Box(Vec4{0, 0.9f, 0, 0}, Vec4{0, -1, 0, 0});
    RigidBody other = Box(Vec4{2, 0.9f, 0, 0}, Vec4{});
    StaticBody ground;
    MakeGround(&ground);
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
