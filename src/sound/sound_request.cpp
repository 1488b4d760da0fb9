#include "sound/sound_request.h"

#include "host/media/audio_kit.h"
#include "sound/cue_sheets.h"

namespace sound_request_cpp
{

std::int32_t Push(std::uint8_t type, std::initializer_list<std::uint32_t> words)
{
    SoundManager* manager = SoundManager_Get();
    if (manager == nullptr)
        return 0;
    SoundRequest request{};
    int i = 0;
    for (std::uint32_t word : words)
        request.a[i++] = word;
    request.type = type;
    return SoundManager_PushRequest(manager, request);
}

std::uint32_t U(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

std::uint32_t F(float value)
{
    return SoundRequest_FloatBits(value);
}

std::int32_t Reserve(std::int32_t cueId, std::int32_t check)
{
    return SoundManager_AllocVoiceHandle(SoundManager_Get(), cueId, check);
}

} // namespace sound_request_cpp

std::int32_t Sound_Play(std::int32_t cueId, const Vec4& position, float volume, std::uint32_t flags, std::int32_t* out)
{
    using namespace sound_request_cpp;
    if (cueId == kNoCue)
        return -1;
    if (out != nullptr)
    {
        *out = Reserve(cueId, 1);
        return Push(kSoundStartReserved3D, {U(cueId), U(*out), F(position.x), F(position.y), F(position.z), flags});
    }
    return Push(kSoundPlay3D, {U(cueId), F(position.x), F(position.y), F(position.z), F(volume), flags});
}

std::int32_t Sound_Play2D(std::int32_t cueId, std::int32_t fadeSteps, std::uint32_t flags, std::int32_t* out)
{
    using namespace sound_request_cpp;
    if (cueId == kNoCue)
        return -1;
    if (out != nullptr)
    {
        *out = Reserve(cueId, 1);
        return Push(kSoundStartReserved2D, {U(cueId), U(*out), U(fadeSteps), flags});
    }
    return Push(kSoundPlay2D, {U(cueId), U(fadeSteps), flags});
}

std::int32_t Sound_PlayWhenLoaded(std::int32_t cueId, const Vec4& position, std::int32_t* out)
{
    using namespace sound_request_cpp;
    if (cueId == kNoCue)
        return -1;
    if (out != nullptr)
    {
        *out = Reserve(cueId, 0);
        return Push(kSoundPlayWhenLoaded, {U(cueId), U(*out), F(position.x), F(position.y), F(position.z), 0});
    }
    return Push(kSoundPlayWhenLoadedNoHandle, {U(cueId), F(position.x), F(position.y), F(position.z), 0, 0});
}

std::int32_t Sound_Play2DWhenLoaded(std::int32_t cueId, std::int32_t* out)
{
    using namespace sound_request_cpp;
    if (cueId == kNoCue)
        return -1;
    if (out != nullptr)
    {
        *out = Reserve(cueId, 0);
        return Push(kSoundPlay2DWhenLoaded, {U(cueId), U(*out), kVoiceSpeech});
    }
    return Push(kSoundPlay2DWhenLoadedNoHandle, {U(cueId), 0, kVoiceSpeech});
}

std::int32_t Sound_Prepare(std::int32_t cueId, std::uint32_t flags, std::int32_t* out)
{
    using namespace sound_request_cpp;
    if (out == nullptr)
        return -1;
    *out = Reserve(cueId, 1);
    return Push(kSoundPrepare, {U(cueId), flags, U(*out)});
}

std::int32_t Sound_ResumePrepared(std::int32_t handle)
{
    return sound_request_cpp::Push(kSoundResume, {sound_request_cpp::U(handle)});
}

std::int32_t Sound_Stop(std::int32_t handle, std::int32_t fadeSteps, std::int32_t immediate)
{
    using namespace sound_request_cpp;
    return Push(kSoundStop, {U(handle), U(fadeSteps), U(immediate)});
}

std::int32_t Sound_StopCategory4()
{
    return sound_request_cpp::Push(kSoundStopCategory4, {0});
}

std::int32_t Sound_SetVolume(std::int32_t handle, float volume)
{
    using namespace sound_request_cpp;
    return Push(kSoundVolumeRamp, {U(handle), F(volume), 0});
}

std::int32_t Sound_SetPosition(std::int32_t handle, const Vec4& position)
{
    using namespace sound_request_cpp;
    return Push(kSoundSetPosition, {U(handle), F(position.x), F(position.y), F(position.z)});
}

std::int32_t Sound_LoadBank(std::int32_t sheetId)
{
    return sound_request_cpp::Push(kSoundLoadSheet, {sound_request_cpp::U(sheetId)});
}

std::int32_t Sound_ReleaseBank(std::int32_t sheetId)
{
    return sound_request_cpp::Push(kSoundReleaseSheet, {sound_request_cpp::U(sheetId)});
}

std::int32_t Sound_SetPositionAttenuated(std::int32_t handle, const Vec4& position, float ratio)
{
    using namespace sound_request_cpp;
    return Push(kSoundSetPositionRatio, {U(handle), F(position.x), F(position.y), F(position.z), F(ratio)});
}

std::int32_t Sound_FreezePosition(std::int32_t handle)
{
    return sound_request_cpp::Push(kSoundFreeze, {sound_request_cpp::U(handle)});
}

std::int32_t Sound_Pause(std::int32_t handle, std::int32_t pause)
{
    using namespace sound_request_cpp;
    return Push(kSoundPauseOne, {U(handle), U(pause), 0});
}

std::int32_t Sound_PauseAll(std::int32_t pause, std::int32_t fadeSteps)
{
    using namespace sound_request_cpp;
    return Push(kSoundPauseAll, {U(pause), U(fadeSteps)});
}

std::int32_t Sound_QueueType21(std::int32_t handle)
{
    using namespace sound_request_cpp;
    return Push(kSoundSetPriority, {U(handle), 50, 0});
}

std::int32_t Sound_SetControl(std::int32_t handle, std::int32_t index, float value)
{
    using namespace sound_request_cpp;
    return Push(kSoundSetControl, {U(handle), U(index), F(value)});
}

std::int32_t Sound_SetDistances(std::int32_t handle, float nearDistance, float farDistance)
{
    using namespace sound_request_cpp;
    return Push(kSoundSetDistances, {U(handle), F(nearDistance), F(farDistance)});
}

bool Sound_RequestPending(SoundManager* manager, std::int32_t handle)
{
    if (manager == nullptr || handle == kNoVoice)
        return false;
    RecursiveLockGuard guard(&manager->requestLock);
    const std::uint64_t word = manager->requestCount.load(std::memory_order_acquire);
    std::uint32_t count = static_cast<std::uint32_t>(word >> 32);
    if (count > static_cast<std::uint32_t>(kSoundRequestCapacity))
        count = kSoundRequestCapacity;
    const std::uint32_t wanted = static_cast<std::uint32_t>(handle);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const SoundRequest& r = manager->queue[i];
        const std::uint8_t type = __atomic_load_n(&r.type, __ATOMIC_ACQUIRE);
        const std::uint32_t a1 = __atomic_load_n(&r.a[1], __ATOMIC_RELAXED);
        const std::uint32_t a2 = __atomic_load_n(&r.a[2], __ATOMIC_RELAXED);
        if (((type == kSoundStartReserved2D || type == kSoundStartReserved3D || type == kSoundPlay2DWhenLoaded ||
              type == kSoundPlayWhenLoaded) &&
             a1 == wanted) ||
            (type == kSoundPrepare && a2 == wanted))
            return true;
    }
    return false;
}

