#include "ui/layout/layout_manager.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/merge_sort.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "game/game_options.h"
#include "platform/file_api.h"
#include "platform/frame/frame_time.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/content_requests.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "resource/texture_list_archive.h"
#include "ui/layout/layout_instance.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace layout_manager_cpp
{

// clang-format off
constexpr const char* kKindNames[kLayoutKindCount] = {
    "damage", "reticle", "simple_arms_select_02", "action_player_ammo", "button_ps3", "button_360",
    "action_button", "item_button", "look_button_ps3", "look_button_360", "action_mission_board",
    "action_pointer", "sniper_b", "chapter04", "title_test", "friend_status", "team_edit", "game_over",
    "pause_back", "pause_top", "mission_list", "option_menu", "control_settings", "yes_no", "ammo_number",
    "grenade_back", "chapter_select", "blackout", "network_log", "network_chat", "voice_icon", "network_time",
    "status_party_member", "net_1st_menu", "net_back", "net_top", "net_name", "net_rule", "net_room",
    "net_kansen", "net_result", "net_coop_result", "net_player_option", "net_image_window01",
    "net_common_menu", "net_mission_select", "net_edit_top", "net_point", "net_quick_chat_select",
    "net_score", "mini_game", "net_map", "info_message", "game_setting", "stinger", "scene_setting",
    "wire_gun", "jimaku_name", "net_player_info", "net_result_02", "pointer", "net_result_menu_bar",
    "net_class", "data_menu", "data_oska", "data_arms", "data_enemy", "net_map_vote", "C1_0250_",
    "C2_0360_PDA", "control_ps3", "control_360", "e3_info_board", "credit_action", "voice_chat",
    "credit_number_roll", "shop", "action_DAO_02", "mission_complete", "e3_stage_select", "e3_game_over",
    "e3_loading", "hv_staffroll", "auto_save_info", "skill_select_board_02", "skill_select_icon",
    "e3_thank_you", "inventory", "e3_code", "e3_climb_over", "auth_pause", "common_arms", "net_kill_cam",
    "move_battery", "net_level_up", "net_action_back", "net_round_end", "net_action_arrow",
    "net_setting_win", "net_action_pause", "jump_meter", "time_limit", "net_round_start_end",
    "net_coop_misson_end", "net_dao", "e3_stick_down", "net_rule_setting", "net_playscore", "load_back01",
    "load_back02", "load_back03", "load_back04", "load_back05", "load_back06", "voice_setting", "voice_edit",
    "net_loading", "net_loading01", "net_loading02", "net_loading03", "net_loading04", "net_loading05",
    "net_loading06", "net_loading07", "net_loading08", "net_killexp", "save_load", "net_challenge",
    "net_challenge_icon", "tutorial_pic01", "tutorial_pic02", "tutorial_pic03", "tutorial_pic04",
    "e3_thank_you_au", "e3_thank_you_na", "e3_thank_you_jp", "net_action_pause_map01",
    "net_action_pause_map02", "net_action_pause_map03", "net_action_pause_map04", "net_action_pause_map05",
    "net_action_pause_map06", "net_action_pause_map07", "net_action_pause_map08", "ammo_zero",
    "tutorial_pic05", "tutorial_pic06", "net_map_icon", "action_trust", "tutorial_pic07_360",
    "tutorial_pic07_ps3"};
// clang-format on
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == kLayoutKindCount, "one name per kind");

constexpr const char* kLanguageSuffixes[] = {"", "_e", "_g", "_f", "_s", "_i"};

void* Alloc2D(std::size_t bytes)
{
    void* block = Mem_AllocInHeap(16, bytes, kHeap2D);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return block;
}

void FrameJobTask(void* data, std::uint32_t, std::uint64_t)
{
    auto* manager = static_cast<SBLayoutManager*>(data);
    const FrameTime& time = FrameTime_Get();
    manager->frameSeconds = time.dt;
    manager->seconds = time.totalSeconds;
    SBLayout_FrameJob(manager);
}

void LoadingTask(void* data, std::uint32_t, std::uint64_t)
{
    SBLayout_LoadingUpdate(static_cast<SBLayoutManager*>(data));
}

