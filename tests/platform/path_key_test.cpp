#include "fs_test_support.h"
#include "platform/path_key.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<std::string> Components(const char* path)
{
    PathComponents parts;
    std::vector<std::string> out;
    const int n = Path_SplitComponents(path, &parts);
    for (int i = 0; i < n; ++i)
    {
        char text[64];
        PathKey_ToText(parts.keys[i], text, sizeof text);
        out.push_back(text);
    }
    if (n < 0)
        out.push_back("<refused>");
    return out;
}

TEST(PathSplit, SeparatorsEmptyAndDotComponents)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Components("data/a/x.bin"), (V{"data", "a", "x.bin"}));
    EXPECT_EQ(Components("data\\a\\x.bin"), (V{"data", "a", "x.bin"}));
    EXPECT_EQ(Components("./data//a/x.bin"), (V{"data", "a", "x.bin"}));
    EXPECT_EQ(Components("/abs/./x/"), (V{"abs", "x"}));
    EXPECT_EQ(Components("a/../b"), (V{"a", "..", "b"})) << "\"..\" is an ordinary name in archives";
    EXPECT_EQ(Components(""), V{});
}

// Components of every length up to 63 at every position relative to eight-byte words, between
// runs of both separators, against the keys of the same names made one by one.
TEST(PathSplit, EveryComponentLengthAndPlace)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.-";
    for (std::size_t length = 1; length <= 63; ++length)
        for (std::size_t lead = 0; lead < 8; ++lead)
        {
            const std::string name = letters.substr(lead, length);
            const std::string path = std::string(lead, '/') + "x\\" + name + "/" + name + std::string(lead % 3, '\\');
            PathComponents parts;
            ASSERT_EQ(Path_SplitComponents(path.c_str(), &parts), 3) << path;
            EXPECT_TRUE(PathKey_Equal(parts.keys[0], PathKey_FromText("x"))) << path;
            EXPECT_TRUE(PathKey_Equal(parts.keys[1], PathKey_FromText(name.c_str()))) << path;
            EXPECT_TRUE(PathKey_Equal(parts.keys[2], PathKey_FromText(name.c_str()))) << path;
        }
}

TEST(PathSplit, LimitsAreRefused)
{
    const std::string sixteen = "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p";
    EXPECT_EQ(Components(sixteen.c_str()).size(), 16u);
    EXPECT_EQ(Components((sixteen + "/q").c_str()), std::vector<std::string>{"<refused>"});
    EXPECT_EQ(Components(std::string(63, 'c').c_str()).size(), 1u);
    EXPECT_EQ(Components(("d/" + std::string(64, 'c')).c_str()), std::vector<std::string>{"<refused>"});
    EXPECT_EQ(Components(std::string(259, 'a').c_str()), std::vector<std::string>{"<refused>"})
        << "a 64-character component";
    std::string longPath;
    while (longPath.size() < 260)
        longPath += "abcdefghi/";
    EXPECT_EQ(Components(longPath.c_str()), std::vector<std::string>{"<refused>"});
    PathComponents parts;
    EXPECT_EQ(Path_SplitComponents(nullptr, &parts), -1);
}

TEST(PathKey, WordsCompareInByteOrder)
{
    const PathKey a = PathKey_FromText("abc");
    const PathKey b = PathKey_FromText("abd");
    const PathKey longer = PathKey_FromText("abcdefghij");
    EXPECT_LT(PathKey_Compare(a, b), 0);
    EXPECT_GT(PathKey_Compare(b, a), 0);
    EXPECT_LT(PathKey_Compare(a, longer), 0);
    EXPECT_EQ(PathKey_Compare(longer, PathKey_FromText("abcdefghij")), 0);
    EXPECT_TRUE(PathKey_Equal(a, PathKey_FromText("abc")));
    // The first character sits in the most significant byte of the first word.
    EXPECT_EQ(a.words[0], 0x6162630000000000ull);
    EXPECT_EQ(PathKey_Length(longer), 10);
}

// Every length from empty past the 63-character cut: the key is the zero-padded 64-byte field read
// as big-endian words, whatever the text's length modulo 8.
TEST(PathKey, EveryLengthIsTheZeroPaddedField)
{
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_-.+!";
    for (std::size_t length = 0; length <= text.size(); ++length)
    {
        unsigned char field[64] = {};
        std::memcpy(field, text.data(), length < 63 ? length : 63);
        const PathKey key = PathKey_FromChars(text.data(), length);
        for (int w = 0; w < 8; ++w)
        {
            std::uint64_t expected = 0;
            for (int i = 0; i < 8; ++i)
                expected = expected << 8 | field[8 * w + i];
            EXPECT_EQ(key.words[w], expected) << "length " << length << " word " << w;
        }
    }
    EXPECT_TRUE(PathKey_Equal(PathKey_FromChars(nullptr, 5), PathKey{}));
}

