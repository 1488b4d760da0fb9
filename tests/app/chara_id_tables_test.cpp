// The character id tables: built from small character, human, robot, reacmata and substitute tables
// written by the table writer, then read through every lookup.
#include "app/chara_id_tables.h"
#include "core/heap.h"
#include "resource/db/character_tables.h"
#include "resource/db/db_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace chara_id_tables_test
{

using dbtest::Parse;
using dbtest::Parsed;

DbRow Character(std::uint32_t id, const std::string& model)
{
    return {DbWord(id), DbText(""), DbText(model), DbText(""), DbWord(0), DbWord(0), DbHalf(0), DbByte(0)};
}

DbRow Human(std::uint32_t characterId, std::uint32_t number)
{
    return {DbWord(characterId), DbWord(0),      DbWord(1), DbText(""), DbText(""),
            DbText(""),          DbHalf(number), DbByte(0), DbByte(2),  DbByte(3)};
}

DbRow Robot(std::uint32_t characterId, std::uint8_t kind)
{
    const float m[5] = {1, 1, 1, 1, 1};
    return DbRobotRow(characterId, kind, 0, m);
}

// Characters 1 (human 4), 2 (human 237: past the class table), 3 and 7 (both robots of kind 0),
// 4 (robot kind 1), 5 (robot kind 40: past the type table), 6 (human 5 and robot kind 2), 8 (neither).
class CharaIdTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        characters =
            Parse<CharacterParamDb>({Character(1, "chara/PL_Aren.gmd"), Character(2, "pl_bex"),
                                     Character(3, "rb_warden"), Character(4, "rb_strider"), Character(5, "rb_huge"),
                                     Character(6, "pl_both"), Character(7, "rb_warden2"), Character(8, "")});
        humans = Parse<HumanParamDb>({Human(1, 4), Human(2, 237), Human(6, 5)});
        robots = Parse<RobotParamDb>({Robot(3, 0), Robot(4, 1), Robot(6, 2), Robot(5, 40), Robot(7, 0)});
        ASSERT_EQ(characters->result(), S_OK);
        HumanParamDb_LinkCharacters(characters->get(), humans->get());
        RobotParamDb_LinkCharacters(characters->get(), robots->get());
    }
    void TearDown() override { CharaIdTables_Build(nullptr, nullptr, nullptr); }

    void Build(const std::vector<DbRow>& reacmataRows, const std::vector<DbRow>& substituteRows)
    {
        reacmata = Parse<ReacmataMasterDb>(reacmataRows);
        substitutes = Parse<CharacterSubstituteDb>(substituteRows);
        CharaIdTables_Build(characters->get(), reacmata->get(), substitutes->get());
    }

    std::unique_ptr<Parsed<CharacterParamDb>> characters;
    std::unique_ptr<Parsed<HumanParamDb>> humans;
    std::unique_ptr<Parsed<RobotParamDb>> robots;
    std::unique_ptr<Parsed<ReacmataMasterDb>> reacmata;
    std::unique_ptr<Parsed<CharacterSubstituteDb>> substitutes;
};

TEST_F(CharaIdTablesTest, ClassesFromHumansTypesFromRobots)
{
    Build({}, {});
    EXPECT_EQ(CharaId_ToClassId(1), 4);
    EXPECT_EQ(ClassId_ToCharaId(4), 1);
    EXPECT_EQ(CharaId_ToTypeIndex(1), kCharaTypeNone);
    EXPECT_EQ(CharaId_ToTypeIndex(4), 1);
    EXPECT_EQ(TypeIndex_ToCharaId(1), 4);
    // Both entries: the class tables only.
    EXPECT_EQ(CharaId_ToClassId(6), 5);
    EXPECT_EQ(CharaId_ToTypeIndex(6), kCharaTypeNone);
    EXPECT_EQ(TypeIndex_ToCharaId(2), kCharaNone);
    // Two characters of one type: the later id holds the type.
    EXPECT_EQ(TypeIndex_ToCharaId(0), 7);
    EXPECT_EQ(CharaId_ToClassId(8), kCharaNone);
    EXPECT_EQ(CharaId_ToTypeIndex(8), kCharaTypeNone);
}

