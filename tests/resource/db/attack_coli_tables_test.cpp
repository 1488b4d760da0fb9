#include "db_test_support.h"
#include "resource/db/attack_coli_tables.h"

#include <cstddef>
#include <random>

using dbtest::Parse;

namespace attack_coli_tables_test
{

DbRow Weapon(std::uint32_t id)
{
    return {DbWord(id), DbFloat(1), DbFloat(2), DbFloat(3), DbFloat(static_cast<float>(id))};
}

DbRow CharaRow(std::uint8_t kind, std::uint32_t slot, bool data, std::uint32_t bitNumber, std::vector<int> flagBytes,
               const char* name = "vol")
{
    DbRow row = {DbByte(kind), DbWord(slot), DbByte(6),  DbText(name),      DbFloat(1),
                 DbFloat(2),   DbFloat(3),   DbFloat(4), DbWord(bitNumber), DbByte(data ? 1 : 0)};
    for (int i = 0; i < kAttackFlagBytes; ++i)
        row.push_back(DbByte(std::find(flagBytes.begin(), flagBytes.end(), i) != flagBytes.end() ? 1 : 0));
    return row;
}

DbRow HumanRow(std::uint8_t index, std::uint8_t slot, bool data)
{
    DbRow row = {DbByte(index), DbByte(slot), DbByte(1),  DbText("h"),         DbFloat(1),
                 DbFloat(1),    DbFloat(1),   DbFloat(1), DbByte(data ? 1 : 0)};
    for (int i = 0; i < kAttackFlagBytes; ++i)
        row.push_back(DbByte(i == 0 ? 1 : 0));
    return row;
}

TEST(AttackColiTables, WeaponGroupsAndOrderErrors)
{
    auto t = Parse<AttackWeaponColiDb>({Weapon(1), Weapon(1), Weapon(2), Weapon(5), Weapon(5), Weapon(5)}, true);
    ASSERT_EQ(t->result(), S_OK);
    ASSERT_EQ(t->get()->groupCount, 3u);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{1, 2}, {2, 1}, {5, 3}};
    for (std::uint32_t g = 0; g < 3; ++g)
    {
        EXPECT_EQ(t->get()->groups[g].weaponId, expected[g].first);
        EXPECT_EQ(t->get()->groups[g].count, expected[g].second);
    }
    EXPECT_FLOAT_EQ(AttackWeaponColi_Find(t->get(), 5)->values[2][3], 5.0f);
    for (const auto& rows : {std::vector<DbRow>{Weapon(3), Weapon(2)}, std::vector<DbRow>{Weapon(0), Weapon(1)}})
    {
        auto bad = Parse<AttackWeaponColiDb>(rows);
        EXPECT_EQ(bad->result(), E_FAIL);
        EXPECT_EQ(bad->get()->groupCount, 0u);
    }
}

TEST(AttackColiTables, VolumesSlotsMasksAndFlagLists)
{
    auto t = Parse<AttackCharaColiDb>({CharaRow(2, 0, true, 31, {19}), CharaRow(2, 1, true, 32, {0, 25}),
                                       CharaRow(2, 1, true, 3, {}, "second"), CharaRow(2, 2, false, 0, {}),
                                       CharaRow(2, 5, true, 0, {}), CharaRow(45, 0, false, 0, {})},
                                      true);
    ASSERT_EQ(t->result(), S_OK);
    const AttackKindEntry* e = AttackCharaColi_KindEntry(t->get(), 2);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->slotCount, 2u);
    const AttackVolume* v0 = e->slots[0];
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->bitMask, 1u) << "bit number 31";
    EXPECT_EQ(v0->flagMask, 0x20000u) << "byte 19 sets bit 17";
    EXPECT_EQ(v0->classValue, 6u);
    EXPECT_FLOAT_EQ(v0->volume[3], 4.0f);
    EXPECT_EQ(e->slots[1]->bitMask, 0xFFFFFFFFu) << "bit number 32";
    EXPECT_EQ(e->slots[1]->flagMask, 0x80000100u);
    EXPECT_EQ(e->slots[1], &t->get()->volumes[1]) << "the first data row of a slot stays";
    ASSERT_EQ(e->flagLists[14].count, 1u);
    EXPECT_EQ(e->flagLists[14].slots[0], 0u);
    ASSERT_EQ(e->flagLists[0].count, 1u);
    EXPECT_EQ(e->flagLists[0].slots[0], 1u);
    EXPECT_EQ(e->flagLists[23].count, 1u) << "byte 25 sets bit 8, list 23";
    EXPECT_EQ(AttackCharaColi_KindEntry(t->get(), 255), nullptr);
    EXPECT_EQ(AttackCharaColi_KindEntry(t->get(), 40), nullptr);

    static std::uint8_t substitution[kRobotKindCount];
    for (int k = 0; k < kRobotKindCount; ++k)
        substitution[k] = static_cast<std::uint8_t>(k);
    substitution[7] = 2;
    ResourceServiceHooks hooks;
    hooks.kindSubstitutionTable = []() -> const std::uint8_t* { return substitution; };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_EQ(AttackCharaColi_KindEntry(t->get(), 7), e);
}

