#include "script/script_host.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "host/window/window.h"
#include "platform/file_api.h"
#include "platform/file_image.h"
#include "platform/path_key.h"
#include "script/script_file.h"
#include "script/script_libraries.h"
#include "script/script_value.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace script_host_cpp
{

constexpr NameKey kContextNames[kScriptContextCount] = {NameKey_Make("sequence"), NameKey_Make("compiler"),
                                                        NameKey_Make("debug")};

constexpr const char* kConsoleClassName = "KELMAR_W32_CONSOLE_FRAME";

// Every host operation that allocates does so with SCRIPT as the thread's current heap and that heap's
// flags word at its low 16 bits plus lock-on-allocation; the scope restores both on every exit.
class HeapScopeFor
{
public:
    explicit HeapScopeFor(int heapId) { HeapScope_Enter(&scope_, heapId, false); }
    ~HeapScopeFor() { HeapScope_Leave(&scope_); }
    HeapScopeFor(const HeapScopeFor&) = delete;
    HeapScopeFor& operator=(const HeapScopeFor&) = delete;

private:
    HeapScope scope_;
};

// The budget counter of the outermost call: a count hook on every state of the context (coroutines
// inherit it) that ends the call with a runtime error once the budget is spent.
void BudgetHook(lua_State* state, lua_Debug* /*debug*/)
{
    ScriptContext* context = ScriptContext_FromState(state);
    if (context == nullptr || context->callDepth == 0)
        return;
    const int step = lua_gethookcount(state);
    context->instructionsUsed += static_cast<std::uint64_t>(step);
    if (context->instructionsUsed <= context->instructionBudget)
    {
        if (step != kScriptBudgetStep)
            lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kScriptBudgetStep);
        return;
    }
    // Spent: from now on every instruction raises, so a pcall inside the script cannot swallow the
    // error for good; each level unwinds at its next instruction until the call itself ends.
    if (step != 1)
        lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, 1);
    char text[96];
    std::snprintf(text, sizeof text, "the call ran past its budget of %llu instructions",
                  static_cast<unsigned long long>(context->instructionBudget));
    luaL_error(state, "%s", text);
}

// Marks one call into Lua; the outermost one starts a fresh budget.
class BudgetedCall
{
public:
    explicit BudgetedCall(ScriptContext* context) : context_(context)
    {
        if (context_->callDepth == 0)
            context_->instructionsUsed = 0;
        context_->callDepth += 1;
    }
    ~BudgetedCall() { context_->callDepth -= 1; }
    BudgetedCall(const BudgetedCall&) = delete;
    BudgetedCall& operator=(const BudgetedCall&) = delete;

private:
    ScriptContext* context_;
};

lua_State* NewState(ScriptContext* context)
{
    lua_State* state = lua_newstate(&ScriptHost_Allocate, context);
    if (state == nullptr)
        return nullptr;
    lua_atpanic(state,
                [](lua_State* s) -> int
                {
                    // Every call goes through lua_pcall, so a panic means a host fault: say what Lua said.
                    const char* message = lua_tostring(s, -1);
                    Diag_Print("script: unprotected Lua error: %s\n", message != nullptr ? message : "(no message)");
                    return 0;
                });
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kScriptBudgetStep);
    return state;
}

// Context initialisation and reset share the state set-up; 0, 1 (no game libraries) or E_FAIL.
HRESULT BuildState(ScriptContext* context)
{
    lua_State* state = NewState(context);
    if (state == nullptr)
        return E_FAIL;
    context->mainState = state;
    context->currentState = state;
    HRESULT result = 1;
    if ((context->flags & kScriptContextNoGameLibraries) == 0)
        result = Script_RegisterLibraries(context);
    else
        ScriptLibraries_OpenStandard(state);
    lua_gc(state, LUA_GCSETSTEPMUL, kScriptCollectorStepMultiplier);
    return result;
}

void FreeContext(ScriptContext* context)
{
    if (context->mainState != nullptr)
        lua_close(context->mainState);
    context->~ScriptContext();
    Mem_Free(context);
}

void CollectorJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    ScriptHost_CollectStep(static_cast<ScriptHost*>(data));
}

