// The sound subsystem's long-lived services as the boot makes them: the sound manager (boot step 5,
// service slot 4), the voice command front end and its data (steps 16 and 17, slots 15 and 16), the
// conversation manager (step 42, slot 42) and the talk manager (step 45, slot 45, its frame task in
// phase 36).
//
// What exists of the sound manager so far is its loading: the boot scene asks it to mount the sound
// effect bank ("sound/se%s.par" with the voice-language suffix, mounted as "sound/se"), to look for
// the two stream archives, and to load the sound definitions; it reports ready once those requests
// have finished (a missing bank leaves the game silent, it does not stop the boot). Its output is a
// flag until the audio output joins it; Shutdown stops it.
//
//   BootStep_SoundManager();                                 // "boot_1st"
//   SoundManager_LoadBanks(SoundManager_Get(), "EN");        // "boot", first loading stage
//   SoundManager_LoadDefinitions(SoundManager_Get());        // "boot", second loading stage
//
// Thread contract: main thread (the talk manager's task runs in its phase).
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

class FileRequest;
class SoundDefRequest;

inline constexpr int kServiceSlotSound = 4;
inline constexpr int kServiceSlotVoiceFrontEnd = 15;
inline constexpr int kServiceSlotVoiceData = 16;
inline constexpr int kServiceSlotConversation = 42;
inline constexpr int kServiceSlotTalk = 45;
inline constexpr int kTalkTaskPhase = 36;
inline constexpr int kSoundStreamArchiveCount = 2;

class SoundManager final : public ServiceBase
{
public:
    // Gives back the bank mount and the definitions.
    ~SoundManager() override;
    // 1 while the bank mount or the definitions are still loading.
    std::int32_t GetLoadState() override;
    // Stops the sound output.
    void Shutdown() override;

    FileRequest* effectBank = nullptr;
    SoundDefRequest* definitions = nullptr;
    char streamArchives[kSoundStreamArchiveCount][260] = {};
    bool streamArchivePresent[kSoundStreamArchiveCount] = {};
    bool outputRunning = false;
};

class VoiceCommandFrontEnd final : public ServiceBase
{
};

class VoiceCommandData final : public ServiceBase
{
};

class ConversationManager final : public ServiceBase
{
};

class TalkManager final : public ServiceBase
{
public:
    std::atomic<std::uint32_t> framesRun{0};
};

std::int32_t BootStep_SoundManager();
std::int32_t BootStep_VoiceCommandFrontEnd();
std::int32_t BootStep_VoiceCommandData();
std::int32_t BootStep_ConversationManager();
std::int32_t BootStep_TalkManager();

// The sound manager of its slot, or null.
SoundManager* SoundManager_Get();
// Mounts "sound/se<suffix>.par" as "sound/se" and looks for "sound/stream<suffix>.cpk" and
// "sound/aix.cpk". Once only; nothing for a null manager.
void SoundManager_LoadBanks(SoundManager* manager, const char* voiceSuffix);
// Requests "sound/sounddef.bin". Once only; nothing for a null manager.
void SoundManager_LoadDefinitions(SoundManager* manager);
// The stop routine of the output (also its Shutdown).
void SoundManager_StopOutput(SoundManager* manager);
