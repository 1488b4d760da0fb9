#include "core/diagnostics.h"
#include "core/thread.h"
#include "game/game_flags.h"
#include "host/media/audio_kit.h"
#include "platform/frame/mode_word.h"
#include "resource/sound_data_files.h"
#include "sound/audio_backend.h"
#include "sound/cue_sheets.h"
#include "sound/sound_manager.h"
#include "sound/sound_request.h"

#include <cmath>
#include <sched.h>

namespace sound_update_cpp
{

// Category targets of the four mix modes: play, game flag 0x0F000000, authored-scene pacing, paused.
constexpr float kMixModeTable[4][kSoundCategories] = {
    {0.95f, 0.80f, 0.75f, 0.58f, 0.60f, 0.48f, 0.86f, 0.45f, 0.45f, 0.60f, 0.85f, 0.60f},
    {0.95f, 0.80f, 0.80f, 0.52f, 0.50f, 0.48f, 0.86f, 0.45f, 0.45f, 0.60f, 0.60f, 0.60f},
    {0.95f, 0.80f, 0.82f, 0.52f, 0.50f, 0.48f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f},
    {0.95f, 0.75f, 0.0f, 0.35f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
constexpr float kRoomSend[3] = {0.2f, 0.1f, 0.05f};
constexpr std::uint32_t kFlagPlayMix = 0x0F000000u;

std::uint32_t CategoryOf(const Voice& voice)
{
    return voice.categoryItem != nullptr ? voice.categoryItem->values[1] : 0xFFFFFFFFu;
}

std::int32_t SheetOf(std::int32_t cueId)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cueId) >> 16);
}

bool Playable(const Voice& voice)
{
    return voice.player != nullptr && (voice.flags & kVoiceReserved) == 0;
}

Vec4 ReadPosition(const std::uint32_t* a)
{
    return Vec4{SoundRequest_Float(a[0]), SoundRequest_Float(a[1]), SoundRequest_Float(a[2]), 0.0f};
}

void QueueRelease(SoundManager* manager, std::int32_t sheetId)
{
    SoundRequest request{};
    request.a[0] = static_cast<std::uint32_t>(sheetId);
    request.type = kSoundReleaseSheet;
    SoundManager_PushRequest(manager, request);
}

void ChooseMixMode(SoundManager* manager)
{
    const std::int32_t previous = manager->mixMode;
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    const bool sequence = links.sequenceExists != nullptr && links.sequenceExists();
    const bool frozen = sequence && links.sequenceFreezeWord != nullptr && links.sequenceFreezeWord() != 0;
    const bool covered = sequence && links.screenFadeCovering != nullptr && links.screenFadeCovering();
    std::int32_t mode = previous;
    if (sequence && !frozen && !covered)
    {
        if (ModeWord_Test(kModePaused))
            mode = 3;
        else if (ModeWord_Test(kModeHalfRate))
            mode = 2;
        else if (GameFlags_Test(kFlagPlayMix))
            mode = 1;
        else
            mode = 0;
    }
    static std::int32_t latch = 0;
    if (previous == 2 && mode == 0 && latch == 0)
    {
        mode = 2;
        latch = 1;
    }
    if (mode != previous)
    {
        for (int c = 0; c < kSoundCategories; ++c)
        {
            Fader& fader = manager->categories[c];
            fader.target = kMixModeTable[mode][c];
            fader.steps = 15;
            fader.step = (fader.target - fader.current) * 0.06666667f;
        }
        latch = 0;
    }
    manager->mixMode = mode;
    manager->modeLatch = latch;
}

