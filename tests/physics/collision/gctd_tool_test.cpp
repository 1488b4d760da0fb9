// halvane-gctd as a content author runs it: build a collision file from an OBJ in either byte order and
// version, dump it through the game's reader, and refuse malformed input with an error and exit 1.
#include "support/process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

ProcessResult Gctd(std::vector<std::string> args)
{
    args.insert(args.begin(), HALVANE_GCTD);
    return RunProcess(args);
}

const char* const kStairs = "v 0 0 0\nv 2 0 0\nv 2 0 -2\nv 0 0 -2\nv 0 1 -2\nv 2 1 -2\nv 2 1 -4\nv 0 1 -4\n"
                            "g step1\nf 1 2 3 4\ng riser\nf 4 3 6 5\ng step2\nf 5 6 7 8\n";

TEST(GctdTool, BuildThenDumpInBothByteOrders)
{
    TempWorkFolder folder;
    folder.Write("stairs.obj", kStairs);
    struct Case
    {
        std::vector<std::string> flags;
        const char* version;
        const char* order;
    };
    const Case cases[] = {
        {{}, "GCTD version 0x10008,", "little-endian file"},
        {{"--big-endian", "--version", "0x10006"}, "GCTD version 0x10006,", "big-endian file"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> build = {"build", "stairs.gct", "stairs.obj"};
        build.insert(build.end(), c.flags.begin(), c.flags.end());
        ProcessResult made = Gctd(build);
        ASSERT_EQ(made.status, 0) << made.output;
        ProcessResult dump = Gctd({"dump", "stairs.gct"});
        ASSERT_EQ(dump.status, 0) << dump.output;
        EXPECT_NE(dump.output.find(c.version), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find(c.order), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find("3 parts"), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find("part 1 \"riser\""), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find("2: quad part 2"), std::string::npos) << dump.output;
    }
}

TEST(GctdTool, MalformedInputIsAnErrorNotACrash)
{
    TempWorkFolder folder;
    folder.Write("stairs.obj", kStairs);
    ASSERT_EQ(Gctd({"build", "good.gct", "stairs.obj"}).status, 0);
    const std::string good = folder.Read("good.gct");
    folder.Write("short.gct", good.substr(0, good.size() - 8));
    std::string loop = good;
    loop[0x100 + 16 + 8] = 1; // node 1 names itself as a child
    folder.Write("loop.gct", loop);
    folder.Write("bad.obj", "v 0 0 0\nf 1 2 3\n");
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
        int status;
    };
    const Case cases[] = {
        {{"dump", "short.gct"}, "the size field does not match the image", 1},
        {{"dump", "loop.gct"}, "child links loop", 1},
        {{"dump", "missing.gct"}, "cannot read", 1},
        {{"build", "x.gct", "bad.obj"}, "line 2", 1},
        {{"build", "x.gct"}, "usage", 2},
    };
    for (const Case& c : cases)
    {
        ProcessResult r = Gctd(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

} // namespace
