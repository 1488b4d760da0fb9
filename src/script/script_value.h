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

// Written whole when appended to a list: a list's slots past its count are never read, so they are
// left unset rather than cleared on every binding call.
struct ScriptValue
{
    std::int32_t kind;
    double number;       // kind 3
    std::uintptr_t word; // the boolean, the light userdata, or the pooled text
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
inline void ScriptValueList_Clear(ScriptValueList* list)
{
    list->count = 0;
    list->textFill = 0;
    list->overflowReported = false;
    list->textPool[0] = '\0';
}

// The next free slot, or null (reported once per list) when the list holds 20 values. Every binding
// call appends through it, so it is inline.
ScriptValue* ScriptValueList_Full(ScriptValueList* list);
inline ScriptValue* ScriptValueList_Append(ScriptValueList* list, std::int32_t kind)
{
    if (list->count >= kScriptValueCapacity)
        return ScriptValueList_Full(list);
    ScriptValue* value = &list->values[list->count];
    list->count += 1;
    value->kind = kind;
    value->number = 0.0;
    value->word = 0;
    return value;
}

// Appends one value; false (nothing stored) when the list already holds 20.
inline bool ScriptValueList_AddNil(ScriptValueList* list)
{
    return ScriptValueList_Append(list, kScriptValueNil) != nullptr;
}
inline bool ScriptValueList_AddBoolean(ScriptValueList* list, bool on)
{
    ScriptValue* value = ScriptValueList_Append(list, kScriptValueBoolean);
    if (value != nullptr)
        value->word = on ? 1 : 0;
    return value != nullptr;
}
inline bool ScriptValueList_AddNumber(ScriptValueList* list, double number)
{
    ScriptValue* value = ScriptValueList_Append(list, kScriptValueNumber);
    if (value != nullptr)
        value->number = number;
    return value != nullptr;
}
inline bool ScriptValueList_AddLightUserData(ScriptValueList* list, std::uintptr_t word)
{
    ScriptValue* value = ScriptValueList_Append(list, kScriptValueLightUserData);
    if (value != nullptr)
        value->word = word;
    return value != nullptr;
}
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
// The same with the number of values on the stack already known.
void ScriptValueList_ReadArgAt(lua_State* state, ScriptValueList* list, int index, int top);
// Pushes the values in order onto the context's current state; returns the list's count.
int ScriptValueList_Push(ScriptContext* context, const ScriptValueList* list);
int ScriptValueList_PushTo(lua_State* state, const ScriptValueList* list);
// PushTo for a caller that made room for the values already (lua_checkstack).
int ScriptValueList_PushUnchecked(lua_State* state, const ScriptValueList* list);