TEST(PathSplit, DirectoryAndNameOfArchivePaths)
{
    struct Case
    {
        const char* path;
        std::vector<std::string> dir;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"data/chara.par", {"data"}, "chara"},
        {"data\\sub/stage.v2.par", {"data", "sub"}, "stage.v2"},
        {"lua/sys.par/", {"lua"}, "sys"},
        {"db.par", {}, "db"},
        {"noext", {}, "noext"},
    };
    for (const Case& c : cases)
    {
        PathComponents dir;
        PathKey name;
        ASSERT_EQ(Path_SplitDirAndName(c.path, &dir, &name), S_OK) << c.path;
        std::vector<std::string> got;
        for (int i = 0; i < dir.count; ++i)
        {
            char text[64];
            PathKey_ToText(dir.keys[i], text, sizeof text);
            got.push_back(text);
        }
        EXPECT_EQ(got, c.dir) << c.path;
        EXPECT_TRUE(PathKey_Equal(name, PathKey_FromText(c.name))) << c.path;
    }
    PathComponents dir;
    PathKey name;
    EXPECT_EQ(Path_SplitDirAndName("data/.par", &dir, &name), E_FAIL);
    EXPECT_EQ(Path_SplitDirAndName(("d/" + std::string(70, 'x') + ".par").c_str(), &dir, &name), E_FAIL);
}

TEST(PathGetPart, ModesAndCase)
{
    struct Case
    {
        const char* path;
        std::uint32_t mode;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"data/Chara/pl.Model.bin", 0, "pl"},
        {"data/Chara/pl.Model.bin", 1, "bin"},
        {"data/Chara/pl.Model.bin", 2, "pl.Model.bin"},
        {"data/Chara/pl.Model.bin", 3, "data/Chara/"},
        {"data/Chara/pl.Model.bin", 4, "data/Chara/pl.Model"},
        {"c:\\game\\x.ini", 2, "x.ini"},
        {"c:\\game\\x.ini", 3, "c:\\game\\"},
        {"plain", 1, ""},
        {"plain", 2, "plain"},
        {"plain", 3, ""},
        {".hidden", 4, ".hidden"},
        {"dir.v2/file", 1, ""},
        {"dir.v2/file", 4, "dir.v2/file"},
        {"data/Chara/pl.bin", 2 | kPathPartLower, "pl.bin"},
        {"data/Chara/pl.bin", 3 | kPathPartUpper, "DATA/CHARA/"},
        {"data/Chara/pl.bin", 3 | kPathPartLower | kPathPartUpper, "data/chara/"},
        {"data/x", 7, ""},
    };
    for (const Case& c : cases)
    {
        char out[260];
        Path_GetPart(c.path, c.mode, out);
        EXPECT_STREQ(out, c.expected) << c.path << " mode " << std::hex << c.mode;
    }
}

TEST(PathOs, DotDotMayNotLeaveTheInstallationFolder)
{
    struct Case
    {
        const char* path;
        bool allowed;
        const char* osPath;
    };
    const std::vector<Case> cases = {
        {"data\\x.bin", true, "data/x.bin"}, {"data/../x.bin", true, "data/../x.bin"},
        {"./a/./../b", true, "./a/./../b"},  {"../x.bin", false, ""},
        {"data/../../x.bin", false, ""},     {"..\\..\\etc\\passwd", false, ""},
        {"/etc/../../x", false, ""},         {"", false, ""},
    };
    for (const Case& c : cases)
    {
        char out[260];
        EXPECT_EQ(SUCCEEDED(Path_ToOsPath(c.path, out, sizeof out)), c.allowed) << c.path;
        EXPECT_STREQ(out, c.osPath) << c.path;
    }
    // An absolute path inside the installation folder counts from the folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char out[260];
    const std::string inside = std::string(cwd) + "/data/../x";
    const std::string outside = std::string(cwd) + "/data/../../x";
    if (inside.size() < 250)
    {
        EXPECT_EQ(Path_ToOsPath(inside.c_str(), out, sizeof out), S_OK);
        EXPECT_EQ(Path_ToOsPath(outside.c_str(), out, sizeof out), E_INVALIDARG);
    }
    EXPECT_EQ(Path_ToOsPath(std::string(260, 'a').c_str(), out, sizeof out), E_INVALIDARG);
}

TEST(PathBuild, OnlyThePartBelowTheInstallationFolderIsLowerCased)
{
    fstest::EnsureHeaps();
    const std::filesystem::path previous = std::filesystem::current_path();
    char pattern[] = "/tmp/Halvane_Case_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);
    char out[260];
    const int n = Path_BuildFromCurrentDir(out, "Stage/N%02d_Network_%02d%s", 3, 7, ".PAR");
    std::filesystem::current_path(previous);
    std::filesystem::remove(pattern);
    const std::string expected = std::string(pattern) + "/stage/n03_network_07.par";
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()));

    EXPECT_EQ(Path_BuildFromCurrentDir(out, "%s", std::string(300, 'x').c_str()), -1);
    EXPECT_STREQ(out, "");
}

