#include "sound/bgm_manager.h"

#include "core/task_registry.h"
#include "host/media/audio_kit.h"
#include "sound/sound_request.h"

#include <algorithm>

namespace bgm_manager_cpp
{

BgmManager* g_manager = nullptr;

constexpr std::int32_t kExclusiveAlt[] = {0xD70000,   0xD90000,   0xDA0000,   0xF630000,  0xF650000,  0xF660000,
                                          0xF680000,  0xF6A0000,  0xF6B0000,  0xF6D0000,  0xF700000,  0xF710000,
                                          0xF720000,  0xF750000,  0x38F40000, 0x39130000, 0x39140000, 0x395A0000,
                                          0x395C0000, 0x39F90000, 0x39FA0000, 0x39FC0000};

struct FollowUp
{
    std::int32_t cue;
    std::int32_t next;
};
constexpr FollowUp kFollowUps[] = {{0xD90000, 0xD80000},     {0xD70000, 0xF620000},   {0xDA0000, 0xF730000},
                                   {0xF650000, 0xF640000},   {0xF680000, 0xF670000},  {0xF6A0000, 0xF690000},
                                   {0xF6D0000, 0xF6C0000},   {0xF700000, 0xF6F0000},  {0x395A0000, 0x39590000},
                                   {0x395C0000, 0x395B0000}, {0x39FC0000, 0x39FB0000}};

std::int32_t SheetOf(std::int32_t cue)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cue) >> 16);
}

bool Situational(std::int32_t cue)
{
    const std::int32_t sheet = SheetOf(cue);
    return (sheet >= 0x170E && sheet <= 0x1719 && (cue & 0xFFFF) == 0) || cue == 0x37A20000;
}

void PauseTask(std::int32_t pause)
{
    BgmManager_PauseStreams(g_manager, pause);
}

void UpdateTask(void* manager, std::uint32_t, std::uint64_t)
{
    BgmManager_Update(static_cast<BgmManager*>(manager));
}

void FreeFader(BgmManager* manager, std::int32_t index)
{
    SoundSlotList_Remove(&manager->activeFaders, manager->faders, index);
    BgmFader& fader = manager->faders[index];
    fader.handle = kNoVoice;
    fader.cueId = kNoCue;
    fader.value = 0;
    fader.state = 0;
    SoundSlotList_Append(&manager->freeFaders, manager->faders, index);
}

void EmptyAltSlots(BgmManager* manager, std::int32_t cue)
{
    for (std::int32_t& slot : manager->alt)
        if (slot == cue)
            slot = kNoCue;
}

void SortWaiting(BgmManager* manager)
{
    std::int32_t order[kBgmSceneNodes];
    int count = 0;
    for (std::int32_t i = manager->waiting.head; i >= 0; i = manager->nodes[i].links.next)
        order[count++] = i;
    std::stable_sort(order, order + count,
                     [manager](std::int32_t a, std::int32_t b)
                     {
                         const SceneSoundRecord& x = *manager->nodes[a].record;
                         const SceneSoundRecord& y = *manager->nodes[b].record;
                         if (x.orderKey != y.orderKey)
                             return x.orderKey < y.orderKey;
                         return x.startTime < y.startTime;
                     });
    manager->waiting = SoundSlotList{};
    for (int k = 0; k < count; ++k)
        SoundSlotList_Append(&manager->waiting, manager->nodes, order[k]);
}

bool SameRecord(const SceneSoundRecord* a, const SceneSoundRecord* b)
{
    return a->ids[0] == b->ids[0] && a->ids[1] == b->ids[1] && a->ids[2] == b->ids[2] && a->ids[3] == b->ids[3];
}

void FreeNode(BgmManager* manager, SoundSlotList* list, std::int32_t index)
{
    SoundSlotList_Remove(list, manager->nodes, index);
    manager->nodes[index].record = nullptr;
    manager->nodes[index].value = 0;
    SoundSlotList_Append(&manager->freeNodes, manager->nodes, index);
}

} // namespace bgm_manager_cpp

BgmManager::~BgmManager()
{
    for (std::int32_t i = activeFaders.head; i >= 0; i = faders[i].links.next)
    {
        if (faders[i].handle != kNoVoice)
            Sound_Stop(faders[i].handle, 0, 1);
        if (faders[i].cueId != kNoCue)
            Sound_ReleaseBank(bgm_manager_cpp::SheetOf(faders[i].cueId));
    }
    if (bgm_manager_cpp::g_manager == this)
    {
        bgm_manager_cpp::g_manager = nullptr;
        SoundWorldLinks links = SoundManager_WorldLinks();
        links.bgmPauseStreams = nullptr;
        SoundManager_SetWorldLinks(links);
    }
}