TEST(AttackColiTables, KindsWithoutAHeaderRowAreZeroEvenAfterAFullerTable)
{
    // Parsed again into the same request, the second table's block takes the first one's place: every
    // kind it heads not must be all zero bytes, and the kind it heads zero outside its fields.
    const std::vector<std::uint8_t> fewer =
        DbTable_Write({CharaRow(2, 0, true, 0, {0}), CharaRow(2, 1, false, 0, {})}, true);
    std::vector<DbRow> full;
    for (std::uint8_t kind = 0; kind < kRobotKindCount; ++kind)
    {
        full.push_back(CharaRow(kind, 0, true, 1, {0, 3, 19}));
        full.push_back(CharaRow(kind, 1, false, 0, {}));
    }
    auto t = Parse<AttackCharaColiDb>(full, true);
    ASSERT_EQ(t->result(), S_OK);
    ASSERT_EQ(AttackCharaColi_KindEntry(t->get(), kRobotKindCount - 1)->flagLists[3].count, 1u) << "byte 3 sets bit 28";
    std::vector<std::uint8_t> image = fewer;
    ASSERT_EQ(t->get()->Parse(image.data(), static_cast<std::uint32_t>(image.size())), S_OK);
    ASSERT_EQ(t->get()->entryCount, static_cast<std::uint32_t>(kRobotKindCount));
    const std::vector<std::uint8_t> zero(sizeof(AttackKindEntry), 0);
    for (int kind = 0; kind < kRobotKindCount; ++kind)
    {
        const AttackKindEntry& entry = t->get()->entries[kind];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&entry);
        if (kind != 2)
        {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + sizeof entry), zero) << "kind " << kind;
            continue;
        }
        EXPECT_EQ(entry.slotCount, 1u);
        ASSERT_NE(entry.slots, nullptr);
        EXPECT_EQ(entry.slots[0], &t->get()->volumes[0]);
        EXPECT_EQ(entry.flagLists[0].count, 1u);
        for (int k = 1; k < kAttackFlagBytes; ++k)
            EXPECT_EQ(entry.flagLists[k].slots, nullptr) << k;
        for (std::size_t b = sizeof entry.slotCount; b < offsetof(AttackKindEntry, slots); ++b)
            EXPECT_EQ(bytes[b], 0u) << "padding byte " << b;
    }
}

TEST(AttackColiTables, HumanTableHasAtLeastFourEntriesAndTakesTheHumanIndexes)
{
    auto t = Parse<AttackHumanColiDb>({HumanRow(1, 0, true), HumanRow(1, 1, false)}, true);
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->entryCount, 4u);
    const AttackKindEntry& one = t->get()->entries[1];
    ASSERT_EQ(one.slotCount, 1u);
    EXPECT_EQ(one.slots[0]->bitMask, 0x80000000u);
    EXPECT_EQ(one.slots[0]->bitNumber, 0u);
    EXPECT_EQ(one.flagLists[0].count, 1u);

    auto humans = Parse<HumanParamDb>({
        {DbWord(1), DbWord(0), DbWord(1), DbText(""), DbText(""), DbText(""), DbHalf(0), DbByte(3), DbByte(0),
         DbByte(0)},
        {DbWord(2), DbWord(0), DbWord(1), DbText(""), DbText(""), DbText(""), DbHalf(236), DbByte(2), DbByte(0),
         DbByte(0)},
        {DbWord(3), DbWord(0), DbWord(1), DbText(""), DbText(""), DbText(""), DbHalf(237), DbByte(9), DbByte(0),
         DbByte(0)},
    });
    AttackHumanColi_LinkHumans(humans->get(), t->get());
    EXPECT_EQ(t->get()->humanIndexes[0], 3);
    EXPECT_EQ(t->get()->humanIndexes[236], 2);
    EXPECT_EQ(t->get()->humanIndexes[1], 0);
}

