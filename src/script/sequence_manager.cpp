#include "script/sequence_manager.h"

#include "app/frame_services.h"
#include "app/game_difficulty.h"
#include "app/service_slots.h"
#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "game/play_records_service.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "platform/input/input_listener.h"
#include "platform/input/input_manager.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"
#include "script/flow_step.h"
#include "script/script_file.h"
#include "script/script_host.h"
#include "script/script_value.h"
#include "script/sequence_scene.h"

#include <cstdio>
#include <cstring>

namespace sequence_manager_cpp
{

// Copies at most capacity - 1 bytes and always terminates.
void CopyBounded(char* out, std::size_t capacity, const char* text)
{
    std::size_t n = 0;
    for (; n + 1 < capacity && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

SequenceServiceHooks g_hooks;

struct ArchiveRow
{
    const char* sequence;
    const char* archives[3];
    std::int32_t act;
};
constexpr ArchiveRow kArchiveTable[] = {
    {"act01", {"scene/act01", "dao/chapter1", "dao/common"}, 1},
    {"act02", {"scene/act02", "dao/chapter2", "dao/common"}, 2},
    {"act03", {"scene/act03", "dao/chapter3", "dao/common"}, 3},
    {"act04", {"scene/act04", "dao/chapter4", "dao/common"}, 4},
    {"act05", {"scene/act05", "dao/chapter5", "dao/common"}, 5},
    {"act06", {"scene/act06", "dao/chapter6", "dao/common"}, 6},
    {"seq_tgs1", {"scene/act02", "dao/chapter2", nullptr}, 2},
    {"seq_tgs2", {"scene/act02", "dao/chapter2", nullptr}, 2},
};

constexpr const char* kActNames[] = {"act01", "act02", "act03", "act04", "act05", "act06", "-unknown-"};

// The manager's pad listener: the game-flow steps read the pad through it.
class SequencePadListener final : public PadListener
{
};

void CopyText(char* out, std::size_t capacity, const char* text)
{
    std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

void CallWithName(SequenceManager* manager, const char* entry, const char* name)
{
    ScriptValueList args;
    ScriptValueList_AddText(&args, name);
    Script_CallFunction(manager->context, entry, nullptr, 0, &args);
}

void ReleaseActMounts(SequenceManager* manager)
{
    for (int i = manager->actMountCount - 1; i >= 0; --i)
    {
        if (manager->actMounts[i] != nullptr)
            ResourceLoader_Release(manager->actMounts[i]);
        manager->actMounts[i] = nullptr;
    }
    manager->actMountCount = 0;
    manager->actNumber = 0;
}

void LoopJob(void* data, std::uint32_t /*value*/, std::uint64_t jobContext)
{
    Sequence_FrameJob(static_cast<SequenceManager*>(data), static_cast<std::int32_t>(JobContext_Worker(jobContext)));
}

// Phase 0, every frame once the system scripts ran: the "sys_loop" job of phase 2.
void PostLoopJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    PhaseJob_Add(kSequenceLoopPhase, &LoopJob, data, 0);
}

void SystemStartTask(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    auto* manager = static_cast<SequenceManager*>(data);
    if (!Sequence_RunSystemScripts(manager))
        return;
    TaskList_FreeAll(&manager->tasks);
    TaskNode_PushFront(&manager->tasks, TaskRegistry_Add(0, &PostLoopJob, manager, 0));
}

void FadeJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    Sequence_FadeJob(static_cast<SequenceManager*>(data));
}

void AiGoalJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    Sequence_AiGoalJob(static_cast<SequenceManager*>(data));
}

void CutsceneJob(void* data, std::uint32_t /*value*/, std::uint64_t /*jobContext*/)
{
    Sequence_CutsceneJob(static_cast<SequenceManager*>(data));
}

bool SlotManagerExists()
{
    return SequenceManager_Get() != nullptr;
}

bool SlotFrozenOrFading()
{
    SequenceManager* manager = SequenceManager_Get();
    return manager != nullptr && Sequence_Busy(manager) != 0;
}

std::int32_t SlotModeKind()
{
    SequenceManager* manager = SequenceManager_Get();
    return manager != nullptr ? manager->currentCode : kSequenceNoRequest;
}

void SlotPostModeCommand(const char* text, std::int32_t kind)
{
    if (SequenceManager* manager = SequenceManager_Get())
        Sequence_RequestFlow(manager, text, kind);
}

// The system scripts are requested once the base archives they live in are mounted (or failed), so
// that no script request looks for its file before its archive is there.
bool RequestSystemScripts(SequenceManager* manager)
{
    if (manager->systemChunkCount > 0 || manager->systemRequestFailed)
        return true;
    for (FileRequest* mount : manager->baseMounts)
        if (mount != nullptr && !mount->IsDone())
            return false;
    for (const char* script : kSequenceSystemScripts)
    {
        char path[kSequenceNameBytes];
        std::snprintf(path, sizeof path, "lua/sys/%s.lua", script);
        ScriptFileRecord* record = ScriptFile_Acquire(ScriptHost_Get(), path, true);
        if (record == nullptr)
        {
            LogWindow_Printf("sequence: no request for \"%s\"\n", path);
            manager->systemRequestFailed = true;
            return true;
        }
        manager->systemChunks[manager->systemChunkCount++] = record;
    }
    return true;
}

HRESULT Initialise(SequenceManager* manager)
{
    manager->padListener = new SequencePadListener;
    if (manager->padListener != nullptr)
        if (InputManager* input = InputManager_Get())
            InputManager_AddListener(manager->padListener, input, 0, 7);
    if (manager->mountArchives)
    {
        manager->baseMounts[0] = ParArchive_RequestMount("entity_layout.par", kHeapGlobal, 0, nullptr);
        if (manager->baseMounts[0] != nullptr)
            manager->baseMounts[0]->SetPriority(16);
        manager->baseMounts[1] = ParArchive_RequestMount("lua.par", kHeapGlobal, 0, nullptr);
        manager->baseMounts[2] = ParArchive_RequestMountDevice("lua/sys.par", kHeapGlobal, 0);
        manager->baseMounts[3] = ParArchive_RequestMountDevice("lua/seq.par", kHeapGlobal, 0);
    }
    manager->context = ScriptHost_GetContext(ScriptHost_Get(), kScriptContextSequence, 0);
    if (manager->context == nullptr)
    {
        LogWindow_Printf("sequence: no Lua context \"sequence\" (is the Lua host made?)\n");
        return E_FAIL;
    }
    RequestSystemScripts(manager);
    TaskNode_PushFront(&manager->tasks, TaskRegistry_Add(kSequenceSystemStartPhase, &SystemStartTask, manager, 0));
    return S_OK;
}

} // namespace sequence_manager_cpp

