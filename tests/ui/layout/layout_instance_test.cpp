#include "layout_test_support.h"
#include "ui/layout/layout_instance.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// A layout of one element with patterns 5 (20 frames) and 9 (40 frames) and two sprite nodes,
// attached to slot 0 of a manager without a loader.
class LayoutInstanceTest : public LayoutManagerTestBase
{
protected:
    void SetUp() override
    {
        LayoutManagerTestBase::SetUp();
        if (HasFatalFailure())
            return;
        image = LayoutTest_TwoPatternImage(true);
        ASSERT_EQ(SBLayout_AttachSurb(image.data(), static_cast<std::uint32_t>(image.size()), manager, 0, "test"),
                  S_OK);
        part = UiResourceSet_GetPart(&manager->slots[0], 0);
        ASSERT_NE(part, nullptr);
    }
    void TearDown() override
    {
        for (LayoutInstance* i : made)
            LayoutInstance_Destroy(i);
        LayoutManagerTestBase::TearDown();
    }
    LayoutInstance* Make()
    {
        LayoutInstance* i = LayoutInstance_Create(manager, part, 0);
        made.push_back(i);
        return i;
    }
    void Frames(LayoutInstance* i, int count, float dt = 1.0f / 30.0f)
    {
        for (int f = 0; f < count; ++f)
            LayoutInstance_Update(i, manager, dt, 0.0f, 0);
    }

    std::vector<std::uint8_t> image;
    LayoutPart* part = nullptr;
    std::vector<LayoutInstance*> made;
};

TEST_F(LayoutInstanceTest, SelectingPatterns)
{
    LayoutInstance* i = Make();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(part->count, 1u);
    EXPECT_EQ(ModelPattern_Select(i, 42, 0), E_FAIL);
    EXPECT_EQ(ModelPattern_Select(i, 2, PatternFlag_ByIndex), E_FAIL);
    EXPECT_EQ(i->flags, 0);
    EXPECT_EQ(ModelPattern_Select(i, 9, 0), 0);
    EXPECT_EQ(i->patternIndex, 1u);
    Frames(i, 3);
    EXPECT_FLOAT_EQ(i->frameTime, 3.0f);
    EXPECT_EQ(ModelPattern_Select(i, 9, PatternFlag_KeepTime), 1);
    EXPECT_FLOAT_EQ(i->frameTime, 3.0f);
    EXPECT_EQ(ModelPattern_Select(i, 9, 0), 1);
    EXPECT_FLOAT_EQ(i->frameTime, 0.0f);
    EXPECT_EQ(ModelPattern_IdAt(1, i->element), 9);
    EXPECT_EQ(ModelPattern_IdAt(2, i->element), -1);
    EXPECT_EQ(ModelPattern_IndexOf(i->element, 5), 0);
}

TEST_F(LayoutInstanceTest, PatternEndsStopQueueOrHold)
{
    LayoutInstance* backwards = Make();
    ASSERT_EQ(ModelPattern_Select(backwards, 5, PatternFlag_StopAtEnd | PatternFlag_KeepTime), 0);
    backwards->frameTime = 2.0f;
    backwards->speed = -1.0f;
    Frames(backwards, 2);
    EXPECT_EQ(backwards->flags & LayoutInstanceFlag_Active, LayoutInstanceFlag_Active);
    Frames(backwards, 1); // time reached 0: the pattern ends and the instance stops
    EXPECT_EQ(backwards->flags, 0);
    EXPECT_FLOAT_EQ(backwards->frameTime, 0.0f);

    LayoutInstance* queued = Make();
    EXPECT_EQ(ModelPattern_QueueNext(queued, 9, 0), E_FAIL); // not active yet
    ModelPattern_Select(queued, 5, 0);
    ASSERT_EQ(ModelPattern_QueueNext(queued, 9, PatternFlag_Paused), S_OK);
    Frames(queued, 20);
    EXPECT_EQ(queued->patternIndex, 0u);
    Frames(queued, 1); // exactly at the end of the 20 frames
    EXPECT_EQ(queued->patternIndex, 1u);
    EXPECT_EQ(queued->flags, LayoutInstanceFlag_Active | LayoutInstanceFlag_Paused);
    EXPECT_EQ(queued->queuedPattern, 0u);
    EXPECT_EQ(queued->queuedFlags, 0u);

    LayoutInstance* held = Make();
    ModelPattern_Select(held, 5, 0);
    Frames(held, 21);
    EXPECT_NE(held->flags & LayoutInstanceFlag_AtEnd, 0);
    held->frameTime = 1e9f;
    Frames(held, 1);
    EXPECT_LE(held->frameTime, kLayoutMaxFrameTime);
}

