// Cue sheets and voices of the sound manager: loading ".csb" sheets by reference with the per-cue
// controls and distances the game adds to the kit's data, and the voice operations the update runs
// (start, pause, stop, 3D placement and the final volume).
//
//   CueSheet_Load(manager, 0x30);                       // type 14: one more reference
//   std::int32_t h = Voice_StartNew(manager, 0x30000D, 0);
//   Voice_Update3D(manager, voice, listener, front, 7.0f, 30.0f);
//   Voice_Update(manager, voice);
//
// Thread contract: the update's thread, under the manager's cue-sheet and voice locks as noted.
#pragma once

#include "sound/sound_manager.h"

#include <cstdint>

// Cue sheets (cue-sheet lock).
int CueSheet_Load(SoundManager* manager, std::int32_t sheetId);
int CueSheet_BeginLoad(SoundManager* manager, std::int32_t slot, const char* name, std::int32_t sheetId, bool hasCpk);
void CueSheet_FinishLoad(SoundManager* manager, std::int32_t slot);
void CueSheet_Release(SoundManager* manager, std::int32_t sheetId, bool force);
void CueSheet_Unload(SoundManager* manager, std::int32_t slot);
// Parses a cue text such as "near-10,far-50,#x" into near and far (unchanged when absent); the
// copy is cut to the 2 KB working buffer.
void CueText_ParseDistances(const char* text, std::size_t length, float* nearDistance, float* farDistance);
// The control mask of a list of control names (prefix match against the 15 names in index order).
std::uint16_t CueControls_Mask(const char* const* names, int count);

// Voices (voice lock).
Voice* Voice_Find(SoundManager* manager, std::int32_t handle);
std::int32_t Voice_StartNew(SoundManager* manager, std::int32_t cueId, std::int32_t fadeSteps);
int Voice_StartReserved(SoundManager* manager, std::int32_t cueId, std::int32_t handle, std::int32_t fadeSteps);
void Voice_AssignCue(SoundManager* manager, std::int32_t handle, std::int32_t cueId);
void Voice_StartPaused(SoundManager* manager, std::int32_t cueId, std::int32_t handle, std::uint32_t flags);
void Voice_Resume(SoundManager* manager, std::int32_t handle);
bool Voice_StartCue(SoundManager* manager, Voice* voice, CueSheet* sheet, std::int32_t cueId, std::int32_t fadeSteps);
void Voice_Pause(Voice* voice, bool pause, std::int32_t fadeSteps);
void Voice_StopFade(Voice* voice, std::int32_t fadeSteps, std::int32_t immediate);
void Voice_SetPosition(Voice* voice, const Vec4& position);
void Voice_SetControl(Voice* voice, std::int32_t index, float value);
void Voice_SetDistanceRatio(Voice* voice, float ratio, bool mark);
void Voice_SetPriority(Voice* voice, std::int32_t offset, std::int32_t base);
void Voice_SetPriorityOffset(Voice* voice, std::int32_t offset);
void Voice_SetPan(Voice* voice, float azimuth);
void Voice_ApplyNearBoost(SoundManager* manager, Voice* voice, bool enable);
int Sound_SetNearBoost(SoundManager* manager, std::int32_t handle, bool enable);
void Voice_Reset(Voice* voice, bool stop);
void Voice_Update(SoundManager* manager, Voice* voice);
void Voice_Update3D(SoundManager* manager, Voice* voice, const Vec4& listener, const Vec4& front, float nearDistance,
                    float farDistance);
// The distance ratio of a distance (linear for "DISTANCE" cues, else logarithmic); near >= far, or a
// logarithmic span of 1 or less, gives 0 up to near and 1 beyond.
float Voice_DistanceRatio(float distance, float nearDistance, float farDistance, bool linear);
// The azimuth in degrees of a direction against the listener's front, in 16-bit angle units.
float Voice_Azimuth(const Vec4& toVoice, const Vec4& front);
// Doppler cents for the listener's and the voice's speeds toward each other (units per update).
float Voice_DopplerCents(float listenerSpeed, float voiceSpeed);
