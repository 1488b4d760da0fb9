#include "sound/sound_manager.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "host/media/audio_kit.h"
#include "host/media/movie.h"
#include "platform/file_api.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "resource/sound_data_files.h"
#include "sound/audio_backend.h"
#include "sound/cue_sheets.h"
#include "sound/kit_file_layer.h"

#include <cstdio>
#include <cstring>
#include <new>

const char* const kSoundControlName[kSoundControlNames] = {"DISTANCE",
                                                           "ENGINE",
                                                           "DRO_ENGINE",
                                                           "SNP_ENGINE",
                                                           "INTERIOR",
                                                           "DOPPLER",
                                                           "YVK_DRILL_RATIO",
                                                           "GIA_DRIVE_ENGINE",
                                                           "YVK_GATLING_RATIO",
                                                           "JYK_VOICE_DEAD_RATIO",
                                                           "RADIO",
                                                           "PAT_DRIFT_ANGLE_RATIO",
                                                           "SNP_DRIFT_ANGLE_RATIO",
                                                           "APC_DRIFT_ANGLE_RATIO",
                                                           "VAN_SKID_CONTROL"};

namespace sound_manager_cpp
{

const char* const kLanguageSuffix[6] = {"_jp", "", "_ge", "_fr", "_sp", "_it"};
std::int32_t g_voiceLanguage = 1;
SoundWorldLinks g_links;

void* KitSheetCreate(FileRequest*)
{
    return KitCueSheet_Create();
}

HRESULT KitSheetLoad(void* sheet, void* image, std::uint32_t size)
{
    const char* error = nullptr;
    if (KitCueSheet_Load(static_cast<KitCueSheet*>(sheet), image, size, &error))
        return S_OK;
    Diag_Print("sound: cue sheet refused: %s\n", error != nullptr ? error : "damaged");
    return E_FAIL;
}

void KitSheetRelease(void* sheet)
{
    KitCueSheet_Destroy(static_cast<KitCueSheet*>(sheet));
}

ServiceBase* NewManager()
{
    return new SoundManager;
}

HRESULT InitManager(ServiceBase* service)
{
    return SoundManager_Init(static_cast<SoundManager*>(service)) < 0 ? E_FAIL : S_OK;
}

bool Loaded(const FileRequest* request)
{
    return request != nullptr && (request->Flags() & kRequestDoneMask) != 0;
}

} // namespace sound_manager_cpp

