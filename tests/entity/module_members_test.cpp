// The shared helpers and the small members of the module classes.
#include "animation/motion_manager.h"
#include "entity/module/ai_route_navigator.h"
#include "entity/module/behavior.h"
#include "entity/module/bullet_draw.h"
#include "entity/module/chara_draw.h"
#include "entity/module/cover.h"
#include "entity/module/module_helpers.h"
#include "entity/module/module_members.h"
#include "entity/module/module_records.h"
#include "entity/module/motion_base.h"
#include "entity/module/motion_requests.h"
#include "entity/module/navigator.h"
#include "entity/module/walker_trigger.h"
#include "entity/register/module_getters.h"
#include "entity_fixture.h"
#include "platform/frame/frame_time.h"

#include <cmath>
#include <vector>

namespace
{

using ModuleHelpers = EntityTest;

TEST_F(ModuleHelpers, ApproachExpKeepsReachesAndSnaps)
{
    FrameTime_Clear();
    FrameTime_Publish(1.0f / 30.0f, 100);
    EXPECT_EQ(Float_ApproachExp(2.0f, 10.0f, 0.0f), 2.0f);
    EXPECT_EQ(Float_ApproachExp(2.0f, 10.0f, 1.0f), 10.0f);
    EXPECT_NEAR(Float_ApproachExp(0.0f, 10.0f, 0.5f), 5.0f, 1e-4f);
    EXPECT_EQ(Float_ApproachExp(9.99995f, 10.0f, 0.1f), 10.0f) << "under 1e-4 from the target snaps";
    FrameTime_Publish(2.0f / 30.0f, 200);
    EXPECT_NEAR(Float_ApproachExp(0.0f, 10.0f, 0.5f), 7.5f, 1e-4f) << "two frames' worth in one step";
    FrameTime_Clear();
}

TEST_F(ModuleHelpers, SmoothCurvesSampleTheInnerPoints)
{
    const Vec4 points[4] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 0, 4, 1}, {8, 0, 4, 1}};
    Vec4 out[8];
    EXPECT_EQ(Curve_SmoothPoints(points, out, 1), 0);
    EXPECT_EQ(Curve_SmoothPoints(points, out, 2), 0);
    ASSERT_EQ(Curve_SmoothPoints(points, out, 3), 4);
    EXPECT_EQ(out[0].x, 0.0f) << "the first curve starts at the first point";
    EXPECT_NEAR(out[2].x, 3.0f, 1e-5f); // quadratic from (0,0,0) via (4,0,0) to (4,0,4) at t = 0.5
    EXPECT_NEAR(out[2].z, 1.0f, 1e-5f);
    ASSERT_EQ(Curve_SmoothPoints(points, out, 4), 8);
    EXPECT_NEAR(out[4].z, 2.0f, 1e-5f) << "the second curve starts in the middle of the shared segment";
    Vec4 bezier[8];
    Curve_QuadraticPoints(points, bezier);
    EXPECT_EQ(bezier[0].x, 0.0f);
    EXPECT_NEAR(bezier[4].x, 3.0f, 1e-5f);
}

TEST_F(ModuleHelpers, GrowableArraysGrowByTheirStep)
{
    Array16 shorts;
    EXPECT_TRUE(Array16_SetAt(&shorts, 0, 5));
    EXPECT_EQ(shorts.capacity, 8);
    EXPECT_TRUE(Array16_SetAt(&shorts, 7, 6));
    EXPECT_EQ(shorts.capacity, 8) << "below the capacity nothing grows";
    EXPECT_TRUE(Array16_SetAt(&shorts, 8, 7));
    EXPECT_EQ(shorts.capacity, 16);
    EXPECT_TRUE(Array16_SetAt(&shorts, 40, 8));
    EXPECT_EQ(shorts.capacity, 41);
    EXPECT_EQ(shorts.items[0], 5);
    EXPECT_EQ(shorts.items[8], 7);
    DiagCapture diag;
    EXPECT_FALSE(Array16_SetAt(&shorts, -1, 1));
    EXPECT_TRUE(diag.Contains("refused"));
    Array16_Free(&shorts);
    ByteArray bytes;
    EXPECT_TRUE(ByteArray_SetAt(&bytes, 3, 9));
    EXPECT_EQ(bytes.capacity, 16);
    ByteArray_Free(&bytes);
}

