#include "app/app_shell.h"
#include "app/frame_loop.h"
#include "app/input_wiring.h"
#include "app/scene.h"
#include "app/service_slots.h"
#include "app/startup.h"
#include "core/node_pool.h"
#include "core/platform_init.h"
#include "core/process_list.h"
#include "core/workers.h"
#include "game/icon_config_game.h"
#include "game/launcher_config.h"
#include "game/save_data_thread.h"
#include "host/window/window.h"
#include "net/steam_wrapper.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/engine/physics_world.h"
#include "physics/matrix_stack.h"
#include "platform/draw/render_frame.h"
#include "platform/input/input_manager.h"
#include "platform/log_window.h"
#include "render/device/device_lifecycle.h"
#include "render/particle_shader_set.h"
#include "render/shader_module.h"
#include "script/sequence_manager.h"

namespace
{

// The frames that let the switch to "quit" settle while the workers still run.
constexpr int kSettleFrames = 4;

// Steps 1 to 4: the game flow and the scene, four frames with no scene, the window.
void StopSceneAndWindow()
{
    if (auto* sequence = static_cast<SequenceManager*>(ServiceSlots_Get(kServiceSlotSequenceManager)))
    {
        SequenceManager_ReleaseRetrySet(&sequence->retrySet);
    }
    App_DestroyCurrentScene();
    for (int i = 0; i < kSettleFrames; ++i)
    {
        App_Frame();
    }
    AppShellState& shell = AppShell_Get();
    if (shell.mainWindow != nullptr && IsWindow(shell.mainWindow))
    {
        DestroyWindow(shell.mainWindow);
    }
    LogWindow_Printf("shutdown: scene deleted, %d frames run, window closed\n", kSettleFrames);
}

// Steps 7 to 11: what start-up built on the graphics device, then the device itself.
void StopGraphics(AppLifecycle& life)
{
    const bool deviceReady = App_DeviceReady();
    if (deviceReady && life.nodePoolStarted)
    {
        NodePool_Shutdown();
        life.nodePoolStarted = false;
    }
    if (ProcessList* root = App_RootProcessList())
    {
        delete root;
    }
    App_SetRootProcessList(nullptr);
    if (life.shaderModule != nullptr)
    {
        ShaderModule_Release(life.shaderModule);
        life.shaderModule = nullptr;
    }
    if (deviceReady)
    {
        VertexDeclaration_ReleaseShared();
        if (life.projectionShaders)
        {
            ProjectionShaders_Release();
            life.projectionShaders = false;
        }
        if (life.renderFrame)
        {
            RenderFrame_Shutdown();
            life.renderFrame = false;
        }
        if (life.renderTexturePool)
        {
            RenderTexturePool_Release();
            life.renderTexturePool = false;
        }
        if (Workers_Running())
        {
            Workers_Stop();
        }
        // The particle shaders are device objects that the boot loads; they go before the device.
        ParticleShaders_ReleaseAll();
        Device_Shutdown();
        if (life.packetBuffer)
        {
            PacketBuffer_Release();
            life.packetBuffer = false;
        }
        App_SetDeviceReady(false);
        LogWindow_Printf("shutdown: frame renderer, workers and graphics device released\n");
    }
}

} // namespace

void App_Shutdown()
{
    AppLifecycle& life = AppLifecycle_Get();
    if (!life.started)
    {
        return;
    }
    LogWindow_Printf("shutdown: start\n");
    StopSceneAndWindow();

    SaveData_StopThread();
    if (const PhysicsWorld* world = PhysicsWorld_Instance())
        LogWindow_Printf("shutdown: physics world released after %u frames\n", world->framesBegun);
    BootServices_ReleaseAll();
    InputManager_Release();
    LogWindow_Printf("shutdown: save-data thread stopped, services and input manager released\n");

    StopGraphics(life);

    // The lobby (boot step 31) left its room with the boot services, while the online service still ran;
    // the collision trees (step 33) released their shapes then too, before the handle table goes.
    SteamEvents_Get().Shutdown();
    if (life.collisionTableStarted)
    {
        CollisionHandleTable_Shutdown();
        life.collisionTableStarted = false;
    }
    if (life.mainDrawContext != nullptr)
    {
        MatrixStack_Release(life.mainDrawContext);
        life.mainDrawContext = nullptr;
    }
    if (life.inputStarted)
    {
        AppInput_Stop();
        life.inputStarted = false;
    }
    LogWindow_Printf("shutdown: done\n");
    if (life.platformStarted)
    {
        Platform_Shutdown(); // file system, log window, timers, scratch block, main thread id
        life.platformStarted = false;
    }

    LauncherConfig_Destroy();
    IconConfig_Shutdown();
    // The heaps go last of all, in the program entry once WinMain has given back its claims: the
    // stand-ins' own state (kernel objects, windows, the online service) lives in them too.
    life.started = false;
}
