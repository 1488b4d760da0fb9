// halvane-motion: writes sample motion content with the project's motion writer.
//
//   halvane-motion seeds <folder>        the fuzz seed corpora: <folder>/motion_{bank,file,raw,pattern}/
//   halvane-motion bank <file> [bones]   a sample bank file (".mma")
//   halvane-motion motions <file> <id>.. a sample motion file (".mmo") of those ids
//   halvane-motion raw <file>            a sample raw motion
//   halvane-motion pattern <file>        a sample pattern file
#include "motion_samples.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

bool Write(const std::filesystem::path& path, const motionw::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-motion: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

motionw::Bytes Truncated(motionw::Bytes bytes, std::size_t keep)
{
    bytes.resize(keep < bytes.size() ? keep : bytes.size());
    return bytes;
}

bool WriteSeeds(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path bank = root / "motion_bank", file = root / "motion_file", raw = root / "motion_raw",
                   pattern = root / "motion_pattern";
    for (const fs::path& p : {bank, file, raw, pattern})
        fs::create_directories(p);
    const motionw::Bytes mma = motionw::SampleBank(8);
    const motionw::Bytes mmo = motionw::SampleMotionFile({100, 101, 102});
    const motionw::Bytes rawMotion = motionw::SampleRawMotion();
    const motionw::Bytes mpt = motionw::SamplePattern();
    motionw::BankSpec mirrorOnly;
    mirrorOnly.parents = {-1, 0, 0};
    mirrorOnly.mirror = motionw::BankSpec::Mirror::Plain;
    mirrorOnly.mirrorBone = {0, 2, 1};
    mirrorOnly.restOffsets = false;
    return Write(bank / "sample.mma", mma) && Write(bank / "mirror_plain.mma", motionw::WriteBank(mirrorOnly)) &&
           Write(bank / "truncated.mma", Truncated(mma, mma.size() / 2)) && Write(file / "sample.mmo", mmo) &&
           Write(file / "truncated.mmo", Truncated(mmo, mmo.size() * 2 / 3)) &&
           Write(file / "added_ids.mmo", motionw::WriteMotionFile({motionw::PoseMotion(7, 3, 10, 5)}, 1, 0x100004)) &&
           Write(raw / "sample.raw", rawMotion) && Write(raw / "truncated.raw", Truncated(rawMotion, 40)) &&
           Write(raw / "added_tables.raw", motionw::SampleAddedMotion()) &&
           Write(bank / "bad_tracks.mma", motionw::SampleBankWithBadTracks()) && Write(pattern / "sample.mpt", mpt) &&
           Write(pattern / "truncated.mpt", Truncated(mpt, mpt.size() - 9));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3)
    {
        const std::string command = argv[1];
        if (command == "seeds")
            return WriteSeeds(argv[2]) ? 0 : 1;
        if (command == "bank")
            return Write(argv[2], motionw::SampleBank(argc >= 4 ? std::atoi(argv[3]) : 12)) ? 0 : 1;
        if (command == "motions")
        {
            std::vector<std::uint16_t> ids;
            for (int i = 3; i < argc; ++i)
                ids.push_back(static_cast<std::uint16_t>(std::atoi(argv[i])));
            if (ids.empty())
                ids = {100};
            return Write(argv[2], motionw::SampleMotionFile(ids)) ? 0 : 1;
        }
        if (command == "raw")
            return Write(argv[2], motionw::SampleRawMotion()) ? 0 : 1;
        if (command == "pattern")
            return Write(argv[2], motionw::SamplePattern()) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: halvane-motion seeds <folder> | bank <file> [bones] | motions <file> <id>... | "
                         "raw <file> | pattern <file>\n");
    return 2;
}
