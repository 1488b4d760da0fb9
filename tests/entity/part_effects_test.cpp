// The body-part effects of the character draw modules.
#include "effect/particle_emitter.h"
#include "entity/module/chara_draw.h"
#include "entity_fixture.h"

#include <cstring>

namespace
{

class PartEffectsTest : public EntityTest
{
protected:
    ParticleEmitter* NewEmitter()
    {
        auto* emitter = new ParticleEmitter;
        emitters.push_back(emitter);
        return emitter;
    }
    void TearDown() override
    {
        for (ParticleEmitter* e : emitters)
            Object_Destroy(e);
        CharaDraw_SetPartNameLookup(nullptr);
        CharaDraw_SetGlobalFlagSource(nullptr);
        EntityTest::TearDown();
    }
    static PartEffectEntry Entry(ParticleEmitter* emitter, bool active = true)
    {
        PartEffectEntry entry;
        entry.emitter.handle = emitter->handle;
        entry.present = 1;
        entry.active = active ? 1 : 0;
        return entry;
    }
    std::vector<ParticleEmitter*> emitters;
};

std::int32_t LookupArm(const char* name)
{
    return std::strcmp(name, "arm_l") == 0 ? 7 : 255;
}

std::uint32_t g_globalFlags = 0;
std::uint32_t GlobalFlags()
{
    return g_globalFlags;
}

TEST_F(PartEffectsTest, StopWithoutFadeStopsOnlyEmittersWithoutAnEndTime)
{
    auto* draw = new HumanDraw;
    ParticleEmitter* running = NewEmitter();
    ParticleEmitter* ending = NewEmitter();
    ParticleEmitter_SetEndTime(ending, 3.0f);
    ParticleEmitter* inactive = NewEmitter();
    ASSERT_TRUE(draw->AddPartEffect(7, Entry(running)));
    ASSERT_TRUE(draw->AddPartEffect(7, Entry(ending)));
    ASSERT_TRUE(draw->AddPartEffect(7, Entry(inactive, false)));
    draw->StopPartEffects(7, 0.0f);
    EXPECT_NE(running->flags & kEmitterFlagStop, 0u);
    EXPECT_EQ(ending->flags & kEmitterFlagStop, 0u) << "an emitter with an end time runs on";
    EXPECT_EQ(inactive->flags & kEmitterFlagStop, 0u) << "inactive entries take no part";
    EXPECT_EQ(draw->partEffects[7].count, 0);
    EXPECT_EQ(draw->partEffects[7].entries[0].emitter.handle, 0u) << "the entry forgets its emitter";

    ParticleEmitter* fading = NewEmitter();
    ASSERT_TRUE(draw->AddPartEffect(3, Entry(fading)));
    draw->StopPartEffects(3, 0.75f);
    EXPECT_EQ(fading->matrix.r[3].w, 0.75f);
    EXPECT_EQ(fading->flags & kEmitterFlagStop, 0u);
    EXPECT_EQ(draw->partEffects[3].entries[0].emitter.handle, 0u);
    EXPECT_FALSE(draw->AddPartEffect(46, Entry(fading)));
    Object_Destroy(draw);
}

TEST_F(PartEffectsTest, ShowAndHideByIndexNameAndAll)
{
    auto* draw = new HumanDraw;
    ParticleEmitter* arm = NewEmitter();
    ParticleEmitter* leg = NewEmitter();
    ParticleEmitter* off = NewEmitter();
    ASSERT_TRUE(draw->AddPartEffect(7, Entry(arm)));
    ASSERT_TRUE(draw->AddPartEffect(9, Entry(leg)));
    ASSERT_TRUE(draw->AddPartEffect(9, Entry(off, false)));
    draw->ShowPartEffectsByName("arm_l", 1);
    EXPECT_EQ(arm->flags & kEmitterFlagShown, 0u) << "without the part-name table no name is known";
    CharaDraw_SetPartNameLookup(&LookupArm);
    draw->ShowPartEffectsByName("arm_r", 1);
    EXPECT_EQ(arm->flags & kEmitterFlagShown, 0u) << "an unknown name gives part 255";
    draw->ShowPartEffectsByName("arm_l", 1);
    EXPECT_NE(arm->flags & kEmitterFlagShown, 0u);
    draw->ShowAllPartEffects(1);
    EXPECT_NE(leg->flags & kEmitterFlagShown, 0u);
    EXPECT_EQ(off->flags & kEmitterFlagShown, 0u);
    draw->ShowPartEffects(9, 0);
    EXPECT_EQ(leg->flags & kEmitterFlagShown, 0u);
    EXPECT_NE(arm->flags & kEmitterFlagShown, 0u);
    Object_Destroy(draw);
    EXPECT_NE(arm->flags & kEmitterFlagStop, 0u) << "the draw module's end releases its emitters";
}

TEST_F(PartEffectsTest, UpdateFollowsTheBonesAndTheGlobalFlag)
{
    auto* draw = new HumanDraw;
    Mat44 bones[2];
    Mat44_SetIdentity(&bones[0]);
    Mat44_SetIdentity(&bones[1]);
    bones[1].r[3] = Vec4{10, 0, 0, 1};
    draw->boneMatrices = bones;
    draw->boneCount = 2;
    ParticleEmitter* plain = NewEmitter();
    ParticleEmitter* local = NewEmitter();
    PartEffectEntry a = Entry(plain);
    a.bone = 1;
    a.parameters = Vec4{1, 2, 3, 0};
    a.value = 0.5f;
    PartEffectEntry b = Entry(local);
    b.bone = 1;
    b.useLocalTransform = 1;
    b.offset = Vec4{0, 2, 0, 1};
    ASSERT_TRUE(draw->AddPartEffect(0, a));
    ASSERT_TRUE(draw->AddPartEffect(0, b));
    CharaDraw_SetGlobalFlagSource(&GlobalFlags);
    g_globalFlags = 0;
    draw->UpdatePartEffects();
    EXPECT_EQ(plain->matrix.r[3].x, 10.0f);
    EXPECT_EQ(plain->parameters[0].y, 2.0f);
    EXPECT_EQ(plain->parameters[1].w, 0.5f);
    EXPECT_EQ(local->matrix.r[3].x, 10.0f);
    EXPECT_EQ(local->matrix.r[3].y, 2.0f) << "the local offset goes through the bone";
    EXPECT_NE(plain->flags & kEmitterFlagBodyPart, 0u);
    g_globalFlags = kGlobalFlagNoBodyPartEffects;
    draw->UpdatePartEffects();
    EXPECT_EQ(plain->flags & kEmitterFlagBodyPart, 0u);
    Object_Destroy(draw);
}

TEST_F(PartEffectsTest, RobotPartEffectsMoveToTheFreeListWhenStopped)
{
    auto* draw = new RobotDraw;
    ParticleEmitter* first = NewEmitter();
    ParticleEmitter* second = NewEmitter();
    ASSERT_TRUE(draw->AddPartEffect(4, first->handle));
    ASSERT_TRUE(draw->AddPartEffect(5, second->handle));
    draw->SetFlags28And29(1, 1);
    EXPECT_NE(first->flags & kEmitterFlagShown, 0u) << "the second flag setter shows every part effect";
    EXPECT_NE(second->flags & kEmitterFlagShown, 0u);
    draw->StopPartEffects(4, 0.0f);
    EXPECT_NE(first->flags & kEmitterFlagStop, 0u);
    ASSERT_NE(draw->freeEffects, nullptr);
    EXPECT_EQ(draw->liveEffects->part, 5);
    EXPECT_EQ(draw->liveEffects->next, nullptr);
    RobotPartEffect* reused = draw->freeEffects;
    ASSERT_TRUE(draw->AddPartEffect(6, second->handle));
    EXPECT_EQ(draw->liveEffects, reused) << "a stopped node is used again";
    draw->SetFlags28And29(0, 0);
    EXPECT_EQ(second->flags & kEmitterFlagShown, 0u);
    Object_Destroy(draw);
}

} // namespace