TEST_F(ModuleHelpers, SegmentsBoundsAndHeadings)
{
    SegmentRecord segment;
    const SegmentPoints same{{1, 2, 3, 1}, {1, 2, 3, 1}};
    Segment_FromPoints(&segment, &same);
    EXPECT_EQ(segment.direction.x, 0.0f);
    EXPECT_EQ(segment.end.w, 0.0f);
    const SegmentPoints along{{0, 0, 0, 1}, {0, 0, 5, 1}};
    Segment_FromPoints(&segment, &along);
    EXPECT_FLOAT_EQ(segment.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(segment.end.w, 5.0f);
    EXPECT_EQ(Vec4_Yaw16Between(Vec4{0, 0, 0, 1}, Vec4{1, 0, 0, 1}), 16384);
    const Vec4 a[2] = {{0, 0, 0, 0}, {1, 1, 1, 0}};
    const Vec4 b[2] = {{2, 0, 0, 0}, {1, 1, 1, 0}};
    const Vec4 c[2] = {{2.5f, 0, 0, 0}, {1, 1, 1, 0}};
    EXPECT_TRUE(Aabb_Overlap(a, b));
    EXPECT_FALSE(Aabb_Overlap(a, c));
    Vec4 bounds[2];
    Bounds_InitLowest(bounds);
    EXPECT_LT(bounds[1].y, -1e38f);
}

TEST_F(ModuleHelpers, SmallRecordsAndLookups)
{
    ChipRef empty{nullptr, 0};
    ChipRef_Cancel(&empty);
    EXPECT_EQ(empty.result, 0) << "an empty reference changes nothing";
    ChipState chip{1, nullptr};
    ChipRef reference{&chip, 0};
    chip.backLink = &reference;
    ChipRef_Cancel(&reference);
    EXPECT_EQ(chip.status, 3);
    EXPECT_EQ(chip.backLink, nullptr);
    EXPECT_EQ(reference.chip, nullptr);
    EXPECT_EQ(reference.result, 6);

    Entity a;
    Entity b;
    NetGamePlayers game{};
    game.players[4] = &a;
    EXPECT_EQ(NetGame_PlayerIndexOf(&a, &game), 4);
    EXPECT_EQ(NetGame_PlayerIndexOf(&b, &game), 255);
    EXPECT_EQ(NetGame_PlayerIndexOf(nullptr, &game), 255);

    FunctionFunctor* slot = nullptr;
    static int calls = 0;
    EXPECT_TRUE(Functor_FromFunction(&slot, [](void*, std::int32_t v) { calls += v; }));
    EXPECT_FALSE(Functor_FromFunction(&slot, nullptr)) << "a filled slot keeps its functor";
    slot->Call(nullptr, 3);
    EXPECT_EQ(calls, 3);
    Functor_Release(&slot);

    const int table[3] = {10, 20, 30};
    EXPECT_EQ(IndexTable_Select(table, 3, 2), 30);
    EXPECT_EQ(IndexTable_Select(table, 3, 3), 10);
    EXPECT_EQ(IndexTable_Select(table, 3, -1), 10);
    EXPECT_EQ(Balancer_Decode(0xFFFFFFFFu), 0x3FFFu);
    const AttackColiEntry hits[2] = {{7, 0x40000000u}, {7, 0}};
    EXPECT_EQ(AttackColi_FindFlag(hits, 2, 7), 1u);
    EXPECT_EQ(AttackColi_FindFlag(hits, 2, 8), 0u);
    EXPECT_TRUE(Bits_TestFromTop(0x80000000u, 0));
    EXPECT_FALSE(Bits_TestFromTop(0xFFFFFFFFu, 32));
}

// A module whose per-frame method counts through the dying-checked trampoline.
class TickingModule : public AutomataModule
{
public:
    void Tick() { ticks += 1; }
    int ticks = 0;
};

TEST_F(ModuleHelpers, TrampolinesDoNothingOnceDying)
{
    auto* module = new TickingModule;
    Module_Trampoline<TickingModule, &TickingModule::Tick>(module, 0, 0);
    EXPECT_EQ(module->ticks, 1);
    module->typeCode = kHandleTypeDestroyQueued;
    Module_Trampoline<TickingModule, &TickingModule::Tick>(module, 0, 0);
    EXPECT_EQ(module->ticks, 1);
    module->typeCode = kHandleTypeEntityModule;
    Object_Destroy(module);
}

TEST_F(ModuleHelpers, WeakRefListEraseClearsExactlyTheFallenEntries)
{
    std::vector<Entity*> targets;
    WeakRefArray<CoverCandidateWords, 8> list;
    for (int i = 0; i < 5; ++i)
    {
        targets.push_back(new Entity);
        ASSERT_TRUE(list.Append(targets.back(), CoverCandidateWords{i, i * 10, 0}));
    }
    ASSERT_TRUE(list.InsertAt(1, targets[4], CoverCandidateWords{9, 90, 0}));
    EXPECT_EQ(WeakRef_Get(&list.At(2).reference), targets[1]);
    EXPECT_EQ(list.At(2).payload.index, 1);
    list.Erase(1, 3); // the inserted entry and targets[1]
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(WeakRef_Get(&list.At(1).reference), targets[2]);
    EXPECT_EQ(WeakRef_Get(&list.At(3).reference), targets[4]);
    EXPECT_EQ(WeakRef_Get(&list.At(4).reference), nullptr);
    EXPECT_EQ(WeakRef_Get(&list.At(5).reference), nullptr);
    EXPECT_EQ(targets[1]->anchor.count, 0) << "a fallen entry keeps no reference";
    Object_Destroy(targets[3]);
    EXPECT_EQ(WeakRef_Get(&list.At(2).reference), nullptr) << "a dead target reads null";
    list.Clear();
    for (Entity* e : {targets[0], targets[1], targets[2], targets[4]})
        Object_Destroy(e);
}

TEST_F(ModuleHelpers, FullCoverRingOverwritesTheOldest)
{
    auto* entity = new Entity;
    auto* cover = new Cover;
    ASSERT_EQ(Entity_AttachModule(cover, entity, ModuleKey::Cover), S_OK);
    EXPECT_EQ(Entity_GetCover(entity), cover);
    std::vector<Entity*> points;
    for (int i = 0; i < 7; ++i)
    {
        points.push_back(new Entity);
        cover->recent.Push(points.back(), CoverHistoryWords{i, 0});
    }
    EXPECT_EQ(cover->recent.Count(), 6);
    EXPECT_EQ(cover->recent.Head(), 5) << "pushes move the head down, wrapping from 0 to 5";
    EXPECT_EQ(cover->recent.Newest(0).payload.a, 6);
    EXPECT_EQ(cover->recent.Newest(5).payload.a, 1) << "entry 0 was overwritten";
    EXPECT_EQ(points[0]->anchor.count, 0);
    cover->visited.Push(points[2], NoWords{});
    Entity_RemoveModule(entity, ModuleKey::Cover);
    for (Entity* p : points)
        EXPECT_EQ(p->anchor.count, 0) << "the release clears every reference";
    for (Entity* p : points)
        Object_Destroy(p);
    Object_Destroy(entity);
}

TEST_F(ModuleHelpers, NavigatorRingWrapsAtSeventeen)
{
    Ring17 ring;
    for (std::uint32_t i = 0; i < 17; ++i)
        ASSERT_TRUE(ring.Append(i));
    EXPECT_FALSE(ring.Append(99));
    std::uint32_t front = 0;
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(ring.PopFront(&front));
    EXPECT_EQ(front, 14u);
    for (std::uint32_t i = 100; i < 105; ++i)
        ASSERT_TRUE(ring.Append(i)); // wraps past slot 16
    ASSERT_EQ(ring.Count(), 7);
    ring.Erase(1, 3);
    const std::vector<std::uint32_t> expected = {15, 101, 102, 103, 104};
    ASSERT_EQ(ring.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ring.At(i), expected[i]) << i;
    EXPECT_EQ(Ring17::Wrap(16 + 3), 2);
}

TEST_F(ModuleHelpers, RobotDrawMasksFlagsAndPartObjects)
{
    auto* draw = new RobotDraw;
    draw->partMasks[0] = 0x8000000000000000ull;
    draw->partMasks[1] = 0x1ull;
    EXPECT_TRUE(RobotDraw_TestPartMask(0, draw));
    EXPECT_FALSE(RobotDraw_TestPartMask(255, draw));
    EXPECT_FALSE(RobotDraw_TestSecondPartMask(255, draw));
    EXPECT_TRUE(RobotDraw_TestSecondPartMask(63, draw));
    EXPECT_TRUE(RobotDraw_TestPartMaskAny(draw, 63));
    draw->SetFlags28And29(1, 0);
    draw->SetFlags26And27(0, 1);
    draw->SetHiddenFlag(1);
    EXPECT_EQ(draw->drawFlags, kDrawFlagPair1High | kDrawFlagPair2Low | kDrawFlagHidden);
    draw->SetHiddenFlag(0);
    EXPECT_EQ(draw->drawFlags & kDrawFlagHidden, 0u);

    const Handle first = RobotDraw_AttachPartObject(draw, RobotPartPlacement{})->handle;
    EXPECT_EQ(RobotPartPlacement{}.part, 255);
    for (int i = 1; i < kRobotPartObjectLimit; ++i)
        ASSERT_NE(RobotDraw_AttachPartObject(draw, RobotPartPlacement{}), nullptr);
    EXPECT_EQ(draw->partObjectCount, 256);
    EXPECT_NE(HandleTable_Lookup(first, kHandleTypePartObject), nullptr);
    RobotPartObject* newest = RobotDraw_AttachPartObject(draw, RobotPartPlacement{});
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(draw->partObjectCount, 256) << "the list never passes 256";
    EXPECT_EQ(HandleTable_Lookup(first, kHandleTypePartObject), nullptr) << "the oldest object was destroyed";
    EXPECT_EQ(draw->partObjects[255], newest->handle);
    Object_Destroy(draw);
}

TEST_F(ModuleHelpers, DisplayPartsSortWithTheLaterRunFirstOnEqualKeys)
{
    RobotDisplayPart parts[kRobotDisplayParts];
    for (int i = 0; i < kRobotDisplayParts; ++i)
        parts[i] = RobotDisplayPart{static_cast<std::uint32_t>((i * 7) % 5), i};
    RobotDraw_SortDisplayParts(parts);
    for (int i = 1; i < kRobotDisplayParts; ++i)
        EXPECT_LE(parts[i - 1].key, parts[i].key);
    RobotDisplayPart pair[kRobotDisplayParts] = {};
    for (int i = 0; i < kRobotDisplayParts; ++i)
        pair[i] = RobotDisplayPart{0xFFFFFFFFu, i};
    pair[0] = RobotDisplayPart{1, 100};
    pair[1] = RobotDisplayPart{1, 101};
    RobotDraw_SortDisplayParts(pair);
    EXPECT_EQ(pair[0].part, 101) << "equal keys: the later run's element first";
    EXPECT_EQ(pair[1].part, 100);
}

TEST_F(ModuleHelpers, HologramTintFollowsColourAndBase)
{
    auto* hologram = new HumanDrawHologram;
    LightEnv base;
    for (int i = 0; i < 12; ++i)
        base.coefficients[i] = Vec4{1, 1, 1, 1};
    hologram->SetBaseEnvironment(base);
    EXPECT_EQ(hologram->tintedEnvironment.coefficients[11].x, 1.0f) << "colour 0 copies";
    hologram->SetTintColour(0xFF0080FFu); // red 0xFF, green 0x80, blue 0x00
    EXPECT_EQ(hologram->tintedEnvironment.coefficients[0].x, 1.0f);
    EXPECT_NEAR(hologram->tintedEnvironment.coefficients[5].y, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(hologram->tintedEnvironment.coefficients[9].z, 0.0f);
    Object_Destroy(hologram);
}

TEST_F(ModuleHelpers, TransformHistoryKeepsEightFrames)
{
    TransformHistory history;
    ASSERT_TRUE(TransformHistory_Init(&history, 2));
    Vec4 frame[6] = {};
    for (int f = 0; f < 10; ++f)
    {
        frame[0].x = static_cast<float>(f);
        history.pendingArray = frame;
        history.pendingVector = Vec4{0, 0, 0, 1.0f};
        history.pendingStep = -0.25f;
        history.pending = 1;
        TransformHistory_Update(&history);
    }
    EXPECT_EQ(history.count, 8);
    EXPECT_EQ(history.arrays[history.head][0].x, 9.0f);
    EXPECT_EQ(history.head, (8 - 10 % 8) % 8);
    const int oldest = (history.head + 7) % 8;
    EXPECT_EQ(history.vectors[oldest].w, 0.0f) << "the w lane never drops below 0";
    TransformHistory_Release(&history);
    TransformBuffer buffer;
    EXPECT_TRUE(TransformBuffer_Init(3, &buffer));
    EXPECT_EQ(buffer.valid, 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.current) % 16, 0u);
    TransformBuffer_Release(&buffer);
}

TEST_F(ModuleHelpers, WalkerTriggerClassKWatchesBit269PlusK)
{
    auto* messenger = new Messenger;
    for (int k = 0; k < kWalkerTriggerCount; ++k)
    {
        const WalkerTriggerHandler* handler = WalkerTrigger_Get(k);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->Number(), k);
        EXPECT_FALSE(handler->IsBusy(messenger));
        Messenger_SetBit(269 + k, messenger, 1);
        EXPECT_TRUE(handler->IsBusy(messenger));
        EXPECT_FALSE(WalkerTrigger_Get((k + 1) % kWalkerTriggerCount)->IsBusy(messenger));
        Messenger_SetBit(269 + k, messenger, 0);
    }
    EXPECT_EQ(WalkerTrigger_Get(18), nullptr);
    Object_Destroy(messenger);
}

