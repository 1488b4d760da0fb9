#include "motion_demo.h"

#include "motion_samples.h"

#include <cstring>

namespace motionw
{

namespace
{

// Parents of the demo skeleton by bone (names in DemoBoneNames order).
constexpr std::int16_t kDemoParents[] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 1, 11, 12, 1, 14, 15};

constexpr const char* kBankHeaders[39] = {"p_man", "p_mev", "f_man", "f_mst", "e_asa", "e_run", "e_mvc", "e_ifa",
                                          "e_ham", "e_spi", "e_pkt", "e_spr", "e_gor", "e_hsl", "e_sch", "e_trp",
                                          "e_nmr", "e_kil", "e_bom", "e_usf", "e_grd", "e_dog", "e_snp", "e_hri",
                                          "e_jyk", "e_dss", "e_big", "e_usa", "e_yvk", "e_rec", "e_kfb", "e_zom",
                                          "p_gen", "a_asa", "x_hnd", "e_gia", "e_jel", "e_sml", "e_stg"};

void PutU32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutF32(Bytes& out, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

} // namespace

const std::vector<std::string>& DemoBoneNames()
{
    static const std::vector<std::string> names = {
        "root",      "hip_c_n",   "spine_c_n",    "neck_c_n",  "head_c_n",  "l_shoulder_n",
        "l_elbow_n", "l_wrist_n", "r_shoulder_n", "r_elbow_n", "r_wrist_n", "l_thigh_n",
        "l_knee_n",  "l_ankle_n", "r_thigh_n",    "r_knee_n",  "r_ankle_n"};
    return names;
}

Bytes DemoBank(const std::string& header, int bones)
{
    const std::vector<std::string>& names = DemoBoneNames();
    if (bones > static_cast<int>(names.size()))
        bones = static_cast<int>(names.size());
    BankSpec bank;
    bank.header = header;
    for (int b = 0; b < bones; ++b)
    {
        bank.parents.push_back(kDemoParents[b]);
        bank.boneFlags.push_back(b == 0 ? 0x41u : 0x1u);
        bank.extra.push_back(static_cast<std::uint16_t>(4 * b));
        bank.offsets.push_back({0, static_cast<std::int16_t>(b == 0 ? 0 : 3000), 0});
        bank.names.push_back(names[static_cast<std::size_t>(b)]);
        // Left and right bones mirror each other: l_ at 5..7 and 11..13, r_ at 8..10 and 14..16.
        std::int16_t partner = static_cast<std::int16_t>(b);
        if ((b >= 5 && b <= 7) || (b >= 11 && b <= 13))
            partner = static_cast<std::int16_t>(b + 3);
        else if ((b >= 8 && b <= 10) || (b >= 14 && b <= 16))
            partner = static_cast<std::int16_t>(b - 3);
        bank.mirrorBone.push_back(partner);
        bank.mirrorCode.push_back(0);
    }
    bank.mirror = BankSpec::Mirror::Codes;
    return WriteBank(bank);
}

Bytes WalkingCycles(const std::vector<std::int32_t>& ids)
{
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(ids.size()));
    for (std::int32_t id : ids)
    {
        PutU32(out, static_cast<std::uint32_t>(id));
        for (float f : {0.0f, 2.0f, 8.0f, 17.0f, 23.0f, 30.0f})
            PutF32(out, f);
        PutU32(out, 0);
    }
    return out;
}

std::vector<DemoFile> DemoMotionFiles()
{
    std::vector<DemoFile> files;
    const int bones = static_cast<int>(DemoBoneNames().size());
    for (const char* header : kBankHeaders)
        files.push_back({std::string(header) + ".mma", DemoBank(header, bones)});
    // The face file of boot (bank 2) and the basic sets of the player and of the runner kind.
    files.push_back(
        {"f_man_non.mmo", WriteMotionFile({PoseMotion(3000, bones, 30, 5), PoseMotion(3001, bones, 45, 5)})});
    files.push_back(
        {"p_man_basic.mmo", WriteMotionFile({PoseMotion(100, bones, 30, 5), PoseMotion(101, bones, 60, 6)})});
    files.push_back({"e_run_basic.mmo", WriteMotionFile({PoseMotion(1200, bones, 40, 5)})});
    files.push_back({"midmap_walking_cycles.bin", WalkingCycles({100, 101, 1200})});
    return files;
}

} // namespace motionw