std::uint32_t SoundRequest_FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float SoundRequest_Float(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool Fader_Step(Fader* fader)
{
    if (fader->steps <= 0)
        return false;
    if (--fader->steps == 0)
    {
        fader->current = fader->target;
        return true;
    }
    fader->current += fader->step;
    return false;
}

void Fader_Program(Fader* fader, float target, std::int32_t steps)
{
    fader->target = target;
    if (steps <= 0)
    {
        fader->steps = 0;
        fader->step = 0.0f;
        fader->current = target;
        return;
    }
    fader->steps = steps;
    fader->step = (target - fader->current) / static_cast<float>(steps);
}

void SoundManager_SetWorldLinks(const SoundWorldLinks& links)
{
    sound_manager_cpp::g_links = links;
}

const SoundWorldLinks& SoundManager_WorldLinks()
{
    return sound_manager_cpp::g_links;
}

void SoundManager_SetVoiceLanguage(std::int32_t index)
{
    if (index >= 0 && index < 6)
        sound_manager_cpp::g_voiceLanguage = index;
}

std::int32_t SoundManager_VoiceLanguage()
{
    return sound_manager_cpp::g_voiceLanguage;
}

SoundManager::SoundManager()
{
    for (Fader& fader : categories)
        fader = Fader{0, 0, 0, 1.0f};
    for (int i = 0; i < kVoiceSlots; ++i)
        voices[i].slot = static_cast<std::uint8_t>(i);
}

SoundManager::~SoundManager()
{
    SoundManager_Shutdown(this);
    if (fileLayer != nullptr)
    {
        KitFileLayer_Uninstall(fileLayer);
        fileLayer = nullptr;
    }
    if (fileBinder != nullptr)
    {
        KitBinder_Destroy(fileBinder);
        fileBinder = nullptr;
    }
    if (backend != nullptr)
    {
        if (MovieSystem_AudioOutput() == AudioBackend_PlayerManager(backend))
            MovieSystem_SetAudioOutput(nullptr);
        AudioBackend_Destroy(backend);
        backend = nullptr;
    }
    ResourceServiceHooks hooks = ResourceServices_Get();
    if (hooks.cueSheetCreate == &sound_manager_cpp::KitSheetCreate)
    {
        hooks.cueSheetCreate = nullptr;
        hooks.cueSheetLoad = nullptr;
        hooks.cueSheetRelease = nullptr;
        ResourceServices_Set(hooks);
    }
    Mem_Free(scratch);
}

std::int32_t SoundManager::GetLoadState()
{
    return SoundManager_IsNotReady(this);
}

void SoundManager::Shutdown()
{
    SoundManager_Shutdown(this);
}

std::int32_t BootStep_SoundManager()
{
    return Services_RunBootStep(kServiceSlotSound, &sound_manager_cpp::NewManager, &sound_manager_cpp::InitManager);
}

SoundManager* SoundManager_Get()
{
    return static_cast<SoundManager*>(ServiceSlots_Get(kServiceSlotSound));
}

std::int32_t SoundManager_Init(SoundManager* manager)
{
    ScopedHeap heap(kHeapSound);
    manager->backend = AudioBackend_Create();
    if (manager->backend == nullptr || AudioBackend_Init(manager->backend) == 0)
    {
        AudioBackend_Destroy(manager->backend);
        manager->backend = nullptr;
        LogWindow_Printf("sound: the audio output could not be started\n");
        return E_FAIL;
    }
    manager->scratch =
        static_cast<SoundRequest*>(Mem_Alloc(sizeof(SoundRequest) * kSoundRequestCapacity * kSoundScratchThreads));
    if (manager->scratch == nullptr)
        return E_FAIL;
    TaskNode* task = TaskRegistry_Add(kSoundTaskPhase, &SoundManager_UpdateTask, manager, 0);
    if (task == nullptr)
        return E_FAIL;
    // The update also runs while the game is paused.
    task->flags |= 0x10;
    TaskNode_PushFront(&manager->tasks, task);
    for (int i = 0; i < kCueSheetSlots; ++i)
        SoundSlotList_Append(&manager->freeSheets, manager->sheets, i);
    for (int i = 0; i < kVoiceSlots; ++i)
    {
        manager->voices[i].player = KitPlayer_Create(AudioBackend_PlayerManager(manager->backend));
        manager->voices[i].slot = static_cast<std::uint8_t>(i);
        SoundSlotList_Append(&manager->freeVoices, manager->voices, i);
    }
    for (int i = 0; i < kSoundListNodes; ++i)
    {
        SoundSlotList_Append(&manager->freeShields, manager->shields, i);
        SoundSlotList_Append(&manager->freeBooths, manager->booths, i);
    }
    // Movie sound tracks play on our players, through the same output.
    MovieSystem_SetAudioOutput(AudioBackend_PlayerManager(manager->backend));
    manager->fileBinder = KitBinder_Create();
    manager->fileLayer = KitFileLayer_Install(manager->fileBinder);
    ResourceServiceHooks hooks = ResourceServices_Get();
    hooks.cueSheetCreate = &sound_manager_cpp::KitSheetCreate;
    hooks.cueSheetLoad = &sound_manager_cpp::KitSheetLoad;
    hooks.cueSheetRelease = &sound_manager_cpp::KitSheetRelease;
    ResourceServices_Set(hooks);
    RecursiveLock_Reset(&manager->sheetLock);
    RecursiveLock_Reset(&manager->voiceLock);
    RecursiveLock_Reset(&manager->shieldLock);
    RecursiveLock_Reset(&manager->boothLock);
    RecursiveLock_Reset(&manager->requestLock);
    return 0;
}

std::int32_t SoundManager_IsNotReady(SoundManager* manager)
{
    if (manager == nullptr)
        return 1;
    if (!sound_manager_cpp::Loaded(manager->definitions) || !sound_manager_cpp::Loaded(manager->effectBank))
        return 1;
    if (manager->streamBinder == nullptr || KitBinder_Status(manager->streamBindId) != kKitBindComplete ||
        manager->aixBinder == nullptr || KitBinder_Status(manager->aixBindId) != kKitBindComplete)
    {
        if (!manager->missingArchiveLogged && manager->aixBinder != nullptr &&
            (KitBinder_Status(manager->streamBindId) == kKitBindError ||
             KitBinder_Status(manager->aixBindId) == kKitBindError))
        {
            manager->missingArchiveLogged = true;
            LogWindow_Printf("sound: a sound archive is missing or damaged; sound stays off\n");
        }
        return 1;
    }
    if (manager->aixVolumeRegistered == 0)
    {
        KitVolume_Add("VOL_AIX", manager->aixBinder);
        KitVolume_SetDefaultName("VOL_AIX");
        manager->aixVolumeRegistered = 1;
    }
    return 0;
}

void SoundManager_Shutdown(SoundManager* manager)
{
    if (manager == nullptr)
        return;
    for (Voice& voice : manager->voices)
    {
        if (voice.player != nullptr)
        {
            if ((voice.flags & kVoiceReserved) == 0)
                KitPlayer_Stop(voice.player, 1);
            KitPlayer_Release(voice.player);
            voice.player = nullptr;
        }
    }
    for (int i = 0; i < kCueSheetSlots; ++i)
        if (manager->sheets[i].request != nullptr)
            CueSheet_Unload(manager, i);
    if (manager->backend != nullptr)
        AudioBackend_SetReady(manager->backend, false);
    if (manager->effectBank != nullptr)
    {
        ResourceLoader_Release(manager->effectBank);
        manager->effectBank = nullptr;
    }
    if (manager->definitions != nullptr)
    {
        ResourceLoader_Release(manager->definitions);
        manager->definitions = nullptr;
    }
    if (manager->streamBinder != nullptr)
    {
        KitBinder_Unbind(manager->streamBindId);
        KitBinder_Destroy(manager->streamBinder);
        manager->streamBinder = nullptr;
    }
    if (manager->aixBinder != nullptr)
    {
        KitBinder_Unbind(manager->aixBindId);
        KitBinder_Destroy(manager->aixBinder);
        manager->aixBinder = nullptr;
    }
    manager->aixVolumeRegistered = 0;
}

void SoundManager_StopOutput(SoundManager* manager)
{
    if (manager != nullptr && manager->backend != nullptr)
        AudioBackend_SetReady(manager->backend, false);
}

std::int32_t SoundManager_PushRequest(SoundManager* manager, const SoundRequest& request)
{
    if (manager == nullptr)
        return 0;
    // Reserve a slot, copy, then publish the copy; past the capacity the request is dropped here and
    // counted (the update reports it once).
    const std::uint64_t reserved = manager->requestCount.fetch_add(1, std::memory_order_acq_rel);
    const std::uint32_t index = static_cast<std::uint32_t>(reserved);
    if (index < static_cast<std::uint32_t>(kSoundRequestCapacity))
        manager->queue[index] = request;
    else
        manager->droppedRequests.fetch_add(1, std::memory_order_relaxed);
    manager->requestCount.fetch_add(std::uint64_t{1} << 32, std::memory_order_acq_rel);
    return index < static_cast<std::uint32_t>(kSoundRequestCapacity) ? 1 : 0;
}

std::int32_t SoundManager_AllocVoiceHandle(SoundManager* manager, std::int32_t cueId, std::int32_t check)
{
    if (manager == nullptr)
        return kNoVoice;
    if (check != 0)
    {
        RecursiveLockGuard guard(&manager->sheetLock);
        const std::int32_t sheetId = static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16);
        bool loaded = false;
        for (std::int32_t i = manager->activeSheets.head; i >= 0; i = manager->sheets[i].links.next)
            if (manager->sheets[i].sheetId == sheetId && manager->sheets[i].state == 2)
            {
                loaded = true;
                break;
            }
        if (!loaded)
            return kNoVoice;
    }
    RecursiveLockGuard guard(&manager->voiceLock);
    const std::int32_t index = manager->freeVoices.head;
    if (index < 0)
        return kNoVoice;
    SoundSlotList_Remove(&manager->freeVoices, manager->voices, index);
    Voice& voice = manager->voices[index];
    const std::int32_t handle = index | ((manager->handleSerial & 0xFF) << 8);
    ++manager->handleSerial;
    voice.flags |= kVoiceReserved;
    voice.handle = handle;
    voice.cueId = cueId;
    SoundSlotList_Append(&manager->activeVoices, manager->voices, index);
    return handle;
}

