#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/pair_contacts.h"
#include "physics/engine/rigid_primitives.h"
#include "physics_engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// Every width of the box routines that this processor runs: the narrower builds as well as the widest.
std::vector<BoxClipLanes> BuiltLanes()
{
    std::vector<BoxClipLanes> lanes;
    for (BoxClipLanes w : {BoxClipLanes::Four, BoxClipLanes::Eight, BoxClipLanes::Sixteen})
    {
        if (static_cast<int>(w) <= static_cast<int>(Box_ClipLanesAvailable()))
            lanes.push_back(w);
    }
    return lanes;
}

// A small sub-world of its own: a pair list and the lists the contacts name their bodies through.
class PairContactsTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        MakeWorld();
        sub = &world->subWorlds[0];
        PhysicsSubWorld_ResetLists(sub);
        sub->lists[kListPairs].count = 0;
        sub->gravityDirection = Vec4{0, -1, 0, 0};
    }
    RigidBody* Body(std::uint32_t kind, Vec4 size, Vec4 position, Quat q = Quat{0, 0, 0, 1})
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kind, size.x, size.y, size.z, Material());
        PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false);
        EXPECT_NE(p, nullptr);
        const Vec4 zero{0, 0, 0, 0};
        p->objectClass->setState(p, position, q, zero, zero);
        p->body->flags &= ~kBodyAsleep;
        EXPECT_GE(PhysicsSubWorld_AddBody(p->body, sub), 0);
        return static_cast<RigidBody*>(p->body);
    }
    PhysicsContact Scratch(std::uint32_t a, std::uint32_t b)
    {
        const Vec4 zero{0, 0, 0, 0};
        return Contact_Make(sub, ElementRef_Make(kListDynamic, a), ElementRef_Make(kListDynamic, b), zero, zero, zero,
                            1.0f);
    }
    PhysicsContact& Record(std::uint32_t i) { return static_cast<PhysicsContact*>(sub->lists[kListPairs].items)[i]; }
    SubWorldListHeader* Pairs() { return &sub->lists[kListPairs]; }

    PhysicsSubWorld* sub = nullptr;
};

TEST_F(PairContactsTest, BoundsOverlapAndCoincidentCentres)
{
    std::uint32_t flags = 0;
    EXPECT_EQ(Shapes_BoundsOverlap(&flags, Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}, Vec4{1.5f, 0, 0, 1}, Vec4{1, 1, 1, 0}),
              1);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(Shapes_BoundsOverlap(&flags, Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}, Vec4{2.5f, 0, 0, 1}, Vec4{1, 1, 1, 0}),
              0);
    EXPECT_EQ(Shapes_BoundsOverlap(&flags, Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}, Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}), 1);
    EXPECT_EQ(flags, kContactTouchOnly);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    flags = 0;
    EXPECT_EQ(Shapes_BoundsOverlap(&flags, Vec4{nan, 0, 0, 1}, Vec4{1, 1, 1, 0}, Vec4{0, 0, 0, 1}, Vec4{1, 1, 1, 0}),
              0);
}

TEST_F(PairContactsTest, BoxInsideBoxMarksEveryCornerAndClipsNothing)
{
    Vec4 big[7], small[7];
    ShapeBlock_InitAxisAligned(big, Vec4{0, 0, 0, 0}, Vec4{2, 2, 2, 0});
    ShapeBlock_InitAxisAligned(small, Vec4{0.1f, 0, 0, 0}, Vec4{0.5f, 0.5f, 0.5f, 0});
    Vec4 cornersSmall[8], cornersBig[8], normalsBig[6];
    Box_Corners(cornersSmall, small);
    Box_Corners(cornersBig, big);
    Box_FaceNormals(normalsBig, big);
    EXPECT_FLOAT_EQ(cornersSmall[0].x, -0.4f);
    EXPECT_FLOAT_EQ(cornersSmall[0].y, 0.5f);
    EXPECT_FLOAT_EQ(cornersSmall[6].z, -0.5f);
    std::uint8_t marks[8] = {};
    std::int32_t count = 0;
    ContactClipRecord clips[12];
    EXPECT_EQ(Box_ClipEdgesAgainstBox(clips, marks, &count, cornersSmall, normalsBig, cornersBig, false), 0);
    EXPECT_EQ(count, 8);
    for (std::uint8_t m : marks)
        EXPECT_EQ(m, 255);
    // The other way round at most four corners are marked, the rest cleared.
    std::int32_t last = 0;
    std::uint8_t marks2[8];
    EXPECT_EQ(Box_CornersInBox(big, marks2, &last, cornersSmall, false), 4);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(marks2[4], 0);
    EXPECT_EQ(Box_CornersInBox(big, marks2, &last, cornersSmall, true), 1);
}