// The join gives what the formatting builder gives for "%s": the text, the length and the refusal of a
// name that does not fit, at every length around the limit.
TEST(PathBuild, JoinMatchesTheFormattingBuilder)
{
    ScopedCurrentDir snapshot;
    ASSERT_NE(snapshot.Text(), nullptr);
    const int prefix = snapshot.Length() + 1;
    std::vector<std::string> names = {"", "db/Character_Param.BIN", "ABCXYZ@[`{", "a/b/../c.par", "DB\\X.bin"};
    for (int total = 255; total <= 262; ++total)
        names.push_back(std::string(static_cast<std::size_t>(total > prefix ? total - prefix : 1), 'Q'));
    // Names copied 16 characters at a time with an overlapping last group: every length around the
    // groups, with capitals and their neighbours ('@', '[', '`', '{') at both ends of each group.
    const std::string letters = "AZ@[`{MixedCase/Path_0123456789.BIN-zA";
    for (std::size_t n = 1; n <= 48; ++n)
    {
        std::string name;
        for (std::size_t i = 0; i < n; ++i)
            name += letters[(i * 7 + n) % letters.size()];
        names.push_back(name);
    }
    for (const std::string& name : names)
    {
        char built[260];
        char joined[260];
        std::memset(joined, 0x55, sizeof joined);
        const int b = Path_BuildFromCurrentDir(built, "%s", name.c_str());
        const int j = Path_JoinCurrentDir(joined, name.c_str());
        EXPECT_EQ(j, b) << name;
        EXPECT_STREQ(joined, built) << name;
    }
}

// Two fresh empty folders; going out of scope goes back to the directory current at the start and
// removes both.
struct TwoDirectories
{
    const std::filesystem::path previous = std::filesystem::current_path();
    char first[32] = "/tmp/halvane_dir_a_XXXXXX";
    char second[32] = "/tmp/halvane_dir_b_XXXXXX";
    const bool made = mkdtemp(first) != nullptr && mkdtemp(second) != nullptr;

    ~TwoDirectories()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove(first, ignored);
        std::filesystem::remove(second, ignored);
    }
};

// A snapshot answers for the directory it was made in, nested ones too, and only while it lives.
TEST(PathBuild, ASnapshotKeepsTheDirectoryItWasMadeIn)
{
    const TwoDirectories dirs;
    ASSERT_TRUE(dirs.made);
    const char* const first = dirs.first;
    const char* const second = dirs.second;
    char out[260];
    std::string underSnapshot;
    std::string underNested;
    std::string afterNested;
    std::filesystem::current_path(first);
    {
        ScopedCurrentDir snapshot;
        std::filesystem::current_path(second);
        Path_BuildFromCurrentDir(out, "x.bin");
        underSnapshot = out;
        {
            ScopedCurrentDir nested;
            Path_BuildFromCurrentDir(out, "y.bin");
            underNested = out;
        }
        Path_BuildFromCurrentDir(out, "z.bin");
        afterNested = out;
    }
    Path_BuildFromCurrentDir(out, "w.bin");
    const std::string afterSnapshot = out;
    EXPECT_EQ(underSnapshot, std::string(first) + "/x.bin");
    EXPECT_EQ(underNested, std::string(first) + "/y.bin");
    EXPECT_EQ(afterNested, std::string(first) + "/z.bin");
    EXPECT_EQ(afterSnapshot, std::string(second) + "/w.bin");
}

// A thread keeps the directory text it read until the directory changes: a join made after any way of
// changing it, on this thread or another, starts with the new directory, as one that asks every time.
TEST(PathBuild, TheKeptDirectoryFollowsEveryChange)
{
    const TwoDirectories dirs;
    ASSERT_TRUE(dirs.made);
    const char* const first = dirs.first;
    const char* const second = dirs.second;
    struct Change
    {
        const char* name;
        std::function<void(const char*)> to;
    };
    const std::vector<Change> changes = {
        {"std::filesystem::current_path", [](const char* dir) { std::filesystem::current_path(dir); }},
        {"chdir", [](const char* dir) { ASSERT_EQ(chdir(dir), 0); }},
        {"fchdir",
         [](const char* dir)
         {
             const int fd = open(dir, O_RDONLY | O_DIRECTORY);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(fchdir(fd), 0);
             close(fd);
         }},
        {"chdir on another thread", [](const char* dir) { std::thread([dir] { ASSERT_EQ(chdir(dir), 0); }).join(); }},
    };
    const auto joined = []
    {
        char out[260];
        return Path_JoinCurrentDir(out, "db/x.bin") > 0 ? std::string(out) : std::string("<refused>");
    };
    for (const Change& change : changes)
    {
        change.to(first);
        EXPECT_EQ(joined(), std::string(first) + "/db/x.bin") << change.name;
        EXPECT_EQ(joined(), std::string(first) + "/db/x.bin") << change.name; // kept
        change.to(second);
        EXPECT_EQ(joined(), std::string(second) + "/db/x.bin") << change.name;
        char asked[4096];
        ASSERT_NE(getcwd(asked, sizeof asked), nullptr);
        EXPECT_EQ(joined(), std::string(asked) + "/db/x.bin") << change.name;
    }
    // A change that fails leaves the directory, and the text, as they were.
    EXPECT_NE(chdir("/nonexistent/halvane"), 0);
    EXPECT_EQ(joined(), std::string(second) + "/db/x.bin");
}

} // namespace
