// The Messenger store: bits, values, records, the fixed-number readers and the refused numbers.
#include "entity/messenger.h"
#include "entity_fixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

class MessengerTest : public EntityTest
{
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        messenger = new Messenger;
        ASSERT_NE(messenger, nullptr);
    }
    void TearDown() override
    {
        Object_Destroy(messenger);
        EntityTest::TearDown();
    }
    Messenger* messenger = nullptr;
};

TEST_F(MessengerTest, NewStoreIsZeroAndAttachesStarted)
{
    for (int n = 0; n < kMessengerBitCount; ++n)
        ASSERT_FALSE(Messenger_TestBit(messenger, n)) << n;
    for (int n = 0; n < kMessengerIntCount; ++n)
        ASSERT_EQ(Messenger_GetInt(messenger, n), 0);
    for (int n = 0; n < kMessengerFloatCount; ++n)
        ASSERT_EQ(Messenger_GetFloat(messenger, n), 0.0f);
    EXPECT_EQ(Messenger_RecordCount(messenger), 0);
    auto* entity = new Entity;
    auto* attached = new Messenger;
    ASSERT_EQ(Entity_AttachModule(attached, entity, ModuleKey::Messenger), S_OK);
    EXPECT_EQ(attached->started, 1);
    EXPECT_EQ(attached->ready, 1);
    Object_Destroy(entity);
}

TEST_F(MessengerTest, BitsLieInTheirWords)
{
    Messenger_SetBit(31, messenger, 1);
    EXPECT_EQ(messenger->bits[0], 0x80000000u);
    EXPECT_EQ(messenger->bits[1], 0u);
    Messenger_SetBit(32, messenger, 7);
    EXPECT_EQ(messenger->bits[1], 1u);
    Messenger_SetBit(287, messenger, 1);
    EXPECT_EQ(messenger->bits[8], 0x80000000u);
    EXPECT_TRUE(Messenger_TestBit(messenger, 287));
    Messenger_SetBit(31, messenger, 0);
    EXPECT_FALSE(Messenger_TestBit(messenger, 31));
    EXPECT_TRUE(Messenger_TestBit(messenger, 32));
}

TEST_F(MessengerTest, MultiBitFormsWithOneNumberEqualTheSingleTest)
{
    for (int n : {0, 31, 140, 287})
    {
        for (int on : {0, 1})
        {
            Messenger_SetBit(n, messenger, on);
            const bool single = Messenger_TestBit(messenger, n);
            EXPECT_EQ(Messenger_TestAnyBit8(messenger, n, n, n, n, n, n, n, n), single);
            EXPECT_EQ(Messenger_TestAnyBit9(messenger, n, n, n, n, n, n, n, n, n), single);
            EXPECT_EQ(Messenger_TestAnyBit9Locked(messenger, n, n, n, n, n, n, n, n, n), single);
            EXPECT_EQ(Messenger_TestAnyBit4(messenger, n, n, n, n), single);
            EXPECT_EQ(Messenger_TestAnyBit3Locked(n, n, messenger, n), single);
        }
    }
    Messenger_SetBit(62, messenger, 1);
    EXPECT_TRUE(Messenger_TestLadder(messenger));
    EXPECT_TRUE(Messenger_TestAnyBit5Locked(messenger, 1, 2, 3, 4, 62));
    EXPECT_FALSE(Messenger_TestAnyBit7Locked(messenger, 1, 2, 3, 4, 5, 6, 7));
}

TEST_F(MessengerTest, CombinedReaders)
{
    struct Case
    {
        const char* name;
        std::vector<int> bits;
        bool (*reader)(Messenger*);
        bool expected;
    };
    const std::vector<Case> cases = {
        {"47 not 248, 47 clear", {248}, &Messenger_TestBit47Not248, false},
        {"47 not 248", {47}, &Messenger_TestBit47Not248, true},
        {"47 and 248", {47, 248}, &Messenger_TestBit47Not248, false},
        {"58 group with 57", {58, 57, 138, 139, 140, 141}, &Messenger_TestBit58Group, false},
        {"58 group with 68", {58, 68, 141}, &Messenger_TestBit58Group, false},
        {"58 group", {58, 140}, &Messenger_TestBit58Group, true},
        {"58 group without 138..141", {58}, &Messenger_TestBit58Group, false},
        {"77 and 79", {77, 79}, &Messenger_TestBits77And79, true},
        {"77 only", {77}, &Messenger_TestBits77And79, false},
        {"46 not 69", {46}, &Messenger_TestBit46Not69, true},
        {"31 or 195", {195}, &Messenger_TestBit31Or195, true},
        {"75 to 78 skips 76", {76}, &Messenger_TestBits75To78, false},
        {"75 to 78", {78}, &Messenger_TestBits75To78, true},
        {"34 and 35", {34, 35}, &Messenger_TestBits34And35, true},
        {"58 not 68 and 143", {58, 143}, &Messenger_TestBit58Not68And143, true},
        {"58, 68 and 143", {58, 68, 143}, &Messenger_TestBit58Not68And143, false},
        {"fixed 269", {269}, &Messenger_TestBit269, true},
        {"fixed 283", {282}, &Messenger_TestBit283, false},
    };
    for (const Case& c : cases)
    {
        std::fill(std::begin(messenger->bits), std::end(messenger->bits), 0u);
        for (int bit : c.bits)
            Messenger_SetBit(bit, messenger, 1);
        EXPECT_EQ(c.reader(messenger), c.expected) << c.name;
    }
}