BgmManager* BgmManager_Create()
{
    auto* manager = new BgmManager;
    if (manager == nullptr)
        return nullptr;
    if (BgmManager_Init(manager) < 0)
    {
        delete manager;
        return nullptr;
    }
    bgm_manager_cpp::g_manager = manager;
    SoundWorldLinks links = SoundManager_WorldLinks();
    links.bgmPauseStreams = &bgm_manager_cpp::PauseTask;
    SoundManager_SetWorldLinks(links);
    return manager;
}

void BgmManager_Destroy(BgmManager* manager)
{
    delete manager;
}

BgmManager* BgmManager_Get()
{
    return bgm_manager_cpp::g_manager;
}

std::int32_t BgmManager_Init(BgmManager* manager)
{
    manager->currentBase = 0;
    manager->base[0] = manager->base[1] = manager->alt[0] = manager->alt[1] = kNoCue;
    for (int i = 0; i < kBgmSceneNodes; ++i)
        SoundSlotList_Append(&manager->freeNodes, manager->nodes, i);
    for (int i = 0; i < kBgmFaders; ++i)
        SoundSlotList_Append(&manager->freeFaders, manager->faders, i);
    TaskNode* task = TaskRegistry_Add(kBgmTaskPhase, &bgm_manager_cpp::UpdateTask, manager, 0);
    if (task == nullptr)
        return -1;
    TaskNode_PushFront(&manager->tasks, task);
    return 0;
}

void BgmManager_StartCue(BgmManager* manager, std::int32_t cueId, std::int32_t value)
{
    RecursiveLockGuard guard(&manager->faderLock);
    const std::int32_t index = manager->freeFaders.head;
    if (index < 0)
        return;
    SoundSlotList_Remove(&manager->freeFaders, manager->faders, index);
    Sound_LoadBank(bgm_manager_cpp::SheetOf(cueId));
    BgmFader& fader = manager->faders[index];
    fader.cueId = cueId;
    fader.value = value;
    fader.state = 1;
    SoundSlotList_Append(&manager->activeFaders, manager->faders, index);
}

void BgmManager_StopCue(BgmManager* manager, std::int32_t cueId, std::int32_t fadeSteps, std::int32_t immediate)
{
    RecursiveLockGuard guard(&manager->faderLock);
    for (std::int32_t i = manager->activeFaders.head; i >= 0;)
    {
        const std::int32_t next = manager->faders[i].links.next;
        BgmFader& fader = manager->faders[i];
        if (fader.cueId == cueId)
        {
            bool taken = true;
            if (fader.handle != kNoVoice)
                taken = Sound_Stop(fader.handle, fadeSteps, immediate) != 0;
            if (fadeSteps == 0)
                Sound_ReleaseBank(bgm_manager_cpp::SheetOf(cueId));
            if (fadeSteps == 0 || taken)
                bgm_manager_cpp::FreeFader(manager, i);
        }
        i = next;
    }
}

void BGMStart(BgmManager* manager, std::int32_t cueId)
{
    if (manager == nullptr || cueId == manager->base[manager->currentBase])
        return;
    if (manager->base[manager->currentBase] != kNoCue)
        BgmManager_StopCue(manager, manager->base[manager->currentBase], 0, 0);
    manager->base[manager->currentBase] = kNoCue;
    manager->currentBase ^= 1;
    manager->base[manager->currentBase] = cueId;
    BgmManager_StartCue(manager, cueId, 0);
}

void BGMBaseStop(BgmManager* manager, std::int32_t fadeSteps)
{
    if (manager == nullptr)
        return;
    for (std::int32_t& slot : manager->base)
    {
        if (slot != kNoCue)
            BgmManager_StopCue(manager, slot, fadeSteps, 0);
        slot = kNoCue;
    }
}

void BGMStop(BgmManager* manager, std::int32_t fadeSteps)
{
    if (manager == nullptr)
        return;
    for (std::int32_t& slot : manager->base)
    {
        if (slot != kNoCue)
            BgmManager_StopCue(manager, slot, fadeSteps, fadeSteps == 0 ? 1 : 0);
        slot = kNoCue;
    }
    for (std::int32_t& slot : manager->alt)
    {
        if (slot != kNoCue)
            BgmManager_StopCue(manager, slot, fadeSteps, 0);
        slot = kNoCue;
    }
}