TEST_F(PairContactsTest, CornerTestGivesTheSameMarksInEveryWidth)
{
    // Turned boxes of mixed sizes around a fixed one, corners on its faces (face-aligned, a whole step
    // apart) and non-finite corners: every width marks the same corners, in the same places, with the
    // same count and last index, for the first-hit form and the full one.
    std::uint32_t seed = 777u;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int someInside = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Vec4 a[7], b[7];
        const int kind = round % 3;
        ShapeBlock_InitAxisAligned(a, Vec4{0, 0, 0, 0}, Vec4{0.5f, kind == 0 ? 0.5f : 0.3f + next(), 0.5f, 0});
        ShapeBlock_InitAxisAligned(b, Vec4{0, 0, 0, 0}, Vec4{0.2f + next(), 0.5f, 0.2f + next(), 0});
        const Quat q = kind == 0 ? Quat{0, 0, 0, 1}
                                 : Quat_Normalize(Quat{next() - 0.5f, next() - 0.5f, next() - 0.5f, next() - 0.5f});
        // Face-aligned: B's lower corners lie on A's upper face.
        const Vec4 at = kind == 0 ? Vec4{std::floor(next() * 4.0f) * 0.25f - 0.5f, 1.0f, 0.0f, 0}
                                  : Vec4{next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, 0};
        RigidBody_SetTransform(b, at, at, q);
        Vec4 corners[8];
        Box_Corners(corners, b);
        if (kind == 2 && round % 7 == 0)
            (&corners[round % 8].x)[round % 3] = std::numeric_limits<float>::quiet_NaN();
        for (bool anyHit : {false, true})
        {
            std::uint8_t want[8];
            std::memset(want, 7, sizeof want);
            std::int32_t wantLast = -7;
            const std::int32_t n = Box_CornersInBox(a, want, &wantLast, corners, anyHit);
            for (BoxClipLanes lanes : BuiltLanes())
            {
                std::uint8_t got[8];
                std::memset(got, 7, sizeof got);
                std::int32_t gotLast = -7;
                ASSERT_EQ(Box_CornersInBoxLanes(lanes, a, got, &gotLast, corners, anyHit), n) << "round " << round;
                ASSERT_EQ(gotLast, wantLast) << "round " << round;
                ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << "round " << round;
            }
            someInside += n != 0;
        }
    }
    EXPECT_GT(someInside, 500);
}

// The clip walked one edge and one plane at a time, as the four-lane form must reproduce bit for bit.
std::int32_t ClipEdgeByEdge(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount, const Vec4* cornersA,
                            const Vec4* normalsB, const Vec4* cornersB)
{
    std::int32_t records = 0;
    for (int e = 0; e < 12; ++e)
    {
        const Vec4 a = cornersA[kBoxEdgeCorners[e][0]];
        const Vec4 ab = Vec4_Sub(cornersA[kBoxEdgeCorners[e][1]], a);
        float entry = 0.0f, exit = 1.0f;
        std::uint8_t entryFace = 255, exitFace = 255;
        for (std::uint8_t j = 0; j < 6; ++j)
        {
            const Vec4 n = normalsB[j], f0 = cornersB[kBoxFaceCorners[j][0]];
            const float den = n.x * ab.x + n.y * ab.y + n.z * ab.z;
            const float num = n.x * (f0.x - a.x) + n.y * (f0.y - a.y) + n.z * (f0.z - a.z);
            if (std::fabs(den) <= 1.0f / 65536.0f)
            {
                if (num < -1.0f / 65536.0f)
                    entry = std::numeric_limits<float>::max();
                continue;
            }
            const float t = num / den;
            if (den < 0.0f && t > entry)
                entry = t, entryFace = j;
            else if (den >= 0.0f && t < exit)
                exit = t, exitFace = j;
        }
        if (!(exit >= entry))
            continue;
        for (std::uint8_t corner : {entryFace == 255 ? kBoxEdgeCorners[e][0] : std::uint8_t{255},
                                    exitFace == 255 ? kBoxEdgeCorners[e][1] : std::uint8_t{255}})
        {
            if (corner != 255 && !marks[corner])
                marks[corner] = 255, *markCount += 1;
        }
        if (entryFace != 255 || exitFace != 255)
            out[records++] = ContactClipRecord{entry, exit, entryFace, exitFace, static_cast<std::uint8_t>(e), 0};
    }
    return records;
}