TEST_F(ModuleHelpers, NavigatorLetsGoOfItsRouteOnDetach)
{
    auto* entity = new Entity;
    auto* navigator = new Navigator;
    ASSERT_EQ(Entity_AttachModule(navigator, entity, ModuleKey::Navigator), S_OK);
    NavigatorRoute route{navigator, 2};
    navigator->route = &route;
    ASSERT_TRUE(Module_AttachSubModule(new Navigator_ObstacleAvoidance, navigator, 16));
    ASSERT_TRUE(Module_AttachSubModule(new MovementHistory, navigator, 160));
    Entity_RemoveModule(entity, ModuleKey::Navigator);
    EXPECT_EQ(route.users, 1);
    Object_Destroy(entity);
}

// A robot motion that records the part-broken calls.
class BreakingMotion : public Motion_Automata
{
public:
    void OnPartBroken(std::int32_t kind, std::int32_t again) override { calls.push_back(kind * 100 + again); }
    std::vector<int> calls;
};

TEST_F(ModuleHelpers, MotionsKeepBrokenPartKindsFromTheTop)
{
    auto* motion = new BreakingMotion;
    EXPECT_FALSE(Motion_IsPartKindBroken(motion, 0));
    Motion_MarkPartKindBroken(motion, 0);
    Motion_MarkPartKindBroken(motion, 31);
    Motion_MarkPartKindBroken(motion, 32);
    Motion_MarkPartKindBroken(motion, -1);
    EXPECT_EQ(motion->brokenPartKinds, 0x80000001u);
    EXPECT_TRUE(Motion_IsPartKindBroken(motion, 31));
    EXPECT_FALSE(Motion_IsPartKindBroken(motion, 32));
    EXPECT_EQ(motion->calls, (std::vector<int>{0, 3131}));
    auto* robot = new TestAutomata;
    ASSERT_EQ(Entity_AttachModule(motion, robot, ModuleKey::Motion_Automata), S_OK);
    EXPECT_EQ(Entity_GetMotionAutomata(robot), motion);
    Object_Destroy(robot);
}