void SequenceServices_Set(const SequenceServiceHooks& hooks)
{
    sequence_manager_cpp::g_hooks = hooks;
}

const SequenceServiceHooks& SequenceServices_Get()
{
    return sequence_manager_cpp::g_hooks;
}

SequenceManager::SequenceManager()
{
    retrySet.areaNumber = -1;
}

SequenceManager::~SequenceManager()
{
    Sequence_End(this);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    for (int i = 0; i < cutsceneCount; ++i)
        if (cutscenes[i].eventScene >= 0 && hooks.eventSceneRelease != nullptr)
            hooks.eventSceneRelease(cutscenes[i].eventScene);
    cutsceneCount = 0;
    Sequence_StartPointClear(this);
    TaskList_FreeAll(&tasks);
    if (loadingIcon.task != nullptr)
        loadingIcon.task = nullptr; // freed with the task list above
    Sequence_DaoChunkClear(this);
    Sequence_SequenceChunkClear(this);
    for (int i = systemChunkCount - 1; i >= 0; --i)
        ScriptFile_Release(systemChunks[i]);
    systemChunkCount = 0;
    if (context != nullptr)
        ScriptContext_Release(context);
    context = nullptr;
    for (FileRequest*& mount : baseMounts)
    {
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        mount = nullptr;
    }
    delete padListener;
    padListener = nullptr;
    Sequence_MovieStop(this);
    SequenceManager_ReleaseRetrySet(&retrySet);
}

