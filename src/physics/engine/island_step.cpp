#include "physics/engine/island_step.h"

#include "core/quat.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/physics_body_group.h"
#include "physics/engine/physics_joint.h"
#include "physics/engine/static_body.h"

#include <cmath>
#include <initializer_list>

namespace island_step
{

const CollisionTree* g_stage = nullptr;

// clang-format off
constexpr float kSurfaceRows[26][2] = {
    {0.2f, 0.8f},  {0.38f, 0.5f}, {0.3f, 0.5f},  {0.3f, 0.5f},  {0.25f, 0.7f}, {0.4f, 0.6f},  {0.3f, 0.8f},
    {0.3f, 0.55f}, {0.25f, 0.5f}, {0.1f, 1.0f},  {0.15f, 0.7f}, {0.1f, 1.0f},  {0.3f, 0.4f},  {0.1f, 0.54f},
    {0.4f, 0.4f},  {0.15f, 0.7f}, {0.38f, 0.5f}, {0.1f, 0.2f},  {0.1f, 1.0f},  {0.17f, 0.5f}, {0.3f, 0.5f},
    {0.4f, 0.5f},  {0.4f, 0.4f},  {0.25f, 0.7f}, {0.3f, 0.8f},  {0.4f, 0.6f}};
// clang-format on

bool Finite(const Vec4* v, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z))
            return false;
    }
    return true;
}

StaticBody* TakeTriangle(PhysicsSubWorld* sub)
{
    SubWorldListHeader& list = sub->lists[kListTriangles];
    if (!sub->trianglePool || sub->trianglePoolUsed >= kSubWorldTriangleCapacity || list.count >= list.capacity)
        return nullptr;
    return &sub->trianglePool[sub->trianglePoolUsed];
}

StaticBody* TakePrimitive(PhysicsSubWorld* sub)
{
    SubWorldListHeader& list = sub->lists[kListPrimitives];
    if (!sub->primitivePool || sub->primitivePoolUsed >= kSubWorldPrimitiveCapacity || list.count >= list.capacity)
        return nullptr;
    return &sub->primitivePool[sub->primitivePoolUsed];
}

void FillCommon(StaticBody* body, const CollisionPrimitive* hit, PhysicsSubWorld* sub)
{
    body->material = PhysicsMaterial_FromSurface(hit->attribute);
    body->subWorld = sub;
    body->platform = nullptr;
    body->platformStamp = body->platformSeenStamp = kNoStamp;
    body->flags &= ~kBodyOnPlatform;
    body->queryMask = 0xFFFFFFFFu;
    body->collideMask = 0xFFFFFFFFu;
    body->collideGroups = hit->typeMask;
    body->groupId = hit->attribute & 0x3FFu;
    body->sameGroupMask = body->sameGroupGroups = 0xFFFFFFFFu;
    body->groupSkip = 0;
}

} // namespace island_step

PhysicsMaterial PhysicsMaterial_FromSurface(std::uint32_t materialId)
{
    std::uint32_t m = materialId & 0x3FFu;
    if (m >= 26)
        m = 0;
    float a = island_step::kSurfaceRows[m][0], b = island_step::kSurfaceRows[m][1];
    return PhysicsMaterial{a, b, b * 1.65f, 0.0f};
}

void PhysicsWorld_SetStageCollision(const CollisionTree* tree)
{
    island_step::g_stage = tree;
}

const CollisionTree* PhysicsWorld_StageCollision()
{
    return island_step::g_stage;
}