void DrawJobTask(void* data, std::uint32_t, std::uint64_t)
{
    SBLayout_DrawJob(static_cast<SBLayoutManager*>(data));
}

ServiceBase* NewManager()
{
    return new SBLayoutManager;
}

SBLayoutManager* g_hooked = nullptr;

bool TextureSetUsable(std::int32_t setIndex)
{
    SBLayoutManager* m = g_hooked;
    return m != nullptr && setIndex >= 0 && setIndex < m->slotCount &&
           (__atomic_load_n(&m->slots[setIndex].flags, __ATOMIC_ACQUIRE) & kUiSlotTexturesLoading) != 0;
}

void TextureSetLoad(std::int32_t setIndex, std::int32_t listIndex, const char* path)
{
    if (TextureSetUsable(setIndex))
        UiResourceSet_LoadTexture(&g_hooked->slots[setIndex], listIndex, path);
}

// The loader thread only checks and converts; the frame job attaches on the main thread.
HRESULT ParseLayout(void* image, std::uint32_t size, const char* name, void*)
{
    const HRESULT result = SurbLayout_Check(image, size);
    if (FAILED(result))
        Diag_Print("2D layout \"%s\" is refused\n", name);
    return result;
}

HRESULT FinishManager(ServiceBase* service)
{
    auto* manager = static_cast<SBLayoutManager*>(service);
    manager->language = GameOptions_Get().textLanguage;
    const HRESULT result = SBLayout_Init(manager);
    if (FAILED(result))
        return result;
    g_hooked = manager;
    ResourceServiceHooks hooks = ResourceServices_Get();
    hooks.layoutParse = &ParseLayout;
    hooks.uiTextureSetUsable = &TextureSetUsable;
    hooks.uiTextureSetLoadTexture = &TextureSetLoad;
    ResourceServices_Set(hooks);
    return result;
}

void ReleaseRequest(FileRequest* request)
{
    if (request != nullptr)
        ResourceLoader_Release(request);
}

} // namespace layout_manager_cpp

SBLayoutManager::SBLayoutManager()
{
    for (LayoutKindRecord& record : kinds)
        record = {-1, kLayoutKindCount, 0};
    for (std::int32_t i = 0; i < kLayoutNodeEntryCount; ++i)
        freeNodeEntries[i] = static_cast<std::uint16_t>(kLayoutNodeEntryCount - 1 - i);
    freeNodeEntryCount = kLayoutNodeEntryCount;
}

SBLayoutManager::~SBLayoutManager()
{
    SBLayout_LoadingRelease(this);
    if (layout_manager_cpp::g_hooked == this)
    {
        layout_manager_cpp::g_hooked = nullptr;
        ResourceServiceHooks hooks = ResourceServices_Get();
        hooks.layoutParse = nullptr;
        hooks.uiTextureSetUsable = nullptr;
        hooks.uiTextureSetLoadTexture = nullptr;
        ResourceServices_Set(hooks);
    }
    for (std::int32_t i = 0; i < slotCount; ++i)
        UiResourceSet_Release(&slots[i]);
    layout_manager_cpp::ReleaseRequest(archive);
    Mem_Free(instances);
    Mem_Free(slots);
}

std::int32_t SBLayoutManager::GetLoadState()
{
    return archive != nullptr && !archive->IsDone() ? 1 : 0;
}

std::int32_t BootStep_SBLayoutManager()
{
    return Services_RunBootStep(kServiceSlotLayouts, &layout_manager_cpp::NewManager,
                                &layout_manager_cpp::FinishManager);
}

SBLayoutManager* SBLayout_Get()
{
    return static_cast<SBLayoutManager*>(ServiceSlots_Get(kServiceSlotLayouts));
}

const char* SBLayout_KindName(std::int32_t kind)
{
    return kind >= 0 && kind < kLayoutKindCount ? layout_manager_cpp::kKindNames[kind] : nullptr;
}

