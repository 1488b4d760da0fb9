#include "physics/engine/island_solver.h"

#include "core/quat.h"
#include "physics/engine/body_contacts.h"
#include "physics/engine/body_math.h"
#include "physics/engine/pair_memo.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/physics_joint.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "physics/engine/static_body.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

void PointMass_FinishStep(PointMassBody* body, bool take);

namespace island_solver
{

PhysicsElement** Items(PhysicsSubWorld* sub, SubWorldList list)
{
    return static_cast<PhysicsElement**>(sub->lists[list].items);
}

Vec4 Max(Vec4 a, Vec4 b)
{
    return Vec4{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
}

// Solver flags 2 and 4 and the common owner's spin and orientation, from the static triangles.
void FindPlatform(PhysicsSubWorld* sub)
{
    sub->platformId = -1;
    PhysicsElement** triangles = Items(sub, kListTriangles);
    std::uint32_t owned = 0;
    bool one = true;
    const PhysicsElement* first = nullptr;
    for (std::uint32_t i = 0; i < sub->lists[kListTriangles].count; ++i)
    {
        const PhysicsElement* t = triangles[i];
        if (!t->platform)
            continue;
        if (owned++ == 0)
            first = t;
        else if (t->platformStamp != first->platformStamp)
            one = false;
    }
    if (owned == 0)
        return;
    sub->solverFlags |= kSolverMovingOwner;
    if (!one)
        return;
    sub->solverFlags |= kSolverOneOwner;
    const MotionRecord* m = first->platform;
    sub->platformSpin = Quat_InverseRotateVector(m->angularVelocity, m->orientation);
    Vec4 w = Quat_RotateVector(m->angularVelocity, m->orientation);
    float half = sub->halfStepTime * 0.5f;
    Quat turn{w.x * half, w.y * half, w.z * half, 1.0f};
    sub->platformOrientation = Quat_Normalize(Quat_Mul(turn, m->orientation));
    sub->platformId = static_cast<std::int32_t>(first->platformStamp);
    sub->platformSpin.w = std::bit_cast<float>(first->platformStamp);
}

// The group records: one box per dynamic body heading a group, written at the front of the pair list.
void WriteGroupRecords(PhysicsSubWorld* sub)
{
    PhysicsElement** rigid = Items(sub, kListDynamic);
    std::uint32_t count = sub->lists[kListDynamic].count;
    SubWorldListHeader& pairs = sub->lists[kListPairs];
    std::uint32_t heads = 0;
    for (std::uint32_t i = 0; i < count && heads < sub->groupCount; ++i)
    {
        PhysicsElement* head = rigid[i];
        if (head->groupSkip == 0)
            continue;
        ++heads;
        Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f};
        Vec4 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f};
        std::uint32_t end = i + head->groupSkip < count ? i + head->groupSkip : count;
        for (std::uint32_t k = i; k < end; ++k)
            rigid[k]->bodyClass->extendBounds(rigid[k], &lo, &hi);
        if (pairs.count >= pairs.capacity)
        {
            sub->leftOut[kListPairs] += 1;
            head->groupSkip = 0; // without its record the group is tested body by body
            continue;
        }
        PhysicsContact record{};
        record.normal = Vec4_Scale(Vec4_Add(lo, hi), 0.5f);
        record.pointA = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
        record.pointB = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        record.coefficients[0] = 0;
        record.coefficients[1] = end - i;
        record.flags = 1;
        record.step = sub->id;
        head->groupBoxIndex = static_cast<std::uint16_t>(pairs.count);
        static_cast<PhysicsContact*>(pairs.items)[pairs.count++] = record;
    }
}

