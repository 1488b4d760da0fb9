// The sound subsystem's long-lived services as the boot makes them: the sound manager (boot step 5,
// service slot 4, in sound/sound_manager.h), the voice command front end and its data (steps 16 and
// 17, slots 15 and 16), the conversation manager (step 42, slot 42) and the talk manager (step 45,
// slot 45, its frame task in phase 36).
//
//   BootStep_SoundManager();                                 // "boot_1st"
//   BootStep_TalkManager();                                  // "boot"
//
// Thread contract: main thread (the talk manager's task runs in its phase).
#pragma once

#include "core/service_base.h"
#include "sound/sound_manager.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotVoiceFrontEnd = 15;
inline constexpr int kServiceSlotVoiceData = 16;
inline constexpr int kServiceSlotConversation = 42;
inline constexpr int kServiceSlotTalk = 45;
inline constexpr int kTalkTaskPhase = 36;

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

std::int32_t BootStep_VoiceCommandFrontEnd();
std::int32_t BootStep_VoiceCommandData();
std::int32_t BootStep_ConversationManager();
std::int32_t BootStep_TalkManager();
