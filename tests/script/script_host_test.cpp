// The Lua host: contexts, libraries, calls by name, error reports, compiles and the call budget.
#include "core/task_registry.h"
#include "script/script_libraries.h"
#include "script/script_value.h"
#include "script_test_support.h"

#include <set>
#include <string>

namespace
{

using ScriptHostTest = stest::ScriptTest;

TEST_F(ScriptHostTest, ContextsAreCountedPerNumberAndFreedAtTheLastRelease)
{
    ScriptContext* a = ScriptHost_GetContext(host_, 0, 0);
    ScriptContext* b = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(ScriptContext_Release(b), 1);
    EXPECT_EQ(host_->contexts[0], a);
    EXPECT_EQ(ScriptContext_Release(a), 0);
    EXPECT_EQ(host_->contexts[0], nullptr);
    EXPECT_EQ(ScriptHost_GetContext(host_, 3, 0), nullptr);
    EXPECT_EQ(ScriptHost_GetContext(host_, -1, 0), nullptr);
}

TEST_F(ScriptHostTest, GameContextsHaveTheReducedStandardSetAndTheGameTables)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ScriptContext* compiler = ScriptHost_GetContext(host_, 1, kScriptContextNoGameLibraries);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(compiler, nullptr);
    const std::string probe =
        "r = type(dofile)..type(loadfile)..type(io)..type(os)..type(debug)..' '.."
        "type(loadstring)..type(coroutine)..type(package)..type(table)..type(string)..type(math)..' '.."
        "type(package.loadlib)..#package.loaders..' '..type(System)..type(Wiregun)";
    ASSERT_EQ(Run(game, probe), 1) << game->lastMessage;
    EXPECT_EQ(GlobalText(game, "r"), "nilnilnilnilnil functiontabletabletabletabletable nil1 tabletable");
    ASSERT_EQ(Run(compiler, probe), 1) << compiler->lastMessage;
    EXPECT_EQ(GlobalText(compiler, "r"), "nilnilnilnilnil functiontabletabletabletabletable nil1 nilnil");
    ScriptContext_Release(compiler);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, TheGameLibrariesHoldTheirNamesAndUnbuiltOnesRaiseByName)
{
    const int counts[kScriptLibraryCount] = {15, 76, 40, 94, 277, 12, 28, 4, 2, 3, 11, 2, 1, 16, 4, 2, 5, 8, 11, 7, 7};
    int total = 0;
    for (int l = 0; l < kScriptLibraryCount; ++l)
    {
        EXPECT_EQ(kScriptLibraryTable[l].count, counts[l]) << kScriptLibraryTable[l].library;
        total += kScriptLibraryTable[l].count;
        std::set<std::string> names(kScriptLibraryTable[l].names, kScriptLibraryTable[l].names + counts[l]);
        EXPECT_EQ(static_cast<int>(names.size()), counts[l]) << "a name twice in " << kScriptLibraryTable[l].library;
    }
    EXPECT_EQ(total, kScriptGameFunctionCount);
    EXPECT_STREQ(kScriptLibraryTable[0].library, "System");
    EXPECT_STREQ(kScriptLibraryTable[20].library, "Wiregun");
    EXPECT_STREQ(kScriptLibraryTable[3].names[0], "LoadChunk");

    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    // Every name is a function; the two ServiceInitialize functions are different ones.
    ASSERT_EQ(Run(game, "n = 0 for _, lib in ipairs({System, Entity, Resource, Sequence, Script, NetGame, CarChase,"
                        " Sliding, Pushing, Tanker, Swimming, Pasting, Stumble, EnemyHri, EnemyUsf, EnemySnp, Monorail,"
                        " TimeCount, TruckChase, JelFeeler, Wiregun}) do for k, v in pairs(lib) do"
                        " if type(v) == 'function' then n = n + 1 end end end"
                        " same = tostring(CarChase.ServiceInitialize == JelFeeler.ServiceInitialize)"),
              1)
        << game->lastMessage;
    EXPECT_EQ(GlobalNumber(game, "n"), kScriptGameFunctionCount);
    EXPECT_EQ(GlobalText(game, "same"), "false");
    ASSERT_EQ(Run(game, "function f() Sequence.BGMStart(1) end"), 1);
    EXPECT_EQ(Script_CallFunction(game, "f", nullptr, 0, nullptr), 0);
    EXPECT_NE(std::string(game->lastMessage).find("Sequence.BGMStart"), std::string::npos) << game->lastMessage;
    EXPECT_GT(ScriptLibraries_BuiltCount(), 0);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, CallErrorsAreReportedWithTheirFixedTexts)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    lua_State* L = game->mainState;
    lua_pushinteger(L, 7); // a value of the caller's stays where it is
    const int top = lua_gettop(L);

    EXPECT_EQ(Script_CallFunction(game, "missing", nullptr, 0, nullptr), 0);
    EXPECT_STREQ(game->lastMessage, "calling function <missing> : the function not found.");
    EXPECT_EQ(lua_gettop(L), top);

    ASSERT_EQ(Run(game, "function boom() error('bad thing', 0) end notfn = 3"), 1);
    EXPECT_EQ(Script_CallFunction(game, "notfn", nullptr, 0, nullptr), 0);
    EXPECT_STREQ(game->lastMessage, "calling function <notfn> : the function not found.");
    EXPECT_EQ(Script_CallFunction(game, "boom", nullptr, 0, nullptr), 0);
    EXPECT_STREQ(game->lastMessage, "calling function <boom> script runtime error. bad thing");
    EXPECT_EQ(lua_gettop(L), top);

    rtest::WriteFile("bad_syntax.lua", std::vector<std::uint8_t>{'x', ' ', '=', ' ', '=', '\n'});
    EXPECT_EQ(Script_ExecuteFile(game, "bad_syntax.lua"), 0);
    EXPECT_EQ(std::string(game->lastMessage).rfind("loading file <bad_syntax> script syntax error. ", 0), 0u)
        << game->lastMessage;
    EXPECT_EQ(Script_ExecuteFile(game, "no_such_file.lua"), 0);

    // A long error message is cut to 1023 characters.
    ASSERT_EQ(Run(game, "function long() error(string.rep('x', 5000), 0) end"), 1);
    EXPECT_EQ(Script_CallFunction(game, "long", nullptr, 0, nullptr), 0);
    EXPECT_EQ(std::strlen(game->lastMessage), 1023u);
    EXPECT_EQ(lua_gettop(L), top);
    lua_settop(L, 0);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, ArgumentsAndResultsTravelInOrderAndExtraResultsAreDropped)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Run(game, "function f(a, b, c, d) return a + 1, b .. '!', not c, d == nil, 'extra' end"), 1);
    ScriptValueList args;
    ScriptValueList_AddNumber(&args, 41);
    ScriptValueList_AddText(&args, "hi");
    ScriptValueList_AddBoolean(&args, false);
    ScriptValueList_AddNil(&args);
    ScriptValueList results;
    ASSERT_EQ(Script_CallFunction(game, "f", &results, 4, &args), 1) << game->lastMessage;
    ASSERT_EQ(results.count, 4);
    EXPECT_EQ(results.values[0].number, 42);
    EXPECT_STREQ(reinterpret_cast<const char*>(results.values[1].word), "hi!");
    EXPECT_EQ(results.values[2].kind, kScriptValueBoolean);
    EXPECT_EQ(results.values[2].word, 1u);
    EXPECT_EQ(results.values[3].word, 1u);
    EXPECT_EQ(lua_gettop(game->mainState), 0);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, ACallThatNeverEndsRunsOutOfItsBudget)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    ScriptContext_SetInstructionBudget(game, 200000);
    ASSERT_EQ(Run(game, "function spin() while true do end end"
                        " function sneaky() while true do pcall(function() while true do end end) end end"
                        " function fine() local s = 0 for i = 1, 1000 do s = s + i end return s end"),
              1);
    EXPECT_EQ(Script_CallFunction(game, "spin", nullptr, 0, nullptr), 0);
    EXPECT_NE(std::string(game->lastMessage).find("budget"), std::string::npos) << game->lastMessage;
    EXPECT_EQ(Script_CallFunction(game, "sneaky", nullptr, 0, nullptr), 0);
    // The budget is per call: the next call starts afresh.
    ScriptValueList results;
    EXPECT_EQ(Script_CallFunction(game, "fine", &results, 1, nullptr), 1) << game->lastMessage;
    EXPECT_EQ(results.values[0].number, 500500);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, AScriptThatExhaustsItsHeapGetsAMemoryErrorAndTheContextGoesOn)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Run(game, "function hog() local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 4000) .. i end end"), 1);
    EXPECT_EQ(Script_CallFunction(game, "hog", nullptr, 0, nullptr), 0);
    EXPECT_EQ(std::string(game->lastMessage).rfind("calling function <hog> script memory error.", 0), 0u)
        << game->lastMessage;
    lua_gc(game->mainState, LUA_GCCOLLECT, 0);
    ASSERT_EQ(Run(game, "after = 1 + 1"), 1) << game->lastMessage;
    EXPECT_EQ(GlobalNumber(game, "after"), 2);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, ScriptsMayLoadSourceButNoPrecompiledChunk)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Run(game, "f = loadstring('return 5') v = f()"
                        " g, why = loadstring(string.dump(function() return 1 end))"
                        " local once = string.dump(function() end)"
                        " h, why2 = load(function() local r = once once = nil return r end)"
                        " ok = (g == nil) and (h == nil)"),
              1)
        << game->lastMessage;
    EXPECT_EQ(GlobalNumber(game, "v"), 5);
    EXPECT_EQ(GlobalText(game, "ok"), "true");
    EXPECT_EQ(GlobalText(game, "why"), "a precompiled chunk is not accepted");

    // Nor from a file.
    ScriptCompiled compiled = Script_CompileFile(game, "return 1", 8, "one", kHeapScript);
    ASSERT_GT(compiled.size, 0u);
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(compiled.chunk),
                                    static_cast<std::uint8_t*>(compiled.chunk) + compiled.size);
    rtest::WriteFile("compiled.lua", bytes);
    EXPECT_EQ(Script_ExecuteFile(game, "compiled.lua"), 0);
    EXPECT_NE(std::string(game->lastMessage).find("precompiled"), std::string::npos);
    Mem_Free(compiled.chunk);
    ScriptContext_Release(game);
}

