// The frame renderer's set-up: view records, the draw buckets' entry block, the frame packet
// buffers, the per-thread render contexts and the occlusion rasterizer's buffers, and its place in
// the frame phases (the frame reset and the phase-38 submission).
//
//   RenderFrame_SetHooks(hooks);     // the render device's side, before start-up
//   Workers_Start();
//   if (FAILED(RenderFrame_Init())) ...   // start-up, after the workers
//   ... frames ...
//   RenderFrame_Shutdown();          // shutdown, before the workers stop
//
// Thread contract: main thread, while no phase runs.
#pragma once

#include "core/frame_phase.h"
#include "core/result.h"

struct RenderFrameHooks
{
    // The device's jobs-running flag around parallel phases.
    void (*setJobsRunning)(int running) = nullptr;
    // Phase 31, one job per view each frame: data = the view index (0..4), value 0.
    JobCallback cameraViewJob = nullptr;
    // The occlusion rasterizer: its buffers, and its two per-frame counters.
    HRESULT (*occlusionInit)() = nullptr;
    void (*occlusionShutdown)() = nullptr;
    void (*occlusionFrameReset)() = nullptr;
};
void RenderFrame_SetHooks(const RenderFrameHooks& hooks);

// View records, bucket storage, packet buffers, render contexts, occlusion buffers; then the phase
// hooks. A failure releases what was made and returns the code.
HRESULT RenderFrame_Init();
// Releases the occlusion buffers, the render contexts, the packet buffers and the bucket storage, and
// takes the phase hooks back.
void RenderFrame_Shutdown();
bool RenderFrame_Running();

// The frame reset that Phases_Reset runs: every view's cached depth to -FLT_MAX, the camera view jobs
// of phase 31 and the occlusion counters.
void RenderFrame_FrameReset();