TEST_F(PairContactsTest, EdgeClipMatchesTheEdgeByEdgeWalk)
{
    // Turned boxes of mixed sizes placed around a fixed one, and face-aligned stacks whose faces lie on
    // each other's planes (the parallel planes): the same records, parameters and marks to the bit, four
    // edges at a time, eight and twelve (where the processor has them).
    std::uint32_t seed = 12345u;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int clipped = 0, marked = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Vec4 a[7], b[7];
        const bool aligned = round % 3 == 0;
        ShapeBlock_InitAxisAligned(a, Vec4{0, 0, 0, 0}, Vec4{0.5f, aligned ? 0.5f : 0.3f + next(), 0.5f, 0});
        ShapeBlock_InitAxisAligned(b, Vec4{0, 0, 0, 0}, Vec4{0.2f + next(), 0.5f, 0.2f + next(), 0});
        Quat q = aligned ? Quat{0, 0, 0, 1}
                         : Quat_Normalize(Quat{next() - 0.5f, next() - 0.5f, next() - 0.5f, next() - 0.5f});
        Vec4 at = aligned ? Vec4{std::floor(next() * 4.0f) * 0.25f - 0.5f, 1.0f, 0.0f, 0}
                          : Vec4{next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, 0};
        RigidBody_SetTransform(b, at, at, q);
        Vec4 cornersA[8], cornersB[8], normalsB[6];
        Box_Corners(cornersA, a);
        Box_Corners(cornersB, b);
        Box_FaceNormals(normalsB, b);
        for (int way = 0; way < 2; ++way)
        {
            const Vec4* ca = way == 0 ? cornersA : cornersB;
            const Vec4* cb = way == 0 ? cornersB : cornersA;
            Vec4 normals[6];
            if (way == 0)
                std::copy(normalsB, normalsB + 6, normals);
            else
                Box_FaceNormals(normals, a);
            ContactClipRecord want[12];
            std::uint8_t wantMarks[8] = {};
            std::int32_t wantCount = 0;
            const std::int32_t n = ClipEdgeByEdge(want, wantMarks, &wantCount, ca, normals, cb);
            for (BoxClipLanes lanes : BuiltLanes())
            {
                ContactClipRecord got[12];
                std::uint8_t gotMarks[8] = {};
                std::int32_t gotCount = 0;
                ASSERT_EQ(Box_ClipEdgesAgainstBoxLanes(lanes, got, gotMarks, &gotCount, ca, normals, cb, false), n)
                    << "round " << round;
                ASSERT_EQ(gotCount, wantCount) << "round " << round;
                ASSERT_EQ(std::memcmp(gotMarks, wantMarks, sizeof gotMarks), 0) << "round " << round;
                ASSERT_EQ(std::memcmp(got, want, sizeof(ContactClipRecord) * static_cast<std::size_t>(n)), 0)
                    << "round " << round;
            }
            clipped += n != 0;
            marked += wantCount != 0;
        }
    }
    // Both kinds of result occur often enough to mean something.
    EXPECT_GT(clipped, 1000);
    EXPECT_GT(marked, 500);
}

