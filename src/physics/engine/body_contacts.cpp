#include "physics/engine/body_contacts.h"

#include "physics/engine/pair_contacts.h"
#include "physics/engine/pair_memo.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "physics/engine/static_body.h"

#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <initializer_list>

namespace body_contacts
{

struct PairSide
{
    const PhysicsElement* element;
    const Vec4* block;
    std::uint32_t ref;
};

using PairRoutine = std::uint32_t (*)(const PairSide& tester, const PairSide& other, PhysicsSubWorld* sub);

// Contact_Make(sub, refA, refB, zero, zero, zero, 1.0f), made in place for the pair tests.
PhysicsContact Scratch(PhysicsSubWorld* sub, std::uint32_t refA, std::uint32_t refB)
{
    PhysicsContact c{};
    c.normal = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c.pointA = Vec4{0.0f, 0.0f, 0.0f, std::bit_cast<float>(refA)};
    c.pointB = Vec4{0.0f, 0.0f, 0.0f, std::bit_cast<float>(refB)};
    c.step = sub ? sub->id : 0xFFFFFFFFu;
    return c;
}

std::uint32_t SphereSphere(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub)
{
    PhysicsContact c = Scratch(sub, t.ref, o.ref);
    return Contact_SphereSphere(t.element, t.block, o.element, o.block, &c, &sub->lists[kListPairs]);
}
std::uint32_t SphereBox(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub)
{
    PhysicsContact c = Scratch(sub, o.ref, t.ref);
    return Contact_SphereBox(o.element, o.block, t.element, t.block, &c, &sub->lists[kListPairs]);
}
std::uint32_t BoxSphere(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub)
{
    PhysicsContact c = Scratch(sub, t.ref, o.ref);
    return Contact_SphereBox(t.element, t.block, o.element, o.block, &c, &sub->lists[kListPairs]);
}
// Whether the side's reference names its element in this sub-world's lists.
bool NamesSide(const PhysicsSubWorld* sub, const PairSide& s)
{
    const std::uint32_t list = s.ref >> 16, slot = s.ref & 0xFFFFu;
    if (list == kListPairs || list >= static_cast<std::uint32_t>(kSubWorldListCount))
        return false;
    const SubWorldListHeader& h = sub->lists[list];
    return h.items && slot < h.count && static_cast<PhysicsElement* const*>(h.items)[slot] == s.element;
}

// The box routine in the pass; `named`: the records' sub-world id leads back here and both references
// name their sides, so the routine may combine the materials from the two bodies it is given.
std::uint32_t BoxBoxNamed(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub, bool named)
{
    PhysicsContact c = Scratch(sub, t.ref, o.ref);
    return Contact_BoxBoxInPass(t.element, t.block, o.element, o.block, &c, &sub->lists[kListPairs], sub->pairMemo,
                                named);
}
std::uint32_t BoxBox(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub)
{
    return BoxBoxNamed(t, o, sub, PhysicsSubWorld_FromId(sub->id) == sub && NamesSide(sub, t) && NamesSide(sub, o));
}
// The narrow-phase routines of the remaining pairs append nothing until they are built.
std::uint32_t NoRoutine(const PairSide&, const PairSide&, PhysicsSubWorld*)
{
    return 0;
}

constexpr int kShapes = 6;
// clang-format off
// [tester][other]: None, Sphere, Box, Capsule, Hull, Compound.
const PairRoutine kRoutines[kShapes][kShapes] = {
    {&NoRoutine, &NoRoutine,    &NoRoutine, &NoRoutine, &NoRoutine, &NoRoutine},
    {&NoRoutine, &SphereSphere, &SphereBox, &NoRoutine, &NoRoutine, &NoRoutine},
    {&NoRoutine, &BoxSphere,    &BoxBox,    &NoRoutine, &NoRoutine, &NoRoutine},
    {&NoRoutine, &NoRoutine,    &NoRoutine, &NoRoutine, &NoRoutine, &NoRoutine},
    {&NoRoutine, &NoRoutine,    &NoRoutine, &NoRoutine, &NoRoutine, &NoRoutine},
    {&NoRoutine, &NoRoutine,    &NoRoutine, &NoRoutine, &NoRoutine, &NoRoutine},
};
// clang-format on

std::uint32_t Test(const PairSide& t, const PairSide& o, PhysicsSubWorld* sub)
{
    auto ts = static_cast<int>(ContactShape_OfKind(t.element->kind));
    auto os = static_cast<int>(ContactShape_OfKind(o.element->kind));
    if (!t.block || !o.block)
        return 0;
    return kRoutines[ts][os](t, o, sub);
}

// Whether a candidate that heads a group is skipped with its group: its group record's box misses the
// tester's box on some axis.
bool GroupMisses(const PhysicsElement* candidate, const PhysicsSubWorld* sub, Vec4 centre, Vec4 half)
{
    const SubWorldListHeader& pairs = sub->lists[kListPairs];
    if (candidate->groupBoxIndex >= pairs.count)
        return false;
    const PhysicsContact& record = static_cast<const PhysicsContact*>(pairs.items)[candidate->groupBoxIndex];
    Vec4 gc = record.normal, gh = record.pointA;
    return std::fabs(gc.x - centre.x) > gh.x + half.x || std::fabs(gc.y - centre.y) > gh.y + half.y ||
           std::fabs(gc.z - centre.z) > gh.z + half.z;
}

void CountOne(PhysicsElement* e)
{
    std::uint8_t* count = nullptr;
    std::uint8_t* peak = nullptr;
    if (e->kind & kBodyKindRigid)
        count = &static_cast<RigidBody*>(e)->contactCount, peak = &static_cast<RigidBody*>(e)->peakContactCount;
    else if (e->kind & kBodyKindPointMass)
        count = &static_cast<PointMassBody*>(e)->contactCount, peak = &static_cast<PointMassBody*>(e)->peakContactCount;
    if (!count)
        return;
    if (*count != 255)
        *count += 1;
    if (*count > *peak)
        *peak = *count;
}

// CountOne for a rigid body: the count saturates at 255 and the peak follows it, as selects.
[[gnu::always_inline]] inline void CountRigid(RigidBody* body)
{
    const std::uint8_t count = static_cast<std::uint8_t>(body->contactCount + (body->contactCount != 255));
    body->contactCount = count;
    body->peakContactCount = count > body->peakContactCount ? count : body->peakContactCount;
}

PhysicsElement** Items(PhysicsSubWorld* sub, SubWorldList list)
{
    return static_cast<PhysicsElement**>(sub->lists[list].items);
}

bool BoxesOverlap(Vec4 loA, Vec4 hiA, Vec4 loB, Vec4 hiB)
{
    return loA.x <= hiB.x && loB.x <= hiA.x && loA.y <= hiB.y && loB.y <= hiA.y && loA.z <= hiB.z && loB.z <= hiA.z;
}

// Two boxes of the dynamic list go through the pair memo: records kept from the last pass while
// neither box changed, else the routine, whose records are kept when both boxes sleep.
// `named` as for BoxBoxNamed.
[[gnu::always_inline]] inline std::uint32_t TestBoxes(const PairSide& t, const PairSide& o, std::uint32_t testerSlot,
                                                      std::uint32_t slot, PhysicsSubWorld* sub, bool named)
{
    // Only a pair of two unchanged boxes can be replayed, and only a pair of two sleeping boxes kept:
    // the common awake pair goes straight to the routine.
    const PairMemo* memo = sub->pairMemo;
    std::uint32_t result = 0;
    if (memo->still[testerSlot] && memo->still[slot] && PairMemo_Replay(sub, testerSlot, slot, &result))
        return result;
    const SubWorldListHeader& pairs = sub->lists[kListPairs];
    const std::uint32_t from = pairs.count, leftOut = sub->leftOut[kListPairs];
    result = BoxBoxNamed(t, o, sub, named);
    if ((t.element->flags & o.element->flags & kBodyAsleep) != 0)
        PairMemo_Keep(sub, testerSlot, slot, result, from, pairs.count, leftOut);
    return result;
}

[[gnu::always_inline]] inline void TestPair(PhysicsElement* tester, const PairSide& t, PhysicsElement* candidate,
                                            std::uint32_t slot, PhysicsSubWorld* sub)
{
    if (!PhysicsElement_MayTest(tester, candidate))
        return;
    PairSide o{candidate, BodyContacts_ShapeBlock(candidate), ElementRef_Make(kListDynamic, slot)};
    const bool boxes = tester->kind == kBodyBox && candidate->kind == kBodyBox && (t.ref >> 16) == kListDynamic &&
                       sub->pairMemo && t.block && o.block;
    if ((boxes ? TestBoxes(t, o, t.ref & 0xFFFFu, slot, sub,
                           PhysicsSubWorld_FromId(sub->id) == sub && NamesSide(sub, t) && NamesSide(sub, o))
               : Test(t, o, sub)) != 0)
    {
        CountOne(tester);
        CountOne(candidate);
    }
}

// The later rigid bodies that the solve's sweep finds near tester `index`: each pair is met once, by
// whichever of the two comes first along x, and tested with the earlier list slot as the tester.
void SweepRigidList(std::uint32_t index, PhysicsSubWorld* sub)
{
    PhysicsElement** rigid = Items(sub, kListDynamic);
    const std::uint32_t count = sub->lists[kListDynamic].count;
    const std::uint16_t* order = sub->sweepOrder;
    const float* sorted = sub->sweepSorted;
    const PairMemo* memo = sub->pairMemo;
    // Both boxes of a pair below are the list's own at their slots, so their references name them
    // whenever the records' sub-world id leads back here.
    const bool owned = PhysicsSubWorld_FromId(sub->id) == sub;
    const Vec4 lo = sub->sweepBounds[2 * index], hi = sub->sweepBounds[2 * index + 1];
    // Four later candidates at a time, in rank order: the scan ends at the first whose low x is not
    // within the tester's high x (a NaN included, and the NaN rows past the last rank), and a candidate
    // before it pairs when the two boxes overlap on x, y and z (NaN misses).
    const __m128 loX = _mm_set1_ps(lo.x), hiX = _mm_set1_ps(hi.x), loY = _mm_set1_ps(lo.y), hiY = _mm_set1_ps(hi.y);
    const __m128 loZ = _mm_set1_ps(lo.z), hiZ = _mm_set1_ps(hi.z);
    for (std::uint32_t r = sub->sweepRank[index] + 1u; r < count; r += 4)
    {
        const __m128 candidateLoX = _mm_loadu_ps(sorted + r);
        const unsigned go = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(candidateLoX, hiX)));
        const unsigned stop = ~go & 15u;
        // The candidates before the first stop, all four without one: the stop's lowest bit less one,
        // which wraps to every bit for no stop (a select rather than a branch on where the scan ends).
        const unsigned before = ((stop & (0u - stop)) - 1u) & 15u;
        __m128 within = _mm_cmple_ps(loX, _mm_loadu_ps(sorted + kSubWorldSweepRow + r));
        within = _mm_and_ps(within, _mm_cmple_ps(loY, _mm_loadu_ps(sorted + 3 * kSubWorldSweepRow + r)));
        within = _mm_and_ps(within, _mm_cmple_ps(_mm_loadu_ps(sorted + 2 * kSubWorldSweepRow + r), hiY));
        within = _mm_and_ps(within, _mm_cmple_ps(loZ, _mm_loadu_ps(sorted + 5 * kSubWorldSweepRow + r)));
        within = _mm_and_ps(within, _mm_cmple_ps(_mm_loadu_ps(sorted + 4 * kSubWorldSweepRow + r), hiZ));
        for (unsigned pairs = static_cast<unsigned>(_mm_movemask_ps(within)) & go & before; pairs != 0;
             pairs &= pairs - 1)
        {
            const std::uint32_t j = order[r + static_cast<std::uint32_t>(__builtin_ctz(pairs))];
            std::uint32_t first = index < j ? index : j, second = index < j ? j : index;
            PhysicsElement* tester = rigid[first];
            PhysicsElement* candidate = rigid[second];
            if (tester->kind == kBodyBox && candidate->kind == kBodyBox && memo)
            {
                // Two boxes of the dynamic list (the common pair): their shape blocks and contact counts
                // are the rigid body's own, so TestPair's look-ups by kind are known here.
                if (!PhysicsElement_MayTest(tester, candidate))
                    continue;
                auto* boxT = static_cast<RigidBody*>(tester);
                auto* boxC = static_cast<RigidBody*>(candidate);
                const PairSide t{tester, boxT->shape, ElementRef_Make(kListDynamic, first)};
                const PairSide o{candidate, boxC->shape, ElementRef_Make(kListDynamic, second)};
                if (TestBoxes(t, o, first, second, sub, owned) != 0)
                {
                    CountRigid(boxT);
                    CountRigid(boxC);
                }
                continue;
            }
            PairSide t{tester, BodyContacts_ShapeBlock(tester), ElementRef_Make(kListDynamic, first)};
            TestPair(tester, t, candidate, second, sub);
        }
        if (stop != 0)
            break;
    }
}

