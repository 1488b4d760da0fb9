// The packed tables that are built as their rows are decoded, one row at a time: what each builds is
// what its decoder's rows say (read by the table's own rules), in both byte orders, for the demo rows
// and for many rows; and every cut of an image fails the table, leaves none of it, and a parse of the
// whole image afterwards builds it as a first parse does.
#include "db_test_support.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/packed_table.h"
#include "resource/db/robot_parts_tables.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace packed_rows_test
{

// The demo table with each row written `repeat` times in a row, in one byte order.
std::vector<std::uint8_t> DemoImage(const char* path, bool bigEndian, int repeat)
{
    DbTableFile file = dbtest::DemoTable(path);
    std::vector<DbRow> rows;
    for (const DbRow& row : file.rows)
        for (int k = 0; k < repeat; ++k)
            rows.push_back(row);
    file.rows = rows;
    return DbDemo_TableBytes(file, bigEndian);
}

// The rows a decoder gives for an image, kept with the copy of the image their strings point into.
template <typename Row>
struct DecodedRows
{
    std::vector<std::uint8_t> image;
    std::vector<Row> rows;

    DecodedRows(std::vector<std::uint8_t> bytes, HRESULT (*decode)(void*, std::uint32_t, PackedTable*))
        : image(std::move(bytes))
    {
        PackedTable table;
        EXPECT_EQ(decode(image.data(), static_cast<std::uint32_t>(image.size()), &table), S_OK);
        const auto* first = static_cast<const Row*>(table.records);
        rows.assign(first, first + table.count);
        PackedTable_Free(&table);
    }
};

NameKey KeyOf(const char* text)
{
    NameKey key;
    ParamText_Key(text, &key);
    return key;
}

bool IsZero(const NameKey& key)
{
    static const NameKey zero{};
    return std::memcmp(&key, &zero, sizeof key) == 0;
}

void ExpectPartsStatus(const RobotPartsStatusDb& t, const std::vector<PartsStatusRow>& rows)
{
    ASSERT_EQ(t.partCount, rows.size());
    std::map<std::uint8_t, std::uint32_t> firstOfKind;
    std::map<std::uint8_t, std::uint32_t> perKind;
    for (std::uint32_t i = 0; i < rows.size(); ++i)
    {
        const PartsStatusRow& r = rows[i];
        const RobotPartStatus& part = t.parts[i];
        EXPECT_TRUE(NameKey_Equal(part.partName, KeyOf(r.partName))) << i;
        EXPECT_EQ(std::memcmp(part.values, r.words, 34 * sizeof(float)), 0) << i;
        EXPECT_EQ(part.flags, (r.f1 != 0 ? kRobotPartFlag1 : 0u) | (r.f2 != 0 ? kRobotPartFlag2 : 0u)) << i;
        EXPECT_EQ(std::memcmp(&part.s, &r.words[34], 4), 0) << i;
        EXPECT_FLOAT_EQ(part.t, 1.0f / ((r.r != 0.0f ? r.r : 2.0f) * 0.5f)) << i;
        EXPECT_EQ(part.h1, r.h1);
        EXPECT_EQ(part.h2, r.h2);
        EXPECT_EQ(part.h3, r.h3);
        EXPECT_EQ(part.u, r.u);
        EXPECT_EQ(part.v, r.v);
        EXPECT_EQ(part.w, r.w);
        if (r.kind >= kRobotKindCount)
            continue;
        firstOfKind.emplace(r.kind, i);
        perKind[r.kind] += 1;
    }
    for (std::uint8_t k = 0; k < kRobotKindCount; ++k)
    {
        const RobotPartsKindEntry& kind = t.kinds[k];
        const auto first = firstOfKind.find(k);
        if (first == firstOfKind.end())
        {
            EXPECT_EQ(kind.partCount, 0u) << int{k};
            EXPECT_EQ(kind.first, nullptr) << int{k};
            continue;
        }
        EXPECT_EQ(kind.partCount, perKind[k]) << int{k};
        EXPECT_EQ(kind.first, &t.parts[first->second]) << int{k};
        EXPECT_TRUE(NameKey_Equal(kind.kindName, KeyOf(rows[first->second].kindName))) << int{k};
    }
}

void ExpectPartNames(const HumanPartsMasterDb& t, const std::vector<PairRow>& rows)
{
    // Each part number holds the name of its last row; a number no row names holds the zero key.
    std::map<std::uint32_t, const char*> last;
    for (const PairRow& r : rows)
        if (r.value < rows.size())
            last[r.value] = r.name;
    for (std::uint32_t n = 0; n < rows.size(); ++n)
    {
        const auto named = last.find(n);
        if (named == last.end())
            EXPECT_TRUE(IsZero(t.names[n])) << n;
        else
            EXPECT_TRUE(NameKey_Equal(t.names[n], KeyOf(named->second))) << n;
    }
}

// The first kPersonRecordLimit rows, in file order, each found by its key unless an earlier kept row
// has that key.
void ExpectPersons(const PersonMasterDb& t, const std::vector<PersonRow>& rows)
{
    const std::size_t kept = rows.size() < kPersonRecordLimit ? rows.size() : kPersonRecordLimit;
    ASSERT_EQ(t.personCount, kept);
    EXPECT_EQ(t.map.count, static_cast<std::int32_t>(kept));
    std::map<std::uint8_t, std::uint32_t> firstOfKey;
    for (std::uint32_t i = 0; i < kept; ++i)
    {
        const PersonRow& r = rows[i];
        const PersonRecord& p = t.persons[i];
        EXPECT_TRUE(NameKey_Equal(p.name, KeyOf(r.name))) << i;
        EXPECT_EQ(p.e0, r.e[0]) << i;
        EXPECT_EQ(std::memcmp(p.w, r.w, sizeof p.w), 0) << i;
        EXPECT_EQ(std::memcmp(p.f, r.w + 4, sizeof p.f), 0) << i;
        EXPECT_EQ(p.h1, r.h1) << i;
        EXPECT_EQ(p.h2, r.h2) << i;
        EXPECT_EQ(p.h3, r.h3) << i;
        EXPECT_EQ(p.e1, r.e[1]) << i;
        EXPECT_EQ(p.e2, r.e[2]) << i;
        EXPECT_EQ(p.e3, r.e[3]) << i;
        firstOfKey.emplace(r.key, i);
    }
    for (const auto& [key, i] : firstOfKey)
        EXPECT_EQ(PersonMaster_Find(&t, key), &t.persons[i]) << int{key};
}

// Every row's name, null for an empty one, pointing into the image the table keeps.
void ExpectMeshNodes(const MeshReactorNodeDb& t, const std::vector<MeshNodeRow>& rows)
{
    ASSERT_EQ(t.count, rows.size());
    ASSERT_TRUE(rows.empty() || t.names != nullptr);
    // The records are the names back to back, each with its NUL.
    const char* at = static_cast<const char*>(t.image) + kParamTableHeaderSize;
    for (std::uint32_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].name == nullptr)
        {
            EXPECT_EQ(t.names[i], nullptr) << i;
            at += 1;
            continue;
        }
        EXPECT_EQ(t.names[i], at) << i;
        EXPECT_STREQ(t.names[i], rows[i].name) << i;
        at += std::strlen(rows[i].name) + 1;
    }
}

