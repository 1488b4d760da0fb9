#include "db_test_support.h"
#include "resource/db/weapon_tables.h"

#include <cmath>
#include <cstring>
#include <vector>

using dbtest::Parse;

namespace weapon_tables_test
{

constexpr float kPi = 3.14159265358979f;

TEST(WeaponTables, WidthsBecomeHalfAnglesAndPercentagesFractions)
{
    DbWeaponSpec spec;
    spec.weaponId = 40;
    spec.widthsA[0] = 0.0f;
    spec.widthsA[1] = 2000.0f;
    spec.widthsB[2] = 1000.0f;
    spec.percent60 = 50.0f;
    spec.percent68 = 200.0f;
    spec.percent88 = 25.0f;
    for (bool bigEndian : {false, true})
    {
        auto t = Parse<WeaponParamDb>({DbWeaponRow(spec)}, bigEndian);
        ASSERT_EQ(t->result(), S_OK);
        const auto* w = t->get()->Record<WeaponParam>(0);
        EXPECT_EQ(w->anglesA[0], 0.0f);
        EXPECT_NEAR(w->anglesA[1], kPi / 4, 1e-6);
        EXPECT_NEAR(w->anglesB[2], std::atan2(500.0f, 1000.0f), 1e-6);
        EXPECT_FLOAT_EQ(w->fraction60, 0.5f);
        EXPECT_FLOAT_EQ(w->fraction68, 2.0f);
        float at88;
        std::memcpy(&at88, &w->words72[4], 4);
        EXPECT_FLOAT_EQ(at88, 0.25f);
        EXPECT_EQ(std::memcmp(&t->get()->effective[0], w, sizeof *w), 0) << "effective equals base after load";
        EXPECT_EQ(WeaponParamDb_FindIndex(t->get(), 40), 0);
        EXPECT_EQ(WeaponParamDb_FindIndex(t->get(), 41), -1);
    }
}

TEST(WeaponTables, UpgradeSlotsAddUpAndAZeroRecordRemovesAShare)
{
    DbWeaponSpec a, b;
    a.weaponId = 1;
    b.weaponId = 2;
    b.half12 = 100;
    b.value16 = 1.0f;
    b.ints120[2] = 5;
    auto weapons = Parse<WeaponParamDb>({DbWeaponRow(a), DbWeaponRow(b)});
    DbUpgradeSpec u;
    u.upgradeId = 9;
    u.half1 = 3;
    u.value1 = 0.25f;
    u.widths[1] = 2000.0f; // B1
    u.percent11 = 10.0f;
    u.bytes[0] = 1; // byte 1 -> +23
    u.bytes[3] = 2; // byte 4 -> +116
    u.ints[2] = 7;
    u.value9 = 4.0f; // -> +112
    auto upgrades = Parse<UpgradeParamDb>({DbUpgradeRow(u)}, true);
    ASSERT_EQ(upgrades->result(), S_OK);
    const std::int32_t ui = UpgradeParamDb_FindIndex(upgrades->get(), 9);
    ASSERT_EQ(ui, 0);
    EXPECT_EQ(UpgradeParamDb_FindIndex(upgrades->get(), 8), -1);
    const auto* upgrade = upgrades->get()->Record<UpgradeParam>(0);
    EXPECT_NEAR(upgrade->angles[1], kPi / 4, 1e-6);
    EXPECT_FLOAT_EQ(upgrade->value11, 0.1f);

    const std::int32_t wi = WeaponParamDb_FindIndex(weapons->get(), 2);
    ASSERT_EQ(WeaponParamDb_SetSlot(0, upgrade, weapons->get(), wi), S_OK);
    ASSERT_EQ(WeaponParamDb_SetSlot(5, upgrade, weapons->get(), wi), S_OK);
    const WeaponParam& e = weapons->get()->effective[wi];
    const WeaponParam* base = weapons->get()->Record<WeaponParam>(static_cast<std::uint32_t>(wi));
    EXPECT_EQ(e.half12, 106);
    EXPECT_FLOAT_EQ(e.value16, 1.5f);
    EXPECT_NEAR(e.anglesB[0], kPi / 2, 1e-5);
    EXPECT_FLOAT_EQ(e.fraction60, 0.2f);
    EXPECT_EQ(e.bytes20[3], 2);
    EXPECT_EQ(e.bytes116[0], 4);
    EXPECT_EQ(e.ints120[2], 19);
    EXPECT_FLOAT_EQ(e.value112, base->value112 + 8.0f);
    EXPECT_EQ(weapons->get()->slots[std::size_t{static_cast<std::uint32_t>(wi)} * 9 + 8].half1, 6)
        << "slot 8 holds the totals";

    const UpgradeParam zero{};
    ASSERT_EQ(WeaponParamDb_SetSlot(5, &zero, weapons->get(), wi), S_OK);
    EXPECT_EQ(weapons->get()->effective[wi].half12, 103);
    ASSERT_EQ(WeaponParamDb_SetSlot(0, &zero, weapons->get(), wi), S_OK);
    EXPECT_EQ(std::memcmp(&weapons->get()->effective[wi], base, sizeof *base), 0);
    EXPECT_EQ(std::memcmp(&weapons->get()->effective[0], weapons->get()->Record<WeaponParam>(0), sizeof *base), 0)
        << "the other weapon is untouched";
}

// Widths repeat over a table, so each distinct one is turned into its angle once per parse: a table
// with more distinct widths than that memory holds, met again out of order, with both zeros, a NaN
// and an infinity, gives every angle bit for bit as the conversion of its own width.
TEST(WeaponTables, EveryWidthGetsItsOwnAngleHoweverOftenItRepeats)
{
    std::vector<float> widths = {0.0f, -0.0f, std::nanf(""), INFINITY, -2000.0f, 1e-30f};
    for (int k = 1; k <= 40; ++k)
        widths.push_back(25.0f * static_cast<float>(k));
    std::vector<float> order;
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t k = 0; k < widths.size(); ++k)
            order.push_back(widths[(k * 7 + static_cast<std::size_t>(pass) * 11) % widths.size()]);
    std::vector<DbRow> weaponRows;
    std::vector<DbRow> upgradeRows;
    for (std::size_t r = 0; r + 6 <= order.size(); r += 6)
    {
        DbWeaponSpec w;
        DbUpgradeSpec u;
        w.weaponId = static_cast<std::uint32_t>(r);
        u.upgradeId = static_cast<std::uint32_t>(r);
        for (int a = 0; a < 3; ++a)
        {
            w.widthsA[a] = order[r + static_cast<std::size_t>(a)];
            w.widthsB[a] = order[r + 3 + static_cast<std::size_t>(a)];
        }
        for (int a = 0; a < 6; ++a)
            u.widths[a] = order[r + static_cast<std::size_t>(a)];
        weaponRows.push_back(DbWeaponRow(w));
        upgradeRows.push_back(DbUpgradeRow(u));
    }
    const auto bitsOf = [](float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    for (bool bigEndian : {false, true})
    {
        auto weapons = Parse<WeaponParamDb>(weaponRows, bigEndian);
        auto upgrades = Parse<UpgradeParamDb>(upgradeRows, bigEndian);
        ASSERT_EQ(weapons->result(), S_OK);
        ASSERT_EQ(upgrades->result(), S_OK);
        for (std::uint32_t i = 0; i < weapons->get()->count; ++i)
        {
            const auto* w = weapons->get()->Record<WeaponParam>(i);
            const auto* u = upgrades->get()->Record<UpgradeParam>(i);
            for (std::size_t a = 0; a < 3; ++a)
            {
                EXPECT_EQ(bitsOf(w->anglesA[a]), bitsOf(WeaponParam_WidthToAngle(order[i * 6 + a])));
                EXPECT_EQ(bitsOf(w->anglesB[a]), bitsOf(WeaponParam_WidthToAngle(order[i * 6 + 3 + a])));
            }
            for (std::size_t a = 0; a < 6; ++a)
                EXPECT_EQ(bitsOf(u->angles[a]), bitsOf(WeaponParam_WidthToAngle(order[i * 6 + a])));
        }
    }
}

// The slots are zeroed a record at a time, by its first SetSlot: whatever the block held before is
// never summed, and a second record's first use leaves the first record's slots alone.
TEST(WeaponTables, ARecordsSlotsStartEmptyAtItsFirstUpgrade)
{
    DbWeaponSpec a, b;
    a.weaponId = 1;
    b.weaponId = 2;
    auto weapons = Parse<WeaponParamDb>({DbWeaponRow(a), DbWeaponRow(b)}, true);
    auto forces = Parse<ForceParamDb>({DbForceRow(3, 1, 12.0f, 24), DbForceRow(4, 1, 20.0f, 0)});
    ASSERT_EQ(weapons->result(), S_OK);
    ASSERT_EQ(forces->result(), S_OK);
    std::memset(static_cast<void*>(weapons->get()->slots), 0xA5, 2 * 9 * sizeof(UpgradeParam));
    std::memset(static_cast<void*>(forces->get()->slots), 0xA5, 2 * 9 * sizeof(ForceUpgradeParam));

    UpgradeParam u{};
    u.half1 = 3;
    ASSERT_EQ(WeaponParamDb_SetSlot(2, &u, weapons->get(), 1), S_OK);
    EXPECT_EQ(weapons->get()->effective[1].half12, weapons->get()->Record<WeaponParam>(1)->half12 + 3);
    ASSERT_EQ(WeaponParamDb_SetSlot(7, &u, weapons->get(), 0), S_OK);
    ASSERT_EQ(WeaponParamDb_SetSlot(4, &u, weapons->get(), 1), S_OK);
    EXPECT_EQ(weapons->get()->slots[9 + 8].half1, 6) << "weapon 1 keeps its first slot";
    EXPECT_EQ(weapons->get()->slots[8].half1, 3);

    ForceUpgradeParam f{};
    f.value16 = 1.0f;
    ASSERT_EQ(ForceParamDb_SetSlot(&f, forces->get(), 0, 1), S_OK);
    ASSERT_EQ(ForceParamDb_SetSlot(&f, forces->get(), 1, 6), S_OK);
    ASSERT_EQ(ForceParamDb_SetSlot(&f, forces->get(), 0, 2), S_OK);
    EXPECT_FLOAT_EQ(forces->get()->effective[0].value12, 14.0f);
    EXPECT_FLOAT_EQ(forces->get()->effective[1].value12, 21.0f);
}

TEST(WeaponTables, SlotOperationsRefuseSlotsAndIndexesOutsideTheTable)
{
    auto weapons = Parse<WeaponParamDb>({DbWeaponRow(DbWeaponSpec{})});
    auto forces = Parse<ForceParamDb>({DbForceRow(1, 1, 0.0f, 0)});
    const UpgradeParam u{};
    const ForceUpgradeParam f{};
    EXPECT_EQ(WeaponParamDb_SetSlot(8, &u, weapons->get(), 0), E_INVALIDARG);
    EXPECT_EQ(WeaponParamDb_SetSlot(0, &u, weapons->get(), 1), E_INVALIDARG);
    EXPECT_EQ(WeaponParamDb_SetSlot(0, &u, weapons->get(), -1), E_INVALIDARG);
    EXPECT_EQ(ForceParamDb_SetSlot(&f, forces->get(), 0, 8), E_INVALIDARG);
    EXPECT_EQ(ForceParamDb_SetSlot(&f, forces->get(), 1, 0), E_INVALIDARG);
}

TEST(WeaponTables, ForceUpgradesLandInTheirForceFields)
{
    auto forces = Parse<ForceParamDb>({DbForceRow(3, 1, 12.0f, 24), DbForceRow(3, 2, 20.0f, 0xFFFF)}, true);
    auto ups = Parse<ForceUpgradeParamDb>({DbForceUpgradeRow(5, 2, 1.0f, 0x10001, 9)}, true);
    ASSERT_EQ(forces->result(), S_OK);
    EXPECT_EQ(ForceParamDb_FindIndex(forces->get(), 3, 2), 1);
    EXPECT_EQ(ForceParamDb_FindIndex(forces->get(), 3, 3), -1);
    const ForceUpgradeParam* up = ForceUpgradeParamDb_Find(ups->get(), 5, 2);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(ForceUpgradeParamDb_Find(ups->get(), 5, 1), nullptr);
    ASSERT_EQ(ForceParamDb_SetSlot(up, forces->get(), 1, 3), S_OK);
    ASSERT_EQ(ForceParamDb_SetSlot(up, forces->get(), 1, 4), S_OK);
    const ForceParam& e = forces->get()->effective[1];
    EXPECT_FLOAT_EQ(e.value12, 22.0f);        // +16 twice
    EXPECT_EQ(e.half6, 6 + 18);               // +48 twice
    EXPECT_EQ(e.half16, 16 + 2);              // +10 twice
    EXPECT_EQ(e.word24, 0xFFFFu + 0x0002u);   // low 16 bits of the s32 total (0x20002)
    EXPECT_FLOAT_EQ(e.value36, 36.0f + 2.0f); // the word at +44 summed as f32
    EXPECT_EQ(e.half40, 40 + 14);             // +42 twice
}

} // namespace weapon_tables_test