void PlaceListener(SoundManager* manager)
{
    manager->playerVelocity = Vec4{};
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    Vec4 camera, lookAt;
    std::int32_t type = 0;
    if (links.currentCamera == nullptr || !links.currentCamera(&camera, &lookAt, &type))
        return;
    Vec4 position = camera;
    if (manager->playerPresent.load(std::memory_order_relaxed) != 0 && type != 9)
        position = Vec4{(camera.x + manager->playerPoint.x) * 0.5f, (camera.y + manager->playerPoint.y) * 0.5f,
                        (camera.z + manager->playerPoint.z) * 0.5f, 0};
    manager->listenerMovement = Vec4{position.x - manager->listenerPosition.x, position.y - manager->listenerPosition.y,
                                     position.z - manager->listenerPosition.z, 0};
    manager->listenerPosition = position;
    const Vec4 d{lookAt.x - position.x, lookAt.y - position.y, lookAt.z - position.z, 0};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f)
        manager->listenerFront = Vec4{d.x / length, d.y / length, d.z / length, 0};
    Vec4 velocity;
    if (links.playerVelocity != nullptr && links.playerVelocity(&velocity))
        manager->playerVelocity = velocity;
}

// Copies the queued batch out once every reserved slot has been written; returns its length.
std::int32_t Drain(SoundManager* manager, SoundRequest* out)
{
    std::uint32_t copied = 0;
    for (;;)
    {
        std::uint64_t word = manager->requestCount.load(std::memory_order_acquire);
        const std::uint32_t reserved = static_cast<std::uint32_t>(word);
        if (reserved != static_cast<std::uint32_t>(word >> 32))
        {
            sched_yield();
            continue;
        }
        const std::uint32_t limit = reserved < static_cast<std::uint32_t>(kSoundRequestCapacity)
                                        ? reserved
                                        : static_cast<std::uint32_t>(kSoundRequestCapacity);
        for (; copied < limit; ++copied)
            out[copied] = manager->queue[copied];
        if (manager->requestCount.compare_exchange_strong(word, 0, std::memory_order_acq_rel))
            return static_cast<std::int32_t>(copied);
    }
}

