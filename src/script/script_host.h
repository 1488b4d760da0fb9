// The Lua host: the service (boot step of slot 9) that owns every Lua 5.1 state of the game. Up to
// three script contexts, each a Lua state with the reduced standard libraries and the 21 game
// libraries, and the calls through which the game talks to Lua.
//
//   BootStep_LuaHost();                                        // start-up (slot 9)
//   ScriptContext* context = ScriptHost_GetContext(ScriptHost_Get(), 0, 0);   // "sequence", one reference
//   ScriptValueList args, results;
//   ScriptValueList_AddText(&args, "act01");
//   if (!Script_CallFunction(context, "sys_seq_start", &results, 1, &args))
//       LogWindow_Printf("%s\n", context->lastMessage);          // the error report
//   ScriptContext_Release(context);
//
// Contexts: 0 "sequence" (game libraries), 1 "compiler" (flags bit 0: no game library), 2 "debug".
// Every call returns 1 for success and 0 for failure; a failure leaves its report (at most 1023
// characters) in the context's last message and the game goes on. Each call into Lua runs under an
// instruction budget, so a script that loops forever ends as a runtime error instead of hanging the
// frame. Lua memory comes from the SCRIPT heap.
//
// Thread contract: the host lock guards the context table, the reference counts and the script file
// records; a context's lock serialises every use of its states (a binding called from Lua may call
// back into the host: both locks are recursive). Lock order: host lock, then a context lock. Both are
// real mutexes, because compiles run on the loader's thread, outside the phase workers.
#pragma once

#include "core/name_key.h"
#include "core/resource_name_hash.h"
#include "core/result.h"
#include "core/service_base.h"
#include "script/script_lock.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

struct lua_State;
struct ScriptValueList;
struct ScriptFileRecord;
struct TaskNode;
class ScriptHost;
typedef int (*lua_CFunction)(lua_State* state);

inline constexpr int kServiceSlotScriptHost = 9;
inline constexpr int kScriptContextCount = 3;
inline constexpr int kScriptContextSequence = 0;
inline constexpr int kScriptContextCompiler = 1;
inline constexpr int kScriptContextDebug = 2;
inline constexpr std::uint32_t kScriptContextNoGameLibraries = 0x1;
inline constexpr int kScriptMessageBytes = 1024;
inline constexpr std::size_t kScriptDumpScratchBytes = 262144;
inline constexpr int kScriptCollectorStepMultiplier = 100;
inline constexpr int kScriptCollectorStepSize = 4;
inline constexpr int kScriptCollectorPhase = 38;
// Instructions one call into Lua may run (counted in steps of kScriptBudgetStep) before it ends as a
// runtime error.
inline constexpr std::uint64_t kScriptDefaultInstructionBudget = 50'000'000;
inline constexpr int kScriptBudgetStep = 1000;

struct ScriptContext
{
    std::int32_t refCount = 1;
    lua_State* mainState = nullptr;
    lua_State* currentState = nullptr; // the running state; the main state outside bindings
    lua_CFunction messageHandler = nullptr;
    std::uint32_t flags = 0;
    ScriptLock lock;
    NameKey name{};
    char lastMessage[kScriptMessageBytes] = {};
    std::int32_t number = -1;
    ScriptHost* host = nullptr; // the host whose table holds the context
    // The instruction budget of the outermost call running now.
    std::uint64_t instructionBudget = kScriptDefaultInstructionBudget;
    std::uint64_t instructionsUsed = 0;
    std::int32_t callDepth = 0;
};

class ScriptHost : public ServiceBase
{
public:
    ScriptHost();
    ~ScriptHost() override;

    ScriptLock lock;
    ScriptContext* contexts[kScriptContextCount] = {};
    // The script file records, by the NameKey of their base name (script_file.h).
    ResourceNameHash scriptFiles;
    // Console: no code opens the window, so the handles stay -1; the text is kept for a flush.
    std::intptr_t consoleEdit = -1;
    std::intptr_t consoleFrame = -1;
    std::mutex consoleLock;
    char* consoleText = nullptr;
    std::size_t consoleCapacity = 0;
    std::size_t consoleLength = 0;
    bool consolePending = false;
    std::size_t consoleInsertAt = 0;
    std::uint32_t consoleFocusBits = 0;
    TaskNode* collectorTask = nullptr;
};

// Slot 9's service: 1 when it existed (one more reference), 0 made, < 0 failed. Installs the script
// chunk service of the resource loader and registers the per-frame collection job (phase 38).
std::int32_t BootStep_LuaHost();
// The host in slot 9, or null.
ScriptHost* ScriptHost_Get();
// A host outside the slots (tests and benchmarks); delete it to end it.
ScriptHost* ScriptHost_Create();

// The context of that number (0..2) with one more reference, made (reference count 1) on first use
// with the given flags; null for another number or when no Lua state can be made.
ScriptContext* ScriptHost_GetContext(ScriptHost* host, std::int32_t number, std::uint32_t flags);
std::int32_t ScriptContext_AddRef(ScriptContext* context);
// At zero the context leaves its slot, its state is closed and it is freed.
std::int32_t ScriptContext_Release(ScriptContext* context);
// A fresh state for a live context: 0, 1 (flags bit 0: no game library), or E_FAIL.
HRESULT ScriptContext_Reset(ScriptContext* context);
// The budget of each later call into Lua (at least one step).
void ScriptContext_SetInstructionBudget(ScriptContext* context, std::uint64_t instructions);
// The context whose allocator a state runs with (a binding's way back to its context).
ScriptContext* ScriptContext_FromState(lua_State* state);

// Calls the global Lua function `name` with the arguments (may be null) and reads `resultCount`
// results into `results` (may be null). 1 or 0.
int Script_CallFunction(ScriptContext* context, const char* name, ScriptValueList* results, int resultCount,
                        const ScriptValueList* args);
// Reads a Lua source file through the file layer and runs it. 0 without a report for a file that
// does not open.
int Script_ExecuteFile(ScriptContext* context, const char* path);
// Runs a compiled script file record (script_file.h). 0 for a record without a chunk.
int Script_ExecuteChunk(ScriptContext* context, ScriptFileRecord* record);
// Loads and runs a precompiled chunk held in memory under the given chunk name.
int Script_ExecuteChunkData(ScriptContext* context, const void* chunk, std::size_t size, const char* chunkName);

struct ScriptCompiled
{
    void* chunk = nullptr; // a block of the given heap, size rounded up to 16
    std::uint32_t size = 0;
};
// Compiles a Lua source held in memory; size 0 and no block on failure (reported).
ScriptCompiled Script_CompileFile(ScriptContext* context, const void* data, std::size_t size, const char* chunkName,
                                  std::int32_t heapId);
// Opens the reduced standard libraries and registers the 21 game libraries (script_libraries.h).
HRESULT Script_RegisterLibraries(ScriptContext* context);
// Writes "<caller text> <kind text> <error value>" into the last message (at most 1023 characters).
void Script_ReportError(ScriptContext* context, int status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The text of a Lua status: "script runtime error." and the others.
const char* Script_ErrorKindText(int status);

// Writes the pending console text into the console window when there is one; clears the pending flag.
void ScriptHost_FlushConsole(ScriptHost* host);
// The per-frame collection step: one incremental step of 4 on every context's main state.
void ScriptHost_CollectStep(ScriptHost* host);

// The allocator every state runs with: the SCRIPT heap (its pool first), user data the context.
void* ScriptHost_Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);