std::int32_t SequenceManager::GetLoadState()
{
    if (!sequence_manager_cpp::RequestSystemScripts(this))
        return 1;
    if (systemRequestFailed)
        return 2;
    for (int i = 0; i < systemChunkCount; ++i)
    {
        const std::uint32_t flags = ScriptFile_Flags(systemChunks[i]);
        if ((flags & kScriptFileFailed) != 0)
            return 2;
        if ((flags & kScriptFileCompiled) == 0)
            return 1;
    }
    return 0;
}

SequenceManager* SequenceManager_Create(bool mountArchives)
{
    auto* manager = new SequenceManager;
    if (manager == nullptr)
        return nullptr;
    manager->mountArchives = mountArchives;
    if (FAILED(sequence_manager_cpp::Initialise(manager)))
    {
        delete manager;
        return nullptr;
    }
    return manager;
}

SequenceManager* SequenceManager_Get()
{
    return static_cast<SequenceManager*>(ServiceSlots_Get(kServiceSlotSequenceManager));
}

std::int32_t BootStep_SequenceManager()
{
    const std::int32_t result = Services_RunBootStep(
        kServiceSlotSequenceManager, [] { return static_cast<ServiceBase*>(new SequenceManager); },
        [](ServiceBase* service) { return sequence_manager_cpp::Initialise(static_cast<SequenceManager*>(service)); });
    if (result < 0)
        return result;
    FrameServices services = FrameServices_Get();
    services.game.sequenceManagerExists = &sequence_manager_cpp::SlotManagerExists;
    services.game.sequenceFrozenOrFading = &sequence_manager_cpp::SlotFrozenOrFading;
    services.game.sequenceModeKind = &sequence_manager_cpp::SlotModeKind;
    services.game.postModeCommand = &sequence_manager_cpp::SlotPostModeCommand;
    FrameServices_Set(services);
    SequenceScene_Install();
    return result;
}

// ---- sequences ----

void Sequence_SelectArchives(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    sequence_manager_cpp::ReleaseActMounts(manager);
    if (name == nullptr)
        return;
    for (const auto& row : sequence_manager_cpp::kArchiveTable)
    {
        if (std::strcmp(row.sequence, name) != 0)
            continue;
        manager->actNumber = row.act;
        if (!manager->mountArchives)
            return;
        for (const char* archive : row.archives)
        {
            if (archive == nullptr || manager->actMountCount >= kSequenceActArchiveCapacity)
                continue;
            char path[kSequenceNameBytes];
            std::snprintf(path, sizeof path, "lua/%s.par", archive);
            manager->actMounts[manager->actMountCount++] = ParArchive_RequestMountDevice(path, kHeapGlobal, 0);
        }
        return;
    }
}

HRESULT Sequence_Start(SequenceManager* manager, const char* name, std::int32_t number, const ScriptValueList* extra)
{
    if (name == nullptr)
        return E_FAIL;
    ScriptFileRecord* chunk = Sequence_FindChunk(manager, name);
    if (chunk == nullptr)
        return E_FAIL;
    Sequence_SelectArchives(manager, name);
    Script_CallFunction(manager->context, "sys_seq_end", nullptr, 0, nullptr);
    Script_ExecuteChunk(manager->context, chunk);
    ScriptValueList args;
    ScriptValueList_AddText(&args, name);
    ScriptValueList_AddNumber(&args, number < 2 ? 1 : number);
    if (extra != nullptr)
        for (int i = 0; i < extra->count && args.count < kScriptValueCapacity; ++i)
        {
            const ScriptValue& value = extra->values[i];
            if (value.kind == kScriptValueString)
                ScriptValueList_AddText(&args, reinterpret_cast<const char*>(value.word));
            else if (value.kind == kScriptValueNumber)
                ScriptValueList_AddNumber(&args, value.number);
            else if (value.kind == kScriptValueBoolean)
                ScriptValueList_AddBoolean(&args, value.word != 0);
            else if (value.kind == kScriptValueLightUserData)
                ScriptValueList_AddLightUserData(&args, value.word);
            else
                ScriptValueList_AddNil(&args);
        }
    if (std::strcmp(name, "seq_title") != 0)
        Sequence_SetCurrentName(manager, name);
    ScriptValueList results;
    const int called = Script_CallFunction(manager->context, "sys_seq_start", &results, 1, &args);
    if (called == 0 || results.count < 1 || results.values[0].kind != kScriptValueBoolean ||
        results.values[0].word == 0)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    manager->started = true;
    manager->currentKey = chunk->node.key;
    for (int i = 0; i < kActIndexUnknown + 1; ++i)
        if (std::strcmp(name, sequence_manager_cpp::kActNames[i]) == 0)
            manager->actIndex = i;
    return S_OK;
}