void Execute(SoundManager* manager, const SoundRequest& r)
{
    const std::int32_t a0 = static_cast<std::int32_t>(r.a[0]);
    const std::int32_t a1 = static_cast<std::int32_t>(r.a[1]);
    const std::int32_t a2 = static_cast<std::int32_t>(r.a[2]);
    switch (r.type)
    {
    case kSoundPlay2D:
    case kSoundPlay3D:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        const std::int32_t handle = Voice_StartNew(manager, a0, r.type == kSoundPlay2D ? a1 : 0);
        Voice* voice = Voice_Find(manager, handle);
        if (voice == nullptr)
            break;
        if (r.type == kSoundPlay3D)
        {
            Fader_Program(&voice->volume, SoundRequest_Float(r.a[4]), 0);
            Voice_SetPosition(voice, ReadPosition(&r.a[1]));
            voice->flags |= r.a[5];
        }
        else
            voice->flags |= r.a[2];
        break;
    }
    case kSoundStartReserved2D:
    case kSoundStartReserved3D:
    {
        RecursiveLockGuard sheets(&manager->sheetLock);
        RecursiveLockGuard guard(&manager->voiceLock);
        Voice_StartReserved(manager, a0, a1, r.type == kSoundStartReserved2D ? a2 : 0);
        if (Voice* voice = Voice_Find(manager, a1))
        {
            if (r.type == kSoundStartReserved3D)
                Voice_SetPosition(voice, ReadPosition(&r.a[2]));
            voice->flags |= r.type == kSoundStartReserved2D ? r.a[3] : r.a[5];
        }
        break;
    }
    case kSoundPlay2DWhenLoadedNoHandle:
    case kSoundPlayWhenLoadedNoHandle:
    {
        // The fire-and-forget forms of 5 and 7: a free voice waits for the sheet and starts the cue.
        std::int32_t handle = SoundManager_AllocVoiceHandle(manager, a0, 0);
        RecursiveLockGuard guard(&manager->voiceLock);
        Voice* voice = Voice_Find(manager, handle);
        if (voice == nullptr)
            break;
        Voice_AssignCue(manager, handle, a0);
        voice->flags |= kVoiceWaitsForSheet;
        if (r.type == kSoundPlay2DWhenLoadedNoHandle)
            voice->flags |= r.a[2];
        else
        {
            voice->position = voice->previousPosition = ReadPosition(&r.a[1]);
            voice->flags |= kVoicePositioned | r.a[5];
        }
        break;
    }
    case kSoundPlay2DWhenLoaded:
    case kSoundPlayWhenLoaded:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        Voice_AssignCue(manager, a1, a0);
        if (Voice* voice = Voice_Find(manager, a1))
        {
            if (r.type == kSoundPlay2DWhenLoaded)
                voice->flags |= r.a[2] | kVoiceWaitsForSheet;
            else
            {
                voice->flags |= kVoiceWaitsForSheet;
                voice->position = voice->previousPosition = ReadPosition(&r.a[2]);
                voice->flags |= kVoicePositioned | r.a[5];
            }
        }
        break;
    }
    case kSoundPrepare:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        Voice_StartPaused(manager, a0, a2, r.a[1]);
        break;
    }
    case kSoundResume:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        Voice_Resume(manager, a0);
        break;
    }
    case kSoundStop:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
        {
            if (Playable(*voice))
                Voice_StopFade(voice, a1, a2);
            if ((voice->flags & (kVoiceWaitsForSheet | kVoiceStartedAfterWait)) != 0)
                voice->flags |= kVoiceFinished;
        }
        break;
    }
    case kSoundStopCategory4:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
        {
            Voice& voice = manager->voices[i];
            if (CategoryOf(voice) != 4)
                continue;
            if (Playable(voice))
                Voice_StopFade(&voice, a0, 0);
            if ((voice.flags & (kVoiceWaitsForSheet | kVoiceStartedAfterWait)) != 0)
                voice.flags |= kVoiceFinished;
        }
        break;
    }
    case kSoundVolumeRamp:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            Fader_Program(&voice->volume, SoundRequest_Float(r.a[1]), static_cast<std::int32_t>(r.a[2] & 0xFFFF));
        break;
    }
    case kSoundSetPosition:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            Voice_SetPosition(voice, ReadPosition(&r.a[1]));
        break;
    }
    case kSoundLoadSheet:
        CueSheet_Load(manager, a0);
        break;
    case kSoundReleaseSheet:
    case kSoundForceSheetOut:
        CueSheet_Release(manager, a0, r.type == kSoundForceSheetOut);
        break;
    case kSoundSetPositionRatio:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
        {
            voice->position = ReadPosition(&r.a[1]);
            Voice_SetDistanceRatio(voice, SoundRequest_Float(r.a[4]), true);
        }
        break;
    }
    case kSoundFreeze:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            voice->flags |= kVoiceFrozen | kVoiceWideDistances;
        break;
    }
    case kSoundPauseOne:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            if (Playable(*voice))
                Voice_Pause(voice, a1 != 0, a2);
        break;
    }
    case kSoundPauseAll:
    {
        {
            RecursiveLockGuard guard(&manager->voiceLock);
            const bool includeCategory3 = ModeWord_Test(kModeHalfRate);
            for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
            {
                Voice& voice = manager->voices[i];
                if ((CategoryOf(voice) != 3 || includeCategory3) && Playable(voice))
                    Voice_Pause(&voice, a0 != 0, a1);
            }
        }
        const SoundWorldLinks& links = SoundManager_WorldLinks();
        if (links.bgmPauseStreams != nullptr)
            links.bgmPauseStreams(a0);
        break;
    }
    case kSoundSetPriority:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            Voice_SetPriority(voice, a2, a1);
        break;
    }
    case kSoundSetPriorityOffset:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            Voice_SetPriorityOffset(voice, a1);
        break;
    }
    case kSoundSetControl:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
            if (r.a[1] < static_cast<std::uint32_t>(kSoundControlNames))
                Voice_SetControl(voice, a1, SoundRequest_Float(r.a[2]));
        break;
    }
    case kSoundSetDistances:
    {
        RecursiveLockGuard guard(&manager->voiceLock);
        if (Voice* voice = Voice_Find(manager, a0))
        {
            voice->nearDistance = SoundRequest_Float(r.a[1]);
            voice->farDistance = SoundRequest_Float(r.a[2]);
        }
        break;
    }
    default:
        break;
    }
}