void ExpectEffects(const EffectMasterDb& t, const std::vector<PairRow>& rows)
{
    std::uint32_t n = 0;
    for (const PairRow& r : rows)
    {
        if (r.value == 0xFF)
            continue;
        ASSERT_LT(n, t.effectCount);
        EXPECT_TRUE(NameKey_Equal(t.effects[n].name, KeyOf(r.name))) << n;
        EXPECT_EQ(t.effects[n].number, r.value) << n;
        ++n;
    }
    EXPECT_EQ(t.effectCount, n);
}

void ExpectCategories(const CharaEfcCategoryDb& t, const std::vector<PairRow>& rows)
{
    // The first row of a name (with a category in range) is the one found.
    std::map<std::string, std::uint8_t> first;
    for (const PairRow& r : rows)
        if (r.value < kEffectCategoryCount)
            first.emplace(r.name != nullptr ? r.name : "", r.value);
    for (const auto& [name, category] : first)
        EXPECT_EQ(CharaEfcCategory_Find(&t, KeyOf(name.empty() ? nullptr : name.c_str())), category) << name;
    EXPECT_EQ(t.map.count, static_cast<std::int32_t>(first.size()));
}

void ExpectAssignments(const CharaEfcAssignDb& t, const std::vector<CharaEfcAssignRow>& rows)
{
    ASSERT_EQ(t.assignmentCount, rows.size());
    std::map<std::uint32_t, std::uint32_t> perCharacter;
    for (std::uint32_t i = 0; i < rows.size(); ++i)
    {
        const CharaEfcAssignRow& r = rows[i];
        const CharaEfcAssign& a = t.assignments[i];
        EXPECT_TRUE(NameKey_Equal(a.effectName, KeyOf(r.effectName))) << i;
        EXPECT_TRUE(NameKey_Equal(a.secondName, KeyOf(r.secondName))) << i;
        EXPECT_EQ(a.character, static_cast<std::uint16_t>(r.character)) << i;
        EXPECT_EQ(a.category, r.category) << i;
        EXPECT_EQ(a.b, r.b) << i;
        EXPECT_EQ(a.flag, r.flag != 0 ? 1 : 0) << i;
        if (r.character < kEffectCharacterCount && r.category < kEffectCategoryCount)
            perCharacter[r.character] += 1;
    }
    for (const auto& [character, n] : perCharacter)
    {
        const CharaEfcAssign* records = nullptr;
        std::uint32_t count = 0;
        CharaEfcAssign_GetAll(&t, character, &records, &count);
        EXPECT_EQ(count, n) << character;
    }
}

