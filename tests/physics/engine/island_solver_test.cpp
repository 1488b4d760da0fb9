#include "core/diagnostics.h"
#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/pair_memo.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/rigid_primitives.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace
{

class IslandSolverTest : public PhysicsEngineTest
{
public:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        MakeWorld();
        sub = &world->subWorlds[0];
        PhysicsSubWorld_ResetLists(sub);
    }

    PhysicsBodyProxy* Rigid(std::uint32_t kind, Vec4 size, Vec4 position, PhysicsMaterial m)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kind, size.x, size.y, size.z, m);
        PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false);
        EXPECT_NE(p, nullptr);
        const Vec4 zero{0, 0, 0, 0};
        p->objectClass->setState(p, position, Quat{0, 0, 0, 1}, zero, zero);
        p->body->flags &= ~kBodyAsleep; // dropped into the scene awake
        return p;
    }
    PhysicsBodyProxy* StaticBox(Vec4 centre, Vec4 half)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticBox, half.x, half.y, half.z, Material());
        d.placement = centre;
        PhysicsBodyProxy* p = PhysicsObject_CreateStatic(&d);
        EXPECT_NE(p, nullptr);
        return p;
    }
    void Fill(const std::vector<PhysicsBodyProxy*>& proxies)
    {
        PhysicsSubWorld_ResetLists(sub);
        for (PhysicsBodyProxy* p : proxies)
            ASSERT_GE(PhysicsSubWorld_AddBody(p->body, sub), 0);
    }
    static RigidBody* BodyOf(PhysicsBodyProxy* p) { return static_cast<RigidBody*>(p->body); }

    PhysicsSubWorld* sub = nullptr;
};

TEST_F(IslandSolverTest, SubStepCountsFollowTheStepAndTheFastestBody)
{
    struct Case
    {
        float measure;
        std::int32_t current, minimum, cap, expected;
    };
    for (const Case& c : {Case{0.4f, 3, 3, 1, 3}, Case{2.0f, 3, 3, 1, 12}, Case{10.0f, 3, 3, 1, 20},
                          Case{10.0f, 3, 3, 30, 30}, Case{0.5f, 3, 3, 1, 3}, Case{0.6f, 6, 6, 1, 8}})
        EXPECT_EQ(PhysicsSubWorld_AdaptSubSteps(c.measure, c.current, c.minimum, c.cap), c.expected) << c.measure;
    PhysicsStepParams_Init(3, sub, 1.0f / 60.0f, 1, true);
    EXPECT_EQ(sub->subStepCount, 3);
    PhysicsStepParams_Init(3, sub, 1.0f / 30.0f, 1, true);
    EXPECT_EQ(sub->subStepCount, 6);
    EXPECT_EQ(PhysicsSubWorld_MinimumSubSteps(1, 1, 1), 3);
    EXPECT_EQ(PhysicsSubWorld_MinimumSubSteps(1, 1, 0), 2);
    EXPECT_EQ(PhysicsSubWorld_MinimumSubSteps(1, 0, 5), 1);
}

TEST_F(IslandSolverTest, OneBodyAloneTakesOneSimpleSubStep)
{
    PhysicsBodyProxy* ball = Rigid(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 5, 0, 0}, Material());
    Fill({ball});
    EXPECT_EQ(PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true), 0u);
    EXPECT_NE(sub->solverFlags & kSolverSimpleIntegration, 0u);
    EXPECT_EQ(sub->lists[kListPairs].count, 0u);
    EXPECT_LT(BodyOf(ball)->linearVelocity.y, 0.0f);
    // An empty island does nothing at all.
    PhysicsSubWorld_ResetLists(sub);
    EXPECT_EQ(PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true), 0u);
}

TEST_F(IslandSolverTest, SphereDroppedOnAStaticBoxLandsRestsAndSleeps)
{
    PhysicsBodyProxy* floor = StaticBox(Vec4{0, -0.5f, 0, 0}, Vec4{5, 0.5f, 5, 0});
    PhysicsBodyProxy* ball = Rigid(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 2, 0, 0}, Material());
    Fill({ball, floor});
    bool asleep = false;
    for (int frame = 0; frame < 600 && !asleep; ++frame)
    {
        PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
        asleep = (ball->body->flags & kBodyAsleep) != 0;
    }
    EXPECT_TRUE(asleep);
    EXPECT_NEAR(BodyOf(ball)->position.y, 0.5f, 0.05f);
    EXPECT_NEAR(BodyOf(ball)->position.x, 0.0f, 1e-3f);
}