TEST_F(MessengerTest, YawFromRotationAndBack)
{
    Messenger_SetYawFromRotation(messenger, Quat{0, 0, 0, 1});
    EXPECT_EQ(Messenger_GetFloat(messenger, kMessengerYawFloat), 0.0f);
    const float h = std::sqrt(0.5f);
    Messenger_SetYawFromRotation(messenger, Quat{0, h, 0, h});
    EXPECT_NEAR(Messenger_GetFloat(messenger, kMessengerYawFloat), 1.5707963f, 1e-5f);
    Messenger_SetYawFromRotation(messenger, Quat{0, -h, 0, h});
    EXPECT_NEAR(Messenger_GetFloat(messenger, kMessengerYawFloat), -1.5707963f, 1e-5f);
    Quat back;
    Messenger_GetYawQuat(&back, messenger);
    EXPECT_NEAR(back.y, -h, 1e-5f);
    EXPECT_NEAR(back.w, h, 1e-5f);
}

TEST_F(MessengerTest, ValuesAndRecords)
{
    Messenger_SetInt(-9, messenger, 62);
    Messenger_SetInt(4, messenger, 0);
    Messenger_SetInt(5, messenger, 3);
    EXPECT_EQ(Messenger_GetInt(messenger, 62), -9);
    EXPECT_EQ(Messenger_GetInt0(messenger), 4);
    EXPECT_EQ(Messenger_GetInt3(messenger), 5);
    Messenger_SetVec4(messenger, 59, Vec4{1, 2, 3, 4});
    Vec4 v;
    Messenger_GetVec4(&v, messenger, 59);
    EXPECT_EQ(v.w, 4.0f);

    messenger->PushRecord(1, 2, 3);
    messenger->PushRecord(4, 5, 6);
    EXPECT_EQ(Messenger_RecordCount(messenger), 2);
    EXPECT_EQ(Messenger_GetRecord(messenger, 1)->c, 6);
    Messenger_ClearRecords(messenger);
    EXPECT_EQ(Messenger_RecordCount(messenger), 0);
    messenger->PushRecord(7, 8, 9);
    EXPECT_EQ(Messenger_GetRecord(messenger, 0)->a, 7) << "the next record after a clear is record 0";
}

TEST_F(MessengerTest, NumbersOutsideTheStoresAreRefused)
{
    DiagCapture diag;
    for (int n : {-1, 288, 100000})
    {
        Messenger_SetBit(n, messenger, 1);
        EXPECT_FALSE(Messenger_TestBit(messenger, n));
        EXPECT_FALSE(Messenger_TestAnyBit4(messenger, n, n, n, n));
    }
    for (std::uint32_t word : messenger->bits)
        EXPECT_EQ(word, 0u);
    Messenger_SetFloat(messenger, 125, 1.0f);
    EXPECT_EQ(Messenger_GetFloat(messenger, 125), 0.0f);
    Messenger_SetInt(1, messenger, 63);
    EXPECT_EQ(Messenger_GetInt(messenger, -1), 0);
    Messenger_SetVec4(messenger, 60, Vec4{1, 1, 1, 1});
    Vec4 v{9, 9, 9, 9};
    Messenger_GetVec4(&v, messenger, 60);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_TRUE(diag.Contains("outside 0..287"));
    EXPECT_TRUE(diag.Contains("outside 0..124"));
    EXPECT_TRUE(diag.Contains("outside 0..62"));
    EXPECT_TRUE(diag.Contains("outside 0..59"));

    for (int i = 0; i < kMessengerRecordCapacity; ++i)
        messenger->PushRecord(i, 0, 0);
    messenger->PushRecord(99, 99, 99);
    EXPECT_EQ(Messenger_RecordCount(messenger), 48);
    EXPECT_EQ(Messenger_GetRecord(messenger, 47)->a, 47);
    EXPECT_EQ(Messenger_GetRecord(messenger, 48), nullptr);
    EXPECT_TRUE(diag.Contains("refused"));
}

} // namespace
