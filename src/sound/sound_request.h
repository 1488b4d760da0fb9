// The sound request interface: the only way the rest of the game makes, changes and asks about
// sounds. Builders fill one request and push it to the sound manager (it runs in the next update);
// those that hand back a VoiceHandle reserve the voice at once on the caller's thread, so the handle
// can be named in later requests of the same frame. Queries read the manager's tables under its locks.
//
//   Sound_LoadBank(0x30);                                  // then wait for Sound_IsBankReadyGlobal
//   std::int32_t h = -1;
//   Sound_Play(0x30000D, position, 1.0f, 0, &h);
//   Sound_SetVolume(h, 0.5f);
//   if (Sound_GetOwnerStatusGlobal(h) == 2) ...             // playing
//
// Every builder goes to the global manager (slot 4) and does nothing without one (returns -1 for the
// handle builders, 0 otherwise). Cue -1 means no sound: the play builders return -1.
// Thread contract: any thread.
#pragma once

#include "core/vec4.h"
#include "sound/sound_manager.h"

#include <cstdint>

std::int32_t Sound_Play(std::int32_t cueId, const Vec4& position, float volume, std::uint32_t flags, std::int32_t* out);
std::int32_t Sound_Play2D(std::int32_t cueId, std::int32_t fadeSteps, std::uint32_t flags, std::int32_t* out);
std::int32_t Sound_PlayWhenLoaded(std::int32_t cueId, const Vec4& position, std::int32_t* out);
std::int32_t Sound_Play2DWhenLoaded(std::int32_t cueId, std::int32_t* out);
// `out` is required (-1 and nothing queued without it).
std::int32_t Sound_Prepare(std::int32_t cueId, std::uint32_t flags, std::int32_t* out);
std::int32_t Sound_ResumePrepared(std::int32_t handle);
std::int32_t Sound_Stop(std::int32_t handle, std::int32_t fadeSteps, std::int32_t immediate);
std::int32_t Sound_StopCategory4();
std::int32_t Sound_SetVolume(std::int32_t handle, float volume);
std::int32_t Sound_SetPosition(std::int32_t handle, const Vec4& position);
std::int32_t Sound_LoadBank(std::int32_t sheetId);
std::int32_t Sound_ReleaseBank(std::int32_t sheetId);
std::int32_t Sound_SetPositionAttenuated(std::int32_t handle, const Vec4& position, float ratio);
std::int32_t Sound_FreezePosition(std::int32_t handle);
std::int32_t Sound_Pause(std::int32_t handle, std::int32_t pause);
std::int32_t Sound_PauseAll(std::int32_t pause, std::int32_t fadeSteps);
std::int32_t Sound_QueueType21(std::int32_t handle);
std::int32_t Sound_SetControl(std::int32_t handle, std::int32_t index, float value);
std::int32_t Sound_SetDistances(std::int32_t handle, float nearDistance, float farDistance);

// 5 while its start request is queued, 6 while it waits for its sheet, 4 reserved or without a
// player, else the kit player's status (2 playing, 3 ended, 0 stopped); -1 for no such voice.
std::int32_t Sound_GetOwnerStatus(SoundManager* manager, std::int32_t handle);
bool Sound_IsPlaying(SoundManager* manager, std::int32_t handle);
bool Sound_IsLooping(SoundManager* manager, std::int32_t handle);
bool Sound_IsMarked(SoundManager* manager, std::int32_t handle);
// True for a sheet without a definition, or one loaded or failed.
bool Sound_IsBankReady(SoundManager* manager, std::int32_t sheetId);
std::int32_t Sound_GetBankState(SoundManager* manager, std::int32_t sheetId);
std::int32_t Sound_StopById(SoundManager* manager, std::int32_t cueId);
std::int32_t Sound_GetOwnerStatusGlobal(std::int32_t handle);
bool Sound_IsPlayingGlobal(std::int32_t handle);
bool Sound_IsLoopingGlobal(std::int32_t handle);
bool Sound_IsBankReadyGlobal(std::int32_t sheetId);
std::int32_t Sound_GetBankStateGlobal(std::int32_t sheetId);
// Whether a queued start request names the handle (types 2, 3, 5, 7 in a1; type 8 in a2).
bool Sound_RequestPending(SoundManager* manager, std::int32_t handle);
