#include "app/startup.h"

#include "ai/rootchip/root_chip_table.h"
#include "animation/animation_player.h"
#include "animation/motion_id_flag_table.h"
#include "animation/motion_track.h"
#include "app/app_shell.h"
#include "app/boot_scenes.h"
#include "app/frame_loop.h"
#include "app/frame_services.h"
#include "app/frame_time.h"
#include "app/frame_wiring.h"
#include "app/input_wiring.h"
#include "app/install_scene.h"
#include "app/language_setup.h"
#include "app/scene.h"
#include "app/selector_scene.h"
#include "app/window_proc.h"
#include "core/heap.h"
#include "core/node_pool.h"
#include "core/platform_init.h"
#include "core/process_list.h"
#include "core/program_ids.h"
#include "core/workers.h"
#include "entity/object_pool_service.h"
#include "game/game_flags.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "game/locale_state.h"
#include "game/save_data_thread.h"
#include "host/process/process.h"
#include "host/window/window.h"
#include "net/platform_state.h"
#include "net/steam_wrapper.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/matrix_stack.h"
#include "platform/draw/render_frame.h"
#include "platform/format.h"
#include "platform/log_window.h"
#include "render/device/device_lifecycle.h"
#include "render/device/render_target_set.h"
#include "render/model/mesh_loader.h"
#include "render/motion_player_resource.h"
#include "render/particle_shader_set.h"
#include "render/shader_module.h"
#include "render/texture_record.h"
#include "resource/resource_services.h"

namespace
{

constexpr std::uint32_t kDefaultWidth = 1024;
constexpr std::uint32_t kDefaultHeight = 768;
constexpr std::uint32_t kWindowModeFullScreen = 0;
constexpr std::uint32_t kWindowModeKeepWindow = 2;
constexpr std::uint32_t kDeviceCreationWord = 256; // adapter 0, device type HAL

AppLifecycle g_lifecycle;

// The step that stopped start-up, for the log.
HRESULT Fail(int step, const char* what, HRESULT result)
{
    LogWindow_Printf("start-up step %d: %s failed (0x%08X)\n", step, what, static_cast<unsigned>(result));
    return result;
}

void SetDeviceFrameInterval(std::int32_t interval)
{
    Device_SetFrameInterval(interval);
}

// A texture request's DDS image (its own buffer, which the slot creation may patch in place).
std::int32_t CreateTextureSlotFromDds(const char* name, void* image, std::uint32_t size, std::int32_t group)
{
    return TextureSlot_CreateFromDdsPatched(name, static_cast<std::uint8_t*>(image), size,
                                            static_cast<std::uint32_t>(group));
}

// The device's share of the frame: its per-frame reset, the frame interval, the back buffer and the
// present with the lost-device handling; and the device side of the loader's particle shaders. (The
// bucket passes and the frame renderer's device hooks come with FrameWiring_Install.)
void WireDeviceServices()
{
    FrameServices services = FrameServices_Get();
    services.device.frameReset = &Device_FrameReset;
    services.device.setFrameInterval = &SetDeviceFrameInterval;
    services.device.setBackBufferTarget = &Device_SetBackBufferTarget;
    services.device.frameUpdate = &Device_FrameUpdate;
    services.loader.flushObjectPools = &ObjectPools_FlushService;
    FrameServices_Set(services);

    // The particle shader archive that the boot loads builds its shaders on the device; texture
    // requests make and release their slots in the render layer's texture table.
    ResourceServiceHooks resource = ResourceServices_Get();
    // The archive loads its programs in order; they take the shader set's particle slots.
    resource.particleLoadPixelShader = [](std::int32_t i)
    { return ShaderSet_LoadParticlePixel(kParticlePixelFirstSlot + i); };
    resource.particleLoadVertexShader = [](std::int32_t i)
    { return ShaderSet_LoadParticleVertex(kParticleVertexFirstSlot + i); };
    resource.textureSlotCreateFromDds = &CreateTextureSlotFromDds;
    resource.textureSlotRelease = &RenderResource_Release;
    ResourceServices_Set(resource);
    // Model requests are built by the mesh loader, and model objects find their models in the table.
    MeshLoader_InstallModelWorker();
    // Motion-player objects make their players in the animation layer.
    MotionPlayerOps players;
    players.create = [](const void* animation, std::int32_t channel) -> void*
    { return MotionPlayer_Create(animation, channel); };
    players.setState = [](void* player, const MotionPlayerState& state)
    {
        AnimationPlayerState& to = static_cast<AnimationPlayer*>(player)->state;
        to.motionIndex = state.motionIndex;
        to.loopFlag = state.loopFlag;
        to.startTime = state.startTime;
    };
    players.release = [](void* player) { AnimationPlayer_Release(static_cast<AnimationPlayer*>(player)); };
    players.motionEntry = &AnimationPlayer_MotionEntry;
    MotionPlayerResource_SetOps(players);
}

// Step 6: a second instance finds the mutex owned.
HRESULT ClaimSingleInstance()
{
    AppShellState& shell = AppShell_Get();
    HANDLE mutex = CreateMutexA(nullptr, false, kSingleInstanceMutexName);
    if (mutex == nullptr)
    {
        return Fail(6, "single-instance mutex", E_FAIL);
    }
    if (WaitForSingleObject(mutex, 0) != kWaitObject0)
    {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        LogWindow_Printf("start-up step 6: another instance is running\n");
        Message_ShowLocalized(kStringSecondInstance, nullptr);
        return Fail(6, "single-instance check", E_FAIL);
    }
    shell.singleInstanceMutex = mutex;
    LogWindow_Printf("start-up step 6: single instance\n");
    return S_OK;
}

// Step 10: the device parameters from the user configuration, and the window style it asks for.
HRESULT DeviceParameters(DeviceStartParams* params)
{
    AppShellState& shell = AppShell_Get();
    *params = DeviceStartParams{};
    params->width = kDefaultWidth;
    params->height = kDefaultHeight;
    params->window = shell.mainWindow;
    params->threaded = 1;
    params->debugFont = 1;
    params->creationWord = kDeviceCreationWord;
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr || config->loaded == nullptr || *config->loaded == 0)
    {
        LogWindow_Printf("start-up step 10: no user configuration: \"%s\" %s\n", kUserConfigPath,
                         XmlFile_StatusText(config != nullptr ? LauncherConfig_FileStatus() : XmlFileStatus::Missing));
        Message_ShowLocalized(kStringNoConfiguration, shell.mainWindow);
        return Fail(10, "user configuration", E_FAIL);
    }
    params->width = static_cast<std::uint32_t>(config->config.width);
    params->height = static_cast<std::uint32_t>(config->config.height);
    PlatformState& platform = PlatformState_Get();
    if (config->config.windowed != 0)
    {
        shell.fullscreen = 0;
        platform.windowed = 1;
        params->windowMode = kWindowModeKeepWindow;
    }
    else
    {
        SetWindowLongA(shell.mainWindow, kGwlStyle, static_cast<std::int32_t>(kWsPopup));
        shell.fullscreen = 1;
        platform.windowed = 0;
        params->windowMode = kWindowModeFullScreen;
    }
    LogWindow_Printf("start-up step 10: user configuration %dx%d %s\n", config->config.width, config->config.height,
                     config->config.windowed != 0 ? "windowed" : "full screen");
    return S_OK;
}