void BGMAltStart(BgmManager* manager, std::int32_t cueId)
{
    if (manager == nullptr || manager->alt[0] == cueId || manager->alt[1] == cueId)
        return;
    const int slot = manager->alt[0] == kNoCue ? 0 : manager->alt[1] == kNoCue ? 1 : -1;
    if (slot < 0)
        return;
    manager->alt[slot] = cueId;
    BgmManager_StartCue(manager, cueId, 0);
    if (std::find(std::begin(bgm_manager_cpp::kExclusiveAlt), std::end(bgm_manager_cpp::kExclusiveAlt), cueId) ==
        std::end(bgm_manager_cpp::kExclusiveAlt))
        return;
    std::int32_t& other = manager->alt[slot ^ 1];
    if (other != kNoCue && bgm_manager_cpp::SheetOf(other) != 55)
    {
        BgmManager_StopCue(manager, other, 10, 0);
        other = kNoCue;
    }
}

void BGMAltStop(BgmManager* manager, std::int32_t fadeSteps, std::int32_t cueId, std::int32_t noFollow)
{
    if (manager == nullptr)
        return;
    if (cueId == 0xD90000 || cueId == 0xD70000)
        fadeSteps = 10;
    for (std::int32_t& slot : manager->alt)
        if (slot == cueId)
        {
            BgmManager_StopCue(manager, cueId, fadeSteps, 0);
            slot = kNoCue;
        }
    if (noFollow != 0)
        return;
    for (const bgm_manager_cpp::FollowUp& follow : bgm_manager_cpp::kFollowUps)
        if (follow.cue == cueId)
        {
            BgmManager_StartCue(manager, follow.next, fadeSteps);
            return;
        }
}

void BgmManager_StopSituational(BgmManager* manager)
{
    for (std::int32_t& slot : manager->alt)
        if (slot != kNoCue && bgm_manager_cpp::Situational(slot))
        {
            BgmManager_StopCue(manager, slot, 10, 0);
            slot = kNoCue;
        }
}

void BgmManager_QueueSceneSound(BgmManager* manager, SceneSoundRecord* record, std::int32_t value)
{
    RecursiveLockGuard guard(&manager->sceneLock);
    const std::int32_t index = manager->freeNodes.head;
    if (index < 0 || record == nullptr)
        return;
    SoundSlotList_Remove(&manager->freeNodes, manager->nodes, index);
    manager->nodes[index].record = record;
    manager->nodes[index].value = value;
    SoundSlotList_Append(&manager->waiting, manager->nodes, index);
    bgm_manager_cpp::SortWaiting(manager);
}

void BgmManager_CancelSceneSound(BgmManager* manager, const SceneSoundRecord* record)
{
    RecursiveLockGuard guard(&manager->sceneLock);
    for (std::int32_t i = manager->playing.head; i >= 0; i = manager->nodes[i].links.next)
        if (bgm_manager_cpp::SameRecord(manager->nodes[i].record, record))
        {
            SceneSoundRecord* owned = manager->nodes[i].record;
            if (owned->keep == 0)
            {
                Sound_Stop(owned->handle, 0, 0);
                owned->handle = kNoVoice;
            }
            bgm_manager_cpp::FreeNode(manager, &manager->playing, i);
            return;
        }
    for (std::int32_t i = manager->waiting.head; i >= 0; i = manager->nodes[i].links.next)
        if (bgm_manager_cpp::SameRecord(manager->nodes[i].record, record))
        {
            bgm_manager_cpp::FreeNode(manager, &manager->waiting, i);
            return;
        }
}

std::int32_t BgmManager_AreSceneSoundsReady(BgmManager* manager)
{
    RecursiveLockGuard guard(&manager->sceneLock);
    for (std::int32_t i = manager->playing.head; i >= 0; i = manager->nodes[i].links.next)
        if (Sound_GetOwnerStatusGlobal(manager->nodes[i].record->handle) != kKitStatusPlaying)
            return 0;
    return 1;
}

void BgmManager_MarkSceneSounds(BgmManager* manager, std::int32_t value)
{
    RecursiveLockGuard guard(&manager->sceneLock);
    for (std::int32_t i = manager->playing.head; i >= 0; i = manager->nodes[i].links.next)
        if (manager->nodes[i].value == value)
            manager->nodes[i].record->mark = 1;
}

void BgmManager_AddStreamOwner(BgmManager* manager, BgmStreamOwner* owner)
{
    for (BgmStreamOwner*& slot : manager->streamOwners)
        if (slot == nullptr)
        {
            slot = owner;
            return;
        }
}

void BgmManager_RemoveStreamOwner(BgmManager* manager, BgmStreamOwner* owner)
{
    for (BgmStreamOwner*& slot : manager->streamOwners)
        if (slot == owner)
        {
            KitPlayer_Release(owner->streamPlayer);
            owner->streamPlayer = nullptr;
            slot = nullptr;
        }
}