HRESULT SBLayout_Init(SBLayoutManager* manager)
{
    manager->slots = static_cast<UiResourceSet*>(layout_manager_cpp::Alloc2D(sizeof(UiResourceSet) * kLayoutSlotCount));
    if (manager->slots == nullptr)
        return E_FAIL;
    manager->slotCount = kLayoutSlotCount;
    for (std::int32_t i = 0; i < kLayoutSlotCount; ++i)
        manager->slots[i].slotIndex = static_cast<std::int16_t>(i);
    manager->instances =
        static_cast<LayoutInstance**>(layout_manager_cpp::Alloc2D(sizeof(LayoutInstance*) * kLayoutInstanceCapacity));
    TaskNode* job = TaskRegistry_AddKind3(kLayoutPhaseFrameJob, &layout_manager_cpp::FrameJobTask, manager);
    if (job != nullptr)
    {
        job->flags |= 0x10; // the layouts keep loading while the game is paused
        TaskNode_PushFront(&manager->tasks, job);
    }
    TaskNode* draw = TaskRegistry_AddKind3(kLayoutPhaseDraw, &layout_manager_cpp::DrawJobTask, manager);
    if (draw != nullptr)
    {
        draw->flags |= 0x10;
        TaskNode_PushFront(&manager->tasks, draw);
    }
    char path[260];
    if (Path_BuildFromCurrentDir(path, "2d.par") > 0 && File_Exists(path))
        manager->archive = ParArchive_RequestMountDevice(path, kHeapGlobal, kCreateMountKeepsFileOpen);
    return S_OK;
}

bool UiResourceSet_IsBusy(const UiResourceSet* slot)
{
    return (slot->flags & kUiSlotBusyMask) != 0;
}

bool UiResourceSet_IsReady(const UiResourceSet* slot)
{
    return (slot->flags & kUiSlotBusyMask) == kUiSlotReady;
}

std::int32_t SBLayout_FindFreeSlot(const SBLayoutManager* manager)
{
    for (std::int32_t i = 0; i < manager->slotCount; ++i)
    {
        if (UiResourceSet_IsBusy(&manager->slots[i]))
            continue;
        bool named = false;
        for (std::int32_t n = 0; n < manager->namedCount; ++n)
            named = named || manager->named[n].slot == i;
        if (!named)
            return i;
    }
    return -1;
}

std::int32_t SBLayout_RequestKind(SBLayoutManager* manager, std::int32_t kind)
{
    if (manager == nullptr || kind < 0 || kind >= kLayoutKindCount)
        return 0;
    LayoutKindRecord& record = manager->kinds[kind];
    if (record.references != 0)
    {
        record.references += 1;
        return 1;
    }
    record = {SBLayout_FindFreeSlot(manager), kind, 1};
    // With every slot busy the load fails: the kind stays counted and never becomes ready.
    SBLayout_LoadSbb(manager, layout_manager_cpp::kKindNames[kind], record.slot);
    return 1;
}

void SBLayout_ReleaseKind(SBLayoutManager* manager, std::int32_t kind)
{
    if (manager == nullptr || kind < 0 || kind >= kLayoutKindCount)
        return;
    LayoutKindRecord& record = manager->kinds[kind];
    // A kind that never got a slot keeps its count: it has nothing to give back.
    if (record.references == 0 || record.slot < 0)
        return;
    record.references -= 1;
    if (record.references == 0)
        SBLayout_ReleaseSlot(manager, record.slot);
}

UiResourceSet* SBLayout_KindSlot(SBLayoutManager* manager, std::int32_t kind)
{
    if (manager == nullptr || kind < 0 || kind >= kLayoutKindCount)
        return nullptr;
    const LayoutKindRecord& record = manager->kinds[kind];
    if (record.references == 0 || record.slot < 0 || record.slot >= manager->slotCount)
        return nullptr;
    return &manager->slots[record.slot];
}

bool SBLayout_IsKindReady(const SBLayoutManager* manager, std::int32_t kind)
{
    const UiResourceSet* slot = SBLayout_KindSlot(const_cast<SBLayoutManager*>(manager), kind);
    return slot != nullptr && UiResourceSet_IsReady(slot);
}

HRESULT SBLayout_LoadSbbPath(SBLayoutManager* manager, const char* path, std::int32_t slot)
{
    if (manager == nullptr || slot < 0 || slot >= manager->slotCount || UiResourceSet_IsBusy(&manager->slots[slot]))
        return E_FAIL;
    UiResourceSet& set = manager->slots[slot];
    set.file = LayoutRequest_Create(path, &set);
    set.flags |= kUiSlotFileLoading;
    return S_OK;
}