// Records of Contact_BoxBox over many placements of two boxes, folded into one FNV-1a digest. With
// `named` the pass form is asked, told that the references name the two boxes (the materials combined
// without the look-up). With `lanes` the routine built for that width is asked.
std::uint64_t BoxPairDigest(PhysicsSubWorld* sub, RigidBody* a, RigidBody* b, bool named = false,
                            const BoxClipLanes* lanes = nullptr)
{
    std::uint32_t seed = 4242u;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](const void* p, std::size_t n)
    {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            digest = (digest ^ bytes[i]) * 1099511628211ull;
    };
    SubWorldListHeader* pairs = &sub->lists[kListPairs];
    for (int round = 0; round < 3000; ++round)
    {
        const int kind = round % 3;
        Quat qa{0, 0, 0, 1}, qb{0, 0, 0, 1};
        Vec4 at{0, 0, 0, 0};
        Vec4 halfB{0.5f, 0.5f, 0.5f, 0};
        if (kind == 0) // face-aligned, staggered, sunk a little
            at = Vec4{std::floor(next() * 8.0f) * 0.125f - 0.5f, 1.0f - next() * 0.02f, 0, 0};
        else if (kind == 1) // tilted a little
        {
            qb = Quat_Normalize(Quat{(next() - 0.5f) * 0.1f, (next() - 0.5f) * 0.1f, (next() - 0.5f) * 0.1f, 1});
            at = Vec4{next() - 0.5f, 0.98f + next() * 0.04f, next() * 0.2f - 0.1f, 0};
        }
        else // turned anyhow, of another size
        {
            qa = Quat_Normalize(Quat{next() - 0.5f, next() - 0.5f, next() - 0.5f, next() - 0.5f});
            qb = Quat_Normalize(Quat{next() - 0.5f, next() - 0.5f, next() - 0.5f, next() - 0.5f});
            halfB = Vec4{0.2f + next(), 0.2f + next() * 0.5f, 0.2f + next(), 0};
            at = Vec4{next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, next() * 2.0f - 1.0f, 0};
        }
        ShapeBlock_InitAxisAligned(a->shape, Vec4{0, 0, 0, 0}, Vec4{0.5f, 0.5f, 0.5f, 0});
        RigidBody_SetTransform(a->shape, Vec4{0, 0, 0, 0}, Vec4{0, 0, 0, 0}, qa);
        ShapeBlock_InitAxisAligned(b->shape, at, halfB);
        RigidBody_SetTransform(b->shape, at, at, qb);
        pairs->count = 0;
        const Vec4 zero{0, 0, 0, 0};
        PhysicsContact scratch = Contact_Make(sub, ElementRef_Make(kListDynamic, 0), ElementRef_Make(kListDynamic, 1),
                                              zero, zero, zero, 1.0f);
        const std::uint32_t result =
            lanes   ? Contact_BoxBoxLanes(*lanes, a, a->shape, b, b->shape, &scratch, pairs, nullptr, named)
            : named ? Contact_BoxBoxInPass(a, a->shape, b, b->shape, &scratch, pairs, nullptr, true)
                    : Contact_BoxBox(a, a->shape, b, b->shape, &scratch, pairs);
        mix(&result, sizeof result);
        mix(&pairs->count, sizeof pairs->count);
        mix(pairs->items, pairs->count * sizeof(PhysicsContact));
    }
    return digest;
}

TEST_F(PairContactsTest, BoxPairRecordsKeepTheirDigest)
{
    // Stacked, tilted and freely turned pairs: every record, bit for bit, as the routine gave them
    // before its passes were packed into SSE and AVX lanes (any change to a record changes the digest).
    RigidBody* a = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 0, 0, 0});
    RigidBody* b = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 0, 0, 0});
    EXPECT_EQ(BoxPairDigest(sub, a, b), 0xe3a5dbd22368eb04ull);
    EXPECT_EQ(BoxPairDigest(sub, a, b, true), 0xe3a5dbd22368eb04ull);
    // The routine built for every processor and the ones built with the VEX encoding and with AVX-512
    // (where the processor has them) give the same records, named or looked up.
    for (BoxClipLanes lanes : BuiltLanes())
    {
        EXPECT_EQ(BoxPairDigest(sub, a, b, false, &lanes), 0xe3a5dbd22368eb04ull);
        EXPECT_EQ(BoxPairDigest(sub, a, b, true, &lanes), 0xe3a5dbd22368eb04ull);
    }
    // Materials that differ, with the two boxes still at rest and then nearly still, so that the record
    // that names them the other way round would show a mix-up: the look-up and the given bodies agree.
    b->material.friction = 0.9f;
    b->material.restitution = 0.25f;
    EXPECT_EQ(BoxPairDigest(sub, a, b, true), BoxPairDigest(sub, a, b));
    a->flags |= kBodyNearlyStill;
    EXPECT_EQ(BoxPairDigest(sub, a, b, true), BoxPairDigest(sub, a, b));
    b->flags |= kBodyNearlyStill;
    EXPECT_EQ(BoxPairDigest(sub, a, b, true), BoxPairDigest(sub, a, b));
}