void ExpectTags(const FontKigouTagDb& t, const std::vector<KigouRow>& rows)
{
    ASSERT_EQ(t.tagCount, rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_TRUE(NameKey_Equal(t.tags[i].tag, KeyOf(rows[i].tag))) << i;
        EXPECT_EQ(t.tags[i].symbol, rows[i].a) << i;
        EXPECT_EQ(t.tags[i].c, rows[i].c) << i;
        EXPECT_EQ(t.tags[i].d, rows[i].d) << i;
    }
}

// The lists of the texture and minus tables: a lookup finds the first run of rows of its variation.
template <typename Db, typename Row, typename List, typename Same>
void ExpectVariationLists(const Db& t, const std::vector<Row>& rows, const List* (*find)(const Db*, std::int32_t),
                          Same same)
{
    std::map<std::uint8_t, std::uint32_t> firstRun;
    std::map<std::uint8_t, std::uint32_t> runLength;
    for (std::uint32_t i = 0; i < rows.size(); ++i)
    {
        const bool runStarts = i == 0 || rows[i].variation != rows[i - 1].variation;
        if (runStarts && firstRun.emplace(rows[i].variation, i).second)
            runLength[rows[i].variation] = 0;
        if (firstRun[rows[i].variation] + runLength[rows[i].variation] == i)
            runLength[rows[i].variation] += 1;
    }
    for (const auto& [variation, first] : firstRun)
    {
        const List* list = find(&t, variation);
        ASSERT_NE(list, nullptr) << int{variation};
        ASSERT_EQ(list->count, runLength[variation]) << int{variation};
        for (std::uint32_t k = 0; k < list->count; ++k)
            EXPECT_TRUE(same(list->elements[k], rows[first + k])) << int{variation} << " " << k;
    }
}

void ExpectTextureLists(const RobotVariationTexDb& t, const std::vector<VariationTexRow>& rows)
{
    ExpectVariationLists(t, rows, &RobotVariationTex_Find,
                         [](const RobotTextureSwap& e, const VariationTexRow& r) {
                             return NameKey_Equal(e.fromName, KeyOf(r.fromName)) &&
                                    NameKey_Equal(e.toName, KeyOf(r.toName));
                         });
}

void ExpectMinusLists(const RobotVariationMinusDb& t, const std::vector<VariationMinusRow>& rows)
{
    ExpectVariationLists(t, rows, &RobotVariationMinus_Find,
                         [](const RobotVariationValue& e, const VariationMinusRow& r)
                         { return e.value == r.value && e.a == r.a && e.b == r.b; });
}