HRESULT SBLayout_LoadSbb(SBLayoutManager* manager, const char* name, std::int32_t slot)
{
    char path[260];
    if (Path_BuildFromCurrentDir(path, "2d/%s.sbb", name) <= 0)
        return E_FAIL;
    return SBLayout_LoadSbbPath(manager, path, slot);
}

HRESULT SBLayout_AttachSurb(void* image, std::uint32_t size, SBLayoutManager* manager, std::int32_t slot,
                            const char* name)
{
    if (manager == nullptr || slot < 0 || slot >= manager->slotCount || FAILED(SurbLayout_Check(image, size)))
        return E_FAIL;
    return UiResourceSet_Attach(manager, static_cast<const SurbHeader*>(image), &manager->slots[slot], name);
}

void UiResourceSet_TextureArchivePath(const char* name, std::int32_t language, char* out, std::size_t capacity)
{
    const char* suffix = language >= 0 && language < 6 ? layout_manager_cpp::kLanguageSuffixes[language] : "";
    std::snprintf(out, capacity, "%s%s.par", name, suffix);
    if (suffix[0] != '\0' && !File_Exists(out))
        std::snprintf(out, capacity, "%s.par", name);
}

HRESULT UiResourceSet_Attach(SBLayoutManager* manager, const SurbHeader* image, UiResourceSet* slot, const char* name)
{
    if (!SurbLayout_IsConverted(image))
        return E_FAIL;
    slot->recolour = std::strstr(name, "button_360") != nullptr || std::strstr(name, "e3_climb") != nullptr;
    slot->flags |= kUiSlotAttached;
    slot->image = image;
    slot->parts = image->parts.Get();
    slot->partCount = image->partCount;
    slot->word28 = image->word28;
    slot->rects = image->rects.Get();
    slot->rectCount = image->rectCount;
    slot->groups = image->groups.Get();
    slot->groupCount = image->groupCount;
    slot->textureTable = image->textures.Get();
    slot->textureCount = image->textureCount;
    slot->canvasWidth = image->canvasWidth;
    slot->canvasHeight = image->canvasHeight;
    slot->texturesLoaded = 0;
    if (slot->textureCount == 0)
        slot->flags |= kUiSlotReady;
    else
    {
        slot->textures =
            static_cast<std::int32_t*>(layout_manager_cpp::Alloc2D(sizeof(std::int32_t) * slot->textureCount));
        slot->textureRequests =
            static_cast<TextureRequest**>(layout_manager_cpp::Alloc2D(sizeof(TextureRequest*) * slot->textureCount));
        if (slot->textures == nullptr || slot->textureRequests == nullptr)
        {
            Diag_Print("2D layout \"%s\": no memory for %u textures\n", name, slot->textureCount);
            slot->flags |= kUiSlotReady;
        }
        else if (slot->textureCount == 1 && (slot->flags & kUiSlotTexturesLoading) != 0)
            slot->flags |= kUiSlotReady;
        else
        {
            char archivePath[300];
            UiResourceSet_TextureArchivePath(name, manager != nullptr ? manager->language : 1, archivePath,
                                             sizeof archivePath);
            UiResourceSet_LoadTextureArchive(slot, archivePath);
        }
    }
    for (std::uint32_t p = 0; p < slot->partCount && p < kSurbMaxParts; ++p)
    {
        auto* part = static_cast<LayoutPart*>(layout_manager_cpp::Alloc2D(sizeof(LayoutPart)));
        if (part == nullptr)
            continue;
        part->record = &slot->parts[p];
        part->slotIndex = slot->slotIndex;
        part->partIndex = static_cast<std::int16_t>(p);
        slot->partObjects[p] = part;
    }
    slot->flags &= ~kUiSlotFileLoading;
    return S_OK;
}

void UiResourceSet_LoadTextureArchive(UiResourceSet* slot, const char* path)
{
    __atomic_fetch_or(&slot->flags, kUiSlotTexturesLoading, __ATOMIC_ACQ_REL);
    slot->archive = TextureListArchive_Request(path, slot->slotIndex);
}

