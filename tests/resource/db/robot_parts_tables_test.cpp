#include "db_test_support.h"
#include "render/robot_parts_status.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/robot_parts_tables.h"

#include <cstddef>
#include <vector>

using dbtest::Parse;

namespace robot_parts_tables_test
{

DbRow Tex(const char* from, std::uint8_t variation)
{
    return {DbText(from), DbText("to"), DbByte(variation)};
}

DbRow Status(const char* kindName, const char* part, std::uint8_t kind, std::uint8_t f1, std::uint8_t f2, float r)
{
    DbRow row = {DbText(kindName), DbText(part), DbByte(kind), DbByte(1), DbByte(f1), DbByte(f2), DbByte(2)};
    for (int i = 0; i < 35; ++i)
        row.push_back(DbFloat(static_cast<float>(i)));
    row.insert(row.end(), {DbHalf(10), DbHalf(20), DbHalf(30), DbByte(3), DbFloat(r)});
    return row;
}

TEST(RobotPartsTables, VariationGroupsAreConsecutiveRunsAndALookupFindsTheFirst)
{
    auto t = Parse<RobotVariationTexDb>({Tex("a", 3), Tex("b", 3), Tex("c", 5), Tex("d", 3)}, true);
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->map.count, 3) << "two nodes for 3, one for 5";
    const RobotTextureSwapList* three = RobotVariationTex_Find(t->get(), 3);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->count, 2u);
    NameKey b;
    NameKey_FromString("b", &b);
    EXPECT_TRUE(NameKey_Equal(three->elements[1].fromName, b));
    EXPECT_EQ(RobotVariationTex_Find(t->get(), 5)->count, 1u);
    EXPECT_EQ(RobotVariationTex_Find(t->get(), 4), nullptr);
    EXPECT_EQ(t->get()->buffer, nullptr) << "the image is not kept";

    auto minus = Parse<RobotVariationMinusDb>({{DbWord(0x01020304), DbByte(2), DbByte(7), DbByte(8)}}, true);
    const RobotVariationValueList* list = RobotVariationMinus_Find(minus->get(), 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->elements[0].value, 0x01020304u);
    EXPECT_EQ(list->elements[0].b, 8);
}

TEST(RobotPartsTables, VariationMasterCheck)
{
    auto t = Parse<RobotVariationMasterDb>({{DbText(""), DbByte(4), DbByte(1)}, {DbText(""), DbByte(4), DbByte(2)}});
    EXPECT_EQ(RobotVariationMaster_Check(t->get(), 9, 0), 1) << "variation 0 always passes";
    EXPECT_EQ(RobotVariationMaster_Check(t->get(), 1, 4), 1);
    EXPECT_EQ(RobotVariationMaster_Check(t->get(), 2, 4), 0) << "only the first node of the variation counts";
    EXPECT_EQ(RobotVariationMaster_Check(t->get(), 1, 5), 0);
}

TEST(RobotPartsTables, FormLengthRunsThroughTheFirstEndMarker)
{
    auto t = Parse<RobotFormMasterDb>({{DbText("a"), DbByte(0), DbByte(4)},
                                       {DbText("b"), DbByte(0), DbByte(5)},
                                       {DbText("c"), DbByte(0), DbByte(0xFF)},
                                       {DbText("d"), DbByte(0), DbByte(6)}});
    ASSERT_EQ(t->get()->formCount, 3);
    EXPECT_EQ(t->get()->forms[2], 0xFF);
    std::vector<DbRow> many(300, DbRow{DbText(""), DbByte(0), DbByte(1)});
    auto big = Parse<RobotFormMasterDb>(many);
    EXPECT_EQ(big->get()->formCount, 255) << "at most 255 forms";
}

TEST(RobotPartsTables, NumRowsDeclareGroupsAndOtherRowsFillThem)
{
    auto part = [](const char* name, std::uint8_t group, std::uint8_t index, std::uint8_t c)
    { return DbRow{DbText(name), DbText(""), DbByte(group), DbByte(index), DbByte(c), DbByte(c), DbByte(c)}; };
    auto t = Parse<RobotPartsMasterDb>({part("NUM_B", 2, 4, 0), part("arm", 2, 1, 7), part("leg", 2, 4, 8),
                                        part("head", 1, 0, 9), part("skip", 0xFF, 0, 1)});
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->groupCount, 3);
    EXPECT_EQ(t->get()->groups[2].count, 4);
    const RobotPartRecord* arm = RobotPartsMaster_Part(t->get(), 2, 1);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->c, 7);
    NameKey key;
    NameKey_FromString("arm", &key);
    EXPECT_TRUE(NameKey_Equal(arm->name, key));
    const RobotPartRecord* unfilled = RobotPartsMaster_Part(t->get(), 2, 0);
    EXPECT_EQ(unfilled->name.sum, 0);
    EXPECT_EQ(unfilled->c, 0xFF);
    EXPECT_EQ(RobotPartsMaster_Part(t->get(), 2, 4), nullptr) << "index 4 is past the declared 4, the row skipped";
    EXPECT_EQ(RobotPartsMaster_Part(t->get(), 1, 0), nullptr) << "group 1 was never declared";
}

