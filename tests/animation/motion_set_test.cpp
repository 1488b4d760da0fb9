// Motion ids to records: the id scheme, attribute bits, the bank's default motion, added motions
// and the record pool.
#include "animation/motion_id_flag_table.h"
#include "motion_test_support.h"

#include <cmath>

namespace
{

using motiontest::MotionSetTest;
using motiontest::Reports;

TEST_F(MotionSetTest, MirroredIdSharesItsRecord)
{
    MotionRecord* plain = Record(5);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Record(0x10005), plain);
    EXPECT_EQ(Record(5), plain);
}

TEST_F(MotionSetTest, IdsOutsideTheSchemeHaveNoRecord)
{
    EXPECT_NE(Record(34526), nullptr);
    EXPECT_NE(Record(0x10000 + 34526), nullptr);
    for (std::int32_t id : {34527, 0x10000 + 34527, 0xFFFF, 0x1FFFF, -1, -0x100000, 0x100000, 0x7FFFFFFF})
        EXPECT_EQ(Record(id), nullptr) << std::hex << id;
    EXPECT_EQ(MotionSet_GetOrAddMotion(5, nullptr), nullptr);
}

TEST_F(MotionSetTest, NewRecordsTakeTheAttributeBitsOfTheirId)
{
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {2055, 0x100}, {29964, 0x100}, {2982, 0x200}, {32231, 0x200}, {21040, 0x400}, {27828, 0x400}, {5, 0}, {2981, 0},
    };
    for (const auto& [id, bits] : cases)
        EXPECT_EQ(Record(id)->flags, bits) << id;
}

TEST_F(MotionSetTest, FlagTableIsSortedAndFindsEveryEntry)
{
    MotionIdFlagTable_Sort();
    EXPECT_TRUE(MotionIdFlagTable_Sorted());
    int found = 0;
    for (std::uint32_t id = 0; id < 40000; ++id)
        found += MotionIdFlagTable_Find(id) != nullptr ? 1 : 0;
    EXPECT_EQ(found, kMotionIdFlagCount);
    EXPECT_EQ(MotionIdFlagTable_Find(15370)->bits, 0x200);
}

TEST_F(MotionSetTest, LookingUpNeverMakesARecordResident)
{
    EXPECT_EQ(MotionSet_IsMotionLoaded(77, &set), 0);
    EXPECT_EQ(set.idTable[77], kNoRecord); // the question made no record
    Record(77);
    EXPECT_EQ(MotionSet_IsMotionLoaded(77, &set), 0);
    EXPECT_NE(set.idTable[77], kNoRecord);
}

TEST_F(MotionSetTest, MotionNotResidentIsAnsweredWithTheBankDefault)
{
    ASSERT_EQ(LoadBank(1, motionw::SampleBank(2)), 1);
    MotionBank* bank = MotionSet_Bank(&set, 1);
    bank->defaultMotionId = 100;
    EXPECT_EQ(MotionSet_FindMotion(&set, 1, 7), Record(100));
    EXPECT_EQ(MotionSet_FindMotion(&set, 1, 0x10007), Record(0x10064));
    EXPECT_EQ(MotionBank_FindMotion(bank, 7), Record(100));
    // Without a usable bank the record itself answers; no motion stays no motion.
    EXPECT_EQ(MotionSet_FindMotion(&set, -1, 7), Record(7));
    EXPECT_EQ(MotionSet_FindMotion(&set, 9, 7), Record(7));
    EXPECT_EQ(MotionSet_FindMotion(&set, 1, 0xFFFF), nullptr);
    EXPECT_EQ(MotionSet_FindMotion(&set, 1, 40000), nullptr);
    // A resident motion answers for itself.
    Record(7)->flags |= kMotionFlagResident;
    EXPECT_EQ(MotionSet_FindMotion(&set, 1, 7), Record(7));
    Record(7)->flags = 0;
}