TEST_F(PairContactsTest, RunWeightsAndBudgets)
{
    RigidBody* a = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 0, 0, 0});
    Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 2, 0, 0});
    (void)a;
    PhysicsContact c = Scratch(0, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ContactList_Append(Pairs(), &c), 1);
    EXPECT_EQ(ContactList_Append(Pairs(), &c), 1);
    ContactRun_Finish(1, 5, Pairs());
    for (std::uint32_t i = 1; i < 5; ++i)
        EXPECT_FLOAT_EQ(Record(i).normal.w, 0.25f);
    EXPECT_GT(Contact_RestitutionFactor(&Record(1)), 1.0f);
    ContactRun_SetWeights(0, 1, Pairs());
    EXPECT_FLOAT_EQ(Record(0).normal.w, 1.0f);

    struct Budget
    {
        std::uint32_t limit, n1, n2, e1, e2, flag;
    };
    for (const Budget& b : {Budget{16, 4, 4, 4, 4, 0}, Budget{16, 20, 0, 16, 0, 1}, Budget{16, 30, 10, 12, 4, 1},
                            Budget{16, 1, 40, 1, 15, 1}, Budget{16, 40, 1, 15, 1, 1}})
    {
        std::uint32_t flags = 0, n1 = b.n1, n2 = b.n2;
        ContactBudget_Split(b.limit, &flags, &n1, &n2, 1);
        EXPECT_EQ(n1, b.e1) << b.n1 << " " << b.n2;
        EXPECT_EQ(n2, b.e2) << b.n1 << " " << b.n2;
        EXPECT_EQ(flags, b.flag);
    }
}

TEST_F(PairContactsTest, AppendStopsAtTheCapacityAndCountsWhatIsLeftOut)
{
    Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0, 0, 0});
    Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0.9f, 0, 0});
    PhysicsContact c = Scratch(0, 1);
    Pairs()->count = kSubWorldPairCapacity - 1;
    EXPECT_EQ(ContactList_Append(Pairs(), &c), 1);
    EXPECT_EQ(ContactList_Append(Pairs(), &c), 0);
    EXPECT_EQ(Pairs()->count, kSubWorldPairCapacity);
    EXPECT_EQ(sub->leftOut[kListPairs], 1u);
}

TEST_F(PairContactsTest, SpheresMeetAlongTheirCentreLine)
{
    RigidBody* a = Body(kBodySphere, Vec4{1, 0, 0, 0}, Vec4{0, 1.5f, 0, 0});
    RigidBody* b = Body(kBodySphere, Vec4{1, 0, 0, 0}, Vec4{0, 0, 0, 0});
    PhysicsContact c = Scratch(0, 1);
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), 1u);
    ASSERT_EQ(Pairs()->count, 1u);
    const PhysicsContact& r = Record(0);
    EXPECT_FLOAT_EQ(r.normal.y, 1.0f); // from B towards A
    EXPECT_FLOAT_EQ(r.pointA.y, 0.5f);
    EXPECT_FLOAT_EQ(r.pointB.y, 1.0f);
    EXPECT_NE(r.flags & kContactCorrectAlongNormal, 0u);
    EXPECT_NE(r.flags & kContactAAbove, 0u); // A lies higher
    // Coincident centres: no normal, no contact.
    b->shape[0] = a->shape[0];
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), 0u);
    // A held pair that overlaps reports the touch and appends nothing.
    b->shape[0] = Vec4{0, 0, 0, 1};
    a->flags |= kBodyHeld;
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), kContactTouchOnly);
    EXPECT_EQ(Pairs()->count, 1u);
    a->flags &= ~kBodyHeld;
    // NaN centres never touch.
    a->shape[0].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), 0u);
}

