#include "db_test_support.h"
#include "resource/db/human_parts_tables.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using dbtest::Parse;

namespace human_parts_tables_test
{

NameKey Key(const char* text)
{
    NameKey key;
    NameKey_FromString(text, &key);
    return key;
}

DbRow Person(std::uint8_t key)
{
    DbRow row = {DbText("p"), DbByte(key), DbHalf(1)};
    for (int i = 0; i < 4; ++i)
        row.push_back(DbWord(10u + static_cast<std::uint32_t>(i)));
    for (int i = 0; i < 4; ++i)
        row.push_back(DbFloat(0.5f + static_cast<float>(i)));
    row.insert(row.end(), {DbHalf(2), DbHalf(3), DbByte(4), DbByte(5), DbByte(6), DbByte(7)});
    return row;
}

TEST(HumanPartsTables, AssignmentsGroupedByHumanNumber)
{
    auto t = Parse<HumanPartsAssignDb>({{DbHalf(5), DbByte(1), DbByte(2)},
                                        {DbHalf(5), DbByte(3), DbByte(4)},
                                        {DbHalf(237), DbByte(9), DbByte(9)},
                                        {DbHalf(0), DbByte(5), DbByte(6)}},
                                       true);
    ASSERT_EQ(t->result(), S_OK);
    const HumanPartsRange* five = HumanPartsAssign_Find(t->get(), 5);
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(five->count, 2u);
    const auto* pairs = static_cast<const HumanPartsPair*>(five->first);
    EXPECT_EQ(pairs[1].a, 3);
    EXPECT_EQ(HumanPartsAssign_Find(t->get(), 0)->count, 1u);
    EXPECT_EQ(HumanPartsAssign_Find(t->get(), 237), nullptr) << "numbers above 236 are dropped";
    auto tex = Parse<HumanPartsAssignTexDb>({{DbHalf(1), DbText("a"), DbText("")}});
    const auto* swap = static_cast<const HumanTextureSwap*>(HumanPartsAssign_Find(tex->get(), 1)->first);
    EXPECT_TRUE(NameKey_Equal(swap->fromName, Key("a")));
    EXPECT_EQ(swap->toName.sum, 0) << "an absent name is the zero key";
}

// Numbers met in any order, the range in use growing down and up: every number finds its own rows
// in file order, and every other number finds nothing.
TEST(HumanPartsTables, EveryNumberFindsItsRowsWhateverOrderTheyCameIn)
{
    const std::uint16_t numbers[] = {50, 10, 200, 10, 236, 0, 120, 50, 236, 3, 0, 199};
    std::vector<DbRow> rows;
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        rows.push_back({DbHalf(numbers[i]), DbByte(static_cast<std::uint8_t>(i)), DbByte(numbers[i] & 0xFF)});
    for (bool bigEndian : {false, true})
    {
        auto t = Parse<HumanPartsAssignDb>(rows, bigEndian);
        ASSERT_EQ(t->result(), S_OK);
        for (std::uint32_t h = 0; h < kHumanNumberCount + 2; ++h)
        {
            std::vector<std::uint8_t> expected;
            for (std::size_t i = 0; i < std::size(numbers); ++i)
                if (numbers[i] == h)
                    expected.push_back(static_cast<std::uint8_t>(i));
            const HumanPartsRange* range = HumanPartsAssign_Find(t->get(), h);
            if (expected.empty())
            {
                EXPECT_EQ(range, nullptr) << h;
                continue;
            }
            ASSERT_NE(range, nullptr) << h;
            ASSERT_EQ(range->count, expected.size()) << h;
            const auto* pairs = static_cast<const HumanPartsPair*>(range->first);
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(pairs[k].a, expected[k]) << h;
        }
    }
}

TEST(HumanPartsTables, PartNamesByNumberPersonsEffectsAndCategories)
{
    auto names =
        Parse<HumanPartsMasterDb>({{DbText("head"), DbByte(1)}, {DbText("body"), DbByte(0)}, {DbText("x"), DbByte(3)}});
    EXPECT_TRUE(NameKey_Equal(names->get()->names[1], Key("head")));
    EXPECT_TRUE(NameKey_Equal(names->get()->names[0], Key("body")));

    std::vector<DbRow> people;
    for (int i = 0; i < 50; ++i)
        people.push_back(Person(static_cast<std::uint8_t>(i)));
    auto persons = Parse<PersonMasterDb>(people, true);
    EXPECT_EQ(persons->get()->personCount, 46u);
    EXPECT_EQ(persons->get()->map.count, 46);
    const PersonRecord* p = PersonMaster_Find(persons->get(), 45);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->w[3], 13u);
    EXPECT_FLOAT_EQ(p->f[0], 0.5f);
    EXPECT_EQ(p->h1, 1);
    EXPECT_EQ(p->e0, 4u);
    EXPECT_EQ(p->e3, 7);
    EXPECT_EQ(PersonMaster_Find(persons->get(), 46), nullptr);