int SoundManager_FindLocalizedFile(char* out, std::size_t outSize, const char* pattern)
{
    for (int i = 0; i < 6; ++i)
    {
        const char* suffix = sound_manager_cpp::kLanguageSuffix[(sound_manager_cpp::g_voiceLanguage + i) % 6];
        char name[260];
        std::snprintf(name, sizeof name, pattern, suffix);
        std::snprintf(out, outSize, "%s", name);
        char path[260];
        if (Path_BuildFromCurrentDir(path, "%s", name) > 0 && File_Exists(path) != 0)
            return 1;
    }
    return 0;
}

void SoundManager_MountArchives(SoundManager* manager, const char* voiceSuffix)
{
    if (manager == nullptr || manager->effectBank != nullptr)
        return;
    if (voiceSuffix != nullptr)
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(voiceSuffix, sound_manager_cpp::kLanguageSuffix[i]) == 0)
                SoundManager_SetVoiceLanguage(i);
    ScopedHeap heap(kHeapSound);
    char name[260];
    char bankName[260];
    char path[260];
    SoundManager_FindLocalizedFile(bankName, sizeof bankName, "sound/se%s.par");
    char mountName[260];
    if (Path_BuildFromCurrentDir(path, "%s", bankName) > 0 && Path_BuildFromCurrentDir(mountName, "sound/se") > 0)
        manager->effectBank = ParArchive_RequestMount(path, kHeapSound, 0, mountName);
    if (manager->effectBank != nullptr)
        manager->effectBank->SetPriority(16);
    SoundManager_FindLocalizedFile(name, sizeof name, "sound/stream%s.cpk");
    manager->streamBinder = KitBinder_Create();
    if (Path_BuildFromCurrentDir(path, "%s", name) > 0)
        manager->streamBindId = KitBinder_BindArchive(manager->streamBinder, nullptr, path);
    manager->aixBinder = KitBinder_Create();
    if (Path_BuildFromCurrentDir(path, "sound/aix.cpk") > 0)
        manager->aixBindId = KitBinder_BindArchive(manager->aixBinder, nullptr, path);
    manager->aixVolumeRegistered = 0;
    for (Fader& fader : manager->categories)
        fader = Fader{0.0f, 0, 0.0f, 1.0f};
    manager->masterVolume = 1.0f;
    manager->category2Send = 0.0f;
    LogWindow_Printf("sound: bank \"%s\" requested, stream archive \"%s\" %s, aix archive %s\n", bankName, name,
                     KitBinder_Status(manager->streamBindId) == kKitBindComplete ? "bound" : "missing",
                     KitBinder_Status(manager->aixBindId) == kKitBindComplete ? "bound" : "missing");
}