TEST_F(CharaIdTablesTest, OutOfRangeClassesAndTypesWriteNothing)
{
    Build({}, {});
    EXPECT_EQ(CharaId_ToClassId(2), kCharaNone);
    EXPECT_EQ(CharaId_ToTypeIndex(5), kCharaTypeNone);
    // Nothing spilled into the neighbouring tables' first entries either.
    const CharaIdTables& t = CharaIdTables_Get();
    for (std::uint32_t type = 0; type < kCharaTypeCount; ++type)
        EXPECT_EQ(t.typeRemap[type], type);
    EXPECT_EQ(t.charaToType[0], kCharaTypeNone);
    EXPECT_EQ(t.charaToVariant[0], kCharaTypeNone);
}

struct NoneCase
{
    const char* name;
    std::function<std::uint32_t(std::uint32_t)> lookup;
    std::uint32_t none;
};

TEST_F(CharaIdTablesTest, IdsPastTheTablesAreNoneEverywhere)
{
    Build({{DbByte(1), DbWord(3), DbWord(0)}}, {{DbWord(3), DbWord(4)}});
    const NoneCase cases[] = {
        {"CharaId_ToClassId", [](std::uint32_t v) { return CharaId_ToClassId(v); }, kCharaNone},
        {"ClassId_ToCharaId", [](std::uint32_t v) { return ClassId_ToCharaId(v); }, kCharaNone},
        {"CharaId_ToTypeIndex", [](std::uint32_t v) { return CharaId_ToTypeIndex(v); }, kCharaTypeNone},
        {"CharaId_ToVariant", [](std::uint32_t v) { return CharaId_ToVariant(v); }, kCharaTypeNone},
        {"TypeIndex_ToCharaId", [](std::uint32_t v) { return TypeIndex_ToCharaId(v); }, kCharaNone},
        {"TypeIndex_Remap", [](std::uint32_t v) { return TypeIndex_Remap(v); }, kCharaTypeNone},
        {"CharaDb_GetClass", [](std::uint32_t v) { return CharaDb_GetClass(v); }, kCharaTypeNone},
        {"ParamDb_CharaTypeIndex", [](std::uint32_t v) { return ParamDb_CharaTypeIndex(v); }, kCharaTypeNone},
    };
    for (const NoneCase& c : cases)
        for (std::uint32_t id : {301u, 0xFFFFu, 0xFFFFFFFFu})
            EXPECT_EQ(c.lookup(id), c.none) << c.name << " " << id;
    EXPECT_EQ(ClassId_ToCharaId(237), kCharaNone);
    EXPECT_EQ(TypeIndex_ToCharaId(40), kCharaNone);
    EXPECT_EQ(TypeIndex_Remap(255), kCharaTypeNone);
    // Out of range is passed through unchanged.
    EXPECT_EQ(CharaDb_RemapId(301), 301);
    EXPECT_EQ(CharaDb_RemapId(0xFFFF), 0xFFFF);
}

TEST_F(CharaIdTablesTest, RemapFollowsTheSubstitutes)
{
    // 4 (type 1) stands in for 3 (type 0); the source 1 has no type and 99 is no character: both
    // write nothing (a source without a type would otherwise write at 255).
    Build({}, {{DbWord(3), DbWord(4)}, {DbWord(1), DbWord(3)}, {DbWord(99), DbWord(4)}});
    EXPECT_EQ(TypeIndex_Remap(0), 1);
    EXPECT_EQ(TypeIndex_Remap(1), 1);
    EXPECT_EQ(CharaDb_RemapId(3), 4);
    EXPECT_EQ(CharaDb_RemapId(7), 4);
    // A type that remaps to itself gives the id registered for it, which may be another character.
    Build({}, {});
    EXPECT_EQ(CharaDb_RemapId(3), 7);
    // No type: unchanged.
    EXPECT_EQ(CharaDb_RemapId(1), 1);
    EXPECT_EQ(CharaDb_RemapId(8), 8);
    // A substitute whose target has no type leaves the remapped type none.
    Build({}, {{DbWord(4), DbWord(1)}});
    EXPECT_EQ(TypeIndex_Remap(1), kCharaTypeNone);
    EXPECT_EQ(CharaDb_RemapId(4), kCharaNone);
    EXPECT_EQ(CharaIdTables_TypeRemap()[1], kCharaTypeNone);
}