TEST(RobotPartsTables, PartStatusRecordsAndKindEntries)
{
    auto t = Parse<RobotPartsStatusDb>({Status("warden", "core", 3, 1, 1, 0.0f), Status("warden", "leg", 3, 0, 1, 4.0f),
                                        Status("bad", "x", 40, 0, 0, 1.0f), Status("hound", "core", 0, 1, 0, 2.0f)},
                                       true);
    ASSERT_EQ(t->result(), S_OK);
    const RobotPartsKindEntry& kind = t->get()->kinds[3];
    ASSERT_EQ(kind.partCount, 2u);
    EXPECT_EQ(kind.first, &t->get()->parts[0]);
    NameKey warden;
    NameKey_FromString("warden", &warden);
    EXPECT_TRUE(NameKey_Equal(kind.kindName, warden));
    EXPECT_EQ(kind.first[0].flags, 0xC0000000u);
    EXPECT_EQ(kind.first[1].flags, 0x40000000u);
    EXPECT_FLOAT_EQ(kind.first[0].t, 1.0f) << "r 0 is taken as 2";
    EXPECT_FLOAT_EQ(kind.first[1].t, 0.5f);
    EXPECT_FLOAT_EQ(kind.first[0].values[13].y, 27.0f);
    EXPECT_FLOAT_EQ(kind.first[0].pair.x, 28.0f);
    EXPECT_FLOAT_EQ(kind.first[0].s, 34.0f);
    EXPECT_EQ(kind.first[0].h3, 30);
    EXPECT_EQ(t->get()->kinds[0].partCount, 1u);

    ASSERT_EQ(RobotPartsStatus_Build(t->get()), 2u);
    const RobotPartsStatus* status = RobotPartsStatus_Get(3);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->partCount, 2u);
    EXPECT_FLOAT_EQ(status->parts[1].t, 0.5f);
    EXPECT_EQ(RobotPartsStatus_Get(1), nullptr);
    RobotPartsStatus_FreeAll();
    EXPECT_EQ(RobotPartsStatus_Get(3), nullptr);
}

// The part status and symbol tag tables built from decoded rows: every cut of an image,
// wherever the cut row is, fails the table and leaves none of it, and a
// second parse of the whole image (over the failed one) builds it as a first parse does.
TEST(RobotPartsTables, CutImagesLeaveNothingOfTheTable)
{
    const std::vector<DbRow> status = {Status("warden", "core", 3, 1, 1, 0.0f), Status("warden", "leg", 3, 0, 1, 4.0f),
                                       Status("hound", "core", 0, 1, 0, 2.0f)};
    const std::vector<DbRow> tags = {{DbText("BTN_A"), DbByte(1), DbByte(2), DbByte(3), DbByte(4)},
                                     {DbText("BTN_B"), DbByte(5), DbByte(6), DbByte(7), DbByte(8)}};
    for (bool bigEndian : {false, true})
    {
        const std::vector<std::uint8_t> statusImage = DbTable_Write(status, bigEndian);
        const std::vector<std::uint8_t> tagImage = DbTable_Write(tags, bigEndian);
        for (std::size_t cut = 1; cut + kParamTableHeaderSize <= statusImage.size(); ++cut)
        {
            std::vector<std::uint8_t> image(statusImage.begin(), statusImage.end() - static_cast<std::ptrdiff_t>(cut));
            dbtest::Parsed<RobotPartsStatusDb> t(image);
            ASSERT_EQ(t.result(), E_FAIL) << cut;
            EXPECT_EQ(t->parts, nullptr);
            EXPECT_EQ(t->partCount, 0u);
            for (const RobotPartsKindEntry& kind : t->kinds)
                ASSERT_EQ(kind.partCount, 0u) << cut;
            std::vector<std::uint8_t> whole = statusImage;
            ASSERT_EQ(t->Parse(whole.data(), static_cast<std::uint32_t>(whole.size())), S_OK);
            EXPECT_EQ(t->kinds[3].partCount, 2u);
            EXPECT_EQ(t->kinds[0].first, &t->parts[2]);
        }
        for (std::size_t cut = 1; cut + kParamTableHeaderSize <= tagImage.size(); ++cut)
        {
            std::vector<std::uint8_t> image(tagImage.begin(), tagImage.end() - static_cast<std::ptrdiff_t>(cut));
            dbtest::Parsed<FontKigouTagDb> t(image);
            ASSERT_EQ(t.result(), E_FAIL) << cut;
            EXPECT_EQ(t->tags, nullptr);
            EXPECT_EQ(t->tagCount, 0u);
        }
    }
}

} // namespace robot_parts_tables_test
