#include "script/script_libraries.h"

#include "core/diagnostics.h"
#include "script/script_bindings.h"

#include <cstring>
#include <string>
#include <vector>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace script_libraries_cpp
{

int RefusePrecompiled(lua_State* state)
{
    lua_pushnil(state);
    lua_pushstring(state, "a precompiled chunk is not accepted");
    return 2;
}

int LoadResult(lua_State* state, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int SourceLoadString(lua_State* state)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const char* name = luaL_optstring(state, 2, text);
    if (length >= 4 && std::memcmp(text, LUA_SIGNATURE, 4) == 0)
        return RefusePrecompiled(state);
    return LoadResult(state, luaL_loadbuffer(state, text, length, name));
}

int SourceLoad(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(state, 2, "=(load)");
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (;;)
    {
        lua_pushvalue(state, 1);
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1))
        {
            lua_pop(state, 1);
            break;
        }
        if (!lua_isstring(state, -1))
            return luaL_error(state, "reader function must return a string");
        if (lua_objlen(state, -1) == 0)
        {
            lua_pop(state, 1);
            break;
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    if (length >= 4 && std::memcmp(text, LUA_SIGNATURE, 4) == 0)
        return RefusePrecompiled(state);
    return LoadResult(state, luaL_loadbuffer(state, text, length, name));
}

int LogPrint(lua_State* state)
{
    const int count = lua_gettop(state);
    std::string line;
    lua_getglobal(state, "tostring");
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        const char* text = lua_tostring(state, -1);
        if (text == nullptr)
            return luaL_error(state, "'tostring' must return a string to 'print'");
        if (i > 1)
            line += '\t';
        line += text;
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    Diag_Print("lua: %s\n", line.c_str());
    return 0;
}

int NotInThisBuild(lua_State* state)
{
    return luaL_error(state, "%s: this game function is not available in this build",
                      lua_tostring(state, lua_upvalueindex(1)));
}

void OpenOne(lua_State* state, lua_CFunction open, const char* name)
{
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

struct PreparedLibrary
{
    std::vector<luaL_Reg> built; // ends with {null, null}
    std::vector<const char*> missing;
};

const std::vector<PreparedLibrary>& Prepared()
{
    static const std::vector<PreparedLibrary> prepared = []
    {
        std::vector<PreparedLibrary> libraries(kScriptLibraryCount);
        for (int l = 0; l < kScriptLibraryCount; ++l)
        {
            const ScriptLibraryNames& names = kScriptLibraryTable[l];
            for (int i = 0; i < names.count; ++i)
            {
                if (lua_CFunction function = ScriptLibraries_FindBinding(names.library, names.names[i]))
                    libraries[l].built.push_back(luaL_Reg{names.names[i], function});
                else
                    libraries[l].missing.push_back(names.names[i]);
            }
            libraries[l].built.push_back(luaL_Reg{nullptr, nullptr});
        }
        return libraries;
    }();
    return prepared;
}

} // namespace script_libraries_cpp

void ScriptLibraries_OpenStandard(lua_State* state)
{
    script_libraries_cpp::OpenOne(state, luaopen_base, "");
    lua_pushnil(state);
    lua_setglobal(state, "dofile");
    lua_pushnil(state);
    lua_setglobal(state, "loadfile");
    lua_pushcfunction(state, &script_libraries_cpp::SourceLoadString);
    lua_setglobal(state, "loadstring");
    lua_pushcfunction(state, &script_libraries_cpp::SourceLoad);
    lua_setglobal(state, "load");
    lua_pushcfunction(state, &script_libraries_cpp::LogPrint);
    lua_setglobal(state, "print");

    script_libraries_cpp::OpenOne(state, luaopen_package, LUA_LOADLIBNAME);
    lua_getglobal(state, LUA_LOADLIBNAME);
    if (lua_istable(state, -1))
    {
        lua_pushnil(state);
        lua_setfield(state, -2, "loadlib");
        lua_getfield(state, -1, "loaders");
        if (lua_istable(state, -1))
        {
            // Searcher 1 is the preload table; the file and native-library searchers go.
            for (int i = static_cast<int>(lua_objlen(state, -1)); i >= 2; --i)
            {
                lua_pushnil(state);
                lua_rawseti(state, -2, i);
            }
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);

    script_libraries_cpp::OpenOne(state, luaopen_table, LUA_TABLIBNAME);
    script_libraries_cpp::OpenOne(state, luaopen_string, LUA_STRLIBNAME);
    script_libraries_cpp::OpenOne(state, luaopen_math, LUA_MATHLIBNAME);
    lua_settop(state, 0);
}

void ScriptLibraries_RegisterGame(lua_State* state)
{
    const auto& prepared = script_libraries_cpp::Prepared();
    for (int l = 0; l < kScriptLibraryCount; ++l)
    {
        const char* library = kScriptLibraryTable[l].library;
        luaL_register(state, library, prepared[l].built.data());
        for (const char* name : prepared[l].missing)
        {
            lua_pushfstring(state, "%s.%s", library, name);
            lua_pushcclosure(state, &script_libraries_cpp::NotInThisBuild, 1);
            lua_setfield(state, -2, name);
        }
        lua_pop(state, 1);
    }
}

lua_CFunction ScriptLibraries_FindBinding(const char* library, const char* name)
{
    for (const ScriptBindingList& list : ScriptBindings_Lists())
        for (int i = 0; i < list.count; ++i)
            if (std::strcmp(list.entries[i].library, library) == 0 && std::strcmp(list.entries[i].name, name) == 0)
                return list.entries[i].function;
    return nullptr;
}

int ScriptLibraries_BuiltCount()
{
    int built = 0;
    for (const auto& library : script_libraries_cpp::Prepared())
        built += static_cast<int>(library.built.size()) - 1;
    return built;
}