bool Sequence_End(SequenceManager* manager)
{
    const bool wasStarted = manager->started;
    if (manager->started)
    {
        Script_CallFunction(manager->context, "sys_seq_end", nullptr, 0, nullptr);
        manager->started = false;
    }
    FlowStep_Delete(manager->step);
    manager->step = nullptr;
    manager->currentCode = kSequenceNoRequest;
    manager->pendingCode = kSequenceNoRequest;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    sequence_manager_cpp::ReleaseActMounts(manager);
    return !wasStarted;
}

HRESULT Sequence_RestartScripts(SequenceManager* manager, std::int32_t mode)
{
    ScriptContext_Reset(manager->context);
    for (int i = 0; i < manager->systemChunkCount; ++i)
        Script_ExecuteChunk(manager->context, manager->systemChunks[i]);
    Sequence_ClearMessage(manager);
    if (mode == 1)
    {
        manager->fade.level = 0.0f;
        manager->fade.speed = 0.0f;
        manager->fade.target = 0.0f;
    }
    return E_FAIL;
}

std::int32_t Sequence_ActLoad(SequenceManager* manager, const char* name)
{
    if (!Sequence_SequenceChunksReady(manager))
        return 0;
    Sequence_SelectArchives(manager, name);
    if (ScriptFileRecord* chunk = Sequence_FindChunk(manager, name))
        Script_ExecuteChunk(manager->context, chunk);
    sequence_manager_cpp::CallWithName(manager, "sys_seq_act_load", name);
    return 1;
}

void Sequence_LoadStartPoint(SequenceManager* manager, const char* name)
{
    if (!Sequence_SequenceChunksReady(manager))
        return;
    if (ScriptFileRecord* chunk = Sequence_FindChunk(manager, name))
        Script_ExecuteChunk(manager->context, chunk);
    sequence_manager_cpp::CallWithName(manager, "sys_seq_load_start_point", name);
}

HRESULT Sequence_ActStart(SequenceManager* manager, const char* name)
{
    ScriptFileRecord* chunk = Sequence_FindChunk(manager, name);
    if (chunk == nullptr || (ScriptFile_Flags(chunk) & kScriptFileCompiled) == 0)
        return E_FAIL;
    Script_ExecuteChunk(manager->context, chunk);
    sequence_manager_cpp::CallWithName(manager, "sys_act_start", name);
    return S_OK;
}

bool Sequence_ActIsActive(SequenceManager* manager, const char* name)
{
    ScriptValueList args;
    ScriptValueList_AddText(&args, name);
    ScriptValueList results;
    if (Script_CallFunction(manager->context, "sys_act_is_active", &results, 1, &args) == 0)
        return false;
    return results.count > 0 && results.values[0].kind == kScriptValueBoolean && results.values[0].word != 0;
}

void Sequence_ActStop(SequenceManager* manager, const char* name)
{
    sequence_manager_cpp::CallWithName(manager, "sys_act_stop", name);
}

std::int32_t Sequence_Pause(SequenceManager* manager)
{
    if (!manager->started)
        return 1;
    ScriptValueList args;
    ScriptValueList_AddBoolean(&args, true);
    Script_CallFunction(manager->context, "sys_seq_pause", nullptr, 0, &args);
    return 0;
}

void Sequence_RequestFlow(SequenceManager* manager, const char* command, std::int32_t code)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    manager->modeCommand[kSequenceCommandBytes - 1] = '\0';
    sequence_manager_cpp::CopyBounded(manager->modeCommand, kSequenceCommandBytes, command != nullptr ? command : "");
    manager->pendingCode = code;
}

