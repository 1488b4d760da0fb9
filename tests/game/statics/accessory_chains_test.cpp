#include "game/statics/accessory_chains.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

std::uint32_t Creatable(const char* model, const AccessoryChain** chains)
{
    NameKey key;
    NameKey_FromString(model, &key);
    const std::uint32_t n = AccessoryChara_Chains(key, chains);
    std::uint32_t created = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        created += AccessoryChain_Creates((*chains)[i]) ? 1 : 0;
    return created;
}

TEST(AccessoryChains, ModelsGetTheirChainLists)
{
    const AccessoryChain* mant = nullptr;
    ASSERT_EQ(Creatable("c_awmn_lisk_mant", &mant), 1u);
    EXPECT_EQ(mant[0].boneCount, 8u);
    EXPECT_EQ(mant[0].mode, 8u);
    EXPECT_EQ(mant[0].chainClass, 4u);
    EXPECT_EQ(mant[0].level, 1u);
    EXPECT_EQ(mant[0].limits, nullptr);
    // The chain's bones are the eight keys from its first one on.
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "_hairfront" + std::to_string(i + 1) + "_L_phy";
        NameKey key;
        NameKey_FromString(name.c_str(), &key);
        EXPECT_TRUE(NameKey_Equal(mant[0].firstBone[i], key)) << name;
    }

    const AccessoryChain* wts = nullptr;
    const AccessoryChain* wet = nullptr;
    EXPECT_EQ(Creatable("c_aman_brann_wts", &wts), 4u);
    EXPECT_EQ(Creatable("c_aman_brann_wtswet", &wet), 4u);
    EXPECT_EQ(wts, wet);
    EXPECT_EQ(wts[2].chainClass, 3u);
    EXPECT_EQ(wts[3].limits, &AccessoryLimitRows[6]);

    const AccessoryChain* upper = nullptr;
    const AccessoryChain* lower = nullptr;
    EXPECT_EQ(Creatable("C_AMAN_KV", &upper), 9u);
    EXPECT_EQ(Creatable("c_aman_kv", &lower), 9u);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper[5].chainClass, 3u);
    EXPECT_FLOAT_EQ(upper[0].capsules[2].radius, 0.15f); // set S2

    const AccessoryChain* none = nullptr;
    EXPECT_EQ(Creatable("c_aman_nobody", &none), 0u);
    EXPECT_EQ(none, nullptr);
}

TEST(AccessoryChains, HairListsAndLimits)
{
    const AccessoryChain* naked = nullptr;
    ASSERT_EQ(Creatable("c_awmn_lisk_naked", &naked), 9u);
    EXPECT_EQ(naked[3].chainClass, 3u);
    EXPECT_EQ(naked[8].capsuleCount, 4u); // back hair on S5
    EXPECT_EQ(naked[8].level, 3u);
    EXPECT_EQ(naked[8].dynamics, &AccessoryDynamicsSets[3]);
    const AccessoryChain* lisk = nullptr;
    ASSERT_EQ(Creatable("c_awmn_lisk", &lisk), 9u);
    EXPECT_EQ(lisk[8].capsuleCount, 3u); // back hair on S4
    NameKey bukiback;
    NameKey_FromString("bukiback_r_pos", &bukiback);
    EXPECT_TRUE(NameKey_Equal(lisk[8].capsules[1].nodeA, bukiback));

    const AccessoryChain* yvk = nullptr;
    ASSERT_EQ(Creatable("c_ayvk", &yvk), 2u);
    EXPECT_EQ(yvk[0].limits, &AccessoryLimitRows[23]);
    EXPECT_EQ(yvk[1].limits, &AccessoryLimitRows[23]);

    for (int row = 0; row < 24; ++row)
    {
        EXPECT_NEAR(AccessoryLimitRows[row].lowerAngle, row == 14 ? -0.785398f : -0.392699f, 1e-6f) << row;
        EXPECT_NEAR(AccessoryLimitRows[row].upperAngle, 2.35619f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(AccessoryDynamicsSets[3].values[2], 0.25f);
}

} // namespace