HRESULT PhysicsSubWorld_BodyFromHit(const CollisionPrimitive* hit, PhysicsSubWorld* sub)
{
    using namespace island_step;
    const std::uint32_t kind = hit->Kind();
    if (kind == kPrimitiveTriangle || kind == kPrimitiveQuad)
    {
        int corners = kind == kPrimitiveTriangle ? 3 : 4;
        if (!Finite(hit->geometry, 1 + corners))
            return E_INVALIDARG;
        StaticBody* body = TakeTriangle(sub);
        if (!body)
        {
            sub->leftOut[kListTriangles] += 1;
            return E_OUTOFMEMORY;
        }
        StaticElement_Construct(body, kind == kPrimitiveTriangle ? kBodyTemporaryTriangle : kBodyTemporaryPolygon);
        body->shape[1] = hit->geometry[0];
        Vec4 lo = hit->geometry[1], hi = hit->geometry[1];
        for (int i = 0; i < corners; ++i)
        {
            Vec4 c = hit->geometry[1 + i];
            body->shape[2 + i] = Vec4{c.x, c.y, c.z, 0.0f};
            lo = Vec4{std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z), 0.0f};
            hi = Vec4{std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z), 0.0f};
        }
        Vec4 centre = Vec4_Scale(Vec4_Add(lo, hi), 0.5f);
        Vec4 half = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
        body->position = Vec4{centre.x, centre.y, centre.z, Vec4_Length3(half)};
        body->shape[0] = body->position;
        body->shape[6] = half;
        body->flags &= ~kBodyNoShape;
        FillCommon(body, hit, sub);
        sub->trianglePoolUsed += 1;
        SubWorldListHeader& list = sub->lists[kListTriangles];
        static_cast<PhysicsElement**>(list.items)[list.count++] = body;
        return S_OK;
    }
    StaticBody* body = TakePrimitive(sub);
    HRESULT hr = E_INVALIDARG;
    if (kind >= kPrimitiveBox && kind <= kPrimitiveCapsule && !body)
    {
        sub->leftOut[kListPrimitives] += 1;
        return E_OUTOFMEMORY;
    }
    switch (kind)
    {
    case kPrimitiveBox:
        StaticElement_Construct(body, kBodyStaticBox);
        hr = Finite(&hit->box.centre, 2)
                 ? StaticBody_SetBox(body, hit->box.centre, Quat{0.0f, 0.0f, 0.0f, 1.0f}, hit->box.halfExtents)
                 : E_INVALIDARG;
        break;
    case kPrimitiveOrientedBox:
    {
        const Obb& b = hit->orientedBox;
        Quat q = b.rotation;
        bool ok = Finite(&b.centre, 2) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                  std::isfinite(q.w);
        StaticElement_Construct(body, kBodyStaticBox);
        hr = ok ? StaticBody_SetBox(body, b.centre, q, b.halfExtents) : E_INVALIDARG;
        break;
    }
    case kPrimitiveSphere:
        StaticElement_Construct(body, kBodyStaticSphere);
        hr = Finite(&hit->sphere.centre, 1) ? StaticBody_SetSphere(body, hit->sphere.centre, hit->sphere.centre.w)
                                            : E_INVALIDARG;
        break;
    case kPrimitiveCapsule:
        StaticElement_Construct(body, kBodyStaticCapsule);
        hr = Finite(&hit->capsule.start, 3)
                 ? StaticBody_SetCapsule(body, hit->capsule.start, hit->capsule.end, hit->capsule.start.w)
                 : E_INVALIDARG;
        break;
    default:
        return E_INVALIDARG;
    }
    if (FAILED(hr))
        return hr;
    FillCommon(body, hit, sub);
    sub->primitivePoolUsed += 1;
    SubWorldListHeader& list = sub->lists[kListPrimitives];
    static_cast<PhysicsElement**>(list.items)[list.count++] = body;
    return S_OK;
}

void PhysicsIsland_AddMember(PhysicsSubWorld* sub, PhysicsIslandStats* stats, PhysicsElement* body)
{
    std::int32_t r = PhysicsSubWorld_AddBody(body, sub);
    if (r < 0)
        return;
    stats->members += 1;
    stats->queryMask |= body->queryMask;
    bool fixed = (body->kind & kBodyKindStatic) != 0;
    if (fixed || (body->flags & kBodyAsleep))
        stats->restingOrStatic += 1;
    if (stats->members == 1)
        stats->firstGroup = body->groupId;
    else if (body->groupId != stats->firstGroup)
        stats->manyGroups = true;
    Vec4 c, h;
    if (fixed)
        StaticBody_GetBounds(static_cast<StaticBody*>(body), &c, &h);
    else
        body->bodyClass->sweptBounds(body, &c, &h);
    stats->lo = Vec4{std::fmin(stats->lo.x, c.x - h.x), std::fmin(stats->lo.y, c.y - h.y),
                     std::fmin(stats->lo.z, c.z - h.z), 0.0f};
    stats->hi = Vec4{std::fmax(stats->hi.x, c.x + h.x), std::fmax(stats->hi.y, c.y + h.y),
                     std::fmax(stats->hi.z, c.z + h.z), 0.0f};
}