TEST_F(MotionSetTest, GrowingAddedRecordsGivesEverySlotARecordAndAnExtra)
{
    EXPECT_EQ(MotionSet_GrowAddedRecords(&set, 0x100003), 4u);
    ASSERT_EQ(set.addedRecords.count, 4u);
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        ASSERT_NE(set.addedRecords.data[slot], nullptr);
        ASSERT_NE(set.addedExtras.data[slot], nullptr);
        EXPECT_EQ(set.addedExtras.data[slot]->timeScale, 1.0f);
        EXPECT_EQ(Record(0x100000 + static_cast<std::int32_t>(slot)), set.addedRecords.data[slot]);
    }
    EXPECT_EQ(Record(0x100004), nullptr);
    EXPECT_EQ(MotionSet_NextAddedId(&set), 0x100000);
    EXPECT_EQ(MotionSet_EnsureRecord(&set, 5), kMotionIdCount + 1);
    EXPECT_EQ(MotionSet_EnsureRecord(&set, 0x100001), 2u);
    EXPECT_EQ(set.addedRecords.count, 4u); // the lists never shrink
}

TEST_F(MotionSetTest, AddedIdsPastThePoolAreRefused)
{
    Reports reports;
    EXPECT_EQ(MotionSet_GrowAddedRecords(&set, 0x7FFFFFFF), 0u);
    EXPECT_EQ(set.addedRecords.count, 0u);
    EXPECT_TRUE(reports.Has("added motion id"));
}

TEST_F(MotionSetTest, PurgeKeepsResidentAddedRecordsAndFreesTheRest)
{
    MotionSet_GrowAddedRecords(&set, 0x100002);
    set.addedRecords.data[1]->flags |= kMotionFlagResident;
    EXPECT_EQ(MotionSet_NextAddedId(&set), 0x100000);
    MotionSet_PurgeAddedRecords(&set);
    ASSERT_EQ(set.addedRecords.count, 3u);
    EXPECT_EQ(set.addedRecords.data[0], nullptr);
    EXPECT_NE(set.addedRecords.data[1], nullptr);
    EXPECT_EQ(set.addedExtras.data[2], nullptr);
    set.addedRecords.data[1]->flags = 0;
    MotionSet_PurgeAddedRecords(&set);
    EXPECT_EQ(set.addedRecords.count, 0u);
}

TEST_F(MotionSetTest, UsedUpPoolGivesNoMotion)
{
    Reports reports;
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(kMotionRecordCount); ++id)
        ASSERT_NE(Record(id), nullptr) << id;
    EXPECT_EQ(Record(static_cast<std::int32_t>(kMotionRecordCount)), nullptr);
    EXPECT_EQ(MotionSet_GrowAddedRecords(&set, 0x100000), 1u);
    EXPECT_EQ(Record(0x100000), nullptr); // the slot exists, its record could not be had
    EXPECT_TRUE(reports.Has("motion records are in use"));
}

TEST_F(MotionSetTest, ClearEmptiesEverythingAndInitMakesTheSetActive)
{
    EXPECT_EQ(set.active, 1);
    ASSERT_EQ(LoadBank(0, motionw::SampleBank(2)), 1);
    MotionSet_GrowAddedRecords(&set, 0x100001);
    EXPECT_EQ(MotionSet_ClearAndReturn(&set), 1);
    EXPECT_EQ(set.active, 0);
    EXPECT_EQ(set.banks.count, 0u);
    EXPECT_EQ(set.addedRecords.count, 0u);
    MotionSet_Init(&set);
    EXPECT_EQ(set.active, 1);
}

TEST(AddedMotionExtra, ReadersGiveZeroAndTheIdentityForNone)
{
    const Vec4 t = AddedMotionExtra_GetTranslation(nullptr);
    EXPECT_EQ(t.x + t.y + t.z + t.w, 0.0f);
    EXPECT_EQ(AddedMotionExtra_GetRotation(nullptr).w, 1.0f);
    AddedMotionExtra extra{{1, 2, 3}, {0.0f, 0.0f, 3.14159265f / 2}, nullptr, nullptr, 1.0f, 0, 0};
    EXPECT_EQ(AddedMotionExtra_GetTranslation(&extra).y, 2.0f);
    EXPECT_EQ(AddedMotionExtra_GetTranslation(&extra).w, 0.0f);
    const Quat q = AddedMotionExtra_GetRotation(&extra);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

} // namespace