void ExpectVariationMaster(const RobotVariationMasterDb& t, const std::vector<FormRow>& rows)
{
    // The first row of a variation answers the check.
    std::map<std::uint8_t, std::uint8_t> first;
    for (const FormRow& r : rows)
        first.emplace(r.a, r.b);
    for (const auto& [variation, b] : first)
    {
        if (variation == 0)
            continue;
        EXPECT_EQ(RobotVariationMaster_Check(&t, b, variation), 1) << int{variation};
        EXPECT_EQ(RobotVariationMaster_Check(&t, static_cast<std::uint8_t>(b + 1), variation), 0) << int{variation};
    }
    EXPECT_EQ(t.map.count, static_cast<std::int32_t>(rows.size()));
}

// One table: for the demo rows and for many of them, in both byte orders, the table built from the
// image holds what the decoder's rows say; every cut of the demo image fails it and leaves nothing
// kept, and the whole image parsed afterwards into the same request builds it as before.
template <typename Db, typename Row, typename Expect, typename Empty>
void CheckTable(const char* path, HRESULT (*decode)(void*, std::uint32_t, PackedTable*), Expect expect, Empty empty)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(std::string(path) + (bigEndian ? " big-endian" : " little-endian"));
        for (int repeat : {1, 40})
        {
            SCOPED_TRACE(repeat);
            const std::vector<std::uint8_t> image = DemoImage(path, bigEndian, repeat);
            const DecodedRows<Row> rows(image, decode);
            dbtest::Parsed<Db> t(image);
            ASSERT_EQ(t.result(), S_OK);
            EXPECT_EQ(t->count, rows.rows.size());
            expect(*t.get(), rows.rows);
        }
        const std::vector<std::uint8_t> image = DemoImage(path, bigEndian, 1);
        const DecodedRows<Row> rows(image, decode);
        for (std::size_t cut = 1; cut + kParamTableHeaderSize <= image.size(); ++cut)
        {
            dbtest::Parsed<Db> t(
                std::vector<std::uint8_t>(image.begin(), image.end() - static_cast<std::ptrdiff_t>(cut)));
            ASSERT_EQ(t.result(), E_FAIL) << cut;
            EXPECT_TRUE(empty(*t.get())) << cut;
            std::vector<std::uint8_t> whole = image;
            ASSERT_EQ(t->Parse(whole.data(), static_cast<std::uint32_t>(whole.size())), S_OK) << cut;
            expect(*t.get(), rows.rows);
        }
    }
}

TEST(PackedRows, PartStatusAndPartNamesAreWhatTheRowsSay)
{
    CheckTable<RobotPartsStatusDb, PartsStatusRow>("db/robot_parts_status.bin", &PackedTable_DecodePartsStatus,
                                                   &ExpectPartsStatus,
                                                   [](const RobotPartsStatusDb& t)
                                                   {
                                                       for (const RobotPartsKindEntry& kind : t.kinds)
                                                           if (kind.partCount != 0 || kind.first != nullptr)
                                                               return false;
                                                       return t.parts == nullptr && t.partCount == 0;
                                                   });
    CheckTable<HumanPartsMasterDb, PairRow>("db/human_parts_master_data.bin", &PackedTable_DecodePairs,
                                            &ExpectPartNames,
                                            [](const HumanPartsMasterDb& t) { return t.names == nullptr; });
}