void SoundManager_LoadSoundDef(SoundManager* manager)
{
    if (manager == nullptr || manager->definitions != nullptr)
        return;
    char path[260];
    if (Path_BuildFromCurrentDir(path, "sound/sounddef.bin") > 0)
        manager->definitions = SoundDef_Request(path);
    KitPan_Setup(-60.0f, 60.0f, -135.0f, 135.0f);
}

void SoundManager_LoadBanks(SoundManager* manager, const char* voiceLanguage)
{
    SoundManager_MountArchives(manager, voiceLanguage);
}

void SoundManager_LoadDefinitions(SoundManager* manager)
{
    SoundManager_LoadSoundDef(manager);
}

namespace sound_manager_cpp
{

void AddNode(SoundEntityNode* pool, SoundSlotList* active, SoundSlotList* free, void* entity)
{
    const std::int32_t index = free->head;
    if (index < 0)
        return;
    SoundSlotList_Remove(free, pool, index);
    pool[index].entity = entity;
    SoundSlotList_Append(active, pool, index);
}

void RemoveNode(SoundEntityNode* pool, SoundSlotList* active, SoundSlotList* free, void* entity)
{
    for (std::int32_t i = active->head; i >= 0; i = pool[i].links.next)
        if (pool[i].entity == entity)
        {
            SoundSlotList_Remove(active, pool, i);
            pool[i].entity = nullptr;
            SoundSlotList_Append(free, pool, i);
            return;
        }
}

} // namespace sound_manager_cpp

