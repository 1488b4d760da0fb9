// Script file records: shared by base name, compiled once on arrival, failures kept.
#include "script/script_file.h"
#include "script_test_support.h"

#include <string>

namespace
{

class ScriptFileTest : public stest::ScriptTest
{
protected:
    static std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

    bool Settle(ScriptFileRecord* record)
    {
        return RunUntil([&] { return (ScriptFile_Flags(record) & (kScriptFileCompiled | kScriptFileFailed)) != 0; });
    }
};

TEST_F(ScriptFileTest, RecordsAreSharedByBaseNameAndCompiledOnArrival)
{
    std::filesystem::create_directories("lua/sys");
    std::filesystem::create_directories("lua/seq");
    rtest::WriteFile("lua/sys/a.lua", Text("answer = 42"));
    ScriptFileRecord* first = ScriptFile_Acquire(host_, "lua/sys/a.lua", true);
    ScriptFileRecord* second = ScriptFile_Acquire(host_, "lua/seq/a.luc", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_NE(first->flags & kScriptFileKeep, 0u);
    ASSERT_TRUE(Settle(first));
    ASSERT_EQ(ScriptFile_Flags(first) & (kScriptFileCompiled | kScriptFileFailed), kScriptFileCompiled);
    EXPECT_EQ(first->request, nullptr);
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    EXPECT_EQ(Script_ExecuteChunk(game, first), 1);
    EXPECT_EQ(GlobalNumber(game, "answer"), 42);
    ScriptContext_Release(game);
    EXPECT_EQ(ScriptFile_Release(second), 1);
    EXPECT_EQ(ScriptFile_Release(first), 0);
    // The host's table no longer holds it: a new acquire makes a new request.
    ScriptFileRecord* again = ScriptFile_Acquire(host_, "lua/sys/a.lua", false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->request, nullptr);
    ScriptFile_Release(again);
}

TEST_F(ScriptFileTest, AFailedCompileStaysFailedAndIsNotLoadedAgain)
{
    rtest::WriteFile("broken.lua", Text("this is not lua"));
    ScriptFileRecord* record = ScriptFile_Acquire(host_, "broken.lua", false);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(Settle(record));
    EXPECT_EQ(ScriptFile_Flags(record) & (kScriptFileCompiled | kScriptFileFailed), kScriptFileFailed);
    EXPECT_EQ(record->chunk, nullptr);
    ScriptFileRecord* same = ScriptFile_Acquire(host_, "broken.lua", false);
    EXPECT_EQ(same, record);
    EXPECT_EQ(same->request, nullptr); // no second load
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    EXPECT_EQ(Script_ExecuteChunk(game, record), 0);
    ScriptContext_Release(game);
    ScriptFile_Release(same);
    ScriptFile_Release(record);

    ScriptFileRecord* missing = ScriptFile_Acquire(host_, "lua/none.lua", false);
    ASSERT_NE(missing, nullptr);
    ASSERT_TRUE(Settle(missing));
    EXPECT_EQ(ScriptFile_Flags(missing) & kScriptFileFailed, kScriptFileFailed);
    ScriptFile_Release(missing);
}

TEST_F(ScriptFileTest, ALongBaseNameCompilesUnderItsFirstThirtyCharacters)
{
    const std::string name = "abcdefghijklmnopqrstuvwxyz0123456789"; // 36 characters
    rtest::WriteFile(name + ".lua", Text("function where() error('here', 1) end"));
    ScriptFileRecord* record = ScriptFile_Acquire(host_, (name + ".lua").c_str(), false);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(Settle(record));
    ASSERT_NE(ScriptFile_Flags(record) & kScriptFileCompiled, 0u);
    char chunkName[31];
    ScriptFile_ChunkName(record, chunkName);
    EXPECT_EQ(std::string(chunkName), name.substr(0, 30));
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_EQ(Script_ExecuteChunk(game, record), 1);
    EXPECT_EQ(Script_CallFunction(game, "where", nullptr, 0, nullptr), 0);
    // The error position names the chunk by the thirty characters, terminated.
    EXPECT_NE(std::string(game->lastMessage).find("\"" + name.substr(0, 30) + "\"]:1"), std::string::npos)
        << game->lastMessage;
    ScriptContext_Release(game);
    ScriptFile_Release(record);
}

} // namespace

namespace
{

// The script archives nest: "lua.par" is mounted as "lua" and holds "sys.par", mounted from inside it
// as "lua/sys"; a system script is found in the inner one.
TEST_F(ScriptFileTest, ScriptsAreFoundInNestedScriptArchives)
{
    const std::vector<std::uint8_t> inner = rtest::Archive({{"seq_system.lua", Text("system = 2"), false}});
    FileRequest* outer =
        MountArchive("lua.par", {{"dao/common.lua", Text("common = 1"), false}, {"sys.par", inner, false}});
    FileRequest* sys = ParArchive_RequestMountDevice("lua/sys.par", kHeapGlobal, 0);
    ASSERT_TRUE(RunUntilDone(sys));
    ASSERT_TRUE(sys->Succeeded());
    ScriptFileRecord* record = ScriptFile_Acquire(host_, "lua/sys/seq_system.lua", true);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(Settle(record));
    EXPECT_EQ(ScriptFile_Flags(record) & kScriptFileCompiled, kScriptFileCompiled);
    ScriptFile_Release(record);
    ResourceLoader_Release(sys);
    ResourceLoader_Release(outer);
}

} // namespace