void UiResourceSet_LoadTexture(UiResourceSet* slot, std::int32_t index, const char* path)
{
    if (slot->textureRequests == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= slot->textureCount ||
        __atomic_load_n(&slot->textureRequests[index], __ATOMIC_ACQUIRE) != nullptr)
        return;
    TextureRequest* request = FileRequest_CreateWithKeyAndEnqueue(path, 0, kHeap2D, nullptr);
    if (request != nullptr)
        request->SetPriority(0x3FFF);
    __atomic_store_n(&slot->textureRequests[index], request, __ATOMIC_RELEASE);
}

void UiResourceSet_TexturesDone(UiResourceSet* slot)
{
    layout_manager_cpp::ReleaseRequest(slot->archive);
    slot->archive = nullptr;
    __atomic_fetch_and(&slot->flags, ~kUiSlotTexturesLoading, __ATOMIC_ACQ_REL);
    slot->flags |= kUiSlotReady;
}

void UiResourceSet_Release(UiResourceSet* slot)
{
    for (LayoutPart*& part : slot->partObjects)
    {
        // The instances stay their owners'; they only leave the part (and are no longer updated).
        for (LayoutInstance* instance = part != nullptr ? part->head : nullptr; instance != nullptr;)
        {
            LayoutInstance* next = instance->next;
            instance->part = nullptr;
            instance->next = nullptr;
            instance->prev = nullptr;
            instance = next;
        }
        Mem_Free(part);
        part = nullptr;
    }
    if (slot->textureRequests != nullptr)
    {
        for (std::uint32_t i = 0; i < slot->textureCount; ++i)
            layout_manager_cpp::ReleaseRequest(slot->textureRequests[i]);
        Mem_Free(slot->textureRequests);
    }
    Mem_Free(slot->textures);
    layout_manager_cpp::ReleaseRequest(slot->archive);
    layout_manager_cpp::ReleaseRequest(slot->file);
    const std::int16_t index = slot->slotIndex;
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    slot->slotIndex = index;
}

void SBLayout_ReleaseSlot(SBLayoutManager* manager, std::int32_t slot)
{
    if (manager != nullptr && slot >= 0 && slot < manager->slotCount)
        UiResourceSet_Release(&manager->slots[slot]);
}

LayoutPart* UiResourceSet_GetPart(UiResourceSet* slot, std::uint32_t index)
{
    if (index >= slot->partCount || index >= kSurbMaxParts)
        return nullptr;
    return slot->partObjects[index];
}

const SurbElement* UiResourceSet_GetElement(const SurbPart* part, std::uint32_t index)
{
    if (part == nullptr || index >= part->elementCount)
        return nullptr;
    return &part->elements[index];
}

std::int32_t LayoutImage_Lookup(SurbImageRect* out, std::uint32_t imageId, const UiResourceSet* slot)
{
    *out = SurbImageRect{};
    if (imageId == kSurbNoImage)
        return 0;
    if (slot->textureCount == 0)
        return -1;
    const std::uint32_t rect = imageId & 0xFFFF;
    const std::uint32_t texture = imageId >> 16;
    if (rect >= slot->rectCount || texture >= slot->textureCount || slot->textures == nullptr)
        return 0;
    *out = slot->rects[rect];
    return slot->textures[texture];
}

void SBLayout_PollLoads(SBLayoutManager* manager)
{
    for (std::int32_t i = 0; i < manager->slotCount; ++i)
    {
        UiResourceSet& slot = manager->slots[i];
        if ((slot.flags & kUiSlotFileLoading) != 0 && slot.file != nullptr && slot.file->Succeeded() &&
            SurbLayout_IsConverted(slot.file->buffer))
        {
            char name[260];
            Path_GetPart(slot.file->path, 4, name);
            UiResourceSet_Attach(manager, static_cast<const SurbHeader*>(slot.file->buffer), &slot, name);
        }
        if ((slot.flags & kUiSlotTexturesLoading) == 0 || slot.archive == nullptr || !slot.archive->IsDone())
            continue;
        // The archive has handed out every texture it holds: the slot is ready once those are in.
        std::uint16_t loaded = 0;
        bool waiting = false;
        for (std::uint32_t t = 0; t < slot.textureCount; ++t)
        {
            TextureRequest* request = __atomic_load_n(&slot.textureRequests[t], __ATOMIC_ACQUIRE);
            if (request == nullptr)
                continue;
            if (!request->IsDone())
            {
                waiting = true;
                continue;
            }
            slot.textures[t] = request->textureHandle;
            loaded += 1;
        }
        slot.texturesLoaded = loaded;
        if (!waiting)
            UiResourceSet_TexturesDone(&slot);
    }
}

