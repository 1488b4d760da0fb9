// The frame of every game function called from Lua: the heap scope, the running state, the reading
// of a fixed number of arguments with their defaults, and the results. No game function raises a Lua
// error: a missing or wrongly typed argument reads as its default, a failed lookup skips the work.
//
//   int Sequence_LuaSetFade(lua_State* state)
//   {
//       ScriptBindingFrame frame(state, 4);                      // GLOBAL heap, 4 arguments read
//       if (SequenceManager* m = SequenceManager_Get())
//           Sequence_SetFade(m, frame.Real(0), frame.Real(1), frame.Real(2), frame.Real(3));
//       return frame.ReturnNone();
//   }
//
// Defaults: integer 0 (a number is truncated toward zero: 2.9 and -2.9 read 2 and -2), real 0.0, flag
// false (only a Lua boolean is a flag: 1 and "true" read false), text none, entity none (a stale
// handle finds nothing); an entity-or-UID given as anything but a handle or a number looks up id 0.
// After the binding, the context's current state is its main state again and the thread's heap and
// GLOBAL's flags word are what they were.
// Thread contract: the thread that runs the Lua state.
#pragma once

#include "core/heap.h"
#include "script/script_libraries.h"
#include "script/script_value.h"

#include <cstdint>

class Entity;
struct ScriptContext;

// Degrees to 16-bit angle units.
inline constexpr float kScriptDegreesToAngle = 182.04445f;

class ScriptBindingFrame
{
public:
    // argCount >= 0: reads exactly that many arguments; kReadAll: every argument present (at most 20).
    static constexpr int kReadAll = -1;
    ScriptBindingFrame(lua_State* state, int argCount);
    ~ScriptBindingFrame();
    ScriptBindingFrame(const ScriptBindingFrame&) = delete;
    ScriptBindingFrame& operator=(const ScriptBindingFrame&) = delete;

    bool Present(int i, std::int32_t kind) const { return i < list.count && list.values[i].kind == kind; }
    std::int32_t Kind(int i) const { return i < list.count ? list.values[i].kind : 0; }
    std::int32_t Int(int i) const;
    float Real(int i) const
    {
        return Present(i, kScriptValueNumber) ? static_cast<float>(list.values[i].number) : 0.0f;
    }
    bool Flag(int i) const { return Present(i, kScriptValueBoolean) && list.values[i].word != 0; }
    const char* Text(int i, const char* fallback = nullptr) const
    {
        return Present(i, kScriptValueString) ? reinterpret_cast<const char*>(list.values[i].word) : fallback;
    }
    // 16-bit angle units of a real in degrees.
    std::int32_t Angle(int i) const;
    Entity* EntityArg(int i) const;
    Entity* EntityOrUid(int i) const;

    // Results: the list is refilled from its first slot and pushed; the count is returned to Lua.
    int ReturnNone();
    int ReturnBool(bool value);
    int ReturnNumber(double value);
    int ReturnText(const char* text);
    int ReturnValues(const ScriptValueList& values);

    ScriptContext* context = nullptr;
    lua_State* state = nullptr;
    ScriptValueList list;

private:
    HeapScope heap_{};
};

// The game functions one file builds, for the library registration.
struct ScriptBindingList
{
    const ScriptBindingEntry* entries;
    int count;
};
// Every list of game functions of this program.
const ScriptBindingList* ScriptBindings_Lists(int* count);
struct ScriptBindingLists
{
    const ScriptBindingList* begin() const;
    const ScriptBindingList* end() const;
};
inline ScriptBindingLists ScriptBindings_Lists()
{
    return {};
}