// Steps 11 to 16: the device and what is built on it. Failures after the device leave the device
// ready flag set, so shutdown takes the device side down too.
HRESULT StartGraphics()
{
    AppShellState& shell = AppShell_Get();
    DeviceStartParams params;
    HRESULT hr = DeviceParameters(&params);
    if (FAILED(hr))
    {
        return hr;
    }
    hr = Device_Initialize(&params);
    if (FAILED(hr))
    {
        Message_ShowLocalized(kStringInvalidDevice, shell.mainWindow);
        OcclusionBuffers_Release();
        return Fail(11, "graphics device", hr);
    }
    LogWindow_Printf("start-up step 11: graphics device %ux%u\n", params.width, params.height);

    App_SetDeviceReady(true);
    char path[260];
    Str_Format(path, "module/%s/%s", kShaderModuleFolder, kShaderModuleName);
    g_lifecycle.shaderModule = ShaderModule_Load(path);
    LogWindow_Printf("start-up step 12: shader module \"%s\" %s\n", path,
                     g_lifecycle.shaderModule != nullptr ? "loaded" : "missing");

    Device_SetFrameInterval(1);
    FrameWiring_Install();
    WireDeviceServices();
    hr = Workers_Start();
    if (FAILED(hr))
    {
        return Fail(13, "worker threads", hr);
    }
    g_lifecycle.nodePoolStarted = NodePool_Init();
    SendMessageA(shell.mainWindow, kWmShowAndSize, 0, 0);
    Device_Clear(0, 1);
    Device_FrameUpdate();
    LogWindow_Printf("start-up step 13: %d worker threads, window shown, first frame cleared\n", Workers_ThreadCount());

    hr = RenderTexturePool_Create();
    if (FAILED(hr))
    {
        OcclusionBuffers_Release();
        return Fail(14, "render-texture pool", hr);
    }
    g_lifecycle.renderTexturePool = true;
    hr = RenderFrame_Init();
    if (FAILED(hr))
    {
        OcclusionBuffers_Release();
        return Fail(14, "frame renderer", hr);
    }
    g_lifecycle.renderFrame = true;
    LogWindow_Printf("start-up step 14: render-texture pool and frame renderer\n");

    if (g_lifecycle.shaderModule == nullptr)
    {
        OcclusionBuffers_Release();
        return Fail(15, "shader module", E_FAIL);
    }

    hr = ProjectionShaders_Create();
    if (FAILED(hr))
    {
        OcclusionBuffers_Release();
        return Fail(16, "projection shaders", hr);
    }
    g_lifecycle.projectionShaders = true;
    g_lifecycle.packetBuffer = SUCCEEDED(PacketBuffer_Create());
    MotionDecoders_Init();
    MotionIdFlagTable_Sort();
    LogWindow_Printf("start-up step 16: projection shaders, packet buffer, motion decoder tables, motion id flags\n");
    return S_OK;
}