TEST_F(PairContactsTest, FastSpheresUsePreviousPositionsOrTheSweep)
{
    RigidBody* a = Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0, 0, 0});
    RigidBody* b = Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0, 0, 0});
    PhysicsContact c = Scratch(0, 1);
    // Overlapping after a fast move: the contact is placed at the previous positions.
    a->flags |= kBodyMovedFast;
    a->shape[0] = Vec4{0.2f, 0, 0, 0.5f};
    a->shape[1] = Vec4{-3, 0, 0, 0};
    b->shape[0] = Vec4{0, 0, 0, 0.5f};
    b->shape[1] = Vec4{0, 0, 0, 0};
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), 1u);
    EXPECT_FLOAT_EQ(Record(0).normal.x, -1.0f);
    // Passed through each other within the step: the sweep finds the touch.
    a->shape[0] = Vec4{3, 0, 0, 0.5f};
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), 1u);
    EXPECT_FLOAT_EQ(Record(1).normal.x, -1.0f);
    EXPECT_NEAR(Record(1).pointB.x, -0.5f, 1e-5f);
    // Previous positions that coincide give no normal.
    a->shape[0] = Vec4{0.2f, 0, 0, 0.5f};
    a->shape[1] = Vec4{0, 0, 0, 0};
    EXPECT_EQ(Contact_SphereSphere(a, a->shape, b, b->shape, &c, Pairs()), kContactTouchOnly);
}

TEST_F(PairContactsTest, SphereAgainstBox)
{
    RigidBody* box = Body(kBodyBox, Vec4{1, 1, 1, 0}, Vec4{0, 0, 0, 0});
    RigidBody* ball = Body(kBodySphere, Vec4{1, 0, 0, 0}, Vec4{0, 1.5f, 0, 0});
    PhysicsContact c = Scratch(0, 1);
    EXPECT_EQ(Contact_SphereBox(box, box->shape, ball, ball->shape, &c, Pairs()), 1u);
    const PhysicsContact& r = Record(0);
    EXPECT_FLOAT_EQ(r.pointA.y, 1.0f);  // on the box face
    EXPECT_FLOAT_EQ(r.pointB.y, 0.5f);  // the sphere's deepest point, inside the box
    EXPECT_FLOAT_EQ(r.normal.y, -1.0f); // from the sphere (B) towards the box (A)
    // A centre inside the box makes no contact.
    ball->shape[0] = Vec4{0, 0.5f, 0, 1};
    EXPECT_EQ(Contact_SphereBox(box, box->shape, ball, ball->shape, &c, Pairs()), 0u);
    EXPECT_EQ(Pairs()->count, 1u);
}

TEST_F(PairContactsTest, SmallBoxFlatOnALargeBoxGivesFourCornerRecords)
{
    RigidBody* small = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 0.49f, 0, 0});
    RigidBody* large = Body(kBodyBox, Vec4{3, 0.5f, 3, 0}, Vec4{0, -0.5f, 0, 0});
    PhysicsContact c = Scratch(0, 1);
    std::uint32_t n = Contact_BoxBox(small, small->shape, large, large->shape, &c, Pairs());
    ASSERT_GE(n, 4u);
    int corners = 0, edges = 0;
    for (std::uint32_t i = 0; i < Pairs()->count; ++i)
    {
        const PhysicsContact& r = Record(i);
        EXPECT_FLOAT_EQ(r.normal.w, 1.0f / static_cast<float>(n));
        std::uint32_t features = r.flags & 0xFF0000u;
        corners += features == 0x210000u;
        edges += features == 0x330000u;
        EXPECT_GT(Vec4_Dot3(Vec4_Sub(r.pointB, r.pointA), r.normal), 0.0f);
    }
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(edges, 0);
    EXPECT_LE(n, 6u);
}

TEST_F(PairContactsTest, CrossedBarsMeetEdgeToEdge)
{
    // The bars cross away from their middles, so no face centre lies over the other bar.
    RigidBody* upper = Body(kBodyBox, Vec4{2, 0.25f, 0.25f, 0}, Vec4{1, 0.45f, 0, 0});
    RigidBody* lower = Body(kBodyBox, Vec4{0.25f, 0.25f, 2, 0}, Vec4{0, 0, 1, 0});
    PhysicsContact c = Scratch(0, 1);
    std::uint32_t n = Contact_BoxBox(upper, upper->shape, lower, lower->shape, &c, Pairs());
    ASSERT_GT(n, 0u);
    for (std::uint32_t i = 0; i < Pairs()->count; ++i)
    {
        EXPECT_EQ(Record(i).flags & 0xFF0000u, 0x330000u);
        EXPECT_GT(std::fabs(Record(i).normal.y), 0.9f);
    }
    // Apart: nothing.
    upper->shape[0].y = 2.0f;
    EXPECT_EQ(Contact_BoxBox(upper, upper->shape, lower, lower->shape, &c, Pairs()), 0u);
    // Not finite: nothing.
    upper->shape[0].y = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Contact_BoxBox(upper, upper->shape, lower, lower->shape, &c, Pairs()), 0u);
}