// Candidates of the rigid list from `from` on, with the group skip.
void TestRigidList(PhysicsElement* tester, const PairSide& t, std::uint32_t from, PhysicsSubWorld* sub)
{
    Vec4 centre, half;
    BodyContacts_WorldBox(tester, &centre, &half);
    PhysicsElement** rigid = Items(sub, kListDynamic);
    std::uint32_t count = sub->lists[kListDynamic].count;
    const bool sweep = sub->sweepActive;
    const Vec4 lo = Vec4_Sub(centre, half), hi = Vec4_Add(centre, half);
    for (std::uint32_t j = from; j < count; ++j)
    {
        PhysicsElement* candidate = rigid[j];
        if (candidate->groupSkip != 0 && GroupMisses(candidate, sub, centre, half))
        {
            j += candidate->groupSkip - 1u;
            continue;
        }
        if (sweep && !BoxesOverlap(lo, hi, sub->sweepBounds[2 * j], sub->sweepBounds[2 * j + 1]))
            continue;
        TestPair(tester, t, candidate, j, sub);
    }
}

// The world and static passes; true when either appended a record.
bool TestStatics(PhysicsElement* tester, const PairSide& t, PhysicsSubWorld* sub)
{
    SubWorldListHeader& pairs = sub->lists[kListPairs];
    std::uint32_t before = pairs.count;
    bool awake = (tester->flags & kBodyAsleep) == 0;
    // The world pass over the stage triangles belongs to the narrow phase's mesh routines; until they
    // exist it finds nothing, so only its gate is kept here.
    if (awake)
    {
        PhysicsElement** statics = Items(sub, kListPrimitives);
        for (std::uint32_t j = 0; j < sub->lists[kListPrimitives].count; ++j)
        {
            PhysicsElement* s = statics[j];
            if (!PhysicsElement_MayTest(tester, s))
                continue;
            PairSide o{s, BodyContacts_ShapeBlock(s), ElementRef_Make(kListPrimitives, j)};
            // Two boxes whose bounds miss append nothing: the box routine's own first test, made here
            // before the pair is set up (most awake boxes of a stack are far above the ground).
            std::uint32_t touch = 0;
            if (t.block && o.block && ContactShape_OfKind(tester->kind) == ContactShape::Box &&
                ContactShape_OfKind(s->kind) == ContactShape::Box &&
                !Shapes_BoundsOverlap(&touch, t.block[0], t.block[5], o.block[0], o.block[5]))
                continue;
            Test(t, o, sub);
        }
    }
    return pairs.count != before;
}

} // namespace body_contacts