// Each dynamic body's box over its last move, and the slots sorted by the boxes' low x (insertion sort
// from the previous sub-step's order, which is nearly sorted already).
void RefreshSweep(PhysicsSubWorld* sub, bool keepOrder)
{
    const std::uint32_t d = sub->lists[kListDynamic].count;
    PhysicsElement** rigid = Items(sub, kListDynamic);
    Vec4* bounds = sub->sweepBounds;
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    for (std::uint32_t i = 0; i < d; ++i)
    {
        const auto* body = static_cast<const RigidBody*>(rigid[i]);
        __m128 c, h;
        if (rigid[i]->kind == kBodyBox)
        {
            // A box's world box straight from its block (centre x, y, z; half extents), in registers.
            c = _mm_and_ps(_mm_load_ps(&body->shape[0].x), xyz);
            h = _mm_load_ps(&body->shape[5].x);
        }
        else
        {
            Vec4 centre, half;
            BodyContacts_WorldBox(rigid[i], &centre, &half);
            c = Vec4_Load(centre), h = Vec4_Load(half);
        }
        const __m128 back = _mm_sub_ps(Vec4_Load(body->previousPosition), Vec4_Load(body->position));
        const __m128 lo = _mm_sub_ps(c, h), hi = _mm_add_ps(c, h);
        const __m128 loBack = _mm_add_ps(lo, back), hiBack = _mm_add_ps(hi, back);
        // minps and maxps give Physics_Min and Physics_Max for ordered values (with clang's fmin a zero
        // may keep the other sign, which no comparison of the bounds can tell); a NaN takes the library.
        if ((_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(lo, loBack), _mm_cmpunord_ps(hi, hiBack))) & 7) == 0)
        {
            _mm_store_ps(&bounds[2 * i].x, _mm_and_ps(_mm_min_ps(lo, loBack), xyz));
            _mm_store_ps(&bounds[2 * i + 1].x, _mm_and_ps(_mm_max_ps(hi, hiBack), xyz));
            continue;
        }
        const Vec4 l = Vec4_FromM128(lo), lb = Vec4_FromM128(loBack), u = Vec4_FromM128(hi), ub = Vec4_FromM128(hiBack);
        bounds[2 * i] = Vec4{Physics_Min(l.x, lb.x), Physics_Min(l.y, lb.y), Physics_Min(l.z, lb.z), 0.0f};
        bounds[2 * i + 1] = Vec4{Physics_Max(u.x, ub.x), Physics_Max(u.y, ub.y), Physics_Max(u.z, ub.z), 0.0f};
    }
    std::uint16_t* order = sub->sweepOrder;
    if (!keepOrder)
    {
        // A fresh order is the slots sorted by low x, equal keys in slot order. Without NaN keys that
        // is the one order sorted by (low x, slot), which the last order of the same slots reaches in
        // far fewer moves than the slot order does (the bodies barely move between sub-steps).
        bool nanKey = false;
        for (std::uint32_t i = 0; i < d; ++i)
            nanKey = nanKey || bounds[2 * i].x != bounds[2 * i].x;
        if (!nanKey && sub->sweepOrderCount == d)
        {
            for (std::uint32_t i = 1; i < d; ++i)
            {
                std::uint16_t slot = order[i];
                float key = bounds[2 * slot].x;
                std::uint32_t j = i;
                while (j > 0 &&
                       (bounds[2 * order[j - 1]].x > key || (bounds[2 * order[j - 1]].x == key && order[j - 1] > slot)))
                {
                    order[j] = order[j - 1];
                    --j;
                }
                order[j] = slot;
            }
            keepOrder = true; // sorted: the pass below moves nothing
        }
        else
        {
            for (std::uint32_t i = 0; i < d; ++i)
                order[i] = static_cast<std::uint16_t>(i);
        }
    }
    sub->sweepOrderCount = d;
    for (std::uint32_t i = 1; i < d; ++i)
    {
        std::uint16_t slot = order[i];
        float key = bounds[2 * slot].x;
        std::uint32_t j = i;
        // NaN keys compare false and stay where they are.
        while (j > 0 && bounds[2 * order[j - 1]].x > key)
        {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = slot;
    }
    for (std::uint32_t i = 0; i < d; ++i)
        sub->sweepRank[order[i]] = static_cast<std::uint16_t>(i);
    // The bounds again in rank order, a row per bound, for the pair scan to read four candidates at once.
    float* sorted = sub->sweepSorted;
    for (std::uint32_t r = 0; r < d; ++r)
    {
        const Vec4 &lo = bounds[2 * order[r]], &hi = bounds[2 * order[r] + 1];
        sorted[r] = lo.x, sorted[kSubWorldSweepRow + r] = hi.x;
        sorted[2 * kSubWorldSweepRow + r] = lo.y, sorted[3 * kSubWorldSweepRow + r] = hi.y;
        sorted[4 * kSubWorldSweepRow + r] = lo.z, sorted[5 * kSubWorldSweepRow + r] = hi.z;
    }
    for (std::uint32_t row = 0; row < 6; ++row)
    {
        for (std::uint32_t r = d; r < d + 4; ++r)
            sorted[row * kSubWorldSweepRow + r] = std::numeric_limits<float>::quiet_NaN();
    }
    sub->sweepActive = true;
}

} // namespace island_solver

