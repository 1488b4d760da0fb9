#include "sound/sound_services.h"

#include "core/heap.h"
#include "core/service_table.h"
#include "platform/file_api.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"
#include "resource/sound_data_files.h"

#include <cstdio>

namespace sound_services_cpp
{

void TalkTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<TalkManager*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

bool Loading(const FileRequest* request)
{
    return request != nullptr && !request->IsDone();
}

HRESULT StartOutput(ServiceBase* service)
{
    static_cast<SoundManager*>(service)->outputRunning = true;
    return S_OK;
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

SoundManager::~SoundManager()
{
    SoundManager_StopOutput(this);
    if (effectBank != nullptr)
        ResourceLoader_Release(effectBank);
    if (definitions != nullptr)
        ResourceLoader_Release(definitions);
}

std::int32_t SoundManager::GetLoadState()
{
    return sound_services_cpp::Loading(effectBank) || sound_services_cpp::Loading(definitions) ? 1 : 0;
}

void SoundManager::Shutdown()
{
    SoundManager_StopOutput(this);
}

std::int32_t BootStep_SoundManager()
{
    return Services_RunBootStep(kServiceSlotSound, &sound_services_cpp::New<SoundManager>,
                                &sound_services_cpp::StartOutput);
}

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

SoundManager* SoundManager_Get()
{
    return static_cast<SoundManager*>(ServiceSlots_Get(kServiceSlotSound));
}

void SoundManager_LoadBanks(SoundManager* manager, const char* voiceSuffix)
{
    if (manager == nullptr || manager->effectBank != nullptr)
        return;
    char path[260];
    if (Path_BuildFromCurrentDir(path, "sound/se%s.par", voiceSuffix) > 0)
        manager->effectBank = ParArchive_RequestMount(path, kHeapSound, 0, "sound/se");
    const char* const streams[kSoundStreamArchiveCount] = {"sound/stream%s.cpk", "sound/aix.cpk"};
    for (int i = 0; i < kSoundStreamArchiveCount; ++i)
    {
        char name[260];
        std::snprintf(name, sizeof name, streams[i], voiceSuffix);
        if (Path_BuildFromCurrentDir(manager->streamArchives[i], "%s", name) > 0)
            manager->streamArchivePresent[i] = File_Exists(manager->streamArchives[i]) != 0;
    }
    LogWindow_Printf("sound: bank \"sound/se%s.par\" requested, stream archives %s and %s\n", voiceSuffix,
                     manager->streamArchivePresent[0] ? "present" : "absent",
                     manager->streamArchivePresent[1] ? "present" : "absent");
}

void SoundManager_LoadDefinitions(SoundManager* manager)
{
    if (manager == nullptr || manager->definitions != nullptr)
        return;
    char path[260];
    if (Path_BuildFromCurrentDir(path, "sound/sounddef.bin") > 0)
        manager->definitions = SoundDef_Request(path);
}

void SoundManager_StopOutput(SoundManager* manager)
{
    if (manager != nullptr)
        manager->outputRunning = false;
}