    auto effects =
        Parse<EffectMasterDb>({{DbText("a"), DbByte(1)}, {DbText("b"), DbByte(0xFF)}, {DbText("c"), DbByte(3)}});
    ASSERT_EQ(effects->get()->effectCount, 2u);
    EXPECT_EQ(effects->get()->effects[1].number, 3u);

    auto categories = Parse<CharaEfcCategoryDb>({{DbText("fire"), DbByte(2)},
                                                 {DbText("FIRE"), DbByte(9)},
                                                 {DbText("smoke"), DbByte(46)},
                                                 {DbText("dust"), DbByte(5)}});
    EXPECT_EQ(CharaEfcCategory_Find(categories->get(), Key("fire")), 2) << "the first row of a name wins";
    EXPECT_EQ(CharaEfcCategory_Find(categories->get(), Key("smoke")), -1) << "category above 45 skipped";
    EXPECT_EQ(CharaEfcCategory_Find(categories->get(), Key("dust")), 5);

    auto nodes = Parse<MeshReactorNodeDb>({{DbText("n0")}, {DbText("")}});
    EXPECT_STREQ(nodes->get()->names[0], "n0");
    EXPECT_EQ(nodes->get()->names[1], nullptr);
}

// Category names in rising order are laid out at once, and from the first name out of order (or
// past the 256 that are gathered) inserted one by one: in every shape the first row of a name wins,
// a repeated or skipped name does not shadow it, and a name without a row finds nothing.
TEST(HumanPartsTables, CategoryNamesFindTheirFirstRowInEveryOrder)
{
    // 300 names, numbered in the order of their keys.
    std::vector<std::string> names;
    for (int n = 0; n < 300; ++n)
    {
        std::string text = "c";
        for (int d = 0; d < 3; ++d)
            text += static_cast<char>('a' + ((n >> (4 * (2 - d))) & 15));
        names.push_back(text);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NameKey_Less(Key(a.c_str()), Key(b.c_str())); });
    const auto name = [&names](int n) { return names[static_cast<std::size_t>(n)]; };
    struct Shape
    {
        const char* what;
        std::vector<int> names;
    };
    std::vector<Shape> shapes = {{"rising", {}},
                                 {"rising with repeats", {}},
                                 {"past the gathering", {}},
                                 {"falling", {}},
                                 {"rising then out of order", {}}};
    for (int n = 0; n < 40; ++n)
    {
        shapes[0].names.push_back(n * 3);
        shapes[1].names.insert(shapes[1].names.end(), {n * 3, n * 3, n * 3});
        shapes[3].names.push_back(200 - n * 3);
        shapes[4].names.push_back(n * 3 + (n % 7 == 6 ? -7 : 0));
    }
    for (int n = 0; n < 300; ++n)
        shapes[2].names.push_back(n % 280);
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.what);
        std::vector<DbRow> rows;
        std::vector<int> firstCategory(512, -1);
        for (std::size_t i = 0; i < shape.names.size(); ++i)
        {
            const int category = static_cast<int>(i * 7 % 50); // 46..49 are skipped
            rows.push_back({DbText(name(shape.names[i])), DbByte(static_cast<std::uint8_t>(category))});
            if (category < 46 && firstCategory[static_cast<std::size_t>(shape.names[i])] < 0)
                firstCategory[static_cast<std::size_t>(shape.names[i])] = category;
        }
        for (bool bigEndian : {false, true})
        {
            auto t = Parse<CharaEfcCategoryDb>(rows, bigEndian);
            ASSERT_EQ(t->result(), S_OK);
            for (int n = 0; n < 300; ++n)
                EXPECT_EQ(CharaEfcCategory_Find(t->get(), Key(name(n).c_str())),
                          firstCategory[static_cast<std::size_t>(n)])
                    << name(n);
        }
    }
}