TEST_F(ModuleHelpers, BehaviorPointsWeaklyAndRecordsInitialise)
{
    auto* ai = new LegacyAI_ASR;
    auto* target = new Entity;
    ai->PointAt(target);
    EXPECT_EQ(WeakRef_Get(&ai->pointee), target);
    Object_Destroy(target);
    EXPECT_EQ(WeakRef_Get(&ai->pointee), nullptr);
    EXPECT_EQ(ai->StoredWord(), 0);
    Object_Destroy(ai);

    AcceCharaRecord acce;
    AcceCharaRecord_Init(&acce);
    EXPECT_EQ(acce.id, -1);
    EXPECT_EQ(acce.vector.w, 1.0f);
    DividePartsRecord divide;
    DividePartsRecord_Init(&divide);
    EXPECT_EQ(divide.part, 255);
    CollisionQueryRecord query;
    CollisionQuery_InitOneWord(&query, 5, Vec4{1, 2, 3, 0});
    EXPECT_EQ(query.flags, 256u);
    CollisionQuery_InitTwoWords(&query, 5, 6, Vec4{1, 2, 3, 0});
    EXPECT_EQ(query.flags, 260u);
    EXPECT_EQ(query.words[1], 6u);

    auto* coli = new AttackColi;
    EXPECT_EQ(AttackColi_AddTotal(coli, 1.5f), 1.5f);
    EXPECT_EQ(AttackColi_AddTotal(coli, 2.0f), 3.5f);
    Object_Destroy(coli);

    const SoundTableEntry table[] = {{1, 2, 10}, {3, 4, 11}, {3, 4, 12}, {3, 4, 13}, {3, 5, 14}};
    int run = -1;
    EXPECT_EQ(SoundTable_FindRun(table, 5, 3, 4, &run), &table[1]);
    EXPECT_EQ(run, 3);
    EXPECT_EQ(SoundTable_Find(table, 5, 9, 9), nullptr);
    EXPECT_EQ(SoundTable_FindRun(table, 5, 9, 9, &run), nullptr);
    EXPECT_EQ(run, 0);
}