void BgmManager_PauseStreams(BgmManager* manager, std::int32_t pause)
{
    if (manager == nullptr)
        return;
    for (BgmStreamOwner* owner : manager->streamOwners)
        if (owner != nullptr)
        {
            const std::uint32_t before = owner->pauseWord;
            if (pause != 0)
            {
                owner->pauseWord |= 2u;
                if (before == 0)
                    KitPlayer_Pause(owner->streamPlayer, true);
            }
            else
            {
                owner->pauseWord &= ~2u;
                if (before != 0 && owner->pauseWord == 0)
                    KitPlayer_Pause(owner->streamPlayer, false);
            }
            return;
        }
}

void BgmManager_MuteStreams(BgmManager* manager)
{
    for (BgmStreamOwner* owner : manager->streamOwners)
        if (owner != nullptr)
        {
            // Our kit's volumes are linear: silence is 0 (the other kit's units said -999).
            KitPlayer_SetVolume(owner->streamPlayer, 0.0f);
            return;
        }
}

void BgmManager_Update(BgmManager* manager)
{
    SoundManager* sound = SoundManager_Get();
    {
        RecursiveLockGuard guard(&manager->sceneLock);
        bool allReady = true;
        for (std::int32_t i = manager->waiting.head; i >= 0; i = manager->nodes[i].links.next)
            allReady = allReady && Sound_IsBankReadyGlobal(bgm_manager_cpp::SheetOf(manager->nodes[i].record->cueId));
        if (allReady)
        {
            for (std::int32_t i = manager->playing.head; i >= 0;)
            {
                const std::int32_t next = manager->nodes[i].links.next;
                const std::int32_t status = Sound_GetOwnerStatusGlobal(manager->nodes[i].record->handle);
                if (manager->nodes[i].record->handle == kNoVoice || status == 0 || status == 3)
                    bgm_manager_cpp::FreeNode(manager, &manager->playing, i);
                i = next;
            }
            while (
                manager->playing.count < kBgmScenePlaying && manager->waiting.head >= 0 &&
                Sound_IsBankReadyGlobal(bgm_manager_cpp::SheetOf(manager->nodes[manager->waiting.head].record->cueId)))
            {
                const std::int32_t head = manager->waiting.head;
                SoundSlotList_Remove(&manager->waiting, manager->nodes, head);
                SoundSlotList_Append(&manager->playing, manager->nodes, head);
                SceneSoundRecord* record = manager->nodes[head].record;
                if (record->handle == kNoVoice)
                {
                    record->handle = SoundManager_AllocVoiceHandle(sound, record->cueId, 1);
                    SoundRequest prepare{};
                    prepare.type = kSoundPrepare;
                    prepare.a[0] = static_cast<std::uint32_t>(record->cueId);
                    prepare.a[2] = static_cast<std::uint32_t>(record->handle);
                    SoundManager_PushRequest(sound, prepare);
                }
                Sound_QueueType21(record->handle);
            }
        }
    }
    RecursiveLockGuard guard(&manager->faderLock);
    for (std::int32_t i = manager->activeFaders.head; i >= 0;)
    {
        const std::int32_t next = manager->faders[i].links.next;
        BgmFader& fader = manager->faders[i];
        const std::int32_t sheet = bgm_manager_cpp::SheetOf(fader.cueId);
        if (fader.state == 1)
        {
            if (Sound_IsBankReadyGlobal(sheet))
            {
                Sound_Prepare(fader.cueId, 0, &fader.handle);
                fader.state = 2;
            }
        }
        else if (fader.state == 2)
        {
            if (fader.handle != kNoVoice)
            {
                if (Sound_IsPlayingGlobal(fader.handle))
                {
                    Sound_ResumePrepared(fader.handle);
                    fader.state = 3;
                }
            }
            else
            {
                bgm_manager_cpp::EmptyAltSlots(manager, fader.cueId);
                Sound_ReleaseBank(sheet);
                bgm_manager_cpp::FreeFader(manager, i);
            }
        }
        else if (fader.state == 3)
        {
            const std::int32_t status = Sound_GetOwnerStatusGlobal(fader.handle);
            if (status == 0 || status == 3 || status == 4 || status == -1)
            {
                bgm_manager_cpp::EmptyAltSlots(manager, fader.cueId);
                Sound_ReleaseBank(sheet);
                bgm_manager_cpp::FreeFader(manager, i);
            }
        }
        i = next;
    }
}
