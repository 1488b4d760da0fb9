// The binding frame: argument defaults and conversions, entity lookups, results, and what every
// binding restores; the value list's bounds.
#include "entity/entity.h"
#include "script/script_bindings.h"
#include "script_test_support.h"

#include <cmath>
#include <string>

namespace
{

// What the probe binding saw, read back by the tests.
struct Seen
{
    std::int32_t integer = -99;
    float real = -99.0f;
    bool flag = true;
    std::string text = "unset";
    bool textNull = false;
    Entity* entity = reinterpret_cast<Entity*>(1);
    Entity* entityOrUid = reinterpret_cast<Entity*>(1);
    lua_State* currentDuring = nullptr;
    int heapDuring = -1;
};
Seen g_seen;

int Probe(lua_State* state)
{
    ScriptBindingFrame frame(state, 5);
    g_seen.integer = frame.Int(0);
    g_seen.real = frame.Real(1);
    g_seen.flag = frame.Flag(2);
    const char* text = frame.Text(3);
    g_seen.textNull = text == nullptr;
    g_seen.text = text != nullptr ? text : "";
    g_seen.entity = frame.EntityArg(4);
    g_seen.entityOrUid = frame.EntityOrUid(4);
    g_seen.currentDuring = frame.context->currentState;
    g_seen.heapDuring = Mem_CurrentHeap();
    return frame.ReturnBool(true);
}

class ScriptBindingTest : public stest::ScriptTest
{
protected:
    void SetUp() override
    {
        stest::ScriptTest::SetUp();
        game_ = ScriptHost_GetContext(host_, 0, 0);
        ASSERT_NE(game_, nullptr);
        lua_register(game_->mainState, "probe", &Probe);
    }
    void TearDown() override
    {
        ScriptContext_Release(game_);
        stest::ScriptTest::TearDown();
    }
    void Call(const std::string& arguments)
    {
        g_seen = Seen{};
        ASSERT_EQ(Run(game_, "r1, r2 = probe(" + arguments + ") r1 = tostring(r1) r2 = tostring(r2)"), 1)
            << game_->lastMessage;
    }
    ScriptContext* game_ = nullptr;
};

TEST_F(ScriptBindingTest, ArgumentsReadTheirDefaultsAndConvertByDeclaredType)
{
    struct Case
    {
        const char* arguments;
        std::int32_t integer;
        float real;
        bool flag;
        const char* text; // null: no text
    };
    const Case cases[] = {
        {"", 0, 0.0f, false, nullptr},
        {"2.9, 1.5, true, 'abc'", 2, 1.5f, true, "abc"},
        {"-2.9, '3', 1, 5", -2, 0.0f, false, nullptr},
        {"'7', nil, 'true', {}", 0, 0.0f, false, nullptr},
        {"1e300, 0/0, false, ''", 0, 0.0f, false, ""},
        {"3, 4, true, 'x', nil, 'ignored', 99", 3, 4.0f, true, "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        Call(c.arguments);
        EXPECT_EQ(g_seen.integer, c.integer);
        // 0/0 is a number, so it passes through as NaN; every other case reads exactly.
        if (std::string(c.arguments).find("0/0") == std::string::npos)
        {
            EXPECT_FLOAT_EQ(g_seen.real, c.real);
        }
        EXPECT_EQ(g_seen.flag, c.flag);
        EXPECT_EQ(g_seen.textNull, c.text == nullptr);
        if (c.text != nullptr)
        {
            EXPECT_EQ(g_seen.text, c.text);
        }
        EXPECT_EQ(GlobalText(game_, "r1"), "true"); // exactly one result
        EXPECT_EQ(GlobalText(game_, "r2"), "nil");
    }
}

TEST_F(ScriptBindingTest, EntitiesResolveByLiveHandleOrRegistryId)
{
    auto* entity = new Entity;
    const Handle handle = entity->handle;
    ASSERT_NE(handle, 0u);
    lua_pushlightuserdata(game_->mainState, reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
    lua_setglobal(game_->mainState, "live");
    // The same index with another generation: a stale handle.
    lua_pushlightuserdata(game_->mainState, reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle + 0x10000)));
    lua_setglobal(game_->mainState, "stale");
    Call("0, 0, false, nil, live");
    EXPECT_EQ(g_seen.entity, entity);
    EXPECT_EQ(g_seen.entityOrUid, entity);
    Call("0, 0, false, nil, stale");
    EXPECT_EQ(g_seen.entity, nullptr);
    EXPECT_EQ(g_seen.entityOrUid, nullptr);
    // A text or a number looks an id up in the registry; without a registry nothing is found.
    Call("0, 0, false, nil, 'player'");
    EXPECT_EQ(g_seen.entity, nullptr);
    EXPECT_EQ(g_seen.entityOrUid, nullptr);
    Object_Destroy(entity);
}

TEST_F(ScriptBindingTest, EveryBindingRestoresTheStateAndTheHeap)
{
    const int heapBefore = Mem_CurrentHeap();
    ASSERT_EQ(Run(game_, "co = coroutine.create(function() probe(1) end) coroutine.resume(co)"), 1);
    EXPECT_NE(g_seen.currentDuring, game_->mainState); // the coroutine's state ran the binding
    EXPECT_EQ(game_->currentState, game_->mainState);
    Call("1");
    EXPECT_EQ(g_seen.currentDuring, game_->mainState);
    EXPECT_EQ(Mem_CurrentHeap(), heapBefore);
    if (Mem_ContextIndex() >= 0)
    {
        EXPECT_EQ(g_seen.heapDuring, kHeapGlobal);
    }
}

TEST(ScriptValueListTest, TheListKeepsTwentyValuesAndCutsTextsToThePool)
{
    auto list = std::make_unique<ScriptValueList>();
    for (int i = 0; i < 25; ++i)
        ScriptValueList_AddNumber(list.get(), i);
    EXPECT_EQ(list->count, kScriptValueCapacity);
    EXPECT_EQ(list->values[19].number, 19);

    ScriptValueList_Clear(list.get());
    const std::string big(1500, 'a');
    ASSERT_TRUE(ScriptValueList_AddText(list.get(), big.c_str()));
    ASSERT_TRUE(ScriptValueList_AddText(list.get(), big.c_str()));
    ASSERT_TRUE(ScriptValueList_AddText(list.get(), "more"));
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(list->values[0].word)), 1500u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(list->values[1].word)), 2048u - 1501u - 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list->values[2].word), "");
    EXPECT_LE(list->textFill, kScriptTextPoolBytes);
}

} // namespace