TEST_F(ScriptHostTest, CompileDumpsIntoARoundedBlockOrReportsWhy)
{
    ScriptContext* compiler = ScriptHost_GetContext(host_, 1, kScriptContextNoGameLibraries);
    ASSERT_NE(compiler, nullptr);
    const char source[] = "x = 1";
    ScriptCompiled compiled = Script_CompileFile(compiler, source, sizeof source - 1, "x", kHeapStream);
    ASSERT_NE(compiled.chunk, nullptr);
    EXPECT_EQ(std::memcmp(compiled.chunk, LUA_SIGNATURE, 4), 0);
    const std::size_t rounded = (compiled.size + 15u) & ~15u;
    // The bytes after the dump, up to the rounded size, are part of the block and zero.
    for (std::size_t i = compiled.size; i < rounded; ++i)
        EXPECT_EQ(static_cast<std::uint8_t*>(compiled.chunk)[i], 0);
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    EXPECT_EQ(Script_ExecuteChunkData(game, compiled.chunk, compiled.size, "x"), 1);
    EXPECT_EQ(GlobalNumber(game, "x"), 1);
    Mem_Free(compiled.chunk);

    compiled = Script_CompileFile(compiler, "x = = 1", 7, "broken", kHeapStream);
    EXPECT_EQ(compiled.size, 0u);
    EXPECT_EQ(compiled.chunk, nullptr);
    EXPECT_EQ(std::string(compiler->lastMessage).rfind("compile file <broken> script syntax error.", 0), 0u);

    // A failing chunk is reported as a failing file and answers 0.
    const char failing[] = "error('chunk went wrong', 0)";
    EXPECT_EQ(Script_ExecuteChunkData(game, failing, sizeof failing - 1, "chunky"), 0);
    EXPECT_STREQ(game->lastMessage, "executing file <chunky> script runtime error. chunk went wrong");
    ScriptContext_Release(game);
    ScriptContext_Release(compiler);
}

