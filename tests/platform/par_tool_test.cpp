// halvane-par as a modder runs it: pack a folder, list and extract the archive, and survive bad ones.
#include "fs_test_support.h"
#include "support/process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using fstest::Bytes;

class ParToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halvane_par_tool_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    ProcessResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), HALVANE_PAR);
        return RunProcess(args, {}, dir_.string());
    }

    static std::vector<std::uint8_t> Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

TEST_F(ParToolTest, PackListExtractRoundTripInBothByteOrders)
{
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"models/pl.bin", fstest::BinaryData(5000)},
        {"models/en/e01.bin", fstest::TextData(300000)},
        {"readme.txt", Bytes("hello")},
        {"empty.bin", {}},
    };
    for (const auto& [path, data] : files)
        fstest::WriteFile((dir_ / "src" / path).string(), data);
    for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"--big-endian", "--compress"}})
    {
        std::vector<std::string> pack = {"pack", "out.par", "src"};
        pack.insert(pack.end(), flags.begin(), flags.end());
        ProcessResult r = Run(pack);
        ASSERT_EQ(r.status, 0) << r.output;

        r = Run({"list", "out.par"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "models/en/e01.bin 300000\nmodels/pl.bin 5000\nempty.bin 0\nreadme.txt 5\n");

        fs::remove_all(dir_ / "out");
        r = Run({"extract", "out.par", "out"});
        ASSERT_EQ(r.status, 0) << r.output;
        for (const auto& [path, data] : files)
            EXPECT_EQ(Read(dir_ / "out" / path), data) << path;
    }
    EXPECT_LT(fs::file_size(dir_ / "out.par"), 300000u) << "the compressed archive is smaller than its text";
}

TEST_F(ParToolTest, MalformedArchivesGiveAnErrorAndExitCodeOne)
{
    std::vector<std::uint8_t> good =
        fstest::BuildArchive({{"a/x.bin", Bytes("x"), false}, {"y.bin", Bytes("y"), false}});
    std::vector<std::uint8_t> wrongMagic = good;
    wrongMagic[0] = 'Z';
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 100);
    std::vector<std::uint8_t> escaping = good;
    // Rename directory "a" to "..": an extract must not write outside its folder.
    std::memset(escaping.data() + 32 + 64, 0, 64);
    std::memcpy(escaping.data() + 32 + 64, "..", 2);
    std::vector<std::uint8_t> cycle = good;
    // Directory 1 lists itself as its subdirectory.
    std::uint32_t dirTable;
    std::memcpy(&dirTable, cycle.data() + 20, 4);
    const std::uint32_t one[2] = {1, 1};
    std::memcpy(cycle.data() + dirTable + 32, one, 8);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {{"wrong magic", wrongMagic},
                                                                                  {"truncated", truncated},
                                                                                  {"escaping name", escaping},
                                                                                  {"directory cycle", cycle},
                                                                                  {"empty file", {}}};
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        fstest::WriteFile((dir_ / "bad.par").string(), bytes);
        for (const char* command : {"list", "extract"})
        {
            std::vector<std::string> args = {command, "bad.par"};
            if (std::string(command) == "extract")
                args.push_back("out");
            const ProcessResult r = Run(args);
            EXPECT_EQ(r.status, 1) << command << ": " << r.output;
            EXPECT_NE(r.output.find("halvane-par:"), std::string::npos) << r.output;
        }
        EXPECT_FALSE(fs::exists(dir_ / "x.bin"));
    }
    EXPECT_EQ(Run({"list", "missing.par"}).status, 1);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
    EXPECT_EQ(Run({"pack", "x.par", "no_such_folder"}).status, 1);
}

} // namespace
