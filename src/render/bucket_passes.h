// The render passes of the draw buckets that this program draws: "composite" (the composite of the
// frame's images and its anti-aliasing, with the busy-frame rule), "2d" (the final image with the
// background blur, the screen fade and the 2D layer) and "display" (the final image on the back
// buffer with the display settings, then the busy indicators); the draw-bucket submission's device
// side (view binding, bucket render states, 2D batch reset); the frame renderer's device hooks
// (camera view jobs, occlusion buffers); and the busy indicators' device drawing.
//
//   RenderPassHooks hooks;
//   hooks.busyIndicatorsDraw = &BusyIndicators_Draw;       // the application's
//   hooks.currentSceneId = &App_CurrentSceneId;
//   RenderPasses_Install(hooks);                           // before the frame renderer starts
//
// The other buckets' passes are installed with them (render/scene_passes.h).
// Thread contract: install on the main thread before the first frame; the passes run on the main
// thread inside the phase-38 submission.
#pragma once

#include "core/result.h"
#include "render/scene_passes.h"

#include <cstdint>

// The stage render jobs and effect manager values the composite reads (null: they do not exist).
struct CompositeServices
{
    bool (*stageJobsExist)() = nullptr;
    void (*runStageTask)(int task, int argument) = nullptr;
    std::int32_t (*particleTarget)() = nullptr; // -1: none
    std::int32_t (*secondaryImage)() = nullptr; // -1: none
    bool (*aaVeto)() = nullptr;                 // the stage's anti-aliasing veto
    bool (*cameraSpecialView)() = nullptr;      // the current camera's special view
    float (*particleDivisor)() = nullptr;       // the effect manager's (4 without one)
};

struct RenderPassHooks
{
    // Draws both busy indicators into an area of the back buffer (the application's).
    void (*busyIndicatorsDraw)(float left, float top, float width, float height) = nullptr;
    // The current scene id (3 is "boot"); -1 without one.
    std::int32_t (*currentSceneId)() = nullptr;
    // The layout system's background blur: true when it exists and its blur is on, with the strength.
    bool (*layoutBlur)(float* strength) = nullptr;
    CompositeServices composite;
    // The scene buckets' optional services (render/scene_passes.h).
    ScenePassHooks scene;
};

// Sets the bucket passes, the submission hooks and the frame renderer's hooks.
void RenderPasses_Install(const RenderPassHooks& hooks);
const RenderPassHooks& RenderPasses_Hooks();

// ---- the passes ----

void CompositeBucket_Begin(std::uint8_t modeByte);
void CompositeBucket_End();
void TwoDBucket_Begin(std::uint8_t modeByte);
void TwoDBucket_End();
void DisplayBucket_Begin(std::uint8_t modeByte);

// Set by the composite begin, read by its end: anti-aliasing ran this frame (1 or 2), else 0.
std::int32_t Composite_AaMode();

// The display constant (a, c, k x 1.0752689, 0) of the gamma and level settings (0..8, 4 neutral).
void Display_Constants(std::uint32_t gamma, std::uint32_t level, float* out);
// The centred picture rectangle for a scale of the back buffer (explicit sizes 0: not set).
struct DisplayRect
{
    float left, top, width, height;
};
DisplayRect Display_PictureRect(float backWidth, float backHeight, float scale);

// ---- submission side ----

// Makes a view record current: its view and projection matrices.
void RenderFrame_SetView(int view);
// Applies a bucket's render-state word, each part only when it differs from the last applied one.
void BucketStateApply(int bucket, std::uint32_t stateWord);

// ---- the frame renderer's device hooks ----

// Phase 31, one per view (data = view index): the view's derived matrices; the main view's occlusion
// buffer gets its projection and its occluders.
void CameraView_Job(void* data, std::uint32_t value, std::uint64_t jobContext);
// The device's jobs-running flag (set around parallel phases).
void Device_SetJobsRunning(int running);
bool Device_JobsRunning();

// ---- busy indicators ----

// Opens the indicators' command list with the alpha-blended 2D states and shaders (recorded, not drawn).
void Busy2D_Begin();
// One quad of four 24-byte 2D vertices (position, colour, texture coordinates) with a texture slot.
void Busy2D_DrawQuad(std::int32_t textureSlot, const void* vertices);
// Posts the quads recorded since Busy2D_Begin as one command list of the "display" bucket, whose
// entries run right after its begin; nothing without quads.
void Busy2D_Post();
// The same quad drawn on the device at once, with the same states and shaders, into the current
// target: for drawing after the frame's buckets were submitted (a scene's AfterDraw), when no list
// of this frame would run any more.
void Busy2D_DrawQuadNow(std::int32_t textureSlot, const void* vertices);
