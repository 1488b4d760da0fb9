#include "sound/sound_services.h"

#include "core/service_table.h"

namespace sound_services_cpp
{

void TalkTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<TalkManager*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

HRESULT AddTalkTask(ServiceBase* service)
{
    return ServiceBase_AddFrameTask(service, kTalkTaskPhase, &TalkTask) ? S_OK : E_FAIL;
}

template <typename T>
ServiceBase* New()
{
    return new T;
}

} // namespace sound_services_cpp

std::int32_t BootStep_VoiceCommandFrontEnd()
{
    return Services_RunBootStep(kServiceSlotVoiceFrontEnd, &sound_services_cpp::New<VoiceCommandFrontEnd>, nullptr);
}

std::int32_t BootStep_VoiceCommandData()
{
    return Services_RunBootStep(kServiceSlotVoiceData, &sound_services_cpp::New<VoiceCommandData>, nullptr);
}

std::int32_t BootStep_ConversationManager()
{
    return Services_RunBootStep(kServiceSlotConversation, &sound_services_cpp::New<ConversationManager>, nullptr);
}

std::int32_t BootStep_TalkManager()
{
    return Services_RunBootStep(kServiceSlotTalk, &sound_services_cpp::New<TalkManager>,
                                &sound_services_cpp::AddTalkTask);
}
