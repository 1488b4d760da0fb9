#include "game/statics/accessory_chains.h"

namespace accessory_chains
{

constexpr float kLower = -0.392699f; // -pi/8
constexpr float kUpper = 2.35619f;   // 3pi/4

// x_accesary01_F_phy .. x_accesary09_F_phy; index n is bone xN+1.
inline constexpr NameKey kAccessoryBone[9] = {
    NameKey_Make("x_accesary01_F_phy"), NameKey_Make("x_accesary02_F_phy"), NameKey_Make("x_accesary03_F_phy"),
    NameKey_Make("x_accesary04_F_phy"), NameKey_Make("x_accesary05_F_phy"), NameKey_Make("x_accesary06_F_phy"),
    NameKey_Make("x_accesary07_F_phy"), NameKey_Make("x_accesary08_F_phy"), NameKey_Make("x_accesary09_F_phy")};
inline constexpr NameKey kHairSide[8] = {NameKey_Make("_hairside1_R_phy"), NameKey_Make("_hairside2_R_phy"),
                                         NameKey_Make("_hairside3_R_phy"), NameKey_Make("_hairside4_R_phy"),
                                         NameKey_Make("_hairside5_R_phy"), NameKey_Make("_hairside6_R_phy"),
                                         NameKey_Make("_hairside7_R_phy"), NameKey_Make("_hairside8_R_phy")};
inline constexpr NameKey kHairFront[8] = {NameKey_Make("_hairfront1_L_phy"), NameKey_Make("_hairfront2_L_phy"),
                                          NameKey_Make("_hairfront3_L_phy"), NameKey_Make("_hairfront4_L_phy"),
                                          NameKey_Make("_hairfront5_L_phy"), NameKey_Make("_hairfront6_L_phy"),
                                          NameKey_Make("_hairfront7_L_phy"), NameKey_Make("_hairfront8_L_phy")};
inline constexpr NameKey kHairBack[8] = {NameKey_Make("_hairback1_C_phy"), NameKey_Make("_hairback2_C_phy"),
                                         NameKey_Make("_hairback3_C_phy"), NameKey_Make("_hairback4_C_phy"),
                                         NameKey_Make("_hairback5_C_phy"), NameKey_Make("_hairback6_C_phy"),
                                         NameKey_Make("_hairback7_C_phy"), NameKey_Make("_hairback8_C_phy")};
inline constexpr NameKey kCoverBone[2] = {NameKey_Make("coverb2_l_phy"), NameKey_Make("coverb2_r_phy")};

constexpr CollisionCapsule Capsule(const char* nodeA, float ax, float ay, float az, const char* nodeB, float bx,
                                   float by, float bz, float radius)
{
    return CollisionCapsule{Vec4{ax, ay, az, 0.0f}, Vec4{bx, by, bz, 0.0f}, radius, NameKey_Make(nodeA),
                            NameKey_Make(nodeB)};
}

inline constexpr CollisionCapsule kS1[3] = {Capsule("asi1_r_n", 0.035f, -0.04f, -0.035f, "asi2_r_n", 0, 0, 0, 0.135f),
                                            Capsule("asi1_l_n", -0.035f, -0.04f, -0.035f, "asi2_l_n", 0, 0, 0, 0.135f),
                                            Capsule("asi1_r_n", -0.03f, -0.09f, 0, "asi2_r_n", -0.03f, 0, 0, 0.1f)};
inline constexpr CollisionCapsule kS2[3] = {
    Capsule("asi1_r_n", 0, -0.15f, 0, "asi2_r_n", 0, 0, 0, 0.14f),
    Capsule("asi1_l_n", 0, -0.15f, 0, "asi2_l_n", 0, 0, 0, 0.14f),
    Capsule("asi1_l_n", -0.04f, 0, -0.04f, "asi1_r_n", 0.05f, 0, -0.04f, 0.15f)};
inline constexpr CollisionCapsule kS3[2] = {
    Capsule("face_c_n", 0, 0.1f, 0.04f, "face_c_n", 0, 0.04f, 0.04f, 0.069f),
    Capsule("face_c_n", -0.057f, 0.063f, 0.005f, "face_c_n", -0.05f, 0.047f, 0.01f, 0.03f)};
inline constexpr CollisionCapsule kS4[3] = {
    Capsule("face_c_n", 0, 0.095f, -0.01f, "kubi_c_n", 0, -0.05f, 0.05f, 0.08f),
    Capsule("bukiback_r_pos", -0.1f, -0.04f, -0.06f, "bukiback_l_pos", 0.1f, -0.04f, -0.06f, 0.1f),
    Capsule("bukiback_r_pos", -0.16f, -0.04f, -0.17f, "bukiback_l_pos", 0.16f, -0.04f, -0.17f, 0.1f)};
inline constexpr CollisionCapsule kS5[4] = {
    Capsule("face_c_n", 0, 0.095f, -0.01f, "kubi_c_n", 0, -0.05f, 0.05f, 0.08f),
    Capsule("bukiback_r_pos", -0.06f, -0.09f, -0.06f, "kubi_c_n", 0, -0.03f, -0.012f, 0.06f),
    Capsule("bukiback_l_pos", 0.06f, -0.09f, -0.06f, "kubi_c_n", 0, -0.03f, -0.012f, 0.06f),
    Capsule("bukiback_r_pos", -0.16f, -0.04f, -0.17f, "bukiback_l_pos", 0.16f, -0.04f, -0.17f, 0.13f)};
inline constexpr CollisionCapsule kS6[2] = {
    Capsule("ketu_c_n", -0.022f, 0, -0.016f, "asi1_r_n", 0.043f, 0, -0.033f, 0.11f),
    Capsule("ketu_c_n", 0.022f, 0, -0.016f, "asi1_l_n", -0.043f, 0, -0.033f, 0.11f)};
inline constexpr CollisionCapsule kS7[2] = {Capsule("asi1_r_n", 0.055f, 0, -0.025f, "asi2_r_n", 0, 0, 0, 0.14f),
                                            Capsule("asi1_l_n", -0.055f, 0, -0.05f, "asi2_l_n", 0, 0, 0.01f, 0.14f)};
inline constexpr CollisionCapsule kS8[3] = {
    Capsule("asi1_r_n", 0.05f, 0, -0.05f, "asi2_r_n", 0, 0, 0, 0.12f),
    Capsule("asi1_l_n", -0.05f, 0, -0.05f, "asi2_l_n", 0, 0, 0, 0.12f),
    Capsule("asi1_r_n", -0.03f, -0.11f, -0.02f, "asi2_r_n", -0.03f, 0, 0, 0.09f)};
inline constexpr CollisionCapsule kS9[2] = {Capsule("covera_r_sup", 0, 0, 0, "covera_r_sup", 0, 0, 0, 0.1f),
                                            Capsule("covera_l_sup", 0, 0, 0, "covera_l_sup", 0, 0, 0, 0.1f)};

} // namespace accessory_chains

