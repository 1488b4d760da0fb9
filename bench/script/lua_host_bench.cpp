// lua_binding_call: a game function on the binding frame reading three numbers and returning one,
// against a bare lua_CFunction doing the same, both called 1,000 times by one Lua loop.
// script_call: Script_CallFunction (two arguments, one result) against lua_getfield + lua_pcall on a
// plain state.
// lua_alloc: a table-churning chunk in a state on the SCRIPT allocator against one made by
// luaL_newstate (the C library's realloc); the chunk's result is compared once.
#include "core/heap.h"
#include "core/task_registry.h"
#include "script/script_bindings.h"
#include "script/script_host.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{

int FrameSum3(lua_State* state)
{
    ScriptBindingFrame frame(state, 3);
    return frame.ReturnNumber(static_cast<double>(frame.Real(0)) + frame.Real(1) + frame.Real(2));
}

int BareSum3(lua_State* state)
{
    const int top = lua_gettop(state);
    const double a = top >= 1 ? lua_tonumber(state, 1) : 0.0;
    const double b = top >= 2 ? lua_tonumber(state, 2) : 0.0;
    const double c = top >= 3 ? lua_tonumber(state, 3) : 0.0;
    lua_pushnumber(state, static_cast<double>(static_cast<float>(a)) + static_cast<float>(b) + static_cast<float>(c));
    return 1;
}

constexpr const char* kCallLoop =
    "return function(f) local s = 0 for i = 1, 1000 do s = s + f(i, 2, 3) end return s end";
constexpr const char* kAdd = "function add(a, b) return a + b end";
constexpr const char* kChurn = "local total = 0 for round = 1, 20 do local t = {} for i = 1, 200 do"
                               " t[i] = {i, i * 2, name = 'n' .. i} end total = total + #t end return total";

struct Host
{
    ScriptHost* host = nullptr;
    ScriptContext* context = nullptr;
    lua_State* bare = nullptr;
};

Host& TheHost()
{
    static Host* made = []
    {
        if (!Mem_HeapsReady())
            Mem_InitHeaps();
        TaskRegistry_Init();
        auto* h = new Host;
        h->host = ScriptHost_Create();
        h->context = ScriptHost_GetContext(h->host, 0, 0);
        h->bare = luaL_newstate();
        luaL_openlibs(h->bare);
        if (h->context == nullptr || h->bare == nullptr)
            std::abort();
        for (lua_State* state : {h->context->mainState, h->bare})
        {
            luaL_dostring(state, kAdd);
            luaL_loadstring(state, kCallLoop);
            lua_call(state, 0, 1);
            lua_setglobal(state, "call_loop");
        }
        return h;
    }();
    return *made;
}

double RunLoop(lua_State* state, lua_CFunction function)
{
    lua_getglobal(state, "call_loop");
    lua_pushcfunction(state, function);
    lua_call(state, 1, 1);
    const double sum = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return sum;
}

void BindingOurs(benchmark::State& state)
{
    Host& h = TheHost();
    if (RunLoop(h.context->mainState, &FrameSum3) != RunLoop(h.bare, &BareSum3))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLoop(h.context->mainState, &FrameSum3));
}

void BindingRef(benchmark::State& state)
{
    Host& h = TheHost();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLoop(h.bare, &BareSum3));
}

void CallOurs(benchmark::State& state)
{
    Host& h = TheHost();
    ScriptValueList args;
    ScriptValueList_AddNumber(&args, 40);
    ScriptValueList_AddNumber(&args, 2);
    ScriptValueList results;
    for (auto _ : state)
    {
        Script_CallFunction(h.context, "add", &results, 1, &args);
        benchmark::DoNotOptimize(&results);
        benchmark::ClobberMemory();
    }
    if (results.count != 1 || results.values[0].number != 42)
    {
        std::fprintf(stderr, "script_call: %s\n", h.context->lastMessage);
        std::abort();
    }
}

void CallRef(benchmark::State& state)
{
    Host& h = TheHost();
    lua_State* L = h.bare;
    double out = 0;
    for (auto _ : state)
    {
        lua_getfield(L, LUA_GLOBALSINDEX, "add");
        lua_pushnumber(L, 40);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 1, 0) == 0)
            out = lua_tonumber(L, -1);
        lua_pop(L, 1);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
    if (out != 42)
        std::abort();
}

double Churn(lua_State* state)
{
    luaL_loadstring(state, kChurn);
    lua_call(state, 0, 1);
    const double total = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return total;
}

lua_State* ScriptHeapState()
{
    static lua_State* state = []
    {
        TheHost();
        lua_State* made = lua_newstate(&ScriptHost_Allocate, nullptr);
        luaL_openlibs(made);
        return made;
    }();
    return state;
}

void AllocOurs(benchmark::State& state)
{
    lua_State* L = ScriptHeapState();
    if (Churn(L) != Churn(TheHost().bare))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(Churn(L));
}

void AllocRef(benchmark::State& state)
{
    lua_State* L = TheHost().bare;
    for (auto _ : state)
        benchmark::DoNotOptimize(Churn(L));
}

} // namespace

BENCHMARK(BindingOurs)->Name("lua_binding_call/ours");
BENCHMARK(BindingRef)->Name("lua_binding_call/ref");
BENCHMARK(CallOurs)->Name("script_call/ours");
BENCHMARK(CallRef)->Name("script_call/ref");
BENCHMARK(AllocOurs)->Name("lua_alloc/ours");
BENCHMARK(AllocRef)->Name("lua_alloc/ref");
BENCHMARK_MAIN();