void Sequence_Update(SequenceManager* manager)
{
    std::int32_t code = kSequenceNoRequest;
    {
        std::lock_guard<std::recursive_mutex> guard(manager->lock);
        code = manager->pendingCode;
        manager->pendingCode = kSequenceNoRequest;
    }
    if (code != kSequenceNoRequest)
    {
        if (code == 6)
            SequenceManager_ApplyRetrySet(&manager->retrySet);
        if (code != manager->currentCode)
        {
            ModeWord_Clear(kModeRequestPause);
            if (ModeWord_Test(kModePaused))
                ModeWord_Set(kModeRequestUnpause);
            FlowStep_Delete(manager->step);
            manager->step = nullptr;
            if (manager->started && manager->currentCode == 1)
            {
                Script_CallFunction(manager->context, "sys_seq_end", nullptr, 0, nullptr);
                manager->started = false;
            }
            if (manager->loadingIcon.task != nullptr)
                Sequence_SetNowLoading(manager, 0, 0.0f);
            manager->forceLoadMode = false;
            char command[kSequenceCommandBytes];
            {
                std::lock_guard<std::recursive_mutex> guard(manager->lock);
                std::memcpy(command, manager->modeCommand, sizeof command);
            }
            manager->step = FlowStep_Create(manager, code, command);
            if (manager->step != nullptr)
                manager->currentCode = code;
        }
    }
    if (manager->step != nullptr)
        FlowStep_Update(manager->step);
    Sequence_MovieStep(manager);
    // The lifetime records fold in this frame's events last, after the scripts reported them.
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_Update(record, FrameTime_Get().dt, GameDifficulty_Get());
}

bool Sequence_RunSystemScripts(SequenceManager* manager)
{
    if (manager->systemScriptsRun)
        return true;
    if (!sequence_manager_cpp::RequestSystemScripts(manager) || manager->systemChunkCount == 0)
        return false;
    for (int i = 0; i < manager->systemChunkCount; ++i)
        if ((ScriptFile_Flags(manager->systemChunks[i]) & (kScriptFileCompiled | kScriptFileFailed)) == 0)
            return false;
    for (int i = 0; i < manager->systemChunkCount; ++i)
        if ((ScriptFile_Flags(manager->systemChunks[i]) & kScriptFileCompiled) != 0)
            Script_ExecuteChunk(manager->context, manager->systemChunks[i]);
    manager->systemScriptsRun = true;
    LogWindow_Printf("sequence: %d system scripts run, \"sys_loop\" runs every frame\n", manager->systemChunkCount);
    return true;
}

void Sequence_FrameJob(SequenceManager* manager, std::int32_t /*worker*/)
{
    {
        std::lock_guard<std::recursive_mutex> guard(manager->lock);
        manager->aiGoalCount = 0;
    }
    ScriptValueList results;
    Script_CallFunction(manager->context, "sys_loop", &results, 1, nullptr);
    manager->framesLooped += 1;
    if (manager->aiGoalCount > 0)
        PhaseJob_Add(12, &sequence_manager_cpp::AiGoalJob, manager, 0);
    PhaseJob_Add(36, &sequence_manager_cpp::FadeJob, manager, 0);
    PhaseJob_Add(kPhaseRender, &sequence_manager_cpp::CutsceneJob, manager, 0);
    ModeWord_Assign(kModeFrozen, manager->forceLoadMode);
    if (manager->forceLoadMode || Sequence_LoadingIconActive(manager))
        ModeWord_Set(kModeBusyFrame);
}

// ---- chunk lists ----