constinit const AccessoryDynamics AccessoryDynamicsSets[4] = {
    {{2, 10, 0.5f, 1, 0.8f, 0, 0, 0, 1}},
    {{1, 1, 0.5f, 1, 0.8f, 0, 0.1f, 0, 0.5f}},
    {{1, 1, 0.5f, 1, 0.8f, 0, 0.1f, 0, 0.5f}},
    {{1, 1, 0.25f, 1, 0.8f, 0, 0.1f, 0, 0.5f}},
};

constinit const AccessoryBoneLimits AccessoryLimitRows[24] = {
    {0.13f, 0.125f, accessory_chains::kLower, accessory_chains::kUpper},  // row 0
    {0.11f, 0.125f, accessory_chains::kLower, accessory_chains::kUpper},  // row 1
    {0.115f, 0.115f, accessory_chains::kLower, accessory_chains::kUpper}, // row 2
    {0.125f, 0.105f, accessory_chains::kLower, accessory_chains::kUpper}, // row 3
    {0.125f, 0.11f, accessory_chains::kLower, accessory_chains::kUpper},  // row 4
    {0.125f, 0.105f, accessory_chains::kLower, accessory_chains::kUpper}, // row 5
    {0.23f, 0.14f, accessory_chains::kLower, accessory_chains::kUpper},   // row 6
    {0.245f, 0.14f, accessory_chains::kLower, accessory_chains::kUpper},  // row 7
    {0.085f, 0.11f, accessory_chains::kLower, accessory_chains::kUpper},  // row 8
    {0.07f, 0.075f, accessory_chains::kLower, accessory_chains::kUpper},  // row 9
    {0.06f, 0.075f, accessory_chains::kLower, accessory_chains::kUpper},  // row 10
    {0.09f, 0.085f, accessory_chains::kLower, accessory_chains::kUpper},  // row 11
    {0.095f, 0.085f, accessory_chains::kLower, accessory_chains::kUpper}, // row 12
    {0.175f, 0.09f, accessory_chains::kLower, accessory_chains::kUpper},  // row 13
    {0.09f, 0.075f, -0.785398f, accessory_chains::kUpper},                // row 14
    {0.125f, 0.12f, accessory_chains::kLower, accessory_chains::kUpper},  // row 15
    {0.11f, 0.125f, accessory_chains::kLower, accessory_chains::kUpper},  // row 16
    {0.115f, 0.1f, accessory_chains::kLower, accessory_chains::kUpper},   // row 17
    {0.11f, 0.105f, accessory_chains::kLower, accessory_chains::kUpper},  // row 18
    {0.125f, 0.105f, accessory_chains::kLower, accessory_chains::kUpper}, // row 19
    {0.23f, 0.14f, accessory_chains::kLower, accessory_chains::kUpper},   // row 20
    {0.19f, 0.13f, accessory_chains::kLower, accessory_chains::kUpper},   // row 21
    {0.08f, 0.11f, accessory_chains::kLower, accessory_chains::kUpper},   // row 22
    {0.1f, 0.1f, accessory_chains::kLower, accessory_chains::kUpper},     // row 23
};

