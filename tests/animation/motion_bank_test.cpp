// Bank files into motion banks: tables, names, mirror map, constraints, reference counts, and the
// images a bank refuses.
#include "motion_test_support.h"

#include <cstring>
#include <functional>

namespace
{

using motiontest::MotionSetTest;
using motiontest::Reports;
using motionw::BankSpec;
using motionw::Bytes;
using motionw::ChunkWriter;

class MotionBankTest : public MotionSetTest
{
protected:
    MotionBank* Bank(std::int32_t index) { return MotionSet_Bank(&set, index); }
};

// A copy of a table entry: the tables lie unaligned inside the image and may not bind a reference.
template <typename T>
T Value(T v)
{
    return v;
}

BankSpec Chain(int bones)
{
    BankSpec bank;
    for (int b = 0; b < bones; ++b)
        bank.parents.push_back(static_cast<std::int16_t>(b - 1));
    return bank;
}

TEST_F(MotionBankTest, SampleBankFillsEveryTable)
{
    ASSERT_EQ(LoadBank(4, motionw::SampleBank(5)), 1);
    const MotionBank* bank = Bank(4);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->bankIndex, 4);
    EXPECT_EQ(bank->refCount, 1);
    EXPECT_EQ(bank->boneCount, 5u);
    EXPECT_EQ(Value(bank->parents[0]), -1);
    EXPECT_EQ(Value(bank->parents[4]), 3);
    EXPECT_EQ(Value(bank->boneFlags[0]), kBoneFlagChainRoot);
    EXPECT_EQ(Value(bank->boneValues2[3]), 3);
    ASSERT_EQ(bank->extraCount, 3);
    EXPECT_EQ(Value(bank->extraTable[2]), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(bank->headerBlob), "sample_bank");
    EXPECT_STREQ(bank->boneNames[0], "bone_0");
    EXPECT_STREQ(bank->boneNames[4], "bone_4");
    EXPECT_EQ(Value(bank->restOffsets[8 * 2]), 200);
    EXPECT_EQ(Value(bank->restOffsets[8 * 2 + 2]), -40);
    EXPECT_FLOAT_EQ(bank->restOffsetScale, 1.0f / 32767.0f);
    EXPECT_EQ(bank->mirrorBone.data[0], 4);
    EXPECT_EQ(bank->mirrorCode.data[2], 2);
    ASSERT_EQ(bank->constraints.count, 1u);
    EXPECT_EQ(bank->constraints.data[0].type, 12);
    EXPECT_EQ(bank->defaultMotionId, kNoMotion);
}

TEST_F(MotionBankTest, LoadedTwiceIsOneBankUntilTheSecondRelease)
{
    const Bytes bytes = motionw::SampleBank(3);
    ASSERT_EQ(LoadBank(2, bytes), 1);
    MotionBank* first = Bank(2);
    EXPECT_EQ(LoadBank(2, bytes), 0); // already there: one more reference, not parsed again
    EXPECT_EQ(Bank(2), first);
    EXPECT_EQ(first->refCount, 2);
    MotionSet_ReleaseBank(2, &set);
    EXPECT_EQ(Bank(2), first);
    MotionSet_ReleaseBank(2, &set);
    EXPECT_EQ(Bank(2), nullptr);
    MotionSet_ReleaseBank(2, &set); // a bank that is gone: nothing
    MotionSet_ReleaseBank(30, &set);
}

TEST_F(MotionBankTest, ResultIsOneOnlyAfterNodes)
{
    ChunkWriter w;
    w.Begin("MAP1").Begin("HED0").Name("none").U16(0).End().End();
    EXPECT_EQ(LoadBank(0, w.Take()), 0);
    ASSERT_NE(Bank(0), nullptr);
    EXPECT_EQ(Bank(0)->boneCount, 0u);
    EXPECT_EQ(Bank(0)->loaded, 1);
    EXPECT_EQ(LoadBank(1, ChunkWriter().Take()), 0); // no "MAP1": a bank with no bones
}