TEST_F(ModuleHelpers, MotionModulesHoldTheirBanksWhileAttached)
{
    // Without a resource loader every file request fails at once: the requests are still counted.
    DiagCapture quiet;
    auto* manager = new MotionManager;
    MotionManager_Set(manager);
    const std::int32_t bootRequests = MotionManager_RequestCount(manager);
    auto* walker = new Entity;
    auto* appearance = new WalkerAppearance;
    appearance->bankIndex = 12;
    appearance->secondBankIndex = 13;
    MotionBank_AcquireBank(manager, 13);
    auto* finger = new Finger;
    finger->motionId = 248;
    auto* wrinkle = new AutoWrinkle;
    wrinkle->motionId = 5;
    ASSERT_EQ(Entity_AttachModule(appearance, walker, ModuleKey::WalkerAppearance), S_OK);
    ASSERT_EQ(Entity_AttachModule(finger, walker, ModuleKey::Finger), S_OK);
    ASSERT_EQ(Entity_AttachModule(wrinkle, walker, ModuleKey::AutoWrinkle), S_OK);
    ASSERT_TRUE(AutoWrinkle_AcquireMotions(wrinkle));
    EXPECT_EQ(MotionBank_References(manager, 12, kWholeBank), 2) << "the manager's own boot reference and the module's";
    EXPECT_EQ(MotionBank_References(manager, 34, 248), 1);
    EXPECT_EQ(MotionBank_References(manager, 3, 67), 1);
    EXPECT_EQ(MotionBank_IsLoaded(manager, 34, 248), 0) << "nothing loads without the resource loader";
    EXPECT_TRUE(Finger_BeginSetUp(finger));
    EXPECT_FALSE(Finger_BeginSetUp(finger)) << "the set-up runs once";
    finger->buffer = Mem_Alloc(64);
    Object_Destroy(walker);
    EXPECT_EQ(MotionManager_RequestCount(manager), bootRequests) << "every request went with its module";
    EXPECT_EQ(MotionBank_References(manager, 13, kWholeBank), 1);
    MotionManager_Set(nullptr);
    delete manager;
}