namespace accessory_chains
{

constexpr AccessoryChain Bone(int number, std::uint32_t chainClass, const CollisionCapsule* capsules,
                              std::uint32_t capsuleCount, int limitRow)
{
    return AccessoryChain{
        2,        chainClass, &AccessoryDynamicsSets[0],    1, &kAccessoryBone[number - 1], capsuleCount,
        capsules, 1,          &AccessoryLimitRows[limitRow]};
}
constexpr AccessoryChain Cover(int side, const CollisionCapsule* capsules, std::uint32_t capsuleCount)
{
    return AccessoryChain{2,        2, &AccessoryDynamicsSets[0], 1, &kCoverBone[side], capsuleCount,
                          capsules, 1, &AccessoryLimitRows[23]};
}
constexpr AccessoryChain Hair(const NameKey* bones, int dynamics, const CollisionCapsule* capsules,
                              std::uint32_t capsuleCount, std::uint32_t level)
{
    return AccessoryChain{8, 4, &AccessoryDynamicsSets[dynamics], 8, bones, capsuleCount, capsules, level, nullptr};
}

inline constexpr AccessoryChain kListA[9] = {
    Bone(1, 2, kS1, 3, 0), Bone(2, 2, kS1, 3, 1), Bone(3, 2, kS1, 3, 2), Bone(4, 2, kS1, 3, 3), Bone(5, 2, kS1, 3, 4),
    Bone(6, 3, kS1, 3, 5), Bone(7, 2, kS1, 3, 6), Bone(8, 2, kS1, 3, 7), Bone(9, 2, kS1, 3, 8),
};
inline constexpr AccessoryChain kListD[4] = {
    Bone(3, 2, kS1, 3, 2),
    Bone(4, 2, kS1, 3, 3),
    Bone(6, 3, kS1, 3, 5),
    Bone(7, 2, kS1, 3, 6),
};
inline constexpr AccessoryChain kListF[9] = {
    Bone(1, 2, kS2, 3, 0), Bone(2, 2, kS2, 3, 1), Bone(3, 2, kS2, 3, 2), Bone(4, 2, kS2, 3, 3), Bone(5, 2, kS2, 3, 4),
    Bone(6, 3, kS2, 3, 5), Bone(7, 2, kS2, 3, 6), Bone(8, 2, kS2, 3, 7), Bone(9, 2, kS2, 3, 8),
};
inline constexpr AccessoryChain kListG[4] = {
    Bone(3, 2, kS2, 3, 2),
    Bone(4, 2, kS2, 3, 3),
    Bone(6, 3, kS2, 3, 5),
    Bone(7, 2, kS2, 3, 6),
};
inline constexpr AccessoryChain kListB[9] = {
    Bone(2, 2, kS6, 2, 9),         Bone(3, 2, kS6, 2, 10),         Bone(4, 2, kS6, 2, 11),
    Bone(6, 3, kS6, 2, 12),        Bone(7, 2, kS6, 2, 13),         Bone(9, 2, kS6, 2, 14),
    Hair(kHairSide, 1, kS3, 2, 2), Hair(kHairFront, 2, kS3, 2, 2), Hair(kHairBack, 3, kS5, 4, 3)};
inline constexpr AccessoryChain kListC[9] = {
    Bone(2, 2, kS6, 2, 9),         Bone(3, 2, kS6, 2, 10),         Bone(4, 2, kS6, 2, 11),
    Bone(6, 3, kS6, 2, 12),        Bone(7, 2, kS6, 2, 13),         Bone(9, 2, kS6, 2, 14),
    Hair(kHairSide, 1, kS3, 2, 2), Hair(kHairFront, 2, kS3, 2, 2), Hair(kHairBack, 3, kS4, 3, 3)};
inline constexpr AccessoryChain kListH[3] = {Hair(kHairSide, 1, kS3, 2, 1), Hair(kHairFront, 2, kS3, 2, 1),
                                             Hair(kHairBack, 3, kS4, 3, 2)};
inline constexpr AccessoryChain kListI[1] = {Hair(kHairFront, 2, kS3, 2, 1)};
inline constexpr AccessoryChain kListJ[8] = {
    Bone(1, 2, kS7, 2, 15), Bone(2, 2, kS7, 2, 16), Bone(3, 2, kS7, 2, 17), Bone(4, 2, kS7, 2, 18),
    Bone(6, 3, kS7, 2, 19), Bone(7, 2, kS7, 2, 20), Bone(8, 2, kS7, 2, 21), Bone(9, 2, kS7, 2, 22),
};
inline constexpr AccessoryChain kListK[8] = {
    Bone(1, 2, kS8, 3, 15), Bone(2, 2, kS8, 3, 16), Bone(3, 2, kS8, 3, 17), Bone(4, 2, kS8, 3, 18),
    Bone(6, 3, kS8, 3, 19), Bone(7, 2, kS8, 3, 20), Bone(8, 2, kS8, 3, 21), Bone(9, 2, kS8, 3, 22),
};
inline constexpr AccessoryChain kListL[2] = {Cover(0, kS9, 2), Cover(1, kS9, 2)};

} // namespace accessory_chains