TEST_F(ScriptHostTest, ResetGivesAFreshStateAndTheCollectorSteps)
{
    ScriptContext* game = ScriptHost_GetContext(host_, 0, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Run(game, "kept = 1"), 1);
    EXPECT_EQ(ScriptContext_Reset(game), 0);
    EXPECT_EQ(GlobalText(game, "kept"), "<nil>");
    ASSERT_EQ(Run(game, "t = type(Sequence)"), 1);
    EXPECT_EQ(GlobalText(game, "t"), "table");
    ScriptContext* compiler = ScriptHost_GetContext(host_, 1, kScriptContextNoGameLibraries);
    EXPECT_EQ(ScriptContext_Reset(compiler), 1);
    ASSERT_EQ(Run(game, "for i = 1, 1000 do local t = {i} end"), 1);
    const int before = lua_gc(game->mainState, LUA_GCCOUNTB, 0) + 1024 * lua_gc(game->mainState, LUA_GCCOUNT, 0);
    for (int i = 0; i < 200; ++i)
        ScriptHost_CollectStep(host_);
    const int after = lua_gc(game->mainState, LUA_GCCOUNTB, 0) + 1024 * lua_gc(game->mainState, LUA_GCCOUNT, 0);
    EXPECT_LT(after, before);
    host_->consolePending = true;
    ScriptHost_FlushConsole(host_);
    EXPECT_FALSE(host_->consolePending);
    ScriptContext_Release(compiler);
    ScriptContext_Release(game);
}

} // namespace

namespace
{

// A host made outside the slots serves calls as the slot's does.
TEST(ScriptHostOutsideSlotsTest, CallsByNameReturnTheirResult)
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    TaskRegistry_Init();
    ScriptHost* host = ScriptHost_Create();
    ASSERT_NE(host, nullptr);
    ScriptContext* context = ScriptHost_GetContext(host, 0, 0);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(luaL_dostring(context->mainState, "function add(a, b) return a + b end"), 0);
    ScriptValueList args;
    ScriptValueList_AddNumber(&args, 40);
    ScriptValueList_AddNumber(&args, 2);
    ScriptValueList results;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(Script_CallFunction(context, "add", &results, 1, &args), 1) << context->lastMessage;
        ASSERT_EQ(results.count, 1);
        EXPECT_EQ(results.values[0].number, 42);
    }
    ScriptContext_Release(context);
    delete host;
}

} // namespace