namespace island_step
{

// The stage gather around the island's box and the solve.
std::uint32_t GatherAndSolve(PhysicsSubWorld* sub, const PhysicsIslandStats& stats, float stepTime,
                             std::int32_t subSteps, std::int32_t cap, bool adapt, std::uint32_t threadIndex,
                             PhysicsWorld* world)
{
    if (stats.members == 0)
        return 0;
    Aabb box;
    box.centre = Vec4_Scale(Vec4_Add(stats.lo, stats.hi), 0.5f);
    box.halfExtents = Vec4_Scale(Vec4_Sub(stats.hi, stats.lo), 0.5f);
    box.centre.w = Vec4_Length3(box.halfExtents);
    box.halfExtents.w = 0.0f;
    const CollisionTree* stage = g_stage;
    if (stats.restingOrStatic == stats.members)
    {
        if (!stage || !CollisionTree_AnyMovedShapeInBox(stage, &box, stats.queryMask))
            return 0;
    }
    if (stage && world && world->gatherSlots)
    {
        CollisionPrimitive* slots = world->gatherSlots + (threadIndex & 7) * kPhysicsGatherSlots;
        ContactList hits = ContactList_Make(slots, kPhysicsGatherSlots);
        CollisionTree_GatherInBox(stage, &hits, &box, stats.queryMask);
        for (std::uint32_t i = 0; i < hits.count; ++i)
            PhysicsSubWorld_BodyFromHit(&slots[i], sub);
    }
    return PhysicsSubWorld_Solve(sub, stepTime, subSteps, cap, adapt);
}

} // namespace island_step

std::uint32_t PhysicsWorld_StepIsland(PhysicsWorld* world, PhysicsSubWorld* sub, PhysicsIsland* island,
                                      std::uint32_t threadIndex)
{
    PhysicsSubWorld_ResetLists(sub);
    const PhysicsStepSettings& s = PhysicsStepSettings_Get();
    PhysicsStepParams_Init(s.subStepCount, sub, s.stepTime, s.solverMode, true);
    sub->gravity = s.gravitySetting;
    PhysicsIslandStats stats;
    PhysicsBroadphase& bp = world->broadphase;
    for (std::uint32_t n = island->first; n != 0; n = Broadphase_Entry(&bp, n)->next)
    {
        PhysicsObject* object = Broadphase_EntryObject(&bp, Broadphase_Entry(&bp, n));
        if (PhysicsObject_IsSingleBody(object))
        {
            auto* proxy = static_cast<PhysicsBodyProxy*>(object);
            PhysicsIsland_AddMember(sub, &stats, proxy->body);
            proxy->proxyFlags &= static_cast<std::uint16_t>(~kProxyRegistered);
            continue;
        }
        auto* group = static_cast<PhysicsBodyGroup*>(object);
        for (std::uint8_t m = 0; m < group->memberCount; ++m)
        {
            PhysicsBodyProxy* member = group->members ? group->members[m] : nullptr;
            if (!member || (member->proxyFlags & kProxyEnabled) == 0 || (member->proxyFlags & kProxySelfMoving) != 0 ||
                (member->body->kind & kBodyKindStatic) != 0)
                continue;
            PhysicsIsland_AddMember(sub, &stats, member->body);
        }
        for (std::uint8_t l = 0; l < group->linkCount; ++l)
        {
            auto* joint = group->links ? static_cast<PhysicsJoint*>(group->links[l]) : nullptr;
            if (joint && (joint->objectFlags & 1u) && (joint->kind & 0xFF00) == kBodyKindJoint)
                PhysicsSubWorld_AddLink(sub, joint->recordPointer);
        }
        if (group->modelRecord)
            island->lo.w = 1.0f; // marks the island for finishing
    }
    return island_step::GatherAndSolve(sub, stats, s.stepTime, s.subStepCount, s.solverMode, true, threadIndex, world);
}

std::uint32_t PhysicsWorld_SettleObject(PhysicsSubWorld* sub, PhysicsBodyProxy* proxy, std::uint32_t threadIndex)
{
    PhysicsSubWorld_ResetLists(sub);
    PhysicsIslandStats stats;
    PhysicsIsland_AddMember(sub, &stats, proxy->body);
    return island_step::GatherAndSolve(sub, stats, 1.0f / 30.0f, 4, 1, false, threadIndex, sub->world);
}