float Occlusion(SoundManager* manager, const Voice& voice)
{
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    float factor = 1.0f;
    if (links.shieldCrossed != nullptr && links.shieldAttenuation != nullptr)
    {
        RecursiveLockGuard guard(&manager->shieldLock);
        for (std::int32_t i = manager->activeShields.head; i >= 0; i = manager->shields[i].links.next)
            if (links.shieldCrossed(manager->shields[i].entity, manager->listenerPosition, voice.position))
                factor *= links.shieldAttenuation(manager->shields[i].entity);
    }
    if (links.boothCrossed != nullptr && links.boothAttenuation != nullptr && links.boothContains != nullptr)
    {
        RecursiveLockGuard guard(&manager->boothLock);
        for (std::int32_t i = manager->activeBooths.head; i >= 0; i = manager->booths[i].links.next)
        {
            void* booth = manager->booths[i].entity;
            std::int32_t priority = 0, preset = 0;
            if (links.boothCrossed(booth, manager->listenerPosition, voice.position) &&
                !links.boothContains(booth, voice.position, &priority, &preset))
                factor *= links.boothAttenuation(booth);
        }
    }
    return factor;
}

void Rooms(SoundManager* manager)
{
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    const bool playerPresent = manager->playerPresent.load(std::memory_order_relaxed) != 0;
    const bool halfRate = ModeWord_Test(kModeHalfRate);
    if (playerPresent)
    {
        const Vec4 raised{manager->playerPoint.x, manager->playerPoint.y + 1.5f, manager->playerPoint.z, 0};
        std::int32_t best = -1, bestPriority = 0;
        if (links.boothContains != nullptr)
        {
            RecursiveLockGuard guard(&manager->boothLock);
            for (std::int32_t i = manager->activeBooths.head; i >= 0; i = manager->booths[i].links.next)
            {
                std::int32_t priority = 0, preset = 0;
                if (links.boothContains(manager->booths[i].entity, raised, &priority, &preset) &&
                    (best < 0 || priority > bestPriority))
                {
                    best = preset;
                    bestPriority = priority;
                }
            }
        }
        manager->boothPreset = best < 0 ? 255 : best;
        manager->duckRequest = 0;
    }
    const bool slow = manager->slowEffect[0] != 0 || manager->slowEffect[1] != 0 || manager->slowEffect[2] != 0 ||
                      manager->slowEffect[3] != 0;
    RecursiveLockGuard guard(&manager->voiceLock);
    for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
    {
        Voice& voice = manager->voices[i];
        const std::uint32_t category = CategoryOf(voice);
        const bool positioned = (voice.flags & kVoicePositioned) != 0;
        const float nearDistance = (voice.flags & kVoiceWideDistances) != 0 ? 5.0f : voice.nearDistance;
        const float farDistance = (voice.flags & kVoiceWideDistances) != 0 ? 100.0f : voice.farDistance;
        if (!playerPresent)
        {
            if (positioned && Playable(voice))
                Voice_Update3D(manager, &voice, manager->listenerPosition, manager->listenerFront, nearDistance,
                               farDistance);
            if (category == 2 || SheetOf(voice.cueId) == 0xA0)
            {
                if (Playable(voice))
                    KitPlayer_SetSendLevel(voice.player, 0, manager->category2Send, 1.0f);
                if ((voice.flags & (kVoiceWaitsForSheet | kVoiceStartedAfterWait)) != 0)
                    manager->duckRequest = 1;
            }
            continue;
        }
        const std::uint32_t cue = static_cast<std::uint32_t>(voice.cueId);
        if (positioned && cue != 0x90010u && cue != 0x9000Bu && cue != 0x6C0005u && Playable(voice))
        {
            if (slow)
            {
                KitPlayer_SetSendLevel(voice.player, 0, 1.0f, 1.0f);
                KitPlayer_SetPairA(voice.player, 0.0f, 1.0f);
                KitPlayer_SetPairB(voice.player, 0.4f, 1.0f);
            }
            else
            {
                float level;
                const bool waitedSpeech = category == 2 && (voice.flags & kVoiceStartedAfterWait) != 0;
                if (manager->boothPreset >= 0 && manager->boothPreset <= 2)
                    level = waitedSpeech ? 0.01f : kRoomSend[manager->boothPreset] * voice.occlusion.current;
                else
                    level = waitedSpeech ? 0.02f : 0.0f;
                if (halfRate)
                    level = 0.0f;
                KitPlayer_SetSendLevel(voice.player, 0, level, 1.0f);
                KitPlayer_SetPairA(voice.player, 0.0f, 1.0f);
                KitPlayer_SetPairB(voice.player, 1.0f, 1.0f);
            }
        }
        if (positioned && Playable(voice))
        {
            const float factor = Occlusion(manager, voice);
            Fader_Program(&voice.occlusion, factor, factor == 0.0f ? 3 : 10);
            Voice_Update3D(manager, &voice, manager->listenerPosition, manager->listenerFront, nearDistance,
                           farDistance);
        }
        if (category == 2 && Playable(voice) && KitPlayer_Status(voice.player) == kKitStatusPlaying &&
            voice.pauseCount == 0)
        {
            KitPlayer_SetSendLevel(voice.player, 0, manager->category2Send, 1.0f);
            if ((voice.flags & (kVoiceWaitsForSheet | kVoiceStartedAfterWait | kVoiceFrozen)) != 0)
                manager->duckRequest = 1;
        }
    }
}

