#include "script/script_bindings.h"

#include "core/handle_table.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "script/script_host.h"

#include <cmath>

extern "C"
{
#include <lua.h>
}

// The lists of the files that build game functions.
extern const ScriptBindingList kSequenceBindingList;
extern const ScriptBindingList kSaveBindingList;

namespace script_bindings_cpp
{

const ScriptBindingList kAllLists[] = {kSequenceBindingList, kSaveBindingList};

} // namespace script_bindings_cpp

const ScriptBindingList* ScriptBindings_Lists(int* count)
{
    *count = static_cast<int>(sizeof script_bindings_cpp::kAllLists / sizeof script_bindings_cpp::kAllLists[0]);
    return script_bindings_cpp::kAllLists;
}

const ScriptBindingList* ScriptBindingLists::begin() const
{
    int count = 0;
    return ScriptBindings_Lists(&count);
}

const ScriptBindingList* ScriptBindingLists::end() const
{
    int count = 0;
    const ScriptBindingList* first = ScriptBindings_Lists(&count);
    return first + count;
}

ScriptBindingFrame::ScriptBindingFrame(lua_State* callingState, int argCount) : state(callingState)
{
    HeapScope_Enter(&heap_, kHeapGlobal, false);
    context = ScriptContext_FromState(state);
    if (context != nullptr)
        context->currentState = state;
    const int present = lua_gettop(state);
    const int count = argCount == kReadAll ? (present < kScriptValueCapacity ? present : kScriptValueCapacity)
                                           : (argCount < kScriptValueCapacity ? argCount : kScriptValueCapacity);
    for (int i = 0; i < count; ++i)
        ScriptValueList_ReadArgAt(state, &list, i - present, present);
}

ScriptBindingFrame::~ScriptBindingFrame()
{
    if (context != nullptr)
        context->currentState = context->mainState;
    HeapScope_Leave(&heap_);
}

std::int32_t ScriptBindingFrame::Int(int i) const
{
    if (!Present(i, kScriptValueNumber))
        return 0;
    const double number = list.values[i].number;
    // Out-of-range and NaN numbers read as the default instead of an undefined conversion.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(number);
}

std::int32_t ScriptBindingFrame::Angle(int i) const
{
    const float units = Real(i) * kScriptDegreesToAngle;
    if (!(units > -2147483648.0f && units < 2147483648.0f))
        return 0;
    return static_cast<std::int32_t>(units);
}

Entity* ScriptBindingFrame::EntityArg(int i) const
{
    if (!Present(i, kScriptValueLightUserData))
        return nullptr;
    const auto handle = static_cast<Handle>(list.values[i].word & 0xFFFFFFFFu);
    return static_cast<Entity*>(HandleTable_Lookup(handle, kHandleTypeEntity));
}

Entity* ScriptBindingFrame::EntityOrUid(int i) const
{
    if (Present(i, kScriptValueLightUserData))
        return EntityArg(i);
    const std::uint32_t id = Present(i, kScriptValueNumber) ? static_cast<std::uint32_t>(Int(i)) : 0;
    return EntityRegistry_Find(EntityRegistry_Get(), id);
}

// A C function always has LUA_MINSTACK (20) free slots, as many as a list holds: results need no
// stack check.
int ScriptBindingFrame::ReturnNone()
{
    return 0;
}

int ScriptBindingFrame::ReturnBool(bool value)
{
    ScriptValueList_Clear(&list);
    ScriptValueList_AddBoolean(&list, value);
    return ScriptValueList_PushUnchecked(state, &list);
}

int ScriptBindingFrame::ReturnNumber(double value)
{
    ScriptValueList_Clear(&list);
    ScriptValueList_AddNumber(&list, value);
    return ScriptValueList_PushUnchecked(state, &list);
}

int ScriptBindingFrame::ReturnText(const char* text)
{
    ScriptValueList_Clear(&list);
    ScriptValueList_AddText(&list, text);
    return ScriptValueList_PushUnchecked(state, &list);
}

int ScriptBindingFrame::ReturnValues(const ScriptValueList& values)
{
    return ScriptValueList_PushTo(state, &values);
}
