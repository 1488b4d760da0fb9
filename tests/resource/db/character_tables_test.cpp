#include "db_test_support.h"
#include "resource/db/character_tables.h"

using dbtest::Parse;

namespace character_tables_test
{

DbRow Character(std::uint32_t id)
{
    return {DbWord(id), DbText(""), DbText("m"), DbText(""), DbWord(0), DbWord(0), DbHalf(id), DbByte(0)};
}

DbRow Human(std::uint32_t characterId, std::uint32_t number, std::uint8_t attackIndex)
{
    return {DbWord(characterId), DbWord(0),      DbWord(1),           DbText("a"), DbText(""),
            DbText("c"),         DbHalf(number), DbByte(attackIndex), DbByte(2),   DbByte(3)};
}

DbRow Robot(std::uint32_t characterId, std::uint8_t kind)
{
    const float m[5] = {0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    return DbRobotRow(characterId, kind, 0, m);
}

TEST(CharacterTables, LinksFillTheHumanAndRobotPointers)
{
    auto characters = Parse<CharacterParamDb>({Character(1), Character(2), Character(3)});
    auto humans = Parse<HumanParamDb>({Human(1, 0, 4), Human(99, 1, 0)}, true);
    auto robots = Parse<RobotParamDb>({Robot(2, 0), Robot(98, 1)}, true);
    ASSERT_EQ(humans->result(), S_OK);
    ASSERT_EQ(robots->result(), S_OK);
    HumanParamDb_LinkCharacters(characters->get(), humans->get());
    RobotParamDb_LinkCharacters(characters->get(), robots->get());
    const CharacterParam* human = CharacterParamDb_Find(characters->get(), 1);
    const CharacterParam* robot = CharacterParamDb_Find(characters->get(), 2);
    const CharacterParam* neither = CharacterParamDb_Find(characters->get(), 3);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->human, humans->get()->Record<HumanParam>(0));
    EXPECT_EQ(human->robot, nullptr);
    EXPECT_EQ(robot->robot, robots->get()->Record<RobotParam>(0));
    EXPECT_EQ(robot->human, nullptr);
    EXPECT_EQ(neither->robot, nullptr);
    EXPECT_EQ(neither->human, nullptr);
    // Records 99 and 98 have no character: they stay unlinked and nothing else changes.
    EXPECT_EQ(CharacterParamDb_Find(characters->get(), 99), nullptr);
}

TEST(CharacterTables, HumanRecordsByNumberAndRobotRecordsByKind)
{
    auto humans = Parse<HumanParamDb>({Human(1, 7, 2), Human(2, 3, 1)});
    const HumanParam* seven = HumanParamDb_Find(humans->get(), 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->characterId, 1u);
    EXPECT_EQ(seven->attackIndex, 2);
    EXPECT_EQ(seven->names[1], nullptr);
    EXPECT_STREQ(seven->names[2], "c");
    EXPECT_EQ(HumanParamDb_Find(humans->get(), 4), nullptr);

    auto robots = Parse<RobotParamDb>({Robot(10, 0), Robot(11, 1), Robot(12, 1)}, true);
    EXPECT_EQ(RobotParamDb_FindByKind(robots->get(), 1)->characterId, 11u) << "the byte index holds the first";
    EXPECT_EQ(RobotParamDb_AtKind(robots->get(), 2)->characterId, 12u) << "by position reaches both";
    EXPECT_EQ(RobotParamDb_AtKind(robots->get(), 3), nullptr);
    const RobotParam* r = RobotParamDb_AtKind(robots->get(), 0);
    EXPECT_FLOAT_EQ(RobotParam_Multiplier(r, 2, false), 1.5f);
    EXPECT_FLOAT_EQ(RobotParam_Multiplier(r, 7, false), 1.0f);
    EXPECT_FLOAT_EQ(RobotParam_Multiplier(r, 0, true), 3.0f);
    EXPECT_EQ(r->bytes[5], 9) << "the last six bytes are kept unchanged";
}

TEST(CharacterTables, SubstituteAndReacmataRecords)
{
    auto subs = Parse<CharacterSubstituteDb>({{DbWord(5), DbWord(4)}}, true);
    ASSERT_EQ(subs->get()->count, 1u);
    EXPECT_EQ(subs->get()->Record<CharacterSubstitute>(0)->substituteId, 4u);
    auto reac = Parse<ReacmataMasterDb>({{DbByte(3), DbWord(300), DbWord(0x01020304)}}, true);
    const auto* r = reac->get()->Record<ReacmataRecord>(0);
    EXPECT_EQ(r->index, 3);
    EXPECT_EQ(r->characterId, 300u);
    EXPECT_EQ(r->value, 0x01020304u);
}

} // namespace character_tables_test