void SBLayout_FrameJob(SBLayoutManager* manager)
{
    SBLayout_PollLoads(manager);
    manager->instanceCount = 0;
    manager->instanceSequence = 0;
    manager->drawCounter = 0;
    manager->nodeCounter = 0;
    if (manager->instances == nullptr)
        return;
    for (std::int32_t s = 0; s < manager->slotCount; ++s)
    {
        UiResourceSet& slot = manager->slots[s];
        if (!UiResourceSet_IsReady(&slot))
            continue;
        for (std::uint32_t p = 0; p < slot.partCount && p < kSurbMaxParts; ++p)
            for (LayoutInstance* i = slot.partObjects[p] != nullptr ? slot.partObjects[p]->head : nullptr; i != nullptr;
                 i = i->next)
            {
                if ((i->flags & LayoutInstanceFlag_Active) == 0 || (i->stateBits & LayoutInstanceState_Attached) != 0)
                    continue;
                if ((i->stateBits & LayoutInstanceState_Hidden) != 0 &&
                    (i->flags & LayoutInstanceFlag_AlwaysEvaluate) == 0)
                    continue;
                if (manager->instanceCount >= static_cast<std::uint32_t>(kLayoutInstanceCapacity))
                    break;
                i->drawOrder = 0;
                manager->instances[manager->instanceCount++] = i;
            }
    }
    LayoutInstance* scratch[kLayoutInstanceCapacity];
    StableSort(manager->instances, static_cast<int>(manager->instanceCount), scratch,
               [](const LayoutInstance* a, const LayoutInstance* b) { return a->priority < b->priority; });
    for (std::uint32_t n = 0; n < manager->instanceCount; ++n)
    {
        LayoutInstance* instance = manager->instances[n];
        instance->drawOrder = manager->instanceSequence++;
        // The UI-paused switch holds every instance that does not keep running through it.
        if (manager->uiPaused != 0 && (instance->groupBits & 1) == 0)
            continue;
        LayoutInstance_Update(instance, manager, manager->frameSeconds, manager->seconds, 0);
    }
}

void SBLayout_DrawJob(SBLayoutManager* manager)
{
    for (std::uint32_t n = 0; n < manager->instanceCount && manager->instances != nullptr; ++n)
    {
        const LayoutInstance* instance = manager->instances[n];
        if ((instance->stateBits &
             (LayoutInstanceState_Attached | LayoutInstanceState_Suppressed | LayoutInstanceState_Hidden)) == 0)
            LayoutInstance_Render(instance);
    }
}

bool SBLayout_AddNamedLayout(SBLayoutManager* manager, std::int32_t slot, const char* name)
{
    if (manager->namedCount >= kLayoutNamedMax)
        return false;
    NamedLayout& record = manager->named[manager->namedCount++];
    record.slot = slot;
    std::snprintf(record.name, sizeof record.name, "%.63s", name);
    return true;
}

void SBLayout_RemoveNamedLayout(SBLayoutManager* manager, std::int32_t slot)
{
    for (std::int32_t n = 0; n < manager->namedCount; ++n)
        if (manager->named[n].slot == slot)
        {
            for (std::int32_t m = n + 1; m < manager->namedCount; ++m)
                manager->named[m - 1] = manager->named[m];
            manager->namedCount -= 1;
            return;
        }
}

void SBLayout_LoadNamedLayouts(SBLayoutManager* manager)
{
    for (std::int32_t n = 0; n < manager->namedCount; ++n)
        SBLayout_LoadSbb(manager, manager->named[n].name, manager->named[n].slot);
}