constinit const AccessoryCharacterEntry AccessoryCharacterTable[kAccessoryCharacterCount] = {
    {NameKey_Make("c_aman_brann"), accessory_chains::kListA, 9},
    {NameKey_Make("c_aman_brann_wts"), accessory_chains::kListD, 4},
    {NameKey_Make("c_aman_brann_wtswet"), accessory_chains::kListD, 4},
    {NameKey_Make("c_aman_kv"), accessory_chains::kListF, 9},
    {NameKey_Make("c_aman_kv_dog"), accessory_chains::kListF, 9},
    {NameKey_Make("c_aman_kv_wts"), accessory_chains::kListG, 4},
    {NameKey_Make("c_aman_kv_wtswet"), accessory_chains::kListG, 4},
    {NameKey_Make("c_awmn_lisk"), accessory_chains::kListC, 9},
    {NameKey_Make("c_awmn_lisk_head"), accessory_chains::kListH, 3},
    {NameKey_Make("c_awmn_lisk_last"), accessory_chains::kListH, 3},
    {NameKey_Make("c_awmn_lisk_mant"), accessory_chains::kListI, 1},
    {NameKey_Make("c_awmn_lisk_naked"), accessory_chains::kListB, 9},
    {NameKey_Make("c_aman_emrik"), accessory_chains::kListJ, 8},
    {NameKey_Make("c_awmn_tovah"), accessory_chains::kListK, 8},
    {NameKey_Make("c_ayvk"), accessory_chains::kListL, 2},
    {NameKey_Make("c_ausa"), accessory_chains::kListL, 2},
};

std::uint32_t AccessoryChara_Chains(const NameKey& model, const AccessoryChain** chains)
{
    for (const AccessoryCharacterEntry& entry : AccessoryCharacterTable)
    {
        if (NameKey_Equal(entry.model, model))
        {
            *chains = entry.chains;
            return entry.chainCount;
        }
    }
    *chains = nullptr;
    return 0;
}

bool AccessoryChain_Creates(const AccessoryChain& chain)
{
    return chain.chainClass >= 2 && chain.chainClass <= 4;
}
