// The device's survival of a lost device and the per-frame state reset: what the frame end calls
// after every present, and what runs again after a device reset.
//
//   Device_Present();                 // frame end: the scene was ended before
//   Device_CheckLostAndReset();       // lost: nothing; can be reset: release, reset, re-create
//   Device_ResetFrameState();         // defaults for the next frame
//
// A reset releases every device object that must go (render and depth targets of the texture table,
// and whatever the registered reset hooks release), resets the device with its saved presentation
// parameters, re-creates them, resets the frame state and invalidates the state caches so that every
// requested state reaches the device again.
// Thread contract: main thread only, at frame end.
#pragma once

#include "core/result.h"

#include <cstdint>

// Device objects owned elsewhere (the render-target list of the frame passes, vertex streams and
// index buffers) join the reset through these hooks; null members are skipped.
struct DeviceResetHooks
{
    void (*releaseForReset)();    // before the device reset
    void (*recreateAfterReset)(); // after it, before the frame state is reset
    void (*resetStreams)();       // part of every frame reset: unbind the index buffer and streams
    bool (*resetHeld)();          // true while the platform state postpones a reset
};
void Device_SetResetHooks(const DeviceResetHooks& hooks);

// 1 while TestCooperativeLevel reports the device lost.
extern std::int32_t DeviceLostFlag;
std::int32_t Device_IsLost();

// Returns the result of the reset when one ran, S_FALSE when the device is lost or the reset is
// held, S_OK when nothing was needed.
HRESULT Device_CheckLostAndReset();
void Device_ResetFrameState();