TEST(HumanPartsTables, EffectAssignmentRangesPerCharacterAndCategory)
{
    auto row = [](std::uint32_t character, std::uint8_t category, const char* name)
    { return DbRow{DbWord(character), DbByte(category), DbText(name), DbByte(0), DbText(""), DbByte(2)}; };
    auto t = Parse<CharaEfcAssignDb>(
        {row(7, 2, "a"), row(7, 5, "b"), row(7, 5, "c"), row(301, 1, "x"), row(8, 46, "y")}, true);
    ASSERT_EQ(t->result(), S_OK);
    const CharaEfcAssign* records = nullptr;
    std::uint32_t count = 0;
    EXPECT_EQ(CharaEfcAssign_GetAll(t->get(), 7, &records, &count), 3u);
    EXPECT_EQ(records, &t->get()->assignments[0]);
    EXPECT_EQ(CharaEfcAssign_Get(t->get(), 7, &records, &count, 5), 2u);
    EXPECT_TRUE(NameKey_Equal(records[1].effectName, Key("c")));
    EXPECT_EQ(records[1].flag, 1);
    EXPECT_EQ(CharaEfcAssign_Get(t->get(), 7, &records, &count, 7), 0u);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(CharaEfcAssign_First(t->get(), 7, 7), nullptr);
    EXPECT_EQ(CharaEfcAssign_GetAll(t->get(), 8, &records, &count), 0u) << "category 46 is left out of the index";
    EXPECT_EQ(t->get()->assignmentCount, 5u);

    // Characters met out of order keep their own ranges; one without records has none.
    auto mixed = Parse<CharaEfcAssignDb>({row(300, 3, "p"), row(0, 3, "q"), row(300, 3, "r"), row(0, 45, "s")}, false);
    ASSERT_EQ(mixed->result(), S_OK);
    EXPECT_EQ(CharaEfcAssign_Get(mixed->get(), 300, &records, &count, 3), 2u);
    EXPECT_EQ(records, &mixed->get()->assignments[0]);
    EXPECT_EQ(CharaEfcAssign_GetAll(mixed->get(), 0, &records, &count), 2u);
    EXPECT_EQ(records, &mixed->get()->assignments[1]);
    EXPECT_EQ(CharaEfcAssign_First(mixed->get(), 0, 45), &mixed->get()->assignments[3]);
    EXPECT_EQ(CharaEfcAssign_Get(mixed->get(), 300, &records, &count, 45), 0u);
    EXPECT_EQ(CharaEfcAssign_GetAll(mixed->get(), 299, &records, &count), 0u);
    EXPECT_EQ(CharaEfcAssign_GetAll(Parse<CharaEfcAssignDb>({}, false)->get(), 0, &records, &count), 0u)
        << "an empty table answers nothing";

    ResourceServiceHooks hooks;
    hooks.characterRemapId = [](std::uint32_t id) { return id == 9 ? 7u : 0xFFFFu; };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_NE(CharaEfcAssign_First(t->get(), 9, 2), nullptr);
    EXPECT_EQ(CharaEfcAssign_First(t->get(), 7, 2), nullptr) << "7 remaps to none";
}

TEST(HumanPartsTables, ButtonTagsFollowTheLayoutWord)
{
    const std::vector<DbRow>& rows = dbtest::DemoTable("db/font_kigou_tag_data.bin").rows;
    static std::uint32_t layout = 2;
    static std::uint32_t language = 1;
    ResourceServiceHooks hooks;
    hooks.buttonLayoutWord = [] { return layout; };
    hooks.languageFlag = [] { return language; };
    dbtest::ScopedHooks scoped(hooks);
    auto t = Parse<FontKigouTagDb>(rows);
    ASSERT_EQ(t->result(), S_OK);
    const FontKigouTag* decide = FontKigouTag_Find(t->get(), Key("BTN_DECIDE"));
    ASSERT_NE(decide, nullptr);
    EXPECT_TRUE(NameKey_Equal(decide->tag, Key("BTN_PS3_MARU")));
    EXPECT_EQ(decide->symbol, 6) << "byte b under language flag 1";
    EXPECT_TRUE(NameKey_Equal(FontKigouTag_Find(t->get(), Key("BTN_CANCEL"))->tag, Key("BTN_PS3_BATSU")));
    layout = 0;
    EXPECT_TRUE(NameKey_Equal(FontKigouTag_Find(t->get(), Key("BTN_DECIDE"))->tag, Key("BTN_PS3_BATSU")));
    EXPECT_TRUE(NameKey_Equal(FontKigouTag_Find(t->get(), Key("BTN_CANCEL"))->tag, Key("BTN_PS3_MARU")));
    EXPECT_EQ(FontKigouTag_Find(t->get(), Key("BTN_NONE")), nullptr);

    layout = 2;
    language = 0;
    std::vector<DbRow> noMaru(rows.begin(), rows.begin() + 2);
    auto partial = Parse<FontKigouTagDb>(noMaru);
    EXPECT_EQ(FontKigouTag_Find(partial->get(), Key("BTN_DECIDE")), nullptr);
    EXPECT_EQ(partial->get()->tags[0].symbol, 1) << "byte a otherwise";
}

} // namespace human_parts_tables_test