namespace sequence_manager_cpp
{

bool KeyOf(const char* name, NameKey* key)
{
    if (name == nullptr)
        return false;
    NameKey_FromString(name, key);
    return true;
}

int FindIn(ScriptFileRecord* const* list, int count, const NameKey& key)
{
    for (int i = 0; i < count; ++i)
        if (list[i] != nullptr && NameKey_Equal(list[i]->node.key, key))
            return i;
    return -1;
}

bool AllCompiled(ScriptFileRecord* const* list, int from, int to)
{
    for (int i = from; i < to; ++i)
        if ((ScriptFile_Flags(list[i]) & kScriptFileCompiled) == 0)
            return false;
    return true;
}

bool FullList(const char* which, int capacity)
{
    Diag_Print("sequence: the %s list holds %d chunks; the addition is refused\n", which, capacity);
    return false;
}

void JoinPath(char* out, const char* a, const char* b, const char* c)
{
    std::snprintf(out, kSequenceNameBytes, "lua/%s%s%s.lua", a, b, c);
}

} // namespace sequence_manager_cpp

ScriptFileRecord* Sequence_FindChunk(SequenceManager* manager, const char* name)
{
    NameKey key;
    if (!sequence_manager_cpp::KeyOf(name, &key))
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    int i = sequence_manager_cpp::FindIn(manager->chunks, manager->chunkCount, key);
    if (i >= 0)
        return manager->chunks[i];
    i = sequence_manager_cpp::FindIn(manager->daoChunks, manager->daoChunkCount, key);
    return i >= 0 ? manager->daoChunks[i] : nullptr;
}

bool Sequence_SequenceChunkAdd(SequenceManager* manager, const char* folder, const char* name, const char* display)
{
    NameKey key;
    if (!sequence_manager_cpp::KeyOf(name, &key))
        return false;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (sequence_manager_cpp::FindIn(manager->chunks, manager->chunkCount, key) >= 0)
        return true;
    if (manager->chunkCount >= kSequenceChunkCapacity)
        return sequence_manager_cpp::FullList("sequence chunk", kSequenceChunkCapacity);
    char path[kSequenceNameBytes];
    sequence_manager_cpp::JoinPath(path, folder != nullptr ? folder : "", name, "");
    ScriptFileRecord* record = ScriptFile_Acquire(ScriptHost_Get(), path, true);
    if (record == nullptr)
        return false;
    // Sequence chunks stay in front of the action chunks: the action chunks move up by one.
    const int at = manager->sequenceChunkCount;
    for (int i = manager->chunkCount; i > at; --i)
    {
        manager->chunks[i] = manager->chunks[i - 1];
        std::memcpy(manager->chunkNames[i], manager->chunkNames[i - 1], kSequenceChunkDisplayBytes);
    }
    manager->chunks[at] = record;
    sequence_manager_cpp::CopyText(manager->chunkNames[at], kSequenceChunkDisplayBytes,
                                   display != nullptr && display[0] != '\0' ? display : name);
    manager->chunkCount += 1;
    manager->sequenceChunkCount += 1;
    return true;
}

bool Sequence_ActionChunkAdd(SequenceManager* manager, const char* name, const char* folder)
{
    NameKey key;
    if (!sequence_manager_cpp::KeyOf(name, &key))
        return false;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (sequence_manager_cpp::FindIn(manager->chunks, manager->chunkCount, key) >= 0)
        return true;
    if (manager->chunkCount >= kSequenceChunkCapacity)
        return sequence_manager_cpp::FullList("sequence chunk", kSequenceChunkCapacity);
    char path[kSequenceNameBytes];
    if (folder != nullptr && folder[0] != '\0')
        sequence_manager_cpp::JoinPath(path, folder, name, "");
    else
        sequence_manager_cpp::JoinPath(path, "seq/", name, "");
    ScriptFileRecord* record = ScriptFile_Acquire(ScriptHost_Get(), path, false);
    if (record == nullptr)
        return false;
    sequence_manager_cpp::CopyText(manager->chunkNames[manager->chunkCount], kSequenceChunkDisplayBytes, name);
    manager->chunks[manager->chunkCount++] = record;
    return true;
}