std::int32_t Sound_GetOwnerStatus(SoundManager* manager, std::int32_t handle)
{
    if (manager == nullptr)
        return -1;
    if (Sound_RequestPending(manager, handle))
        return 5;
    RecursiveLockGuard guard(&manager->voiceLock);
    Voice* voice = Voice_Find(manager, handle);
    if (voice == nullptr)
        return -1;
    if ((voice->flags & kVoiceWaitsForSheet) != 0)
        return 6;
    if (voice->player == nullptr || (voice->flags & kVoiceReserved) != 0)
        return 4;
    return KitPlayer_Status(voice->player);
}

bool Sound_IsPlaying(SoundManager* manager, std::int32_t handle)
{
    if (manager == nullptr)
        return false;
    RecursiveLockGuard guard(&manager->voiceLock);
    Voice* voice = Voice_Find(manager, handle);
    return voice != nullptr && voice->player != nullptr && (voice->flags & kVoiceReserved) == 0 &&
           KitPlayer_Status(voice->player) == kKitStatusPlaying;
}

bool Sound_IsLooping(SoundManager* manager, std::int32_t handle)
{
    if (manager == nullptr)
        return false;
    RecursiveLockGuard guard(&manager->voiceLock);
    Voice* voice = Voice_Find(manager, handle);
    return voice != nullptr && (voice->flags & kVoiceLoops) != 0;
}

