// What the frame loop and the scene switch ask of subsystems that sit beside or above the
// application shell: the graphics device, the input layer, the resource loader, the sequence
// manager, the game state, the 2D layout manager and HUD, and the save-data flow.
//
//   FrameServices services;
//   services.device.frameUpdate = &Device_FrameUpdate;   // set by the subsystem's wiring
//   FrameServices_Set(services);
//
// A null entry is a service that does not exist in this run (the device before start-up made it, the
// sequence manager outside the scene "sequence"): the frame skips that call and reads the neutral
// answer written beside each entry. Every subsystem that joins fills its own entries before the first
// frame (start-up wires them). Thread contract: set on the main thread between frames.
#pragma once

#include <cstdint>

struct FrameDeviceServices
{
    bool (*isLost)() = nullptr;                       // false
    void (*frameReset)() = nullptr;                   // rewinds the packet buffer, clears counters
    void (*setFrameInterval)(std::int32_t) = nullptr; // the device clamps to 1..10
    void (*setBackBufferTarget)() = nullptr;          // Device_SetRenderTarget(0)
    void (*frameUpdate)() = nullptr;                  // ends the scene and presents (resets a lost device)
    void (*advanceShaderClock)(float dt) = nullptr;
    float (*shaderClock)() = nullptr;              // 0
    void (*resetShaderClock)() = nullptr;          // the clock to 0
    void (*invalidateShaderConstants)() = nullptr; // the 32-entry constant cache to -1
};

struct FrameInputServices
{
    void (*setPollInProgress)(bool) = nullptr;
    void (*setBlocked)(bool) = nullptr; // overlay shown or window inactive
    void (*mouseReadAll)() = nullptr;
    void (*keyboardReadAll)() = nullptr;
    void (*padPollAll)() = nullptr;
    void (*managerUpdate)() = nullptr; // only while the input manager exists
    void (*managerLateUpdate)() = nullptr;
};

// The scene switch's drain of pending loading work.
struct FrameLoaderServices
{
    // Applies the collision set manager's pending requests.
    void (*applyCollisionSets)() = nullptr;
    void (*flushObjectPools)() = nullptr;     // flushes queued operations when there are any
    void (*runModelDeferredWork)() = nullptr; // completion callbacks, delayed releases
    bool (*loaderExists)() = nullptr;         // false
    bool (*loaderIdle)() = nullptr;           // true
    void (*loaderUpdate)() = nullptr;         // one pass, no time limit
};

struct FrameGameServices
{
    bool (*sequenceManagerExists)() = nullptr;    // false
    bool (*sequenceFrozenOrFading)() = nullptr;   // false
    std::int32_t (*sequenceModeKind)() = nullptr; // 0x7FFFFFFF: no mode yet
    void (*postModeCommand)(const char* text, std::int32_t kind) = nullptr;
    std::int32_t (*gameStateInGame)() = nullptr; // -1: no game state; else its in-game flag
    bool (*layoutHasPendingWork)() = nullptr;    // false
    std::int32_t (*hudScreenState)() = nullptr;  // 0
    void (*pollSaveData)() = nullptr;
    std::int32_t (*saveRequestWord)() = nullptr; // 0
};

struct FrameServices
{
    FrameDeviceServices device;
    FrameInputServices input;
    FrameLoaderServices loader;
    FrameGameServices game;
};

void FrameServices_Set(const FrameServices& services);
const FrameServices& FrameServices_Get();