void SoundManager_AddSoundBooth(SoundManager* manager, void* booth)
{
    RecursiveLockGuard guard(&manager->boothLock);
    sound_manager_cpp::AddNode(manager->booths, &manager->activeBooths, &manager->freeBooths, booth);
}

void SoundManager_RemoveSoundBooth(SoundManager* manager, void* booth)
{
    RecursiveLockGuard guard(&manager->boothLock);
    sound_manager_cpp::RemoveNode(manager->booths, &manager->activeBooths, &manager->freeBooths, booth);
}

void SoundManager_AddSEShield(SoundManager* manager, void* shield)
{
    RecursiveLockGuard guard(&manager->shieldLock);
    sound_manager_cpp::AddNode(manager->shields, &manager->activeShields, &manager->freeShields, shield);
}

void SoundManager_RemoveSEShield(SoundManager* manager, void* shield)
{
    RecursiveLockGuard guard(&manager->shieldLock);
    sound_manager_cpp::RemoveNode(manager->shields, &manager->activeShields, &manager->freeShields, shield);
}

const SoundDefEntry* SoundDef_Entry(SoundManager* manager, std::int32_t sheetId)
{
    if (manager == nullptr || manager->definitions == nullptr ||
        (manager->definitions->Flags() & kRequestParsed) == 0 || sheetId < 0)
        return nullptr;
    return SoundDef_Find(manager->definitions, static_cast<std::uint32_t>(sheetId));
}

std::int32_t SoundDef_IndexOf(SoundManager* manager, std::int32_t sheetId)
{
    const SoundDefEntry* entry = SoundDef_Entry(manager, sheetId);
    return entry == nullptr ? -1 : static_cast<std::int32_t>(entry - manager->definitions->entries);
}

bool SoundDef_IsVoiceSheet(SoundManager* manager, std::int32_t sheetId)
{
    const SoundDefEntry* entry = SoundDef_Entry(manager, sheetId);
    return entry != nullptr && entry->name.Get() != nullptr && std::strncmp(entry->name.Get(), "VO_", 3) == 0;
}

SoundSubRecord* SoundDef_FindCueItem(SoundManager* manager, std::int32_t cueId)
{
    const SoundDefEntry* entry =
        SoundDef_Entry(manager, static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16));
    if (entry == nullptr)
        return nullptr;
    SoundSubRecord* items = entry->subRecords.Get();
    if (items == nullptr)
        return nullptr;
    const std::uint16_t number = static_cast<std::uint16_t>(cueId & 0xFFFF);
    for (std::uint16_t i = 0; i < entry->subRecordCount; ++i)
        if (items[i].values[0] == number)
        {
            // A category of 0 takes the sheet's default the first time it is found, and keeps it.
            if (items[i].values[1] == 0)
                items[i].values[1] = entry->last;
            return &items[i];
        }
    return nullptr;
}

void SoundManager_UpdateTask(void* manager, std::uint32_t value, std::uint64_t jobContext)
{
    (void)jobContext;
    SoundManager_Update(static_cast<SoundManager*>(manager), value);
}