TEST(AttackColiTables, LockOnKeepsTheFirstRowAndPushOutTheLast)
{
    auto lockRow = [](std::uint32_t slot, bool data, float y)
    { return DbRow{DbByte(1), DbWord(slot), DbText("n"), DbFloat(0), DbFloat(y), DbFloat(0), DbByte(data ? 1 : 0)}; };
    auto lock = Parse<AttackLockonDb>({lockRow(0, true, 1), lockRow(0, true, 2), lockRow(1, false, 0)}, true);
    ASSERT_EQ(lock->result(), S_OK);
    ASSERT_EQ(lock->get()->kinds[1].slotCount, 1u);
    EXPECT_FLOAT_EQ(lock->get()->kinds[1].slots[0]->position.y, 1.0f);
    EXPECT_FLOAT_EQ(lock->get()->kinds[1].slots[0]->position.w, 0.0f);
    auto pushRow = [](std::uint32_t slot, bool data, float v)
    {
        return DbRow{DbByte(1),  DbWord(slot), DbText("p"), DbFloat(v),          DbFloat(0),
                     DbFloat(0), DbFloat(0),   DbByte(4),   DbByte(data ? 1 : 0)};
    };
    auto push =
        Parse<AttackOidashiDb>({pushRow(0, true, 1), pushRow(0, true, 2), pushRow(1, false, 0), pushRow(3, true, 9)});
    ASSERT_EQ(push->get()->kinds[1].slotCount, 1u);
    EXPECT_FLOAT_EQ(push->get()->kinds[1].slots[0]->values[0], 2.0f);
    EXPECT_EQ(push->get()->kinds[1].slots[0]->classValue, 4u);
}

TEST(AttackColiTables, FlagBytesMapToDistinctBits)
{
    std::uint8_t flags[kAttackFlagBytes] = {};
    flags[19] = 1;
    EXPECT_EQ(AttackFlags_Mask(flags), 0x20000u);
    std::fill(std::begin(flags), std::end(flags), 1);
    EXPECT_EQ(AttackFlags_Mask(flags), 0xFFFFFFC0u) << "26 bytes set bits 6 to 31";
}

DbRow HumanParamRow(std::uint32_t number, std::uint8_t attackIndex)
{
    return {DbWord(1),  DbWord(0),      DbWord(1),           DbText(""), DbText(""),
            DbText(""), DbHalf(number), DbByte(attackIndex), DbByte(0),  DbByte(0)};
}

TEST(AttackColiTables, LinkingHumansMatchesALookupPerHumanNumber)
{
    // Numbers repeated, out of order and past the 237 the table takes: every byte must be what a
    // lookup of its number gives (the first record of it in file order), and the others untouched.
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<DbRow> rows;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
        {
            const std::uint32_t number = round % 4 == 0 ? static_cast<std::uint32_t>(i) * 5 : random() % 300;
            rows.push_back(HumanParamRow(number, static_cast<std::uint8_t>(random())));
        }
        auto humans = Parse<HumanParamDb>(rows);
        ASSERT_EQ(humans->result(), S_OK);
        auto t = Parse<AttackHumanColiDb>({HumanRow(1, 0, true)});
        for (std::uint32_t h = 0; h < kHumanNumberLimit; ++h)
            t->get()->humanIndexes[h] = static_cast<std::uint8_t>(h ^ 0x5A);
        AttackHumanColi_LinkHumans(humans->get(), t->get());
        for (std::uint32_t h = 0; h < kHumanNumberLimit; ++h)
        {
            const HumanParam* human = HumanParamDb_Find(humans->get(), h);
            EXPECT_EQ(t->get()->humanIndexes[h], human != nullptr ? human->attackIndex : (h ^ 0x5A))
                << "round " << round << ", human " << h;
        }
    }
}

} // namespace attack_coli_tables_test
