// Any source text run in a game context, bounded by a small instruction budget, must end with 1 or 0
// and leave the stack as it was: no crash, no hang, no escaped Lua error.
#include "core/heap.h"
#include "core/task_registry.h"
#include "script/script_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C"
{
#include <lua.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScriptContext* context = []
    {
        if (!Mem_HeapsReady())
            Mem_InitHeaps();
        TaskRegistry_Init();
        ScriptHost* host = ScriptHost_Create();
        ScriptContext* made = ScriptHost_GetContext(host, 0, 0);
        ScriptContext_SetInstructionBudget(made, 100000);
        return made;
    }();
    if (context == nullptr)
        std::abort();
    const int top = lua_gettop(context->mainState);
    const int result = Script_ExecuteChunkData(context, data, size, "fuzz");
    if ((result != 0 && result != 1) || lua_gettop(context->mainState) != top)
        std::abort();
    if (size > 0 && (size & 7) == 0)
        ScriptContext_Reset(context); // keeps the global table from growing without end
    return 0;
}