// Step 20: the configured inversion, control layout and vibration.
void ApplyControlOptions()
{
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr)
    {
        return;
    }
    AppInput_ApplyControlOptions(config->config.inversion, config->config.control_layout, config->config.vibration);
    const GameOptions& options = GameOptions_Get();
    LogWindow_Printf("start-up step 20: control options (inversion %d%d, layout %d, vibration %s)\n", options.invertX,
                     options.invertY, options.controlLayout, options.vibrationOff != 0 ? "off" : "on");
}

HRESULT Initialize()
{
    AppShellState& shell = AppShell_Get();
    ProgramId_Reset();
    Mem_InitHeaps();
    LogWindow_RegisterClass();
    LogWindow_Create();
    LogWindow_Printf("start-up step 1: id counter 0x%08X, heaps\n", kProgramIdStart);

    App_StartClocks();
    LogWindow_Printf("start-up step 2: frame clock\n");

    g_lifecycle.platformStarted = true;
    HRESULT hr = Platform_Init();
    if (FAILED(hr))
    {
        return Fail(3, "platform layer", hr);
    }
    LogWindow_Printf("start-up step 3: platform layer (scratch block, timers, file system)\n");

    LauncherConfig* config = LauncherConfig_Get();
    const bool windowed =
        config != nullptr && config->loaded != nullptr && *config->loaded != 0 && config->config.windowed != 0;
    g_lifecycle.inputStarted = true;
    const std::int32_t controllers = AppInput_Start(shell.mainWindow, shell.instance, windowed);
    LogWindow_Printf("start-up step 5: input devices (%d controllers, keyboard and mouse)\n", controllers);

    hr = ClaimSingleInstance();
    if (FAILED(hr))
    {
        return hr;
    }

    SteamEvents_Get();
    if (!Steam_Init())
    {
        LogWindow_Printf("start-up step 7: the online service is not running\n");
        Message_ShowLocalized(kStringSteamNotRunning, shell.mainWindow);
        return Fail(7, "online service", E_FAIL);
    }
    LogWindow_Printf("start-up step 7: online service\n");

    const std::uint8_t dao = App_SetupLanguage();
    App_Invitation() = PendingInvitation{};
    const GameOptions& options = GameOptions_Get();
    LogWindow_Printf("start-up step 8: locale %d, text language %d, voice language %d, recognition %d, DaoInput %d\n",
                     LocaleState_Get()->lcid, options.textLanguage, options.voiceLanguage, options.recognitionLanguage,
                     dao);

    g_lifecycle.mainDrawContext = DrawContext_Create();
    if (g_lifecycle.mainDrawContext != nullptr)
    {
        Workers_SetDrawContexts(g_lifecycle.mainDrawContext, DrawContext_Ops());
    }
    // Every collision shape is registered in this table; a program without it could load no stage.
    hr = CollisionHandleTable_Init();
    if (FAILED(hr))
    {
        LogWindow_Printf("start-up step 9: the collision handle table could not be allocated (0x%08X)\n",
                         static_cast<unsigned>(hr));
        return hr;
    }
    g_lifecycle.collisionTableStarted = true;
    LogWindow_Printf("start-up step 9: main draw context, collision handle table\n");

    hr = StartGraphics();
    if (FAILED(hr))
    {
        return hr;
    }

    App_SetRootProcessList(new ProcessList);
    LogWindow_Printf("start-up step 17: root process list%s\n", App_RootProcessList() != nullptr ? "" : " (no memory)");

    BootScenes_Register();
    SelectorScene_Register();
    InstallScene_Register();
    App_RequestScene(kSceneNone, 0);
    AppInput_CreateManager(App_InstanceIndex());
    App_RequestScene(kSceneBootFirst, 0);
    LogWindow_Printf("start-up step 18: input manager for player %d, first scene %d \"%s\" requested\n",
                     App_InstanceIndex(), kSceneBootFirst, SceneTable_Row(kSceneBootFirst)->name);

    if (FAILED(SaveData_StartThread()))
    {
        LogWindow_Printf("start-up step 19: the save-data thread could not be started\n");
    }
    g_lifecycle.startupFinished = 1;
    RootChipTable_Sort();
    LogWindow_Printf("start-up step 19: save-data thread, root-chip table sorted\n");
    ApplyControlOptions();

    LogWindow_Printf("start-up: done\n");
    return S_OK;
}

} // namespace

AppLifecycle& AppLifecycle_Get()
{
    return g_lifecycle;
}

HRESULT App_Initialize()
{
    g_lifecycle = AppLifecycle{};
    g_lifecycle.started = true;
    return Initialize();
}