TEST_F(CharaIdTablesTest, VariantsAndNames)
{
    Build({{DbByte(1), DbWord(3), DbWord(0)}, {DbByte(7), DbWord(4), DbWord(0)}, {DbByte(0), DbWord(400), DbWord(0)}},
          {});
    EXPECT_EQ(CharaId_ToVariant(3), 1);
    EXPECT_EQ(CharaIdTables_Get().variantToChara[1], 3);
    // Variant 7 has no variant word; character 400 no entry.
    EXPECT_EQ(CharaId_ToVariant(4), 7);
    EXPECT_EQ(CharaIdTables_Get().variantToChara[0], kCharaNone);
    EXPECT_EQ(CharaIdTables_Get().variantToChara[2], kCharaNone);

    // The model's base name, any case; no folder or extension in the key.
    EXPECT_EQ(CharaId_FindByName("pl_aren"), 1);
    EXPECT_EQ(CharaId_FindByName("PL_AREN"), 1);
    EXPECT_EQ(CharaId_FindByName("rb_strider"), 4);
    EXPECT_EQ(CharaType_FindByName("rb_strider"), 1);
    EXPECT_EQ(CharaType_FindByName("pl_aren"), kCharaTypeNone);
    EXPECT_EQ(CharaId_FindByName("chara/pl_aren.gmd"), kCharaNone);
    EXPECT_EQ(CharaId_FindByName("nobody"), kCharaNone);
    EXPECT_EQ(CharaId_FindByName(nullptr), kCharaNone);
    EXPECT_EQ(CharaIdTables_Get().byNameCount, 7u);
}

// A table out of id order, with an id twice and ids past 300: each id counts once, by its first record
// in file order, as a look-up of every id would find it; ids past the tables are skipped.
TEST_F(CharaIdTablesTest, EachIdCountsOnceByItsFirstRecord)
{
    characters = Parse<CharacterParamDb>({Character(9, "pl_first"), Character(301, "pl_past"), Character(3, "rb_x"),
                                          Character(9, "pl_second"), Character(0, "pl_zero"),
                                          Character(0xFFFF, "pl_far"), Character(300, "pl_last")});
    ASSERT_EQ(characters->result(), S_OK);
    Build({}, {});
    EXPECT_EQ(CharaId_FindByName("pl_first"), 9);
    EXPECT_EQ(CharaId_FindByName("pl_second"), kCharaNone);
    EXPECT_EQ(CharaId_FindByName("pl_zero"), 0);
    EXPECT_EQ(CharaId_FindByName("rb_x"), 3);
    EXPECT_EQ(CharaId_FindByName("pl_last"), 300);
    EXPECT_EQ(CharaId_FindByName("pl_past"), kCharaNone);
    EXPECT_EQ(CharaId_FindByName("pl_far"), kCharaNone);
    EXPECT_EQ(CharaIdTables_Get().byNameCount, 4u);
}

TEST_F(CharaIdTablesTest, ARebuildForgetsTheFirst)
{
    Build({{DbByte(1), DbWord(3), DbWord(0)}}, {{DbWord(3), DbWord(4)}});
    CharaIdTables_Build(nullptr, nullptr, nullptr);
    EXPECT_EQ(CharaId_ToClassId(1), kCharaNone);
    EXPECT_EQ(CharaId_ToVariant(3), kCharaTypeNone);
    EXPECT_EQ(TypeIndex_Remap(0), 0);
    EXPECT_EQ(CharaId_FindByName("pl_aren"), kCharaNone);
}

} // namespace chara_id_tables_test