TEST_F(MotionBankTest, SmallChunkEndsTheMap)
{
    // "ADJ0" says 4 bytes: closing it moves to the end of "MAP1", so "RMN0" after it is never read.
    ChunkWriter w;
    w.Begin("MAP1");
    w.Begin("NOD3").U32(2).U32(0).U32(0).U32(0).S16(-1).S16(0).U16(0).U16(1).End();
    w.Header("ADJ0", 4).U32(0);
    w.Begin("RMN0").U32(5).Name("a").Name("b").Name("c").Name("d").Name("e").End();
    w.End();
    ASSERT_EQ(LoadBank(0, w.Take()), 1);
    EXPECT_EQ(Bank(0)->boneCount, 2u);
    EXPECT_EQ(Bank(0)->boneNames, nullptr);
}

TEST_F(MotionBankTest, NameCountBelowTheBonesBecomesTheBoneCount)
{
    BankSpec spec = Chain(6);
    spec.mirror = BankSpec::Mirror::Plain;
    spec.mirrorBone = {2, 1, 0, 5, 4, 3};
    spec.names = {"hip", "spine", "chest"};
    ASSERT_EQ(LoadBank(0, motionw::WriteBank(spec)), 1);
    const MotionBank* bank = Bank(0);
    EXPECT_EQ(bank->boneCount, 3u);
    EXPECT_EQ(bank->mirrorBone.count, 3u);
    EXPECT_EQ(bank->mirrorCode.count, 3u);
    EXPECT_STREQ(bank->boneNames[2], "chest");
}

TEST_F(MotionBankTest, PlainMirrorHasCodeZeroAndLeavesLaterBonesWithout)
{
    BankSpec spec = Chain(5);
    spec.mirror = BankSpec::Mirror::Plain;
    spec.mirrorBone = {0, 2, 1};
    ASSERT_EQ(LoadBank(0, motionw::WriteBank(spec)), 1);
    const MotionBank* bank = Bank(0);
    const std::int16_t bones[] = {0, 2, 1, -1, -1};
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ(bank->mirrorBone.data[b], bones[b]) << b;
        EXPECT_EQ(bank->mirrorCode.data[b], 0) << b;
    }
}

TEST_F(MotionBankTest, ConstraintInputsBelowZeroReadAsZero)
{
    BankSpec spec = Chain(8);
    spec.constraints = {{7, 6, {-3, 5, -1, 0}}, {129, 1, {2, 3, 4, 5}}};
    ASSERT_EQ(LoadBank(0, motionw::WriteBank(spec)), 1);
    const ConstraintRecord& c = Bank(0)->constraints.data[0];
    EXPECT_EQ(c.type, 7);
    EXPECT_EQ(c.bone0, 6);
    EXPECT_EQ(c.bone1, 0);
    EXPECT_EQ(c.bone2, 5);
    EXPECT_EQ(c.bone3, 0);
    EXPECT_EQ(c.bone4, 0);
    EXPECT_EQ(c.reserved, 0);
    EXPECT_EQ(Bank(0)->constraints.data[1].bone4, 5);
}

TEST_F(MotionBankTest, RestOffsetScaleIsTheInverseAndZeroKeepsTheDefault)
{
    for (const auto& [scale, expected] : {std::pair{4.0f, 0.25f}, std::pair{0.0f, 1.0f / 32767.0f}})
    {
        BankSpec spec = Chain(2);
        spec.restScale = scale;
        ASSERT_EQ(LoadBank(0, motionw::WriteBank(spec)), 1);
        EXPECT_FLOAT_EQ(Bank(0)->restOffsetScale, expected) << scale;
        MotionSet_ReleaseBank(0, &set);
    }
}

struct BadBank
{
    const char* name;
    std::function<Bytes()> image;
};

Bytes WithNames(const std::vector<std::string>& names, int bones)
{
    BankSpec spec = Chain(bones);
    spec.names = names;
    return motionw::WriteBank(spec);
}