TEST_F(LayoutInstanceTest, FadesAndBlink)
{
    LayoutInstance* i = Make();
    ModelPattern_Select(i, 5, PatternFlag_Paused);
    i->flags |= LayoutInstanceFlag_FadeOut;
    Frames(i, 2, 0.1f);
    EXPECT_EQ(i->stateBits & LayoutInstanceState_Hidden, 0);
    Frames(i, 1, 0.1f); // 0.3 s in all
    EXPECT_NE(i->stateBits & LayoutInstanceState_Hidden, 0);
    EXPECT_EQ(i->base.color >> 24, 0u);
    i->flags |= LayoutInstanceFlag_FadeIn;
    Frames(i, 4, 0.1f);
    EXPECT_FLOAT_EQ(i->alpha, 1.0f);
    EXPECT_EQ(i->flags & LayoutInstanceFlag_FadeIn, 0);
    EXPECT_EQ(i->base.color >> 24, 255u);
    i->flags |= LayoutInstanceFlag_Blink;
    LayoutInstance_Update(i, manager, 0.0f, 0.0f, 0);
    EXPECT_NEAR(i->alpha, 0.625f, 1e-5f);
}

TEST_F(LayoutInstanceTest, TheFrameJobSortsNumbersAndDropsHiddenRecords)
{
    manager->slots[0].flags |= kUiSlotReady;
    LayoutInstance* late = Make();
    LayoutInstance* early = Make();
    LayoutInstance* same = Make();
    LayoutInstance* hidden = Make();
    LayoutInstance* idle = Make();
    for (LayoutInstance* i : {late, early, same, hidden})
        ModelPattern_Select(i, 5, 0);
    late->priority = 5;
    early->priority = 1;
    same->priority = 5;
    hidden->stateBits |= LayoutInstanceState_Hidden;
    (void)idle;
    SBLayout_FrameJob(manager);
    ASSERT_EQ(manager->instanceCount, 3u);
    EXPECT_EQ(manager->instances[0], early);
    EXPECT_EQ(manager->instances[1], late);
    EXPECT_EQ(manager->instances[2], same);
    EXPECT_EQ(late->drawOrder, 1u);
    EXPECT_EQ(LayoutInstance_SortKey(late), (1u | 0x10000u) << 14);
    EXPECT_EQ(LayoutInstance_Bucket(late), kLayoutBucket2d);
    manager->slots[0].flags |= kUiSlotEffectBucket;
    EXPECT_EQ(LayoutInstance_Bucket(late), kLayoutBucket2dEffect);
    // Two sprites an instance, counted for the depth (10000 - counter).
    EXPECT_EQ(early->recordCount, 2u);
    EXPECT_EQ(early->records[1].spriteCounter, 1u);

    manager->groupSwitches[1] = 1; // hide group 2: instances without group bit 2 lose their records
    early->groupBits = 4;
    SBLayout_FrameJob(manager);
    EXPECT_EQ(early->recordCount, 2u);
    EXPECT_EQ(late->recordCount, 0u);
    manager->groupSwitches[1] = 0;
    manager->hideAll = 1;
    SBLayout_FrameJob(manager);
    EXPECT_EQ(early->recordCount, 0u);
}

TEST(LayoutNodeTest, DrawSequenceAndGridSizes)
{
    EXPECT_EQ(LayoutNode_DrawSequence(3, 10), 0);
    EXPECT_EQ(LayoutNode_DrawSequence(70000, 0), 65535);
    EXPECT_EQ(LayoutNode_DrawSequence(12, 2), 10);
    SurbGridCell cells[9] = {};
    cells[0].width = 10;
    cells[0].flags = 1;
    cells[8].width = 20;
    cells[8].flags = 1;
    float widths[3];
    LayoutGrid_Sizes(cells, 3, 3, 100.0f, true, widths);
    EXPECT_FLOAT_EQ(widths[0], 10.0f);
    EXPECT_FLOAT_EQ(widths[1], 70.0f);
    EXPECT_FLOAT_EQ(widths[2], 20.0f);
    float heights[3];
    LayoutGrid_Sizes(cells, 3, 3, 90.0f, false, heights);
    EXPECT_FLOAT_EQ(heights[0], 30.0f);
}