ContactShape ContactShape_OfKind(std::uint32_t kind)
{
    switch (kind)
    {
    case kBodySphere:
    case kBodyStaticSphere:
    case kBodyKindPointMass:
        return ContactShape::Sphere;
    case kBodyBox:
    case kBodyStaticBox:
    case kBodyKindPointMass | 2:
        return ContactShape::Box;
    case kBodyCapsule:
    case kBodyStaticCapsule:
    case kBodyKindPointMass | 1:
        return ContactShape::Capsule;
    case kBodyHull:
        return ContactShape::Hull;
    case kBodyCompound:
        return ContactShape::Compound;
    default:
        return ContactShape::None;
    }
}

const Vec4* BodyContacts_ShapeBlock(const PhysicsElement* e)
{
    if (e->kind & kBodyKindRigid)
        return static_cast<const RigidBody*>(e)->shape;
    if (e->kind & kBodyKindPointMass)
        return static_cast<const PointMassBody*>(e)->shape;
    if (e->kind & (kBodyKindStatic | kBodyKindTemporary))
        return static_cast<const StaticBody*>(e)->shape;
    return nullptr;
}

void BodyContacts_WorldBox(const PhysicsElement* e, Vec4* centre, Vec4* half)
{
    const Vec4* s = BodyContacts_ShapeBlock(e);
    if (!s)
    {
        *centre = *half = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    if (e->kind & (kBodyKindStatic | kBodyKindTemporary))
    {
        StaticBody_GetBounds(static_cast<const StaticBody*>(e), centre, half);
        return;
    }
    switch (ContactShape_OfKind(e->kind))
    {
    case ContactShape::Box:
        *centre = Vec4{s[0].x, s[0].y, s[0].z, 0.0f};
        *half = s[5];
        break;
    case ContactShape::Capsule:
        *centre = Vec4{s[0].x, s[0].y, s[0].z, 0.0f};
        *half = s[3];
        break;
    case ContactShape::Hull:
    case ContactShape::Compound:
        *centre = s[1];
        *half = s[2];
        break;
    default:
        *centre = Vec4{s[0].x, s[0].y, s[0].z, 0.0f};
        *half = Vec4{s[0].w, s[0].w, s[0].w, 0.0f};
        break;
    }
}

std::int32_t RigidBody_GenerateContacts(PhysicsElement* body, std::int32_t index, PhysicsSubWorld* sub)
{
    using namespace body_contacts;
    SubWorldListHeader& pairs = sub->lists[kListPairs];
    std::uint32_t before = pairs.count;
    PairSide t{body, BodyContacts_ShapeBlock(body), ElementRef_Make(kListDynamic, static_cast<std::uint32_t>(index))};
    if (sub->sweepActive && static_cast<std::uint32_t>(index) < sub->lists[kListDynamic].count)
        SweepRigidList(static_cast<std::uint32_t>(index), sub);
    else
        TestRigidList(body, t, static_cast<std::uint32_t>(index) + 1, sub);
    TestStatics(body, t, sub);
    return static_cast<std::int32_t>(pairs.count - before);
}

std::int32_t PointMassBody_GenerateContacts(PhysicsElement* body, std::int32_t index, PhysicsSubWorld* sub)
{
    using namespace body_contacts;
    SubWorldListHeader& pairs = sub->lists[kListPairs];
    std::uint32_t before = pairs.count;
    PairSide t{body, BodyContacts_ShapeBlock(body), ElementRef_Make(kListPointMass, static_cast<std::uint32_t>(index))};
    PhysicsElement** masses = Items(sub, kListPointMass);
    for (std::uint32_t j = static_cast<std::uint32_t>(index) + 1; j < sub->lists[kListPointMass].count; ++j)
    {
        PhysicsElement* candidate = masses[j];
        if (!PhysicsElement_MayTest(body, candidate))
            continue;
        PairSide o{candidate, BodyContacts_ShapeBlock(candidate), ElementRef_Make(kListPointMass, j)};
        if (Test(t, o, sub) != 0)
        {
            CountOne(body);
            CountOne(candidate);
        }
    }
    TestRigidList(body, t, 0, sub);
    if (TestStatics(body, t, sub))
        body->flags |= 0x100u;
    return static_cast<std::int32_t>(pairs.count - before);
}
