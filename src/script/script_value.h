// Script values: the typed values that carry arguments and results between C and Lua, and the list of
// up to 20 of them with its 2048-byte text pool.
//
//   ScriptValueList args;                         // empty
//   ScriptValueList_AddText(&args, "act01");
//   ScriptValueList_AddNumber(&args, 3);
//   ScriptValueList results;
//   Script_CallFunction(context, "sys_seq_start", &results, 1, &args);   // script_host.h
//   if (results.count > 0 && results.values[0].kind == kScriptValueBoolean && results.values[0].word != 0) ...
//
// Kinds are the Lua type codes: 0 nil (also "missing"), 1 boolean, 2 light userdata, 3 number,
// 4 string. A list never holds more than 20 values: further values are dropped (reported once per
// list), and a text that does not fit the pool's remaining bytes is cut to what is left, so nothing
// is ever written past the list. Texts read from a list point into its pool and live as long as it.
// Thread contract: a list belongs to the thread that runs the call it carries.
#pragma once

#include <cstdint>

struct lua_State;
struct ScriptContext;

inline constexpr std::int32_t kScriptValueNil = 0;
inline constexpr std::int32_t kScriptValueBoolean = 1;
inline constexpr std::int32_t kScriptValueLightUserData = 2;
inline constexpr std::int32_t kScriptValueNumber = 3;
inline constexpr std::int32_t kScriptValueString = 4;

inline constexpr int kScriptValueCapacity = 20;
inline constexpr int kScriptTextPoolBytes = 2048;

struct ScriptValue
{
    std::int32_t kind = kScriptValueNil;
    double number = 0.0;     // kind 3
    std::uintptr_t word = 0; // the boolean, the light userdata, or the pooled text
};

struct ScriptValueList
{
    std::int32_t count = 0;
    std::int32_t textFill = 0;
    bool overflowReported = false;
    ScriptValue values[kScriptValueCapacity];
    char textPool[kScriptTextPoolBytes];

    // The empty list: count 0, fill 0, a zero first pool byte. Values past the count are never read,
    // so they are written when appended rather than cleared here.
    ScriptValueList() { textPool[0] = '\0'; }
    ScriptValueList(const ScriptValueList&) = delete;
    ScriptValueList& operator=(const ScriptValueList&) = delete;
};

// Back to the empty list.
void ScriptValueList_Clear(ScriptValueList* list);

// Appends one value; false (nothing stored) when the list already holds 20.
bool ScriptValueList_AddNil(ScriptValueList* list);
bool ScriptValueList_AddBoolean(ScriptValueList* list, bool value);
bool ScriptValueList_AddNumber(ScriptValueList* list, double value);
bool ScriptValueList_AddLightUserData(ScriptValueList* list, std::uintptr_t value);
// Copies the text (bytes up to `length`, or up to its zero when length < 0) into the pool, cut to the
// bytes left; with no byte left the value is the empty text.
bool ScriptValueList_AddText(ScriptValueList* list, const char* text, std::int64_t length = -1);

// Appends the value at stack index `index` of the context's current state (negative: counted from the
// top). Indices of 0 or above, below the first value, and values of other Lua types append kind 0.
void ScriptValueList_ReadArg(ScriptContext* context, ScriptValueList* list, int index);
// Appends `count` values, the first at stack index skip - (values on the stack), the rest after it:
// skip 0 reads arguments 1..count.
void ScriptValueList_ReadArgs(ScriptContext* context, ScriptValueList* list, int skip, int count);
// The same two reads on a given state, for callers that hold the state rather than the context.
void ScriptValueList_ReadArgFrom(lua_State* state, ScriptValueList* list, int index);
// Pushes the values in order onto the context's current state; returns the list's count.
int ScriptValueList_Push(ScriptContext* context, const ScriptValueList* list);
int ScriptValueList_PushTo(lua_State* state, const ScriptValueList* list);