bool Sequence_DaoChunkAdd(SequenceManager* manager, const char* name, const char* folder)
{
    NameKey key;
    if (!sequence_manager_cpp::KeyOf(name, &key))
        return false;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (sequence_manager_cpp::FindIn(manager->daoChunks, manager->daoChunkCount, key) >= 0)
        return true;
    if (manager->daoChunkCount >= kSequenceDaoChunkCapacity)
        return sequence_manager_cpp::FullList("DAO chunk", kSequenceDaoChunkCapacity);
    char path[kSequenceNameBytes];
    if (folder != nullptr && std::strcmp(folder, "system/") == 0)
        sequence_manager_cpp::JoinPath(path, "sys/", name, "");
    else if (folder != nullptr && folder[0] != '\0')
        sequence_manager_cpp::JoinPath(path, "dao/", folder, name);
    else
        sequence_manager_cpp::JoinPath(path, "dao/", name, "");
    ScriptFileRecord* record = ScriptFile_Acquire(ScriptHost_Get(), path, false);
    if (record == nullptr)
        return false;
    manager->daoChunks[manager->daoChunkCount++] = record;
    return true;
}

bool Sequence_SequenceChunksReady(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    return sequence_manager_cpp::AllCompiled(manager->chunks, 0, manager->sequenceChunkCount);
}

bool Sequence_ActionChunksReady(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    return sequence_manager_cpp::AllCompiled(manager->chunks, manager->sequenceChunkCount, manager->chunkCount);
}

bool Sequence_DaoChunksReady(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    return sequence_manager_cpp::AllCompiled(manager->daoChunks, 0, manager->daoChunkCount);
}

bool Sequence_ChunkReady(SequenceManager* manager, const char* name)
{
    ScriptFileRecord* record = Sequence_FindChunk(manager, name);
    return record != nullptr && (ScriptFile_Flags(record) & kScriptFileCompiled) != 0;
}

void Sequence_ActionChunkClear(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    while (manager->chunkCount > manager->sequenceChunkCount)
    {
        manager->chunkCount -= 1;
        ScriptFile_Release(manager->chunks[manager->chunkCount]);
        manager->chunks[manager->chunkCount] = nullptr;
    }
}

void Sequence_SequenceChunkClear(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    while (manager->chunkCount > 0)
    {
        manager->chunkCount -= 1;
        ScriptFile_Release(manager->chunks[manager->chunkCount]);
        manager->chunks[manager->chunkCount] = nullptr;
    }
    manager->sequenceChunkCount = 0;
}

void Sequence_DaoChunkClear(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    while (manager->daoChunkCount > 0)
    {
        manager->daoChunkCount -= 1;
        ScriptFile_Release(manager->daoChunks[manager->daoChunkCount]);
        manager->daoChunks[manager->daoChunkCount] = nullptr;
    }
}

void Sequence_DaoChunkRemove(SequenceManager* manager, const char* name)
{
    NameKey key;
    if (!sequence_manager_cpp::KeyOf(name, &key))
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const int i = sequence_manager_cpp::FindIn(manager->daoChunks, manager->daoChunkCount, key);
    if (i < 0)
        return;
    ScriptFile_Release(manager->daoChunks[i]);
    for (int j = i; j + 1 < manager->daoChunkCount; ++j)
        manager->daoChunks[j] = manager->daoChunks[j + 1];
    manager->daoChunkCount -= 1;
    manager->daoChunks[manager->daoChunkCount] = nullptr;
}

std::int32_t Sequence_LoadChunk(SequenceManager* manager, const char* name)
{
    ScriptFileRecord* record = Sequence_FindChunk(manager, name);
    if (record == nullptr)
        return 0;
    return Script_ExecuteChunk(manager->context, record);
}

// ---- state accessors ----

void Sequence_SetForceLoadMode(SequenceManager* manager, bool mode, bool value)
{
    manager->forceLoadMode = mode;
    if (mode)
        manager->forceLoadValue = value;
}

std::uint32_t Sequence_Busy(SequenceManager* manager)
{
    return (manager->forceLoadMode ? 1u : 0u) | (Sequence_LoadingIconActive(manager) ? 1u : 0u);
}

void Sequence_SetCurrentName(SequenceManager* manager, const char* name)
{
    sequence_manager_cpp::CopyText(manager->currentName, sizeof manager->currentName, name);
}

bool Sequence_IsCurrentCode(SequenceManager* manager)
{
    return manager->currentCode == 1 && manager->step != nullptr && FlowStep_State(manager->step) == 2;
}