std::int32_t PhysicsSubWorld_MinimumSubSteps(std::int32_t requested, std::uint32_t pointMasses, std::uint32_t statics)
{
    std::int32_t m = requested;
    if (pointMasses != 0)
    {
        std::int32_t least = statics != 0 ? 3 : 2;
        if (m < least)
            m = least;
    }
    return m;
}

std::int32_t PhysicsSubWorld_AdaptSubSteps(float measure, std::int32_t current, std::int32_t minimum, std::int32_t cap)
{
    if (!(measure >= 0.5f))
        return current;
    std::int32_t top = cap > 20 ? cap : 20;
    float want = std::ceil(measure * 2.0f * static_cast<float>(current));
    std::int32_t n = want >= static_cast<float>(top) ? top : static_cast<std::int32_t>(want);
    return n < minimum ? minimum : n;
}

HRESULT PhysicsSubWorld_AddLink(PhysicsSubWorld* subWorld, PhysicsElement* link)
{
    SubWorldListHeader& h = subWorld->lists[kListLinks];
    if (!h.items || h.count >= h.capacity)
    {
        subWorld->leftOut[kListLinks] += 1;
        return E_OUTOFMEMORY;
    }
    static_cast<PhysicsElement**>(h.items)[h.count++] = link;
    return S_OK;
}