bool SBLayout_AreNamedLayoutsReady(const SBLayoutManager* manager)
{
    for (std::int32_t n = 0; n < manager->namedCount; ++n)
    {
        const std::int32_t slot = manager->named[n].slot;
        if (slot < 0 || slot >= manager->slotCount || !UiResourceSet_IsReady(&manager->slots[slot]))
            return false;
    }
    return true;
}

void SBLayout_ReleaseNamedLayouts(SBLayoutManager* manager)
{
    for (std::int32_t n = 0; n < manager->namedCount; ++n)
        SBLayout_ReleaseSlot(manager, manager->named[n].slot);
}

std::int32_t SBLayout_AllocNodeEntry(SBLayoutManager* manager, std::uint32_t nodeId)
{
    if (manager->freeNodeEntryCount == 0)
        return -1;
    const std::uint16_t index = manager->freeNodeEntries[--manager->freeNodeEntryCount];
    manager->nodeEntries[index] = LayoutNodeEntry{{0, 0, 0, 0}, 0, nodeId};
    manager->nodeEntryLive[index] = 1;
    return index;
}

std::uint32_t SBLayout_ReleaseNodeEntry(SBLayoutManager* manager, std::int32_t index)
{
    if (index < 0 || index >= kLayoutNodeEntryCount || manager->nodeEntryLive[index] == 0)
        return 0;
    manager->nodeEntryLive[index] = 0;
    const std::uint32_t id = manager->nodeEntries[index].nodeId;
    manager->nodeEntries[index] = LayoutNodeEntry{};
    manager->freeNodeEntries[manager->freeNodeEntryCount++] = static_cast<std::uint16_t>(index);
    return id;
}

bool SBLayout_IsUiHidden(const SBLayoutManager* manager)
{
    return manager != nullptr && manager->groupSwitches[1] != 0;
}

void GameLoadingBegin(SBLayoutManager* manager)
{
    if (manager == nullptr)
        return;
    LoadingScreen& screen = manager->loading;
    if (screen.active == 0)
    {
        screen.background = static_cast<std::int32_t>(screen.loads++ % 6);
        screen.begin = 1;
        screen.active = 1;
    }
    if (screen.task == nullptr)
    {
        screen.task = TaskRegistry_Add(kLayoutPhaseLoading, &layout_manager_cpp::LoadingTask, manager, 0);
        TaskNode_PushFront(&manager->tasks, screen.task);
    }
}

void SBLayout_LoadingUpdate(SBLayoutManager* manager)
{
    LoadingScreen& screen = manager->loading;
    if (screen.active == 0)
    {
        SBLayout_LoadingRelease(manager);
        return;
    }
    if (screen.begin != 0)
    {
        screen.begin = 0;
        const std::int32_t kind = kLayoutKindLoadBack01 + screen.background;
        if (screen.kind != kind)
        {
            if (screen.instance != nullptr)
                LayoutInstance_Destroy(screen.instance);
            screen.instance = nullptr;
            if (screen.kind >= 0)
                SBLayout_ReleaseKind(manager, screen.kind);
            screen.kind = kind;
            SBLayout_RequestKind(manager, kind);
        }
    }
    if (screen.instance == nullptr && screen.kind >= 0 && SBLayout_IsKindReady(manager, screen.kind))
    {
        UiResourceSet* slot = SBLayout_KindSlot(manager, screen.kind);
        screen.instance = LayoutInstance_Create(manager, UiResourceSet_GetPart(slot, 0), 0);
        if (screen.instance != nullptr)
        {
            screen.instance->priority = 0x7FFF; // over every other layout
            screen.instance->groupBits = 1;     // shown while the UI is paused
            ModelPattern_Select(screen.instance, 0, PatternFlag_ByIndex);
        }
    }
}

void SBLayout_LoadingRelease(SBLayoutManager* manager)
{
    if (manager == nullptr)
        return;
    LoadingScreen& screen = manager->loading;
    if (screen.task != nullptr)
        TaskList_Remove(&manager->tasks, screen.task);
    screen.task = nullptr;
    if (screen.instance != nullptr)
        LayoutInstance_Destroy(screen.instance);
    screen.instance = nullptr;
    if (screen.kind >= 0 && manager->slots != nullptr)
        SBLayout_ReleaseKind(manager, screen.kind);
    screen.kind = -1;
    screen.active = 0;
    screen.begin = 0;
}
