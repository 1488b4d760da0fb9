// Shared set-up of the script tests: the loader's test folder (resource/loader_test_support.h), the
// handle table, the service slots, and the Lua host made by its boot step; helpers that run Lua text
// and read globals.
#pragma once

#include "app/service_slots.h"
#include "core/handle_table.h"
#include "resource/loader_test_support.h"
#include "script/script_host.h"

#include <cstring>
#include <string>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace stest
{

class ScriptTest : public rtest::LoaderTest
{
protected:
    void SetUp() override
    {
        rtest::LoaderTest::SetUp();
        HandleTable_Init();
        ServiceSlots_Forget();
        ASSERT_EQ(BootStep_LuaHost(), 0);
        host_ = ScriptHost_Get();
        ASSERT_NE(host_, nullptr);
    }

    void TearDown() override
    {
        for (int slot = kServiceSlotCount - 1; slot >= 0; --slot)
            while (Services_Release(slot) > 0)
            {
            }
        ServiceSlots_Forget();
        rtest::LoaderTest::TearDown();
    }

    // Runs Lua source in the context; 1 or 0 as the host answers.
    static int Run(ScriptContext* context, const std::string& source)
    {
        return Script_ExecuteChunkData(context, source.data(), source.size(), "test");
    }

    static std::string GlobalText(ScriptContext* context, const char* name)
    {
        // Through Lua's tostring, so booleans read "true" and "false"; a missing global reads "<nil>".
        lua_State* state = context->mainState;
        lua_getglobal(state, name);
        if (lua_isnil(state, -1))
        {
            lua_pop(state, 1);
            return "<nil>";
        }
        lua_getglobal(state, "tostring");
        lua_insert(state, -2);
        lua_call(state, 1, 1);
        const char* text = lua_tostring(state, -1);
        std::string out = text != nullptr ? text : "<nil>";
        lua_pop(state, 1);
        return out;
    }

    static double GlobalNumber(ScriptContext* context, const char* name)
    {
        lua_getglobal(context->mainState, name);
        const double out = lua_tonumber(context->mainState, -1);
        lua_pop(context->mainState, 1);
        return out;
    }

    ScriptHost* host_ = nullptr;
};

} // namespace stest