// A pyramid of unit boxes on a static ground box: rows of n, n - 1, ... boxes side by side.
std::vector<PhysicsBodyProxy*> Pyramid(IslandSolverTest* t, int rows, float x0, float gap,
                                       PhysicsBodyProxy* (IslandSolverTest::*make)(std::uint32_t, Vec4, Vec4,
                                                                                   PhysicsMaterial))
{
    std::vector<PhysicsBodyProxy*> boxes;
    for (int row = 0; row < rows; ++row)
    {
        int count = rows - row;
        for (int i = 0; i < count; ++i)
        {
            float x = x0 + (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * (1.0f + gap);
            boxes.push_back((t->*make)(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0},
                                       Vec4{x, 0.5f + static_cast<float>(row), 0, 0},
                                       PhysicsMaterial{0.0f, 0.6f, 1.0f, 0.0f}));
        }
    }
    return boxes;
}

TEST_F(IslandSolverTest, TenRowBoxPyramidStandsForSixHundredFrames)
{
    PhysicsBodyProxy* ground = StaticBox(Vec4{0, -0.5f, 0, 0}, Vec4{20, 0.5f, 20, 0});
    std::vector<PhysicsBodyProxy*> boxes = Pyramid(this, 10, 0.0f, 0.01f, &IslandSolverTest::Rigid);
    std::vector<PhysicsBodyProxy*> all = boxes;
    all.push_back(ground);
    Fill(all);
    const float topStart = BodyOf(boxes.back())->position.y;
    for (int frame = 0; frame < 600; ++frame)
        PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    EXPECT_NEAR(BodyOf(boxes.back())->position.y, topStart, 0.1f);
    for (PhysicsBodyProxy* b : boxes)
    {
        EXPECT_TRUE(std::isfinite(BodyOf(b)->position.x));
        EXPECT_LT(std::fabs(BodyOf(b)->position.z), 0.1f);
    }
}

// A resting stack falls asleep as one and stays standing and asleep: a box that falls asleep under an
// awake neighbour is not integrated by that neighbour's contacts (it would sink into the ground it no
// longer tests and wake the whole stack again).
TEST_F(IslandSolverTest, TenRowBoxPyramidFallsAsleepAndStaysStanding)
{
    PhysicsBodyProxy* ground = StaticBox(Vec4{0, -0.5f, 0, 0}, Vec4{20, 0.5f, 20, 0});
    std::vector<PhysicsBodyProxy*> boxes = Pyramid(this, 10, 0.0f, 0.01f, &IslandSolverTest::Rigid);
    std::vector<PhysicsBodyProxy*> all = boxes;
    all.push_back(ground);
    Fill(all);
    std::vector<Vec4> starts;
    for (PhysicsBodyProxy* b : boxes)
        starts.push_back(BodyOf(b)->position);
    auto asleep = [&]
    {
        int n = 0;
        for (PhysicsBodyProxy* b : boxes)
            n += (b->body->flags & kBodyAsleep) != 0;
        return n;
    };
    int frame = 0;
    for (; frame < 400 && asleep() != static_cast<int>(boxes.size()); ++frame)
        PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    EXPECT_LT(frame, 400) << asleep() << " of " << boxes.size() << " asleep";
    // Solved on (as an island with an awake neighbour would be), the stack neither wakes nor creeps.
    for (int more = 0; more < 120; ++more)
        PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    EXPECT_EQ(asleep(), static_cast<int>(boxes.size()));
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        Vec4 p = BodyOf(boxes[i])->position;
        EXPECT_NEAR(p.x, starts[i].x, 0.1f) << i;
        EXPECT_NEAR(p.y, starts[i].y, 0.1f) << i;
        EXPECT_LT(std::fabs(p.z), 0.1f) << i;
    }
}