void Duck(SoundManager* manager)
{
    if (ModeWord_Test(kModeHalfRate) || GameFlags_Test(kFlagPlayMix))
        manager->duckRequest = 0;
    Fader& duck = manager->duck;
    if (manager->duckRequest != 0)
    {
        if (duck.target >= 0.55f)
        {
            duck.target = 0.55f;
            duck.steps = 10;
            duck.step = (0.55f - duck.current) * 0.1f;
        }
    }
    else if (duck.target <= 1.0f)
    {
        duck.target = 1.0f;
        duck.steps = 10;
        duck.step = (1.0f - duck.current) * 0.1f;
    }
}

void Voices(SoundManager* manager)
{
    const int inUse = KitPlayerManager_VoicesInUse(AudioBackend_PlayerManager(manager->backend));
    RecursiveLockGuard guard(&manager->voiceLock);
    for (std::int32_t i = manager->activeVoices.head; i >= 0;)
    {
        Voice& voice = manager->voices[i];
        const std::int32_t next = voice.links.next;
        if ((voice.flags & kVoiceWaitsForSheet) != 0 && (voice.flags & kVoiceFinished) == 0 && voice.pauseCount == 0 &&
            Sound_IsBankReady(manager, SheetOf(voice.cueId)))
        {
            RecursiveLockGuard sheets(&manager->sheetLock);
            for (std::int32_t s = manager->activeSheets.head; s >= 0; s = manager->sheets[s].links.next)
            {
                CueSheet& sheet = manager->sheets[s];
                if (sheet.sheetId != SheetOf(voice.cueId))
                    continue;
                if (sheet.state == 2)
                {
                    const std::uint32_t kept = voice.flags & ~(kVoiceWaitsForSheet | kVoiceReserved);
                    const Vec4 position = voice.position;
                    voice.flags &= ~kVoiceReserved;
                    if (Voice_StartCue(manager, &voice, &sheet, voice.cueId, 0))
                    {
                        voice.flags |= (kept & (kVoicePositioned | kVoiceSpeech)) | kVoiceStartedAfterWait;
                        voice.position = voice.previousPosition = position;
                    }
                    else
                        voice.flags |= kVoiceFinished | kVoiceStartedAfterWait;
                    break;
                }
                if (sheet.state == 3)
                    QueueRelease(manager, sheet.sheetId);
            }
        }
        if (inUse >= 70 && voice.priorityBase + voice.priorityOffset < 50 && Playable(voice))
            KitPlayer_Stop(voice.player, 1);
        Voice_Update(manager, &voice);
        bool retire;
        if ((voice.flags & kVoiceWaitsForSheet) != 0)
            retire = (voice.flags & kVoiceFinished) != 0;
        else
        {
            const std::int32_t status = voice.player != nullptr ? KitPlayer_Status(voice.player) : kKitStatusStopped;
            retire = voice.player == nullptr || (voice.flags & kVoiceReserved) != 0 || status == kKitStatusEnded ||
                     status == kKitStatusStopped || (voice.flags & kVoiceFinished) != 0;
        }
        // A voice reserved this frame whose start request is still queued for the next update keeps
        // its reservation: only reservations whose request already ran are given back.
        if (retire && (voice.flags & kVoiceReserved) != 0 && (voice.flags & kVoiceWaitsForSheet) == 0 &&
            Sound_RequestPending(manager, voice.handle))
            retire = false;
        if (retire)
        {
            if ((voice.flags & (kVoiceWaitsForSheet | kVoiceStartedAfterWait)) != 0)
                QueueRelease(manager, SheetOf(voice.cueId));
            SoundSlotList_Remove(&manager->activeVoices, manager->voices, i);
            SoundSlotList_Append(&manager->freeVoices, manager->voices, i);
            if (voice.player == nullptr || (voice.flags & kVoiceReserved) != 0)
            {
                voice.flags &= ~kVoiceReserved;
                voice.handle = kNoVoice;
            }
            else
                Voice_Reset(&voice, false);
        }
        i = next;
    }
}

} // namespace sound_update_cpp

