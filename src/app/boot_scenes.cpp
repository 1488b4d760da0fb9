#include "app/boot_scenes.h"

#include "app/boot_steps.h"
#include "app/frame_loop.h"
#include "app/language_setup.h"
#include "app/service_slots.h"
#include "game/game_options.h"
#include "platform/draw/builtin_textures.h"
#include "platform/frame/busy_requests.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "resource/archive_kinds.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"
#include "sound/sound_services.h"
#include "ui/ui_services.h"

namespace boot_scenes_cpp
{

constexpr std::int32_t kDatabaseHeap = 10;
constexpr std::uint32_t kDatabaseFlags = 0;
constexpr std::int32_t kCharaHeap = 7;
constexpr std::uint32_t kCharaFlags = 16;
constexpr std::int32_t kSequenceMenuMode = 2;
constexpr std::int32_t kSequenceInvitationMode = 12;

enum BootStall : std::int32_t
{
    kStallService = 1,
    kStallDatabase = 2,
    kStallChara = 4,
    kStallParticles = 8,
};

void ReleaseBootFonts()
{
    FontManager_ReleaseFont(FontManager_Get(), 2);
    FontManager_ReleaseFont(FontManager_Get(), 3);
}

bool RequestFailed(const FileRequest* request)
{
    return request != nullptr && request->IsDone() && !request->Succeeded();
}

// One line for each mount once it has finished, either way.
void LogMount(const FileRequest* request, const char* name, bool* logged)
{
    if (*logged || request == nullptr || !request->IsDone())
        return;
    *logged = true;
    LogWindow_Printf("boot: \"%s\" %s\n", name, request->Succeeded() ? "mounted" : "could not be mounted");
}

// What can never come: said once per cause, so a player or tester sees why the boot stands still.
void LogStall(BootScene* scene, std::uint32_t pending)
{
    const auto once = [scene](std::int32_t cause)
    {
        if ((scene->stallLogged & cause) != 0)
            return false;
        scene->stallLogged |= cause;
        return true;
    };
    for (int step = 1; step <= kBootStepCount; ++step)
    {
        const BootStepRow* row = BootSteps_Row(step);
        const bool stepRan = step <= 5 || (step == 6 ? scene->particleStepDone != 0 : scene->secondStageDone != 0);
        if (stepRan && ServiceSlots_Get(row->slot) == nullptr && once(kStallService))
            LogWindow_Printf("boot: step %d (%s) left slot %d empty; the boot cannot finish\n", step, row->service,
                             row->slot);
    }
    if (RequestFailed(scene->databaseRequest) && once(kStallDatabase))
        LogWindow_Printf("boot: \"db.par\" could not be mounted; the boot cannot finish\n");
    if (RequestFailed(BootServices_Holds().charaMount) && once(kStallChara))
        LogWindow_Printf("boot: \"chara.par\" could not be mounted; the boot cannot finish\n");
    if (scene->particleStepDone != 0 && scene->secondStageDone == 0 && pending == 0 &&
        ParticleShadersReady.load(std::memory_order_acquire) == 0 && once(kStallParticles))
        LogWindow_Printf("boot: the particle shader archive was not built; the boot cannot finish\n");
}

} // namespace boot_scenes_cpp

std::int32_t BootFirstScene::Update()
{
    App_RequestScene(kSceneBoot, 0);
    return 0;
}

Scene* BootFirstScene_Create(std::int32_t argument)
{
    auto* scene = new BootFirstScene(argument);
    if (scene == nullptr)
        return nullptr;
    // Each of the first five services hears OnCreated right after its own step.
    for (int step = 1; step <= 5; ++step)
    {
        BootSteps_Run(step, step);
        BootSteps_CallOnCreated(step, step);
    }
    return scene;
}

BootScene::BootScene(std::int32_t argument) : Scene(kSceneBoot, argument)
{
    Splash_Build(&splashItems, GameOptions_Get().regionCode);
    LogWindow_Printf("boot: splash of %u items for region %u\n", splashItems.count,
                     static_cast<unsigned>(GameOptions_Get().regionCode));
}

BootScene::~BootScene()
{
    Splash_Destroy(&splashItems);
    if (databaseRequest != nullptr)
    {
        ResourceLoader_Release(databaseRequest);
        databaseRequest = nullptr;
    }
    BuiltinTextures_ReleaseBoot();
}