LRESULT ConsoleProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (ScriptHost* host = ScriptHost_Get())
    {
        constexpr std::uint32_t kWmSetFocus = 0x0007;
        constexpr std::uint32_t kWmKillFocus = 0x0008;
        if (message == kWmDestroy)
        {
            host->consoleEdit = -1;
            host->consoleFrame = -1;
        }
        else if (message == kWmSetFocus)
            host->consoleFocusBits |= 1;
        else if (message == kWmKillFocus)
            host->consoleFocusBits &= ~1u;
        else if (message == kWmCommand)
        {
            const auto code = static_cast<std::uint32_t>((wParam >> 16) & 0xFFFF);
            if (code == 0x100)
                host->consoleFocusBits |= 2;
            else if (code == 0x200)
                host->consoleFocusBits &= ~2u;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterConsoleClass()
{
    WindowClassDesc desc{};
    desc.style = 0x1 | 0x2 | 0x8 | 0x1000; // redraw on size changes, double clicks, byte-aligned client
    desc.windowProc = &ConsoleProc;
    desc.instance = GetModuleHandleA(nullptr);
    desc.iconResource = 101;
    desc.cursor = 32512;
    desc.backgroundBrush = 4;
    desc.className = kConsoleClassName;
    RegisterClassA(desc);
}

// The chunk name of a precompiled or source text: the loaders read at most what fits in a name.
void CopyTerminated(const char* text, std::size_t capacity, char* out)
{
    std::size_t n = 0;
    while (n + 1 < capacity && text[n] != '\0')
    {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// Precompiled chunks are made by this host from source; a file or a script never hands one in, since
// the Lua 5.1 loader does not verify byte code well enough to take it from outside.
bool IsPrecompiled(const void* data, std::size_t size)
{
    return size >= 4 && std::memcmp(data, LUA_SIGNATURE, 4) == 0;
}

int DumpWriter(lua_State* /*state*/, const void* piece, std::size_t size, void* data)
{
    auto* scratch = static_cast<std::pair<std::uint8_t*, std::size_t>*>(data);
    if (size > kScriptDumpScratchBytes - scratch->second)
        return -1;
    std::memcpy(scratch->first + scratch->second, piece, size);
    scratch->second += size;
    return 0;
}

std::uint8_t* ThreadScratchBlock()
{
    thread_local std::unique_ptr<std::uint8_t[]> block;
    if (!block)
        block.reset(new (std::nothrow) std::uint8_t[kScriptDumpScratchBytes]);
    return block.get();
}

} // namespace script_host_cpp

ScriptHost::ScriptHost()
{
    script_host_cpp::RegisterConsoleClass();
}

ScriptHost::~ScriptHost()
{
    TaskList_FreeAll(&tasks);
    collectorTask = nullptr;
    for (ScriptContext*& context : contexts)
    {
        if (context != nullptr)
            script_host_cpp::FreeContext(context);
        context = nullptr;
    }
    ScriptFile_ForgetAll(this);
    if (consoleFrame != -1)
        DestroyWindow(reinterpret_cast<HWND>(consoleFrame));
    UnregisterClassA(script_host_cpp::kConsoleClassName, GetModuleHandleA(nullptr));
    Mem_Free(consoleText);
    consoleText = nullptr;
}

void* ScriptHost_Allocate(void* /*userData*/, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0)
    {
        Mem_Free(block);
        return nullptr;
    }
    // The SCRIPT heap serves small requests from its pool (48-byte blocks, a multiple of 16) before
    // the heap itself; on failure the old block stays for Lua's memory error.
    void* fresh = Mem_AllocInHeap(16, newSize, kHeapScript);
    if (fresh == nullptr)
        return nullptr;
    if (block != nullptr)
    {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        Mem_Free(block);
    }
    return fresh;
}

ScriptHost* ScriptHost_Create()
{
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    auto* host = new ScriptHost;
    if (host == nullptr)
        return nullptr;
    TaskNode_PushFront(&host->tasks, host->collectorTask = TaskRegistry_Add(kScriptCollectorPhase,
                                                                            &script_host_cpp::CollectorJob, host, 0));
    return host;
}

ScriptHost* ScriptHost_Get()
{
    return static_cast<ScriptHost*>(ServiceSlots_Get(kServiceSlotScriptHost));
}

std::int32_t BootStep_LuaHost()
{
    const std::int32_t result = Services_RunBootStep(
        kServiceSlotScriptHost, [] { return static_cast<ServiceBase*>(ScriptHost_Create()); }, nullptr);
    if (result >= 0)
        ScriptFile_InstallLoaderService();
    return result;
}

ScriptContext* ScriptContext_FromState(lua_State* state)
{
    void* userData = nullptr;
    lua_getallocf(state, &userData);
    return static_cast<ScriptContext*>(userData);
}

ScriptContext* ScriptHost_GetContext(ScriptHost* host, std::int32_t number, std::uint32_t flags)
{
    if (host == nullptr || number < 0 || number >= kScriptContextCount)
        return nullptr;
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    std::lock_guard<ScriptLock> guard(host->lock);
    if (ScriptContext* existing = host->contexts[number])
    {
        existing->refCount += 1;
        return existing;
    }
    void* block = Mem_AllocInHeap(16, sizeof(ScriptContext), kHeapScript);
    if (block == nullptr)
        return nullptr;
    auto* context = new (block) ScriptContext;
    context->name = script_host_cpp::kContextNames[number];
    context->flags = flags;
    context->number = number;
    context->host = host;
    if (FAILED(script_host_cpp::BuildState(context)))
    {
        script_host_cpp::FreeContext(context);
        return nullptr;
    }
    host->contexts[number] = context;
    return context;
}

std::int32_t ScriptContext_AddRef(ScriptContext* context)
{
    std::lock_guard<ScriptLock> guard(context->host->lock);
    return ++context->refCount;
}

std::int32_t ScriptContext_Release(ScriptContext* context)
{
    if (context == nullptr)
        return 0;
    ScriptHost* host = context->host;
    std::lock_guard<ScriptLock> guard(host->lock);
    const std::int32_t count = --context->refCount;
    if (count > 0)
        return count;
    if (host->contexts[context->number] == context)
        host->contexts[context->number] = nullptr;
    script_host_cpp::FreeContext(context);
    return 0;
}

HRESULT ScriptContext_Reset(ScriptContext* context)
{
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    std::lock_guard<ScriptLock> guard(context->lock);
    if (context->callDepth != 0)
    {
        // A binding called from this state's own script cannot replace the state under it.
        Script_ReportError(context, 0, "reset refused while a call runs");
        return E_FAIL;
    }
    if (context->mainState != nullptr)
        lua_close(context->mainState);
    context->mainState = nullptr;
    context->currentState = nullptr;
    return script_host_cpp::BuildState(context);
}

void ScriptContext_SetInstructionBudget(ScriptContext* context, std::uint64_t instructions)
{
    context->instructionBudget = std::max<std::uint64_t>(instructions, kScriptBudgetStep);
}

const char* Script_ErrorKindText(int status)
{
    switch (status)
    {
    case LUA_ERRRUN:
        return "script runtime error.";
    case LUA_ERRSYNTAX:
        return "script syntax error.";
    case LUA_ERRMEM:
        return "script memory error.";
    case LUA_ERRERR + 1:
        return "script file error.";
    default:
        return "unknown error.";
    }
}

namespace script_host_cpp
{

// The report becomes the last message; the log gets it once while the same failure repeats (an entry
// function that is missing fails every frame).
void StoreReport(ScriptContext* context, const char* report)
{
    if (std::strcmp(context->lastMessage, report) != 0)
        Diag_Print("script: %s\n", report);
    std::snprintf(context->lastMessage, sizeof context->lastMessage, "%s", report);
}

} // namespace script_host_cpp

void Script_ReportError(ScriptContext* context, int status, const char* format, ...)
{
    char caller[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(caller, sizeof caller, format, args);
    va_end(args);
    const char* value = nullptr;
    if (context->mainState != nullptr && lua_gettop(context->mainState) > 0)
        value = lua_tostring(context->mainState, -1);
    char report[kScriptMessageBytes];
    std::snprintf(report, sizeof report, "%s %s %s", caller, Script_ErrorKindText(status),
                  value != nullptr ? value : "");
    script_host_cpp::StoreReport(context, report);
}

namespace script_host_cpp
{

void ReportMissing(ScriptContext* context, const char* name)
{
    char report[kScriptMessageBytes];
    std::snprintf(report, sizeof report, "calling function <%s> : the function not found.", name);
    StoreReport(context, report);
}

} // namespace script_host_cpp

int Script_CallFunction(ScriptContext* context, const char* name, ScriptValueList* results, int resultCount,
                        const ScriptValueList* args)
{
    if (context == nullptr || context->mainState == nullptr || name == nullptr)
        return 0;
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    std::lock_guard<ScriptLock> guard(context->lock);
    // The call is pushed and run on one state: the main state, whose stack is the one counted and
    // restored (a binding running in a coroutine may call back here).
    lua_State* state = context->mainState;
    resultCount = std::clamp(resultCount, 0, kScriptValueCapacity);
    const int base = lua_gettop(state);
    if (results != nullptr)
        ScriptValueList_Clear(results);
    const int argCount = args != nullptr ? args->count : 0;
    // Outside any call the main state has LUA_MINSTACK free slots above its base; only a call made
    // from inside Lua, or a crowded stack, needs the check.
    const bool roomKnown = context->callDepth == 0 && base + argCount + 2 + resultCount <= LUA_MINSTACK;
    if (!roomKnown && !lua_checkstack(state, argCount + 2 + resultCount))
    {
        Script_ReportError(context, LUA_ERRMEM, "calling function <%s>", name);
        return 0;
    }
    // The handler slot is pushed only when there is a handler: without one the call is the same.
    if (context->messageHandler != nullptr)
        lua_pushcfunction(state, context->messageHandler);
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    if (lua_type(state, -1) != LUA_TFUNCTION)
    {
        script_host_cpp::ReportMissing(context, name);
        lua_settop(state, base);
        return 0;
    }
    if (args != nullptr)
        ScriptValueList_PushUnchecked(state, args);
    int status = 0;
    {
        script_host_cpp::BudgetedCall call(context);
        status = lua_pcall(state, argCount, resultCount, context->messageHandler != nullptr ? base + 1 : 0);
    }
    if (status != 0)
    {
        Script_ReportError(context, status, "calling function <%s>", name);
        lua_settop(state, base);
        return 0;
    }
    if (results != nullptr)
    {
        const int top = lua_gettop(state);
        for (int i = 0; i < resultCount; ++i)
            ScriptValueList_ReadArgAt(state, results, i - resultCount, top);
    }
    lua_settop(state, base);
    return 1;
}

namespace script_host_cpp
{

// Loads a buffer (never a precompiled one) and runs it without arguments or results; 1 or 0 with the
// report "<verb> file <name>".
int LoadAndRun(ScriptContext* context, const void* data, std::size_t size, const char* chunkName, bool allowBinary)
{
    lua_State* state = context->mainState;
    const int base = lua_gettop(state);
    if (!allowBinary && IsPrecompiled(data, size))
    {
        lua_pushstring(state, "a precompiled chunk is not accepted from a file");
        Script_ReportError(context, LUA_ERRSYNTAX, "loading file <%s>", chunkName);
        lua_settop(state, base);
        return 0;
    }
    int status = luaL_loadbuffer(state, static_cast<const char*>(data), size, chunkName);
    if (status != 0)
    {
        Script_ReportError(context, status, "loading file <%s>", chunkName);
        lua_settop(state, base);
        return 0;
    }
    {
        BudgetedCall call(context);
        status = lua_pcall(state, 0, 0, 0);
    }
    if (status != 0)
    {
        Script_ReportError(context, status, "executing file <%s>", chunkName);
        lua_settop(state, base);
        return 0;
    }
    lua_settop(state, base);
    return 1;
}

} // namespace script_host_cpp

int Script_ExecuteFile(ScriptContext* context, const char* path)
{
    if (context == nullptr || context->mainState == nullptr || path == nullptr)
        return 0;
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    FileImage* image = nullptr;
    {
        script_host_cpp::HeapScopeFor temp(kHeapTemp);
        image = File_Load(path, 0);
    }
    if (image == nullptr)
        return 0;
    char baseName[260];
    Path_GetPart(path, 0, baseName);
    std::lock_guard<ScriptLock> guard(context->lock);
    lua_State* state = context->mainState;
    const int base = lua_gettop(state);
    if (script_host_cpp::IsPrecompiled(image->data, image->dataSize))
    {
        FileImage_ReleaseHeld(&image);
        lua_pushstring(state, "a precompiled chunk is not accepted from a file");
        Script_ReportError(context, LUA_ERRSYNTAX, "loading file <%s>", baseName);
        lua_settop(state, base);
        return 0;
    }
    int status = luaL_loadbuffer(state, reinterpret_cast<const char*>(image->data), image->dataSize, baseName);
    FileImage_ReleaseHeld(&image);
    if (status != 0)
    {
        Script_ReportError(context, status, "loading file <%s>", baseName);
        lua_settop(state, base);
        return 0;
    }
    {
        script_host_cpp::BudgetedCall call(context);
        status = lua_pcall(state, 0, 0, 0);
    }
    if (status != 0)
    {
        Script_ReportError(context, status, "executing file <%s>", baseName);
        lua_settop(state, base);
        return 0;
    }
    lua_settop(state, base);
    return 1;
}

int Script_ExecuteChunkData(ScriptContext* context, const void* chunk, std::size_t size, const char* chunkName)
{
    if (context == nullptr || context->mainState == nullptr || chunk == nullptr || size == 0)
        return 0;
    script_host_cpp::HeapScopeFor scope(kHeapScript);
    std::lock_guard<ScriptLock> guard(context->lock);
    return script_host_cpp::LoadAndRun(context, chunk, size, chunkName, true);
}

int Script_ExecuteChunk(ScriptContext* context, ScriptFileRecord* record)
{
    if (record == nullptr || (ScriptFile_Flags(record) & kScriptFileCompiled) == 0)
        return 0;
    char name[kNameKeyLength + 1];
    ScriptFile_ChunkName(record, name);
    return Script_ExecuteChunkData(context, record->chunk, record->chunkSize, name);
}

ScriptCompiled Script_CompileFile(ScriptContext* context, const void* data, std::size_t size, const char* chunkName,
                                  std::int32_t heapId)
{
    ScriptCompiled compiled;
    if (context == nullptr || context->mainState == nullptr || data == nullptr)
        return compiled;
    script_host_cpp::HeapScopeFor scope(kHeapTemp);
    lua_State* state = context->mainState;
    const int base = lua_gettop(state);
    char name[260];
    script_host_cpp::CopyTerminated(chunkName != nullptr ? chunkName : "?", sizeof name, name);
    if (script_host_cpp::IsPrecompiled(data, size))
    {
        lua_pushstring(state, "a precompiled chunk is not accepted from a file");
        Script_ReportError(context, LUA_ERRSYNTAX, "compile file <%s>", name);
        lua_settop(state, base);
        return compiled;
    }
    const int status = luaL_loadbuffer(state, static_cast<const char*>(data), size, name);
    if (status != 0)
    {
        Script_ReportError(context, status, "compile file <%s>", name);
        lua_settop(state, base);
        return compiled;
    }
    std::pair<std::uint8_t*, std::size_t> scratch{script_host_cpp::ThreadScratchBlock(), 0};
    bool dumped = false;
    if (scratch.first != nullptr && lua_isfunction(state, -1) && !lua_iscfunction(state, -1))
        dumped = lua_dump(state, &script_host_cpp::DumpWriter, &scratch) == 0;
    lua_settop(state, base);
    if (!dumped)
    {
        Script_ReportError(context, 0, "dump file <%s>", name);
        return compiled;
    }
    const std::size_t rounded = (scratch.second + 15) & ~static_cast<std::size_t>(15);
    void* block = Mem_AllocInHeap(16, rounded, heapId);
    if (block == nullptr)
    {
        Diag_Print("script: no room for the compiled chunk of \"%s\" (%zu bytes)\n", name, rounded);
        return compiled;
    }
    std::memcpy(block, scratch.first, scratch.second);
    std::memset(static_cast<std::uint8_t*>(block) + scratch.second, 0, rounded - scratch.second);
    compiled.chunk = block;
    compiled.size = static_cast<std::uint32_t>(scratch.second);
    return compiled;
}

HRESULT Script_RegisterLibraries(ScriptContext* context)
{
    std::lock_guard<ScriptLock> guard(context->lock);
    ScriptLibraries_OpenStandard(context->mainState);
    ScriptLibraries_RegisterGame(context->mainState);
    return 0;
}

void ScriptHost_FlushConsole(ScriptHost* host)
{
    if (host == nullptr || !host->consolePending)
        return;
    if (host->consoleEdit != -1 && host->consoleText != nullptr)
    {
        std::lock_guard<std::mutex> guard(host->consoleLock);
        // The edit window of the stand-in keeps no text of its own; the insertion point moves on.
        host->consoleInsertAt = host->consoleLength;
    }
    host->consolePending = false;
}

void ScriptHost_CollectStep(ScriptHost* host)
{
    if (host == nullptr)
        return;
    std::lock_guard<ScriptLock> guard(host->lock);
    for (ScriptContext* context : host->contexts)
    {
        if (context == nullptr || context->mainState == nullptr)
            continue;
        std::lock_guard<ScriptLock> contextGuard(context->lock);
        lua_gc(context->mainState, LUA_GCSTEP, kScriptCollectorStepSize);
    }
}