void SoundManager_Update(SoundManager* manager, std::uint32_t threadIndex)
{
    if (manager == nullptr)
        return;
    sound_update_cpp::ChooseMixMode(manager);
    for (Fader& fader : manager->categories)
        Fader_Step(&fader);
    Fader_Step(&manager->duck);
    sound_update_cpp::PlaceListener(manager);
    const std::int32_t dropped = manager->droppedRequests.exchange(0, std::memory_order_relaxed);
    if (dropped > 0)
        Diag_Print("sound: %d requests past the queue's %d were dropped\n", dropped, kSoundRequestCapacity);
    if (SoundManager_IsNotReady(manager) != 0)
    {
        SoundRequest* discard = manager->scratch;
        if (discard != nullptr)
            sound_update_cpp::Drain(manager, discard);
        sched_yield();
        return;
    }
    int worker = Thread_WorkerIndex();
    if (worker < 0 || worker >= kSoundScratchThreads)
        worker = static_cast<int>(threadIndex % kSoundScratchThreads);
    SoundRequest* batch = manager->scratch + static_cast<std::size_t>(worker) * kSoundRequestCapacity;
    const std::int32_t count = manager->scratch != nullptr ? sound_update_cpp::Drain(manager, batch) : 0;
    for (std::int32_t i = 0; i < count; ++i)
        sound_update_cpp::Execute(manager, batch[i]);
    sound_update_cpp::Rooms(manager);
    manager->category2Send = 0.0f;
    sound_update_cpp::Duck(manager);
    sound_update_cpp::Voices(manager);
    {
        RecursiveLockGuard guard(&manager->sheetLock);
        for (std::int32_t s = manager->activeSheets.head; s >= 0; s = manager->sheets[s].links.next)
            CueSheet_FinishLoad(manager, s);
    }
    sched_yield();
    manager->slowEffect[0] = 0;
    manager->slowEffect[1] = 0;
    manager->slowEffect[2] = 0;
    manager->playerPresent.store(0, std::memory_order_relaxed);
    manager->category4Volume = 1.0f;
}