// Resting box pairs take their records from the last contact pass instead of clipping again: the
// same pyramid run with and without the pair memo passes through the same states, bit for bit.
TEST_F(IslandSolverTest, RestingBoxPairsGiveTheSameStatesFromThePairMemo)
{
    PhysicsBodyProxy* ground = StaticBox(Vec4{0, -0.5f, 0, 0}, Vec4{20, 0.5f, 20, 0});
    std::vector<PhysicsBodyProxy*> boxes = Pyramid(this, 8, 0.0f, 0.01f, &IslandSolverTest::Rigid);
    // A spare box resting aside, later dropped onto the stack.
    boxes.push_back(Rigid(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{8, 0.5f, 0, 0}, PhysicsMaterial{0, 0.6f, 1, 0}));
    std::vector<Vec4> starts;
    for (PhysicsBodyProxy* b : boxes)
        starts.push_back(BodyOf(b)->position);
    PairMemo* memo = sub->pairMemo;
    ASSERT_NE(memo, nullptr);
    auto run = [&](bool withMemo, std::vector<std::vector<std::uint32_t>>* states)
    {
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            const Vec4 zero{0, 0, 0, 0};
            boxes[i]->objectClass->setState(boxes[i], starts[i], Quat{0, 0, 0, 1}, zero, zero);
            boxes[i]->body->flags &= ~kBodyAsleep;
        }
        std::vector<PhysicsBodyProxy*> all = boxes;
        all.push_back(ground);
        Fill(all);
        PairMemo_Reset(memo);
        sub->pairMemo = withMemo ? memo : nullptr;
        std::uint32_t kept = 0;
        for (int frame = 0; frame < 240; ++frame)
        {
            if (frame == 150)
            {
                // The game moves a sleeping corner box aside (it stays asleep) and drops the spare box on
                // the top: pairs of unmoved sleeping boxes keep replaying, the moved box's pairs must not.
                const Vec4 zero{0, 0, 0, 0};
                const std::uint32_t flags = boxes[0]->body->flags;
                boxes[0]->objectClass->setState(boxes[0], Vec4_Add(starts[0], Vec4{-0.02f, 0, 0, 0}), Quat{0, 0, 0, 1},
                                                zero, zero);
                boxes[0]->body->flags = flags;
                PhysicsBodyProxy* spare = boxes.back();
                spare->objectClass->setState(spare, Vec4{0.2f, 10.0f, 0, 0}, Quat{0, 0, 0, 1}, Vec4{0, -2, 0, 0}, zero);
                spare->body->flags &= ~kBodyAsleep;
            }
            PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
            if (withMemo)
                kept = std::max(kept, memo->passes[memo->current].entryCount);
            std::vector<std::uint32_t> state;
            for (PhysicsBodyProxy* b : boxes)
            {
                const RigidBody* r = BodyOf(b);
                for (const Vec4* v : {&r->position, &r->linearVelocity, &r->angularVelocity, &r->orientation})
                {
                    for (float f : {v->x, v->y, v->z, v->w})
                        state.push_back(std::bit_cast<std::uint32_t>(f));
                }
                state.push_back(r->flags);
            }
            states->push_back(state);
        }
        sub->pairMemo = memo;
        return kept;
    };
    std::vector<std::vector<std::uint32_t>> plain, replayed;
    run(false, &plain);
    EXPECT_GT(run(true, &replayed), 0u) << "no resting pair was kept";
    ASSERT_EQ(plain.size(), replayed.size());
    for (std::size_t frame = 0; frame < plain.size(); ++frame)
        ASSERT_EQ(plain[frame], replayed[frame]) << "frame " << frame;
}

// The benchmark's pyramid (rows staggered by half a box with a 0.01 gap, on a 30 x 1 x 30 static box, all
// of friction 0.6) run for 300 frames, skipped once every box sleeps: every box's final position,
// velocities, orientation and flags folded into one FNV-1a digest. The digests were taken before the
// contact pass and the response were reworked for speed; any change to any bit of any state changes them.
// With `slotOrder` every frame's sweep starts from the slot order instead of the last frame's order.
std::uint64_t PyramidDigest(IslandSolverTest* t, int rows, int subSteps, bool slotOrder = false)
{
    const PhysicsMaterial material{0.0f, 0.6f, 1.0f, 0.0f};
    BodyCreateRecord g = BodyCreateRecord_Make(kBodyStaticBox, 30.0f, 0.5f, 30.0f, material);
    g.placement = Vec4{0, -0.5f, 0, 0};
    PhysicsBodyProxy* ground = PhysicsObject_CreateStatic(&g);
    EXPECT_NE(ground, nullptr);
    std::vector<PhysicsBodyProxy*> boxes;
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        for (int i = 0; i < count; ++i)
        {
            const float x = (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * 1.01f;
            boxes.push_back(
                t->Rigid(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{x, 0.5f + static_cast<float>(row), 0, 0}, material));
        }
    }
    std::vector<PhysicsBodyProxy*> all = boxes;
    all.push_back(ground);
    t->Fill(all);
    for (int frame = 0; frame < 300; ++frame)
    {
        const bool allAsleep = std::all_of(boxes.begin(), boxes.end(),
                                           [](PhysicsBodyProxy* b) { return (b->body->flags & kBodyAsleep) != 0; });
        if (slotOrder)
            t->sub->sweepOrderCount = 0;
        if (!allAsleep)
            PhysicsSubWorld_Solve(t->sub, 1.0f / 60.0f, subSteps, 1, false);
    }
    std::uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](const void* p, std::size_t n)
    {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            digest = (digest ^ bytes[i]) * 1099511628211ull;
    };
    for (PhysicsBodyProxy* b : boxes)
    {
        const RigidBody* r = IslandSolverTest::BodyOf(b);
        for (const Vec4* v : {&r->position, &r->linearVelocity, &r->angularVelocity, &r->orientation})
            mix(v, sizeof(Vec4));
        mix(&r->flags, sizeof r->flags);
    }
    return digest;
}