TEST_F(PairContactsTest, ANonFiniteValueInAnyRowGivesNoRecords)
{
    // Two boxes that overlap and touch: an infinity or a NaN in any lane of the rows past the ones the
    // bounds test reads (axes, half extents), of either box, gives nothing from either build.
    RigidBody* upper = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0.2f, 0.95f, 0, 0});
    RigidBody* lower = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, 0, 0, 0});
    const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (BoxClipLanes lanes : BuiltLanes())
    {
        PhysicsContact c = Scratch(0, 1);
        Pairs()->count = 0;
        ASSERT_GT(Contact_BoxBoxLanes(lanes, upper, upper->shape, lower, lower->shape, &c, Pairs(), nullptr, false),
                  0u);
        for (RigidBody* body : {upper, lower})
        {
            for (int row = 1; row <= 4; ++row)
            {
                for (int lane = 0; lane < 4; ++lane)
                {
                    for (float value : bad)
                    {
                        float* at = &body->shape[row].x + lane;
                        const float kept = *at;
                        *at = value;
                        Pairs()->count = 0;
                        EXPECT_EQ(Contact_BoxBoxLanes(lanes, upper, upper->shape, lower, lower->shape, &c, Pairs(),
                                                      nullptr, false),
                                  0u)
                            << "row " << row << " lane " << lane << " value " << value;
                        EXPECT_EQ(Pairs()->count, 0u);
                        *at = kept;
                    }
                }
            }
        }
    }
}

TEST_F(PairContactsTest, GenerationFiltersGroupsAndSkipsWholeGroups)
{
    // Tester 0 and five candidates in one group, far to the side, headed by body 1.
    RigidBody* tester = Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0, 0, 0});
    std::vector<RigidBody*> group;
    for (int i = 0; i < 5; ++i)
        group.push_back(Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0.8f, 0, 0, 0}));
    group[0]->groupSkip = 5;
    sub->groupCount = 1;
    // A group record at index 0 whose box misses the tester.
    PhysicsContact record{};
    record.normal = Vec4{10, 0, 0, 0};
    record.pointA = Vec4{1, 1, 1, 0};
    record.flags = 1;
    record.step = sub->id;
    Record(0) = record;
    Pairs()->count = 1;
    group[0]->groupBoxIndex = 0;
    EXPECT_EQ(RigidBody_GenerateContacts(tester, 0, sub), 0);
    // The record moved over the tester: all five are tested.
    Record(0).normal = Vec4{0.8f, 0, 0, 0};
    EXPECT_EQ(RigidBody_GenerateContacts(tester, 0, sub), 5);
    EXPECT_EQ(tester->contactCount, 5);
    // Same group id: only the same-group masks let them meet.
    for (RigidBody* g : group)
    {
        g->groupId = tester->groupId;
        g->sameGroupGroups = 0x2;
    }
    tester->sameGroupMask = 0x1;
    Pairs()->count = 1;
    EXPECT_EQ(RigidBody_GenerateContacts(tester, 0, sub), 0);
    tester->sameGroupMask = 0x2;
    EXPECT_EQ(RigidBody_GenerateContacts(tester, 0, sub), 5);
    // Counts saturate at 255.
    tester->contactCount = 254;
    Pairs()->count = 1;
    RigidBody_GenerateContacts(tester, 0, sub);
    EXPECT_EQ(tester->contactCount, 255);
}

TEST_F(PairContactsTest, SleepingTesterSkipsStaticPrimitives)
{
    RigidBody* ball = Body(kBodySphere, Vec4{0.5f, 0, 0, 0}, Vec4{0, 0.45f, 0, 0});
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticBox, 5, 0.5f, 5, Material());
    d.placement = Vec4{0, -0.5f, 0, 0};
    PhysicsBodyProxy* floor = PhysicsObject_CreateStatic(&d);
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(PhysicsSubWorld_AddBody(floor->body, sub), 1);
    EXPECT_EQ(RigidBody_GenerateContacts(ball, 0, sub), 1);
    ball->flags |= kBodyAsleep;
    EXPECT_EQ(RigidBody_GenerateContacts(ball, 0, sub), 0);
}