std::uint32_t PhysicsSubWorld_Solve(PhysicsSubWorld* sub, float stepTime, std::int32_t requested, std::int32_t cap,
                                    bool adapt)
{
    using namespace island_solver;
    const std::uint32_t d = sub->lists[kListDynamic].count;
    const std::uint32_t pm = sub->lists[kListPointMass].count;
    const std::uint32_t links = sub->lists[kListLinks].count;
    sub->groupCount = 0;
    sub->lists[kListPairs].count = 0;
    if (d + pm == 0 || !(stepTime > 0.0f))
        return 0;
    const PhysicsStepSettings& settings = PhysicsStepSettings_Get();
    sub->gravity = settings.gravitySetting;
    float g = Vec4_Length3(sub->gravity);
    sub->gravityDirection = g > 0.0f ? Vec4_Scale(sub->gravity, 1.0f / g) : Vec4{0.0f, -1.0f, 0.0f, 0.0f};
    sub->gravityDirection.w = 0.0f;

    const std::uint32_t statics = sub->lists[kListTriangles].count + sub->lists[kListPrimitives].count;
    const bool collide = links != 0 || !(statics == 0 && d + pm == 1);
    const std::int32_t minimum = PhysicsSubWorld_MinimumSubSteps(requested, pm, statics);
    PhysicsStepParams_Init(minimum, sub, stepTime, cap, adapt);
    sub->solverFlags &= 0xFFFF0000u;
    if (adapt)
        sub->solverFlags |= kSolverAdaptive;
    FindPlatform(sub);

    PhysicsElement** rigid = Items(sub, kListDynamic);
    PhysicsElement** masses = Items(sub, kListPointMass);
    bool anyWoken = false;
    for (std::uint32_t i = 0; i < d; ++i)
        anyWoken = anyWoken || (rigid[i]->flags & kBodyWoken) != 0;
    Vec4 measure{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < d; ++i)
    {
        if (rigid[i]->groupSkip != 0)
            sub->groupCount += 1;
        Vec4 m;
        rigid[i]->bodyClass->prepareStep(rigid[i], &m, anyWoken);
        measure = Max(measure, m);
    }
    for (std::uint32_t i = 0; i < pm; ++i)
    {
        Vec4 m;
        masses[i]->bodyClass->prepareStep(masses[i], &m, false);
        measure = Max(measure, m);
    }
    if (collide)
    {
        std::int32_t n = PhysicsSubWorld_AdaptSubSteps(measure.x, sub->subStepCount, minimum, cap);
        if (n != sub->subStepCount)
            PhysicsStepParams_Init(n, sub, stepTime, cap, true);
    }
    else
    {
        PhysicsStepParams_Init(1, sub, stepTime, cap, false);
        sub->solverFlags |= kSolverSimpleIntegration;
    }

    PhysicsElement** linkItems = Items(sub, kListLinks);
    for (std::uint32_t i = 0; i < links; ++i)
    {
        auto* joint = static_cast<PhysicsJointRecord*>(linkItems[i]);
        joint->flags &= ~0xFFFu;
        joint->peakForceSq = 0.0f;
        joint->peakTorqueSq = 0.0f;
    }

    if (sub->lists[kListTriangles].count != 0)
    {
        Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f};
        Vec4 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f};
        PhysicsElement** triangles = Items(sub, kListTriangles);
        for (std::uint32_t i = 0; i < sub->lists[kListTriangles].count; ++i)
            triangles[i]->bodyClass->extendBounds(triangles[i], &lo, &hi);
        sub->staticBounds[0] = Vec4_Scale(Vec4_Add(lo, hi), 0.5f);
        sub->staticBounds[1] = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
    }

    SubWorldListHeader& pairs = sub->lists[kListPairs];
    std::uint32_t handled = 0;
    const std::int32_t n = sub->subStepCount;
    for (std::int32_t e = 0; e < n; ++e)
    {
        const bool last = e == n - 1;
        for (std::uint32_t i = 0; i < d; ++i)
            rigid[i]->bodyClass->integrate(rigid[i]);
        for (std::uint32_t i = 0; i < pm; ++i)
            masses[i]->bodyClass->integrate(masses[i]);
        if (links != 0)
        {
            for (std::uint32_t i = 0; i < links; ++i)
            {
                if ((linkItems[i]->flags & kJointBrokenBit) == 0)
                    PhysicsJoint_Solve(static_cast<PhysicsJointRecord*>(linkItems[i]));
            }
            for (std::uint32_t i = 0; i < d; ++i)
                rigid[i]->bodyClass->applyImpulses(rigid[i], true, false);
            for (std::uint32_t i = 0; i < links; ++i)
            {
                if ((linkItems[i]->flags & (kJointBrokenBit | kJointFilter)) == kJointFilter)
                    Joint_FilterVelocity(static_cast<PhysicsJointRecord*>(linkItems[i]));
            }
        }
        std::memset(sub->contactCounters, 0, sizeof(sub->contactCounters));
        pairs.count = 0;
        if (sub->groupCount != 0)
            WriteGroupRecords(sub);
        const std::uint32_t groupRecords = pairs.count;
        if (sub->groupCount == 0 && sub->sweepBounds)
            RefreshSweep(sub, e > 0);
        for (std::uint32_t i = 0; i < pm; ++i)
            masses[i]->bodyClass->generateContacts(masses[i], static_cast<std::int32_t>(i), sub);
        if (collide)
        {
            PairMemo_BeginPass(sub);
            for (std::uint32_t i = 0; i < d; ++i)
                rigid[i]->bodyClass->generateContacts(rigid[i], static_cast<std::int32_t>(i), sub);
            PairMemo_EndPass(sub);
        }
        for (std::uint32_t i = 0; i < d; ++i)
        {
            auto* body = static_cast<RigidBody*>(rigid[i]);
            if (body->contactCount == 0)
                body->flags &= ~kBodyHeld;
            body->contactCount = 0;
        }
        for (std::uint32_t i = 0; i < pm; ++i)
        {
            auto* body = static_cast<PointMassBody*>(masses[i]);
            if (body->contactCount == 0)
                body->flags &= ~kBodyHeld;
            body->contactCount = 0;
        }
        if (collide || pm != 0)
        {
            auto* records = static_cast<PhysicsContact*>(pairs.items);
            Contact_ResolveRecords(sub, records, groupRecords, pairs.count);
            handled += pairs.count;
            for (std::uint32_t i = 0; i < d; ++i)
                rigid[i]->bodyClass->applyImpulses(rigid[i], false, last);
            for (std::uint32_t i = 0; i < pm; ++i)
                PointMass_FinishStep(static_cast<PointMassBody*>(masses[i]), last);
        }
    }
    sub->sweepActive = false;
    PhysicsStepParams_Init(minimum, sub, stepTime, cap, true);
    return handled;
}
