// Start-up and shutdown of the application: from a bare main window to the first frame, and back.
//
//   hooks.initialize = &App_Initialize;   // WinMain calls it once the main window exists
//   hooks.shutdown = &App_Shutdown;       // WinMain calls it after the loop, or after a failed start
//
// App_Initialize runs the start-up steps in their fixed order: id counter and heaps, clocks, the
// platform layer, input devices, the single-instance check, the online service, the languages,
// the main draw context and the collision handle table, the user configuration, the graphics device,
// the shader module, the workers, the frame renderer, the projection shaders and the motion decoders,
// the root process list, the input manager and the request for "boot_1st", the save-data thread, the
// root-chip table and the control options. A fatal failure shows its localised message (5001 to 5004)
// where one exists and returns the failure; App_Shutdown then releases only what exists, in reverse.
// Every step is logged on the log window (standard output). The heaps that start-up brings up first
// are shut down by the program entry after WinMain returned (core/heap.h: Mem_ShutdownHeaps): the
// stand-ins' state allocated during the run lives in them, and WinMain still gives back its claims
// after App_Shutdown.
// Thread contract: main thread, once each per run.
#pragma once

#include "core/result.h"

#include <cstdint>

struct MatrixStack;
struct ShaderModule;

// The path of the run-time shader module, relative to the installation folder.
inline constexpr char kShaderModuleFolder[] = "w32";
inline constexpr char kShaderModuleName[] = "kelmar_shader_w32.dll";
// The single-instance mutex.
inline constexpr char kSingleInstanceMutexName[] = "Halvane";

// What start-up made that shutdown gives back.
struct AppLifecycle
{
    bool started = false;         // App_Initialize ran (shutdown has something to do)
    bool platformStarted = false; // Platform_Init ran
    bool inputStarted = false;    // the input devices were set up
    MatrixStack* mainDrawContext = nullptr;
    bool collisionTableStarted = false;
    ShaderModule* shaderModule = nullptr; // null when the module could not be loaded
    bool nodePoolStarted = false;
    bool projectionShaders = false;
    bool packetBuffer = false;
    bool renderTexturePool = false;
    bool renderFrame = false;
    std::int32_t startupFinished = 0; // 1 once the save-data thread was started
};
AppLifecycle& AppLifecycle_Get();

// 0, or the failure of the step that stopped start-up (its message, if any, was shown).
HRESULT App_Initialize();
// Safe after any partial start-up (and after none).
void App_Shutdown();