TEST_F(ModuleHelpers, BulletDrawBufferFollowsTheBoneCountAndRoutePointsCopyWeakly)
{
    auto* draw = new BulletDraw;
    EXPECT_FALSE(draw->IsReady());
    ASSERT_TRUE(BulletDraw_EnsureBoneBuffer(draw, 4));
    Vec4* first = draw->boneBuffer;
    ASSERT_TRUE(BulletDraw_EnsureBoneBuffer(draw, 4));
    EXPECT_EQ(draw->boneBuffer, first) << "the same count keeps the buffer";
    ASSERT_TRUE(BulletDraw_EnsureBoneBuffer(draw, 9));
    EXPECT_EQ(draw->boneCount, 9);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(draw->boneBuffer) % 16, 0u);
    Object_Destroy(draw);

    auto* navigator = new AIRouteNavigator;
    auto* target = new Entity;
    AIRoutePoint point;
    point.words[1] = 4;
    WeakRef_Set(&point.object, target);
    AIRoutePoint_Copy(&navigator->target, &point);
    EXPECT_EQ(navigator->target.words[1], 4);
    EXPECT_EQ(WeakRef_Get(&navigator->target.object), target);
    Object_Destroy(navigator);
    EXPECT_EQ(target->anchor.count, 1) << "only the source's reference is left";
    WeakRef_Set(&point.object, nullptr);
    Object_Destroy(target);
}

} // namespace
