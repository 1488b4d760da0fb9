#include "../layout/layout_test_support.h"
#include "support/diag_capture.h"
#include "ui/objects/sb_obj.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Patterns 5 (20 frames) and 9 (40 frames) of one element, attached to slot 0.
class SBObjTest : public LayoutManagerTestBase
{
protected:
    void SetUp() override
    {
        LayoutManagerTestBase::SetUp();
        if (HasFatalFailure())
            return;
        image = LayoutTest_TwoPatternImage(false);
        ASSERT_EQ(SBLayout_AttachSurb(image.data(), static_cast<std::uint32_t>(image.size()), manager, 0, "t"), S_OK);
        part = UiResourceSet_GetPart(&manager->slots[0], 0);
    }
    SBObj* Make() { return new SBObj(LayoutInstance_Create(manager, part, 0)); }

    std::vector<std::uint8_t> image;
    LayoutPart* part = nullptr;
};

TEST_F(SBObjTest, ReversePlayTurnsARunningPatternWhereItIs)
{
    SBObj* object = Make();
    object->PlayPattern(9, 0);
    object->SetTime(12.0f);
    SBObj_PlayPatternReverse(object, 9, PatternFlag_KeepTime);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 12.0f);
    EXPECT_FLOAT_EQ(object->instance->speed, -1.0f);
    // Ended, or paused as well: from the end.
    object->instance->flags |= LayoutInstanceFlag_AtEnd;
    SBObj_PlayPatternReverse(object, 9, PatternFlag_KeepTime);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 40.0f);
    object->SetTime(12.0f);
    SBObj_PlayPatternReverse(object, 9, PatternFlag_KeepTime | PatternFlag_Paused);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 40.0f);
    // KeepSpeed negates: twice is forward again.
    SBObj_PlayPatternReverse(object, 9, PatternFlag_KeepSpeed | PatternFlag_KeepTime);
    SBObj_PlayPatternReverse(object, 9, PatternFlag_KeepSpeed | PatternFlag_KeepTime);
    EXPECT_FLOAT_EQ(object->instance->speed, -1.0f * -1.0f * -1.0f);
    SBObj_Destroy(object, 1);
}

TEST_F(SBObjTest, MirroredSwitchAndRewind)
{
    SBObj* object = Make();
    object->PlayPattern(5, 0);
    object->SetTime(5.0f);
    SBObj_SwitchPatternMirrored(object, 1, 0);
    EXPECT_EQ(object->instance->patternIndex, 1u);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 30.0f);
    object->instance->flags |= LayoutInstanceFlag_LoopTracks;
    EXPECT_EQ(SBObj_IsPatternEnded(object), 1);
    SBObj_SwitchPatternMirrored(object, 0, 1);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 0.0f);

    object->instance->speed = -1.0f;
    object->Pause();
    SBObj_Rewind(object);
    EXPECT_FLOAT_EQ(object->instance->frameTime, 20.0f);
    EXPECT_EQ(object->instance->flags & LayoutInstanceFlag_Paused, 0);
    object->SkipToEnd();
    EXPECT_FLOAT_EQ(object->instance->frameTime, 0.0f);
    SBObj_Destroy(object, 1);
}

TEST_F(SBObjTest, FadesTurnAroundAndNodesFreezeAtTheLastFrame)
{
    SBObj* object = Make();
    object->PlayPattern(5, 0);
    object->FadeIn();
    EXPECT_FLOAT_EQ(object->instance->alpha, 0.0f);
    object->instance->alpha = 0.4f;
    object->FadeOut(); // reverses the fade-in where it is
    EXPECT_FLOAT_EQ(object->instance->alpha, 0.4f);
    EXPECT_EQ(object->IsNotFadingOut(), 0);
    object->instance->alpha = 0.2f;
    object->FadeOut(); // twice: not restarted at 1
    EXPECT_FLOAT_EQ(object->instance->alpha, 0.2f);
    ASSERT_NE(object->SetNodeTime(2, 99.0f), nullptr);
    EXPECT_FLOAT_EQ(LayoutInstance_NodeOverride(object->instance, 2)->frozenFrame, 20.0f);
    object->SetNodeTime(2, -1.0f);
    EXPECT_EQ(LayoutInstance_NodeOverride(object->instance, 2)->bits & kLayoutNodeFrozen, 0u);
    EXPECT_EQ(object->SetNodeTime(77, 1.0f), nullptr);
    object->Hide();
    EXPECT_EQ(object->IsHidden(), 4);
    object->SetGroupExempt2(true);
    EXPECT_EQ(object->instance->groupBits, 4);
    SBObj_Destroy(object, 1);
}

TEST_F(SBObjTest, ADestroyedChildLeavesItsOwnersNodeFirst)
{
    SBObj* owner = Make();
    SBObj* child = Make();
    child->owner = owner;
    ASSERT_NE(owner->AttachChild(child->instance, 1, true, false), nullptr);
    LayoutInstance* carried = child->instance;
    EXPECT_EQ(owner->instance->attachments[0].other, carried);
    SBObj_Destroy(child, 1);
    EXPECT_EQ(owner->instance->attachments[0].other, nullptr);
    SBObj_Destroy(owner, 1);
}

TEST_F(SBObjTest, AnObjectWithoutInstanceIgnoresEveryOperation)
{
    DiagCapture diagnostics;
    SBObj empty;
    EXPECT_EQ(empty.PlayPattern(5, 0), E_FAIL);
    SBObj_PlayPatternReverse(&empty, 5, 0);
    SBObj_SwitchPatternMirrored(&empty, 1, 0);
    SBObj_Rewind(&empty);
    empty.FadeIn();
    empty.SetTime(3.0f);
    empty.PlayPatternContinue(5);
    EXPECT_EQ(empty.SetNodeTime(1, 1.0f), nullptr);
    EXPECT_EQ(empty.SetNodeText(1, "x"), -1);
    EXPECT_EQ(empty.IsPatternEnded(), 1);
    EXPECT_EQ(empty.IsHidden(), 4);
    EXPECT_EQ(empty.GetInstance(), nullptr);
    const std::string text = diagnostics.text();
    const std::string line = "without a layout instance";
    ASSERT_NE(text.find(line), std::string::npos);
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos); // said once
}

} // namespace