bool Sound_IsMarked(SoundManager* manager, std::int32_t handle)
{
    if (manager == nullptr)
        return false;
    RecursiveLockGuard guard(&manager->voiceLock);
    Voice* voice = Voice_Find(manager, handle);
    return voice != nullptr && (voice->flags & kVoiceSpeech) != 0;
}

bool Sound_IsBankReady(SoundManager* manager, std::int32_t sheetId)
{
    if (manager == nullptr || SoundDef_IndexOf(manager, sheetId) < 0)
        return true;
    RecursiveLockGuard guard(&manager->sheetLock);
    for (std::int32_t i = manager->activeSheets.head; i >= 0; i = manager->sheets[i].links.next)
        if (manager->sheets[i].sheetId == sheetId)
            return manager->sheets[i].state == 2 || manager->sheets[i].state == 3;
    return false;
}

std::int32_t Sound_GetBankState(SoundManager* manager, std::int32_t sheetId)
{
    if (manager == nullptr || SoundDef_IndexOf(manager, sheetId) < 0)
        return 0;
    RecursiveLockGuard guard(&manager->sheetLock);
    for (std::int32_t i = manager->activeSheets.head; i >= 0; i = manager->sheets[i].links.next)
        if (manager->sheets[i].sheetId == sheetId)
            return manager->sheets[i].state;
    return 0;
}

std::int32_t Sound_StopById(SoundManager* manager, std::int32_t cueId)
{
    if (manager == nullptr)
        return 0;
    RecursiveLockGuard guard(&manager->voiceLock);
    for (std::int32_t i = manager->activeVoices.head; i >= 0; i = manager->voices[i].links.next)
    {
        Voice& voice = manager->voices[i];
        if (voice.cueId == cueId && voice.player != nullptr && (voice.flags & kVoiceReserved) == 0)
            KitPlayer_Stop(voice.player, 0);
    }
    return 1;
}

std::int32_t Sound_GetOwnerStatusGlobal(std::int32_t handle)
{
    return Sound_GetOwnerStatus(SoundManager_Get(), handle);
}

bool Sound_IsPlayingGlobal(std::int32_t handle)
{
    return Sound_IsPlaying(SoundManager_Get(), handle);
}

bool Sound_IsLoopingGlobal(std::int32_t handle)
{
    return Sound_IsLooping(SoundManager_Get(), handle);
}

bool Sound_IsBankReadyGlobal(std::int32_t sheetId)
{
    return Sound_IsBankReady(SoundManager_Get(), sheetId);
}

std::int32_t Sound_GetBankStateGlobal(std::int32_t sheetId)
{
    return Sound_GetBankState(SoundManager_Get(), sheetId);
}
