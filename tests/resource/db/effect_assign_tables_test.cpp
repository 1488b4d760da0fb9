#include "core/shared_random.h"
#include "db_test_support.h"
#include "resource/db/effect_assign_tables.h"

using dbtest::Parse;

namespace effect_assign_tables_test
{

TEST(EffectAssignTables, MaterialEffectExactBeatsTheLastDefault)
{
    auto t = Parse<MaterialEffectDb>(
        {
            {DbWord(1), DbByte(0), DbText("default_a")},
            {DbWord(1), DbByte(0), DbText("default_b")},
            {DbWord(1), DbByte(7), DbText("exact")},
            {DbWord(2), DbByte(7), DbText("other_class")},
        },
        true);
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_STREQ(MaterialEffect_Find(t->get(), 1, 7), "exact");
    EXPECT_STREQ(MaterialEffect_Find(t->get(), 1, 7 | 0x400), "exact") << "the material is 10 bits";
    EXPECT_STREQ(MaterialEffect_Find(t->get(), 1, 3), "default_b") << "the last default wins";
    EXPECT_EQ(MaterialEffect_Find(t->get(), 3, 7), nullptr);
}

TEST(EffectAssignTables, MaterialsThirteenAndSeventeenMakeNoEffectWithoutAName)
{
    auto effects = Parse<MaterialEffectDb>({{DbWord(1), DbByte(5), DbText("e5")}});
    auto wpcat = Parse<MaterialEffectWpcatDb>({{DbByte(2), DbByte(17), DbText("wp17")}});
    const char* name = "untouched";
    EXPECT_TRUE(MaterialEffect_Resolve(effects->get(), wpcat->get(), 1, 2, 5, &name));
    EXPECT_STREQ(name, "e5");
    EXPECT_TRUE(MaterialEffect_Resolve(effects->get(), wpcat->get(), 1, 2, 17, &name));
    EXPECT_STREQ(name, "wp17") << "the weapon-category table names it";
    EXPECT_FALSE(MaterialEffect_Resolve(effects->get(), wpcat->get(), 1, 3, 17, &name));
    EXPECT_FALSE(MaterialEffect_Resolve(effects->get(), wpcat->get(), 1, 3, 13, &name));
    EXPECT_TRUE(MaterialEffect_Resolve(effects->get(), wpcat->get(), 1, 3, 12, &name));
    EXPECT_EQ(name, nullptr) << "other materials still start the effect, without a name";
}

TEST(EffectAssignTables, CharacterSoundRunsThroughTheRemap)
{
    auto t = Parse<CharaSeAssignDb>(
        {
            {DbWord(4), DbByte(1), DbText("a"), DbByte(0), DbWord(100)},
            {DbWord(4), DbByte(1), DbText("b"), DbByte(0), DbWord(101)},
            {DbWord(4), DbByte(2), DbText("c"), DbByte(0), DbWord(102)},
        },
        true);
    std::uint32_t run = 0;
    EXPECT_EQ(CharaSeAssign_FindSound(t->get(), 4, 1, &run), 100);
    EXPECT_EQ(run, 2u);
    EXPECT_EQ(CharaSeAssign_FindSound(t->get(), 4, 3, &run), -1);
    EXPECT_EQ(run, 0u);
    ResourceServiceHooks hooks;
    hooks.characterRemapId = [](std::uint32_t id) { return id == 5 ? 4u : id; };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_EQ(CharaSeAssign_FindSound(t->get(), 5, 2), 102);
}

TEST(EffectAssignTables, ObjectSoundAndBulletMark)
{
    auto sounds = Parse<ObjectSeWpcatDb>({{DbWord(300), DbByte(1), DbByte(2), DbByte(0), DbByte(0)}}, true);
    EXPECT_EQ(ObjectSeWpcat_FindSound(sounds->get(), 1, 2), 300u);
    EXPECT_EQ(ObjectSeWpcat_FindSound(sounds->get(), 2, 1), 0u);
    auto marks = Parse<Fixed12Db>(
        {
            {DbFloat(1.0f), DbFloat(3.0f), DbByte(4), DbByte(2), DbByte(0), DbByte(0)},
            {DbFloat(1.0f), DbFloat(3.0f), DbByte(6), DbByte(9), DbByte(0), DbByte(0)},
        },
        true);
    float size = 0;
    std::uint8_t set = 0;
    const std::uint32_t next = SharedRandom_Step(SharedRandom_State());
    ASSERT_TRUE(Bullmark_Pick(marks->get(), 4, &size, &set));
    EXPECT_EQ(set, 2);
    EXPECT_FLOAT_EQ(size, 1.0f + 2.0f * static_cast<float>(next & 0xFFFFu) / 65535.0f);
    EXPECT_FALSE(Bullmark_Pick(marks->get(), 6, &size, &set)) << "mark set 9 makes no mark";
    EXPECT_FALSE(Bullmark_Pick(marks->get(), 5, &size, &set));
}

TEST(EffectAssignTables, ObjectEffectRangesPerType)
{
    auto t = Parse<ObjectEffectWpcatDb>({
        {DbByte(2), DbText("a"), DbByte(1), DbByte(0)},
        {DbByte(2), DbText("b"), DbByte(1), DbByte(1)},
        {DbByte(2), DbText("c"), DbByte(1), DbByte(0)},
        {DbByte(40), DbText("bad"), DbByte(1), DbByte(0)},
        {DbByte(5), DbText("d"), DbByte(1), DbByte(0)},
    });
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->firstOfType[2], 0);
    EXPECT_EQ(t->get()->countOfType[2], 3);
    EXPECT_EQ(t->get()->firstOfType[5], 4);
    EXPECT_EQ(t->get()->countOfType[5], 1);
    const char* names[4] = {};
    ASSERT_EQ(ObjectEffectWpcat_Collect(t->get(), 2, 1, 0, names, 4), 2u);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "c");
    EXPECT_EQ(ObjectEffectWpcat_Collect(t->get(), 3, 1, 0, names, 4), 0u) << "a type without records";
    EXPECT_EQ(ObjectEffectWpcat_Collect(t->get(), 40, 1, 0, names, 4), 0u);

    auto empty = Parse<ObjectEffectWpcatDb>({});
    for (int type = 0; type < kObjectTypeCount; ++type)
    {
        EXPECT_EQ(empty->get()->firstOfType[type], 0);
        EXPECT_EQ(empty->get()->countOfType[type], 0);
    }
}

TEST(EffectAssignTables, BlastBlurOrderAndCameraTypeFour)
{
    auto t = Parse<BlastBlurDb>({{DbByte(3), DbFloat(1), DbFloat(2), DbFloat(3), DbFloat(4), DbFloat(5)}}, true);
    float out[5] = {};
    ASSERT_TRUE(BlastBlur_Find(t->get(), 3, out));
    EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{2, 1, 3, 4, 5}));
    EXPECT_FALSE(BlastBlur_Find(t->get(), 4, out));
    ResourceServiceHooks hooks;
    static std::int32_t cameraType = 4;
    hooks.currentCameraType = [] { return cameraType; };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_FALSE(BlastBlur_Find(t->get(), 3, out));
    cameraType = 2;
    EXPECT_TRUE(BlastBlur_Find(t->get(), 3, out));
}

} // namespace effect_assign_tables_test
