// The background-music and scene-sound manager of a stage: two base music slots a new piece
// alternates between, two alt slots for layered or situational music, eight faders that load a
// cue's sheet, start it prepared, release it and stop it with a fade, and a queue of authored-scene
// sounds of which at most five play at once. Every sound action is a request to the sound manager.
//
//   BgmManager* bgm = BgmManager_Create();                  // stage start (phase-32 task)
//   BGMStart(bgm, 0x120000);                                // the script's Sequence.BGMStart
//   BGMAltStop(bgm, 30, 0xD90000, 0);                       // stops with fade 10, starts 0xD80000
//   BgmManager_Destroy(bgm);                                // stage end
//
// Thread contract: the script, the scene players and the update may run in different phases; the
// scene lock guards the scene lists and the fader lock the faders; the slot words are plain.
#pragma once

#include "core/lock.h"
#include "core/service_base.h"
#include "sound/sound_manager.h"

#include <cstdint>

struct KitPlayer;

inline constexpr int kBgmTaskPhase = 32;
inline constexpr int kBgmSceneNodes = 256;
inline constexpr int kBgmFaders = 8;
inline constexpr int kBgmStreamOwners = 3;
inline constexpr int kBgmScenePlaying = 5;

struct SceneSoundRecord
{
    std::int32_t cueId;
    float startTime;
    std::uint32_t ids[4];
    std::int32_t handle = kNoVoice;
    std::uint32_t orderKey;
    std::uint8_t mark;
    std::uint8_t keep;
};

struct BgmSceneNode
{
    SoundListLinks links;
    SceneSoundRecord* record = nullptr;
    std::int32_t value = 0;
};

struct BgmFader
{
    SoundListLinks links;
    std::int32_t handle = kNoVoice;
    std::int32_t cueId = kNoCue;
    std::int32_t value = 0;
    std::int32_t state = 0; // 0 idle, 1 waiting for the sheet, 2 prepared, 3 playing
};

struct BgmStreamOwner
{
    std::uint32_t pauseWord = 0;
    KitPlayer* streamPlayer = nullptr;
};

class BgmManager final : public ServiceBase
{
public:
    // Stops every fader's voice at once and gives back their sheets.
    ~BgmManager() override;

    std::int32_t currentBase = 0;
    std::int32_t base[2] = {kNoCue, kNoCue};
    std::int32_t alt[2] = {kNoCue, kNoCue};
    BgmSceneNode nodes[kBgmSceneNodes];
    SoundSlotList freeNodes, waiting, playing;
    RecursiveLock sceneLock;
    RecursiveLock faderLock;
    BgmStreamOwner* streamOwners[kBgmStreamOwners] = {};
    BgmFader faders[kBgmFaders];
    SoundSlotList freeFaders, activeFaders;
};

// Made, initialised and linked as the sound manager's stream pauser; null when memory runs out.
BgmManager* BgmManager_Create();
void BgmManager_Destroy(BgmManager* manager);
// The stage's manager, or null.
BgmManager* BgmManager_Get();
std::int32_t BgmManager_Init(BgmManager* manager);
void BgmManager_StartCue(BgmManager* manager, std::int32_t cueId, std::int32_t value);
void BgmManager_StopCue(BgmManager* manager, std::int32_t cueId, std::int32_t fadeSteps, std::int32_t immediate);
void BGMStart(BgmManager* manager, std::int32_t cueId);
void BGMBaseStop(BgmManager* manager, std::int32_t fadeSteps);
void BGMStop(BgmManager* manager, std::int32_t fadeSteps);
void BGMAltStart(BgmManager* manager, std::int32_t cueId);
void BGMAltStop(BgmManager* manager, std::int32_t fadeSteps, std::int32_t cueId, std::int32_t noFollow);
void BgmManager_StopSituational(BgmManager* manager);
void BgmManager_QueueSceneSound(BgmManager* manager, SceneSoundRecord* record, std::int32_t value);
void BgmManager_CancelSceneSound(BgmManager* manager, const SceneSoundRecord* record);
std::int32_t BgmManager_AreSceneSoundsReady(BgmManager* manager);
void BgmManager_MarkSceneSounds(BgmManager* manager, std::int32_t value);
void BgmManager_AddStreamOwner(BgmManager* manager, BgmStreamOwner* owner);
void BgmManager_RemoveStreamOwner(BgmManager* manager, BgmStreamOwner* owner);
void BgmManager_PauseStreams(BgmManager* manager, std::int32_t pause);
void BgmManager_MuteStreams(BgmManager* manager);
// The phase-32 task.
void BgmManager_Update(BgmManager* manager);
