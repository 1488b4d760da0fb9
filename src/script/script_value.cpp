#include "script/script_value.h"

#include "core/diagnostics.h"
#include "script/script_host.h"

#include <cstring>

extern "C"
{
#include <lua.h>
}

ScriptValue* ScriptValueList_Full(ScriptValueList* list)
{
    if (!list->overflowReported)
        Diag_Print("script: a value list holds %d values; further values are dropped\n", kScriptValueCapacity);
    list->overflowReported = true;
    return nullptr;
}

bool ScriptValueList_AddText(ScriptValueList* list, const char* text, std::int64_t length)
{
    ScriptValue* value = ScriptValueList_Append(list, kScriptValueString);
    if (value == nullptr)
        return false;
    std::size_t bytes = text == nullptr ? 0 : (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    // The pool always keeps room for the terminating zero of the text being stored; a full pool
    // hands out its last byte (always zero) as the empty text.
    const std::size_t left = static_cast<std::size_t>(kScriptTextPoolBytes - list->textFill);
    if (left <= 1)
    {
        list->textPool[kScriptTextPoolBytes - 1] = '\0';
        value->word = reinterpret_cast<std::uintptr_t>(&list->textPool[kScriptTextPoolBytes - 1]);
        return true;
    }
    if (bytes > left - 1)
        bytes = left - 1;
    char* copy = &list->textPool[list->textFill];
    if (bytes != 0)
        std::memcpy(copy, text, bytes);
    copy[bytes] = '\0';
    list->textFill += static_cast<std::int32_t>(bytes + 1);
    value->word = reinterpret_cast<std::uintptr_t>(copy);
    return true;
}

void ScriptValueList_ReadArgFrom(lua_State* state, ScriptValueList* list, int index)
{
    ScriptValueList_ReadArgAt(state, list, index, lua_gettop(state));
}

void ScriptValueList_ReadArgAt(lua_State* state, ScriptValueList* list, int index, int top)
{
    if (index >= 0 || -index > top)
    {
        ScriptValueList_AddNil(list);
        return;
    }
    switch (lua_type(state, index))
    {
    case LUA_TBOOLEAN:
        ScriptValueList_AddBoolean(list, lua_toboolean(state, index) != 0);
        break;
    case LUA_TLIGHTUSERDATA:
        ScriptValueList_AddLightUserData(list, reinterpret_cast<std::uintptr_t>(lua_touserdata(state, index)));
        break;
    case LUA_TNUMBER:
        ScriptValueList_AddNumber(list, lua_tonumber(state, index));
        break;
    case LUA_TSTRING:
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        ScriptValueList_AddText(list, text, static_cast<std::int64_t>(length));
        break;
    }
    default:
        ScriptValueList_AddNil(list);
        break;
    }
}

void ScriptValueList_ReadArg(ScriptContext* context, ScriptValueList* list, int index)
{
    ScriptValueList_ReadArgFrom(context->currentState, list, index);
}

void ScriptValueList_ReadArgs(ScriptContext* context, ScriptValueList* list, int skip, int count)
{
    const int first = skip - lua_gettop(context->currentState);
    for (int i = 0; i < count; ++i)
        ScriptValueList_ReadArg(context, list, first + i);
}

int ScriptValueList_PushTo(lua_State* state, const ScriptValueList* list)
{
    if (!lua_checkstack(state, list->count))
        return 0;
    return ScriptValueList_PushUnchecked(state, list);
}

int ScriptValueList_PushUnchecked(lua_State* state, const ScriptValueList* list)
{
    for (int i = 0; i < list->count; ++i)
    {
        const ScriptValue& value = list->values[i];
        switch (value.kind)
        {
        case kScriptValueNil:
            lua_pushnil(state);
            break;
        case kScriptValueBoolean:
            lua_pushboolean(state, value.word != 0 ? 1 : 0);
            break;
        case kScriptValueLightUserData:
            lua_pushlightuserdata(state, reinterpret_cast<void*>(value.word));
            break;
        case kScriptValueNumber:
            lua_pushnumber(state, value.number);
            break;
        case kScriptValueString:
            lua_pushstring(state, value.word != 0 ? reinterpret_cast<const char*>(value.word) : "");
            break;
        default:
            break;
        }
    }
    return list->count;
}

int ScriptValueList_Push(ScriptContext* context, const ScriptValueList* list)
{
    return ScriptValueList_PushTo(context->currentState, list);
}
