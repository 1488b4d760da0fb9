#include "app/frame_wiring.h"

#include "app/boot_splash.h"
#include "app/busy_indicators.h"
#include "app/frame_services.h"
#include "app/save_flow.h"
#include "app/scene.h"
#include "app/service_slots.h"
#include "app/startup.h"
#include "core/frame_phase.h"
#include "core/workers.h"
#include "entity/collision_set_manager.h"
#include "game/game_options.h"
#include "game/play_records_service.h"
#include "game/save_data_thread.h"
#include "platform/draw/builtin_textures.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_manager.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/input/pad_poll.h"
#include "render/bucket_passes.h"
#include "render/device/device_reset.h"
#include "render/device/shader_constants.h"
#include "render/stage_render_jobs.h"
#include "render/texture_record.h"
#include "resource/model_resource_manager.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

namespace
{

void InputSetBlocked(bool blocked)
{
    Input_SetSuspended(blocked);
}

void InputManagerUpdate()
{
    if (InputManager* manager = InputManager_Get())
    {
        InputManager_Update(manager, FrameTime_Get().realDt);
    }
}

void InputManagerLateUpdate()
{
    if (InputManager* manager = InputManager_Get())
    {
        InputManager_LateUpdate(manager);
    }
}

void CreateBuiltinTextures()
{
    BuiltinTextures_Create(GameOptions_Get().textLanguage);
}

std::int32_t CreateTextureFromDds(const char* name, std::uint8_t* dds, std::size_t size)
{
    if (size > UINT32_MAX)
    {
        return -1;
    }
    return TextureSlot_CreateFromDdsPatched(name, dds, static_cast<std::uint32_t>(size), 0);
}

bool DeviceIsLost()
{
    return Device_IsLost() != 0;
}

// The coordinate-animation parameter cache of the shader constants: -1 makes every entry reload.
void InvalidateShaderConstants()
{
    std::int32_t* cache = Constants_UvAnimationCache();
    for (int i = 0; i < 32; ++i)
    {
        cache[i] = -1;
    }
}

// One quad of the busy indicators through the device, with its built-in texture.
void DrawBusyQuad(const BusyQuad& quad)
{
    Busy2D_DrawQuad(BuiltinTexture_Get(quad.texture), quad.vertices);
}

void DrawBusyQuadNow(const BusyQuad& quad)
{
    Busy2D_DrawQuadNow(BuiltinTexture_Get(quad.texture), quad.vertices);
}

bool LoaderExists()
{
    return ResourceLoader_Instance() != nullptr;
}

// The idle test alone: the drain runs the update itself when the loader is busy.
bool LoaderIdle()
{
    return ResourceLoader_Idle(ResourceLoader_Instance());
}

// One pass of the loader with the main thread's scratch (the workers are idle during a switch).
void LoaderUpdate()
{
    if (ResourceLoader* loader = ResourceLoader_Instance())
    {
        ResourceLoader_Update(loader, 0);
    }
}

// Requests to enter or leave the collision trees made during the switch take effect before the next
// scene's first frame.
void ApplyCollisionSets()
{
    if (CollisionSetManager* sets = CollisionSetManager_Get())
    {
        if (sets->requestCount.load(std::memory_order_acquire) != 0)
        {
            CollisionSetManager_Apply(sets, 0);
        }
    }
}

// Completion callbacks of resources that finished loading, and the countdown of delayed releases.
void RunModelDeferredWork()
{
    ModelResourceManager_Update(ModelResourceManager_Instance());
}

// The application's save flow takes its next step (its status is read by the screens that began it).
void PollSaveData()
{
    App_PollSaveData();
}

void InputSetPollInProgress(bool polling)
{
    Input_SetPollInProgress(polling);
}

// The save thread's request word: 5, 6 and 11 (writing, clearing) show the saving indicator.
std::int32_t SaveRequestWord()
{
    return SaveData_Control().request.load(std::memory_order_acquire);
}

// The loader's time budget follows the current scene (the boot scenes load with a larger budget).
void LoaderBudgetState(ResourceBudgetState* out)
{
    *out = ResourceBudgetState{};
    out->sceneId = App_CurrentSceneId();
    out->bootMoviePlaying = BootMoviePlaying;
}

// The exposure measurement waits for a sequence manager (-1 none). The manager's blocking state is not
// published yet, so an existing one counts as not blocking.
int SequenceBlocking()
{
    return ServiceSlots_Get(kServiceSlotSequenceManager) != nullptr ? 0 : -1;
}

} // namespace

void FrameWiring_Install()
{
    FrameServices services = FrameServices_Get();
    services.input.setBlocked = &InputSetBlocked;
    services.input.mouseReadAll = &Mouse_ReadAll;
    services.input.keyboardReadAll = &Keyboard_ReadAll;
    services.input.padPollAll = &Pad_PollAll;
    services.input.managerUpdate = &InputManagerUpdate;
    services.input.managerLateUpdate = &InputManagerLateUpdate;
    services.device.isLost = &DeviceIsLost;
    services.device.advanceShaderClock = &Constants_AdvanceTime;
    services.device.shaderClock = &Constants_Time;
    services.device.resetShaderClock = &Constants_ResetTime;
    services.device.invalidateShaderConstants = &InvalidateShaderConstants;
    services.input.setPollInProgress = &InputSetPollInProgress;
    services.loader.loaderExists = &LoaderExists;
    services.loader.loaderIdle = &LoaderIdle;
    services.loader.loaderUpdate = &LoaderUpdate;
    services.loader.runModelDeferredWork = &RunModelDeferredWork;
    services.loader.applyCollisionSets = &ApplyCollisionSets;
    services.game.saveRequestWord = &SaveRequestWord;
    services.game.pollSaveData = &PollSaveData;
    FrameServices_Set(services);
    // Achievements are reported only once start-up has finished.
    Achievement_SetStartupQuery([] { return AppLifecycle_Get().startupFinished != 0; });

    BuiltinTextures_SetOps({&CreateTextureFromDds, &RenderResource_Release});
    ResourceServiceHooks resource = ResourceServices_Get();
    resource.budgetState = &LoaderBudgetState;
    ResourceServices_Set(resource);

    // The render passes of the draw buckets, with the busy indicators drawn last on the display.
    RenderPassHooks passes;
    passes.busyIndicatorsDraw = &BusyIndicators_Draw;
    passes.currentSceneId = &App_CurrentSceneId;
    RenderPasses_Install(passes);
    BusyIndicators_SetDrawer({&Busy2D_Begin, &DrawBusyQuad, &DrawBusyQuadNow});
    StageRenderHooks stage;
    stage.sequenceBlocking = &SequenceBlocking;
    StageRenderJobs_SetHooks(stage);

    Phases_SetPausedQuery(&ModeWord_IsPaused);
    WorkerRenderHooks workerHooks;
    workerHooks.builtinTexturesCreate = &CreateBuiltinTextures;
    workerHooks.builtinTexturesReleaseAll = &BuiltinTextures_ReleaseAll;
    Workers_SetRenderHooks(workerHooks);
}
