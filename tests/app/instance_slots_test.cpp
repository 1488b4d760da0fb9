// Instance slots in the shared memory "kelmar_shared".
#include "app/instance_slots.h"
#include "shell_test_support.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace
{

class InstanceSlotsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(counters_, nullptr); }

    TempHome home_;
    SlotObserver observer_;
    std::int32_t* counters_ = observer_.Counters();
};

TEST_F(InstanceSlotsTest, ClaimsTheFirstFreeSlotAndGivesExactlyThatBack)
{
    counters_[0] = 1; // another instance holds slot 0
    InstanceSlots a;
    InstanceSlots b;
    ASSERT_TRUE(InstanceSlots_Claim(&a));
    ASSERT_TRUE(InstanceSlots_Claim(&b));
    EXPECT_EQ(a.takenSlot, 1);
    EXPECT_EQ(b.takenSlot, 2);
    EXPECT_EQ(counters_[1], 1);
    InstanceSlots_Release(&a);
    EXPECT_EQ(counters_[1], 0);
    EXPECT_EQ(counters_[2], 1);
    EXPECT_EQ(a.mapping, nullptr);
    InstanceSlots_Release(&a); // twice is harmless
    InstanceSlots_Release(&b);
    EXPECT_EQ(counters_[0], 1);
    EXPECT_EQ(counters_[2], 0);
}

TEST_F(InstanceSlotsTest, AllSlotsTakenLeavesTheCountersAsTheyWere)
{
    for (int i = 0; i < kInstanceSlotCount; ++i)
        counters_[i] = 1;
    InstanceSlots s;
    EXPECT_FALSE(InstanceSlots_Claim(&s));
    EXPECT_EQ(s.takenSlot, -1);
    EXPECT_EQ(s.mapping, nullptr);
    EXPECT_EQ(s.counters, nullptr);
    for (int i = 0; i < kInstanceSlotCount; ++i)
        EXPECT_EQ(counters_[i], 1) << i;
}

} // namespace