Scene* BootScene_Create(std::int32_t argument)
{
    return new BootScene(argument);
}

void Boot_Load(BootScene* scene)
{
    if (BootMoviePlaying)
        return;
    if (scene->particleStepDone == 0)
    {
        scene->particleStepDone = 1;
        SoundManager_LoadBanks(SoundManager_Get(), Language_VoiceSuffix(GameOptions_Get().voiceLanguage));
        BootSteps_Run(6, 6);
        BootSteps_CallOnCreated(6, 6);
        char path[260];
        if (Path_BuildFromCurrentDir(path, "shader/sh_ptc_all_w32.par") > 0 &&
            ParticleShaderArchive_Request(path) != nullptr)
            LogWindow_Printf("boot: particle shader archive \"shader/sh_ptc_all_w32.par\" requested\n");
        else
            LogWindow_Printf("boot: the particle shader archive could not be requested\n");
        return;
    }
    if (scene->secondStageDone != 0 || ParticleShadersReady.load(std::memory_order_acquire) == 0)
        return;
    scene->secondStageDone = 1;
    // The tables are asked for by their full path under the installation folder, so the archive is
    // mounted by its full path too.
    char path[260];
    if (Path_BuildFromCurrentDir(path, "db.par") > 0)
        scene->databaseRequest =
            ParArchive_RequestMountDevice(path, boot_scenes_cpp::kDatabaseHeap, boot_scenes_cpp::kDatabaseFlags);
    LogWindow_Printf("boot: particle shaders built; \"db.par\" mount %s\n",
                     scene->databaseRequest != nullptr ? "requested" : "could not be requested");
    BootSteps_Run(7, kBootStepCount);
    BootSteps_CallOnCreated(7, kBootStepCount);
    SoundManager_LoadDefinitions(SoundManager_Get());
    BootServiceHolds& holds = BootServices_Holds();
    if (holds.charaMount == nullptr && Path_BuildFromCurrentDir(path, "chara.par") > 0)
        holds.charaMount =
            ParArchive_RequestMount(path, boot_scenes_cpp::kCharaHeap, boot_scenes_cpp::kCharaFlags, nullptr);
    LogWindow_Printf("boot: \"chara.par\" mount %s\n",
                     holds.charaMount != nullptr ? "requested" : "could not be requested");
}

std::int32_t BootScene::Update()
{
    splashDone = Splash_Step(&splashItems);
    Boot_Load(this);

    BootServiceHolds& holds = BootServices_Holds();
    FontManager* fonts = FontManager_Get();
    if (fonts != nullptr && fonts->GetLoadState() == 0 && !holds.fontsAcquired)
    {
        holds.fontsAcquired = true;
        holds.releaseFonts = &boot_scenes_cpp::ReleaseBootFonts;
        FontManager_Acquire(fonts, 2);
        FontManager_Acquire(fonts, 3);
    }
    boot_scenes_cpp::LogMount(databaseRequest, "db.par", &databaseLogged);
    boot_scenes_cpp::LogMount(holds.charaMount, "chara.par", &charaLogged);

    const std::int32_t ready = BootSteps_CountReady();
    ResourceLoader* loader = ResourceLoader_Instance();
    const std::uint32_t pending = loader != nullptr ? ResourceLoader_GetStatus(loader, nullptr) : 0;
    boot_scenes_cpp::LogStall(this, pending);
    if (splashDone == 0)
        return 0;
    if (ready < kBootStepCount || pending != 0)
        BusyIndicator_Request(kBusyLoading);
    if (pending != 0)
        return 0;
    if (holds.charaMount != nullptr && (holds.charaMount->Flags() & kRequestParsed) == 0)
        return 0;
    if (ready < kBootStepCount)
        return 0;
    const std::int32_t mode =
        App_Invitation().pending != 0 ? boot_scenes_cpp::kSequenceInvitationMode : boot_scenes_cpp::kSequenceMenuMode;
    LogWindow_Printf("boot: %d services ready, loader idle; scene \"sequence\" requested (argument %d)\n", ready, mode);
    App_RequestScene(kSceneSequence, mode);
    return 0;
}

void BootScenes_Register()
{
    SceneTable_SetCreate(kSceneBootFirst, &BootFirstScene_Create);
    SceneTable_SetCreate(kSceneBoot, &BootScene_Create);
}