// Each image lies one way; each is refused with a report and leaves its slot empty.
const BadBank kBadBanks[] = {
    {"truncated",
     []
     {
         Bytes b = motionw::SampleBank(6);
         b.resize(b.size() - 10);
         return b;
     }},
    {"map past the image",
     []
     {
         ChunkWriter w;
         w.Header("MAP1", 400).Begin("NOD3").U32(0).U32(0).End();
         return w.Take();
     }},
    {"node tables past their chunk",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1").Begin("NOD3").U32(4000).U32(0).U32(0).End().End();
         return w.Take();
     }},
    {"nodes in a chunk of four bytes",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1").Header("NOD3", 4).U32(1).U32(0).End();
         return w.Take();
     }},
    {"parent after its child",
     []
     {
         BankSpec spec = Chain(3);
         spec.parents[1] = 2;
         return motionw::WriteBank(spec);
     }},
    {"parent out of range",
     []
     {
         BankSpec spec = Chain(3);
         spec.parents[2] = 300;
         return motionw::WriteBank(spec);
     }},
    {"more names than node entries",
     [] {
         return WithNames({"a", "b", "c", "d"}, 3);
     }},
    {"name without its zero",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1");
         w.Begin("NOD3").U32(2).U32(0).U32(0).U32(0).S16(-1).S16(0).U16(0).U16(1).End();
         w.Begin("RMN0").U32(2).Name("a").Blob({'b', 'c'}).End();
         w.End();
         return w.Take();
     }},
    {"names past their chunk",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1");
         w.Begin("NOD3").U32(2).U32(0).U32(0).U32(0).S16(-1).S16(0).U16(0).U16(1).End();
         w.Begin("RMN0").U32(2).Name("a").U16(40).End();
         w.End();
         return w.Take();
     }},
    {"mirror count past the bones",
     []
     {
         BankSpec spec = Chain(2);
         spec.mirror = BankSpec::Mirror::Codes;
         spec.mirrorBone = {1, 0, 0};
         return motionw::WriteBank(spec);
     }},
    {"mirror bone out of range",
     []
     {
         BankSpec spec = Chain(2);
         spec.mirror = BankSpec::Mirror::Plain;
         spec.mirrorBone = {1, 9};
         return motionw::WriteBank(spec);
     }},
    {"rest offsets missing bones",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1");
         w.Begin("NOD3").U32(2).U32(0).U32(0).U32(0).S16(-1).S16(0).U16(0).U16(1).End();
         w.Begin("NDT0").U32(1).F32(1.0f).U32(0).U32(0);
         for (int i = 0; i < 8; ++i)
             w.U16(0);
         w.End().End();
         return w.Take();
     }},
    {"constraint bone out of range",
     []
     {
         BankSpec spec = Chain(3);
         spec.constraints = {{5, 3, {0, 0, 0, 0}}};
         return motionw::WriteBank(spec);
     }},
    {"constraint input out of range",
     []
     {
         BankSpec spec = Chain(3);
         spec.constraints = {{5, 1, {0, 7, 0, 0}}};
         return motionw::WriteBank(spec);
     }},
    {"constraint records past their chunk",
     []
     {
         ChunkWriter w;
         w.Begin("MAP1").Begin("OPE0").U32(3).U32(0).U32(0).End().End();
         return w.Take();
     }},
};

TEST_F(MotionBankTest, ImagesThatLieAreRefused)
{
    for (const BadBank& bad : kBadBanks)
    {
        Reports reports;
        Bytes image = bad.image();
        // An exact-size block: a read past the image is caught by the sanitizer.
        EXPECT_EQ(LoadBank(3, image), -1) << bad.name;
        EXPECT_EQ(Bank(3), nullptr) << bad.name;
        EXPECT_TRUE(reports.Has("motion bank 3 refused")) << bad.name << ": " << reports.text();
        ASSERT_EQ(LoadBank(3, motionw::SampleBank(2)), 1) << "the slot is usable again after " << bad.name;
        MotionSet_ReleaseBank(3, &set);
    }
}

TEST_F(MotionBankTest, BankIndexOutsideTheSetIsRefused)
{
    Reports reports;
    EXPECT_EQ(LoadBank(-1, motionw::SampleBank(2)), -1);
    EXPECT_EQ(LoadBank(kMotionBankSlots, motionw::SampleBank(2)), -1);
    EXPECT_TRUE(reports.Has("bank index"));
}

TEST_F(MotionBankTest, OddNamesArePaddedAndIndexedInOrder)
{
    ASSERT_EQ(LoadBank(0, WithNames({"ab", "cde", "f", ""}, 4)), 1);
    const MotionBank* bank = Bank(0);
    ASSERT_EQ(bank->boneNameCount, 4u);
    EXPECT_STREQ(bank->boneNames[0], "ab");
    EXPECT_STREQ(bank->boneNames[1], "cde");
    EXPECT_STREQ(bank->boneNames[2], "f");
    EXPECT_STREQ(bank->boneNames[3], ""); // an absent name
}

} // namespace