TEST_F(LayoutInstanceTest, ReleasingTheSlotUnlinksInstances)
{
    LayoutInstance* i = Make();
    ModelPattern_Select(i, 5, 0);
    UiResourceSet_Release(&manager->slots[0]);
    EXPECT_EQ(i->part, nullptr);
    EXPECT_EQ(i->next, nullptr);
}

} // namespace

namespace
{

TEST_F(LayoutInstanceTest, NodesCanBeHiddenFrozenAndCarryInstances)
{
    LayoutInstance* carrier = Make();
    LayoutInstance* carried = Make();
    ModelPattern_Select(carrier, 5, 0);
    ModelPattern_Select(carried, 5, 0);
    EXPECT_EQ(LayoutInstance_FindNode(carrier, 7), nullptr);
    EXPECT_EQ(LayoutInstance_SetNodeTime(carrier, 7, 3.0f), nullptr);
    ASSERT_NE(LayoutInstance_SetNodeTime(carrier, 2, 3.0f), nullptr);
    EXPECT_NE(LayoutInstance_NodeOverride(carrier, 2)->bits & kLayoutNodeFrozen, 0u);
    LayoutInstance_SetNodeTime(carrier, 2, -1.0f);
    EXPECT_EQ(LayoutInstance_NodeOverride(carrier, 2)->bits & kLayoutNodeFrozen, 0u);

    LayoutInstance_SetNodeHidden(carrier, 2, true);
    Frames(carrier, 1);
    EXPECT_EQ(carrier->recordCount, 1u); // the child node draws nothing

    ASSERT_NE(LayoutInstance_AttachObject(carrier, 1, carried, true, true), nullptr);
    EXPECT_NE(carried->stateBits & LayoutInstanceState_Attached, 0);
    EXPECT_EQ(LayoutInstance_AttachObject(carried, 1, carrier, false, false), nullptr); // no cycles
    Frames(carrier, 1);
    EXPECT_EQ(carried->recordCount, 2u);
    EXPECT_EQ(carried->records[0].spriteCounter, 1u); // counted after the carrier's own sprite
    LayoutInstance_DetachObject(carrier, carried);
    EXPECT_EQ(carried->stateBits & LayoutInstanceState_Attached, 0);
    EXPECT_EQ(carrier->attachments[0].other, nullptr);

    const std::int32_t entry = LayoutInstance_SetNodeText(carrier, manager, 2, "Now loading");
    ASSERT_GE(entry, 0);
    EXPECT_EQ(manager->nodeEntries[entry].nodeId, 2u);
    LayoutInstance_ClearNodeText(entry, carrier, manager);
    EXPECT_EQ(LayoutInstance_NodeOverride(carrier, 2)->text, nullptr);
}

} // namespace

namespace
{

TEST_F(LayoutInstanceTest, TheLoadingScreenShowsItsBackgroundOnceTheLayoutIsReady)
{
    GameLoadingBegin(manager);
    ASSERT_NE(manager->loading.task, nullptr);
    EXPECT_EQ(manager->loading.background, 0);
    SBLayout_LoadingUpdate(manager);
    const std::int32_t kind = manager->loading.kind;
    ASSERT_EQ(kind, kLayoutKindLoadBack01);
    EXPECT_STREQ(SBLayout_KindName(kind), "load_back01");
    const std::int32_t slot = manager->kinds[kind].slot;
    ASSERT_GE(slot, 0);
    LayoutSpec spec;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{0, 60}};
    element.roots = {LayoutNode_Plain(1, 1152, 720, 1)};
    std::vector<std::uint8_t> back = LayoutWriter_Build(spec, true);
    ASSERT_EQ(
        SBLayout_AttachSurb(back.data(), static_cast<std::uint32_t>(back.size()), manager, slot, "2d/load_back01"),
        S_OK);
    SBLayout_LoadingUpdate(manager);
    ASSERT_NE(manager->loading.instance, nullptr);
    SBLayout_FrameJob(manager);
    EXPECT_EQ(manager->loading.instance->recordCount, 1u);
    GameLoadingBegin(manager); // already active: nothing changes
    EXPECT_EQ(manager->loading.background, 0);
    SBLayout_LoadingRelease(manager);
    EXPECT_EQ(manager->loading.instance, nullptr);
    EXPECT_EQ(manager->kinds[kind].references, 0);
    GameLoadingBegin(manager);
    EXPECT_EQ(manager->loading.background, 1);
    SBLayout_LoadingRelease(manager);
}

} // namespace