TEST_F(IslandSolverTest, PyramidsEndInTheSameStatesBitForBit)
{
    struct Case
    {
        int rows, subSteps;
        std::uint64_t digest;
    };
    for (const Case& c :
         {Case{20, 3, 0xf9a1146f76425b8eull}, Case{10, 3, 0x261224f4799b92c6ull}, Case{20, 4, 0x0ca023c0e7d5615dull},
          Case{10, 4, 0x10feb7bb671b600cull}, Case{20, 6, 0x1f59c574962ac3b0ull}, Case{10, 6, 0xf00c0dcdd4150bcaull}})
    {
        PairMemo_Reset(sub->pairMemo);
        EXPECT_EQ(PyramidDigest(this, c.rows, c.subSteps), c.digest)
            << c.rows << " rows, " << c.subSteps << " sub-steps";
    }
}

// A frame's sweep sorts the last frame's order again (equal low x by slot) rather than the slot order:
// the same order, so the same pairs in the same order and the same states.
TEST_F(IslandSolverTest, SweepFromTheLastOrderEndsAsFromTheSlotOrder)
{
    PairMemo_Reset(sub->pairMemo);
    EXPECT_EQ(PyramidDigest(this, 20, 4, true), 0x0ca023c0e7d5615dull);
}

} // namespace

namespace
{

std::vector<std::string>* g_islandSolverLog = nullptr;
void IslandSolverLogSink(const char* text)
{
    if (g_islandSolverLog)
        g_islandSolverLog->push_back(text);
}

TEST_F(IslandSolverTest, IslandsBeyondTheFixedListsLeaveTheSurplusOutAndReportItOncePerFrame)
{
    BodyCreateRecord d = BodyCreateRecord_Make(kBodySphere, 0.25f, 0, 0, Material());
    PhysicsBodyProxy* ball = PhysicsObject_CreateFromDesc(&d, false);
    ASSERT_NE(ball, nullptr);
    PhysicsSubWorld_ResetLists(sub);
    for (std::uint32_t i = 0; i < kSubWorldDynamicCapacity; ++i)
        ASSERT_GE(PhysicsSubWorld_AddBody(ball->body, sub), 0);
    EXPECT_EQ(PhysicsSubWorld_AddBody(ball->body, sub), E_OUTOFMEMORY);
    for (std::uint32_t i = 0; i < kSubWorldLinkCapacity; ++i)
        ASSERT_EQ(PhysicsSubWorld_AddLink(sub, ball->body), S_OK);
    EXPECT_EQ(PhysicsSubWorld_AddLink(sub, ball->body), E_OUTOFMEMORY);
    EXPECT_EQ(sub->lists[kListDynamic].count, kSubWorldDynamicCapacity);
    EXPECT_EQ(sub->leftOut[kListDynamic], 1u);
    EXPECT_EQ(sub->leftOut[kListLinks], 1u);
    PhysicsSubWorld_ResetLists(sub);

    std::vector<std::string> log;
    g_islandSolverLog = &log;
    DiagSink previous = Diag_SetSink(&IslandSolverLogSink);
    PhysicsWorld_EndFrame(world, 0, 0);
    PhysicsWorld_EndFrame(world, 0, 0);
    Diag_SetSink(previous);
    g_islandSolverLog = nullptr;
    int reports = 0;
    for (const std::string& line : log)
        reports += line.find("left out this frame") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(world->leftOutReports, 1u);
    EXPECT_EQ(sub->leftOut[kListDynamic], 0u);
}

} // namespace
