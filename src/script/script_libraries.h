// The libraries of every game Lua state: the reduced standard set and the 21 game libraries.
//
//   ScriptLibraries_OpenStandard(state);   // base (no dofile, loadfile), coroutine, package, table,
//                                          // string, math; no io, os, debug
//   ScriptLibraries_RegisterGame(state);   // System, Entity, Resource, Sequence, Script, ... Wiregun
//
// Each game library is its table of Lua names (kScriptLibraryTable, 625 names in all). A name whose
// game function this program has is that function; any other name is a function that raises a Lua
// error naming itself ("Sequence.BGMStart: ..."), so a script never calls a silent do-nothing. The
// game functions are listed by the files that build them (ScriptBindingEntry tables).
//
// Safety: "loadstring" and "load" take Lua source only (a precompiled chunk from a script could crash
// the 5.1 loader), "print" writes to the log, and "package" keeps only its preload searcher ("require"
// reads no file of the disk and loads no native library; "package.loadlib" is absent).
// Thread contract: called on a state under its context's lock.
#pragma once

#include <cstdint>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* state);

inline constexpr int kScriptLibraryCount = 21;
inline constexpr int kScriptGameFunctionCount = 625;

struct ScriptLibraryNames
{
    const char* library;
    const char* const* names;
    int count;
};
extern const ScriptLibraryNames kScriptLibraryTable[kScriptLibraryCount];

struct ScriptBindingEntry
{
    const char* library;
    const char* name;
    lua_CFunction function;
};

void ScriptLibraries_OpenStandard(lua_State* state);
void ScriptLibraries_RegisterGame(lua_State* state);
// The game function built for library.name, or null.
lua_CFunction ScriptLibraries_FindBinding(const char* library, const char* name);
// How many of the 625 names have their game function in this program.
int ScriptLibraries_BuiltCount();
