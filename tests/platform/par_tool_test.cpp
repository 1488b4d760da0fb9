// halvane-par as a modder runs it: pack a folder, list and extract the archive, and survive bad ones.
#include "fs_test_support.h"
#include "support/process.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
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

// Every file under `root` with its bytes and every folder and link (a snapshot to compare with).
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string key = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            out[key] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[key] = "folder";
        else
        {
            std::ifstream in(it->path(), std::ios::binary);
            out[key] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return out;
}

TEST_F(ParToolTest, FoldersWhereFilesBelongFailWithOneLineAndCodeOne)
{
    fs::create_directories(dir_ / "folder.par");
    fstest::WriteFile((dir_ / "src/a.txt").string(), Bytes("a"));
    const std::vector<std::vector<std::string>> cases = {
        {"list", "folder.par"}, {"extract", "folder.par", "out"}, {"pack", "folder.par", "src"}};
    for (const auto& args : cases)
    {
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0] << ": " << r.output;
        EXPECT_EQ(r.output,
                  "halvane-par: \"folder.par\": is a folder" + std::string(args[0] == "pack" ? "\n" : ", not a file\n"))
            << args[0];
    }
    EXPECT_FALSE(fs::exists(dir_ / "out" / "a.txt"));
}

TEST_F(ParToolTest, PackRefusesWhatTheGameCannotReadBeforeWritingAnything)
{
    std::string deep = "deep"; // 16 folders: a file inside is 17 levels deep
    for (int level = 1; level <= 15; ++level)
        deep += "/l" + std::to_string(level);
    const std::string longName(64, 'n');
    const std::string accents = []
    {
        std::string s;
        for (int i = 0; i < 32; ++i)
            s += "\xC3\xA9"; // 32 characters, 64 bytes
        return s;
    }();
    struct Case
    {
        const char* name;
        std::string file;    // under src/
        const char* message; // part of the one error line
    };
    const std::vector<Case> cases = {
        {"17 levels", deep + "/f.bin", "17 levels deep; the game reads at most 16"},
        {"long name", longName, "is 64 bytes long; archive names hold at most 63 bytes"},
        {"non-ASCII name over 63 bytes", accents, "is 64 bytes long"},
        {"backslash", "back\\slash.txt", "cannot hold '\\'"},
        {"colon", "a:b.txt", "holds a ':'"},
        {"names equal but for case", "Same.txt", "have the same name in the archive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "src");
        fstest::WriteFile((dir_ / "src" / "same.txt").string(), Bytes("s"));
        fstest::WriteFile((dir_ / "src" / c.file).string(), Bytes("x"));
        const ProcessResult r = Run({"pack", "out.par", "src"});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out.par"));
    }
    // The deepest tree the game reads packs, and reads back.
    fs::remove_all(dir_ / "src");
    fstest::WriteFile((dir_ / "src" / deep).parent_path().string() + "/f.bin", Bytes("f"));
    ProcessResult r = Run({"pack", "out.par", "src"});
    ASSERT_EQ(r.status, 0) << r.output;
    r = Run({"list", "out.par"});
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ParToolTest, PackTellsEveryNameChangeAndKeepsEmptyFolders)
{
    fstest::WriteFile((dir_ / "src/Docs/README.TXT").string(), Bytes("read me"));
    fstest::WriteFile((dir_ / "src/caf\xC3\xA9.txt").string(), Bytes("caf"));
    fs::create_directories(dir_ / "src/empty/inner");
    ProcessResult r = Run({"pack", "out.par", "src"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"Docs\" is stored as \"docs\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"README.TXT\" is stored as \"readme.txt\""), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("caf"), std::string::npos) << "a name without capitals is kept: " << r.output;
    r = Run({"extract", "out.par", "out"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Read(dir_ / "out/docs/readme.txt"), Bytes("read me"));
    EXPECT_EQ(Read(dir_ / "out/caf\xC3\xA9.txt"), Bytes("caf"));
    EXPECT_TRUE(fs::is_directory(dir_ / "out/empty/inner"));

    r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("lower case"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("empty folders are kept"), std::string::npos) << r.output;
    EXPECT_EQ(Run({"pack", "out.par", "src", "--frobnicate"}).status, 2);
    EXPECT_EQ(Run({"extract", "out.par", "out", "--frobnicate"}).status, 2);
}

TEST_F(ParToolTest, PackFollowsLinksInsideTheTreeAndRefusesLinksThatLeaveIt)
{
    fstest::WriteFile((dir_ / "src/data/real.bin").string(), Bytes("real"));
    fstest::WriteFile((dir_ / "secret.txt").string(), Bytes("secret"));
    fs::create_symlink("data/real.bin", dir_ / "src/alias.bin");
    fs::create_directory_symlink("data", dir_ / "src/mirror");
    ProcessResult r = Run({"pack", "out.par", "src"});
    ASSERT_EQ(r.status, 0) << r.output;
    r = Run({"list", "out.par"});
    EXPECT_EQ(r.output, "data/real.bin 4\nmirror/real.bin 4\nalias.bin 4\n") << "packed under the link's own name";

    struct Case
    {
        const char* name;
        const char* link;
        const char* target;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"file outside", "src/leak.txt", "../secret.txt", "link \"src/leak.txt\" points outside \"src\""},
        {"folder outside", "src/up", "..", "link \"src/up\" points outside \"src\""},
        {"dangling", "src/gone", "nothing_here", "link \"src/gone\" points at nothing"},
        {"loop", "src/data/again", "..", "link \"src/data/again\" points at a folder that holds it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "out.par");
        fs::create_symlink(c.target, dir_ / c.link);
        r = Run({"pack", "out.par", "src"});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out.par"));
        fs::remove(dir_ / c.link);
    }
}

TEST_F(ParToolTest, ExtractNeverFollowsLinksNorOverwritesWithoutForce)
{
    fstest::WriteFile((dir_ / "src/top.txt").string(), Bytes("from the archive"));
    fstest::WriteFile((dir_ / "src/sub/inner.txt").string(), Bytes("inner"));
    ASSERT_EQ(Run({"pack", "in.par", "src"}).status, 0);
    fs::create_directories(dir_ / "victim");
    fstest::WriteFile((dir_ / "victim/top.txt").string(), Bytes("precious"));

    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> prepare; // on the destination
        const char* message;
    };
    const std::vector<Case> cases = {
        {"file link in the destination",
         [this](const fs::path& out) { fs::create_symlink(dir_ / "victim/top.txt", out / "top.txt"); },
         "\"top.txt\" in the destination is a symbolic link; not followed"},
        {"folder link in the destination",
         [this](const fs::path& out) { fs::create_directory_symlink(dir_ / "victim", out / "sub"); },
         "\"sub\" in the destination is a symbolic link; not followed"},
        {"existing file", [](const fs::path& out) { fstest::WriteFile((out / "top.txt").string(), Bytes("mine")); },
         "\"top.txt\" already exists in the destination (--force overwrites it)"},
        {"file where a folder belongs",
         [](const fs::path& out) { fstest::WriteFile((out / "sub").string(), Bytes("file")); },
         "\"sub\" in the destination is a file where the archive has a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        c.prepare(out);
        const auto before = Snapshot(dir_);
        const ProcessResult r = Run({"extract", "in.par", "out"});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(Snapshot(dir_), before) << "nothing written, inside the destination or outside it";
    }
    // With --force an existing file is replaced, a link still is not followed.
    fs::remove_all(dir_ / "out");
    fstest::WriteFile((dir_ / "out/top.txt").string(), Bytes("mine"));
    ProcessResult r = Run({"extract", "in.par", "out", "--force"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Read(dir_ / "out/top.txt"), Bytes("from the archive"));
    fs::remove(dir_ / "out/top.txt");
    fs::create_symlink(dir_ / "victim/top.txt", dir_ / "out/top.txt");
    r = Run({"extract", "in.par", "out", "--force"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(Read(dir_ / "victim/top.txt"), Bytes("precious"));
}

} // namespace