TEST_F(PairContactsTest, BoxOnStaticBoxGetsTheSameRecordsInThePass)
{
    // The pass gives the box routine its two bodies, which then combines the materials without looking
    // the references up; the static-pair rule is one-sided (and reads the floor's density slot while the
    // box is nearly still), so the records must match the routine asked outside the pass.
    RigidBody* box = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0.1f, 0.49f, 0.05f, 0});
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticBox, 5, 0.5f, 5, PhysicsMaterial{0.3f, 0.8f, 1.0f, 0.0f});
    d.placement = Vec4{0, -0.5f, 0, 0};
    PhysicsBodyProxy* floor = PhysicsObject_CreateStatic(&d);
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(PhysicsSubWorld_AddBody(floor->body, sub), 1);
    for (const bool still : {false, true})
    {
        box->flags = still ? box->flags | kBodyNearlyStill : box->flags & ~kBodyNearlyStill;
        Pairs()->count = 0;
        const std::int32_t n = RigidBody_GenerateContacts(box, 0, sub);
        ASSERT_GE(n, 4);
        const std::vector<PhysicsContact> pass(&Record(0), &Record(0) + n);
        Pairs()->count = 0;
        const Vec4 zero{0, 0, 0, 0};
        PhysicsContact c = Contact_Make(sub, ElementRef_Make(kListDynamic, 0), ElementRef_Make(kListPrimitives, 0),
                                        zero, zero, zero, 1.0f);
        Contact_BoxBox(box, box->shape, floor->body, BodyContacts_ShapeBlock(floor->body), &c, Pairs());
        ASSERT_EQ(Pairs()->count, static_cast<std::uint32_t>(n));
        EXPECT_EQ(std::memcmp(pass.data(), &Record(0), pass.size() * sizeof(PhysicsContact)), 0)
            << "nearly still " << still;
        EXPECT_NE(Record(0).coefficients[1], 0u);
    }
    // A tester handed in with an index that names another body (slot 1, of another friction): the
    // references, not the body given, still decide the materials, as the look-up always did.
    RigidBody* other = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{2.0f, 0.49f, 0, 0});
    other->material.friction = 0.2f;
    Pairs()->count = 0;
    const std::int32_t n = RigidBody_GenerateContacts(box, 1, sub);
    ASSERT_GE(n, 4);
    const std::vector<PhysicsContact> pass(&Record(0), &Record(0) + n);
    Pairs()->count = 0;
    const Vec4 zero{0, 0, 0, 0};
    PhysicsContact c = Contact_Make(sub, ElementRef_Make(kListDynamic, 1), ElementRef_Make(kListPrimitives, 0), zero,
                                    zero, zero, 1.0f);
    Contact_BoxBox(box, box->shape, floor->body, BodyContacts_ShapeBlock(floor->body), &c, Pairs());
    ASSERT_EQ(Pairs()->count, static_cast<std::uint32_t>(n));
    EXPECT_EQ(std::memcmp(pass.data(), &Record(0), pass.size() * sizeof(PhysicsContact)), 0);
    // The same for a box pair met in the rigid list: a box resting on the tester (slot 2).
    RigidBody* top = Body(kBodyBox, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0.1f, 1.48f, 0.05f, 0});
    Pairs()->count = 0;
    const std::int32_t m = RigidBody_GenerateContacts(box, 1, sub);
    ASSERT_GT(m, n);
    const std::vector<PhysicsContact> both(&Record(0), &Record(0) + m);
    Pairs()->count = 0;
    PhysicsContact onTop =
        Contact_Make(sub, ElementRef_Make(kListDynamic, 1), ElementRef_Make(kListDynamic, 2), zero, zero, zero, 1.0f);
    Contact_BoxBox(box, box->shape, top, top->shape, &onTop, Pairs());
    c = Contact_Make(sub, ElementRef_Make(kListDynamic, 1), ElementRef_Make(kListPrimitives, 0), zero, zero, zero,
                     1.0f);
    Contact_BoxBox(box, box->shape, floor->body, BodyContacts_ShapeBlock(floor->body), &c, Pairs());
    ASSERT_EQ(Pairs()->count, static_cast<std::uint32_t>(m));
    EXPECT_EQ(std::memcmp(both.data(), &Record(0), both.size() * sizeof(PhysicsContact)), 0);
}

} // namespace