// Part status rows whose every fixed field differs from its neighbours' (bytes, halves, words, a zero
// and a nonzero radius, kinds past 39): the part read from the image after the names holds what the
// decoder's row says, in both byte orders.
TEST(PackedRows, PartStatusFieldsAfterTheNamesAreWhatTheRowsSay)
{
    std::uint32_t x = 77;
    const auto next = [&x]
    {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    std::vector<DbRow> rows;
    for (std::uint32_t r = 0; r < 60; ++r)
    {
        DbRow row = {DbText(std::string(r % 7, 'k')),
                     DbText("part" + std::to_string(r)),
                     DbByte(r / 4 + (r > 50 ? 30 : 0)),
                     DbByte(next() & 0xFF),
                     DbByte(r % 3 == 0 ? 0 : next() & 0xFF),
                     DbByte(r % 5 == 0 ? 0 : next() & 0xFF),
                     DbByte(next() & 0xFF)};
        for (int w = 0; w < kPartsStatusWords; ++w)
            row.push_back(DbWord(next() * 2654435761u));
        row.insert(row.end(),
                   {DbHalf(next() & 0xFFFF), DbHalf(next() & 0xFFFF), DbHalf(next() & 0xFFFF), DbByte(next() & 0xFF),
                    DbFloat(r % 4 == 0 ? 0.0f : static_cast<float>(next() % 1000) / 8.0f)});
        rows.push_back(row);
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<std::uint8_t> image = DbTable_Write(rows, bigEndian);
        const DecodedRows<PartsStatusRow> decoded(image, &PackedTable_DecodePartsStatus);
        ASSERT_EQ(decoded.rows.size(), rows.size());
        dbtest::Parsed<RobotPartsStatusDb> t(image);
        ASSERT_EQ(t.result(), S_OK);
        ExpectPartsStatus(*t.get(), decoded.rows);
    }
}

TEST(PackedRows, EffectsCategoriesAssignmentsAndTagsAreWhatTheRowsSay)
{
    CheckTable<EffectMasterDb, PairRow>("db/effect_master.bin", &PackedTable_DecodePairs, &ExpectEffects,
                                        [](const EffectMasterDb& t)
                                        { return t.effects == nullptr && t.effectCount == 0; });
    CheckTable<CharaEfcCategoryDb, PairRow>("db/chara_efc_category.bin", &PackedTable_DecodePairs, &ExpectCategories,
                                            [](const CharaEfcCategoryDb& t) {
                                                return t.arrays == nullptr && t.map.count == 0 &&
                                                       CharaEfcCategory_Find(&t, KeyOf("a")) == -1;
                                            });
    CheckTable<CharaEfcAssignDb, CharaEfcAssignRow>(
        "db/chara_efc_assign_data.bin", &PackedTable_DecodeCharaEfcAssign, &ExpectAssignments,
        [](const CharaEfcAssignDb& t) { return t.assignments == nullptr && t.assignmentCount == 0; });
    CheckTable<FontKigouTagDb, KigouRow>("db/font_kigou_tag_data.bin", &PackedTable_DecodeKigou, &ExpectTags,
                                         [](const FontKigouTagDb& t) { return t.tags == nullptr && t.tagCount == 0; });
}

TEST(PackedRows, PersonsAndMeshNodesAreWhatTheRowsSay)
{
    CheckTable<PersonMasterDb, PersonRow>("db/person_master.bin", &PackedTable_DecodePersons, &ExpectPersons,
                                          [](const PersonMasterDb& t)
                                          { return t.personCount == 0 && t.map.count == 0; });
    CheckTable<MeshReactorNodeDb, MeshNodeRow>("db/mesh_reactor_pos_node_data.bin", &PackedTable_DecodeMeshNodes,
                                               &ExpectMeshNodes,
                                               [](const MeshReactorNodeDb& t) { return t.names == nullptr; });
}

TEST(PackedRows, VariationListsAndChecksAreWhatTheRowsSay)
{
    CheckTable<RobotVariationTexDb, VariationTexRow>(
        "db/robot_variation_tex.bin", &PackedTable_DecodeVariationTex, &ExpectTextureLists,
        [](const RobotVariationTexDb& t) { return t.arrays == nullptr && t.map.count == 0; });
    CheckTable<RobotVariationMinusDb, VariationMinusRow>(
        "db/robot_variation_minus.bin", &PackedTable_DecodeVariationMinus, &ExpectMinusLists,
        [](const RobotVariationMinusDb& t) { return t.arrays == nullptr && t.map.count == 0; });
    CheckTable<RobotVariationMasterDb, FormRow>(
        "db/robot_variation_master.bin", &PackedTable_DecodeForms, &ExpectVariationMaster,
        [](const RobotVariationMasterDb& t) { return t.arrays == nullptr && t.map.count == 0; });
}

} // namespace packed_rows_test
