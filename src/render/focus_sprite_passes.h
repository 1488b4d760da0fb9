// The focus blur and the authored screen sprites of the stage render jobs: FocusBlurPass (slot 3), a
// depth-based blur around a focus point faded in and out over time, and ScreenSpritePass (slot 12),
// two entries of authored screen sprites or frame overlays refilled every frame by the scene keys
// that animate them. Both draw into target 67.
//
//   auto* focus = StageRenderJobs_Pass<FocusBlurPass>(kPassFocusBlur);
//   FocusBlur_Request(focus, cameraPosition, point, params);   // every frame while the player focuses
//   FocusBlur_Stop(focus);                                     // fades out over one second
//   auto* sprites = StageRenderJobs_Pass<ScreenSpritePass>(kPassScreenSprite);
//   ScreenSprite_Set(sprites, 0, entry);                       // every frame the key runs
//
// Screen units of authors are a 1152 x 720 reference screen, scaled by s = W / 1152 and t = H / 720.
// Thread contract: as render/stage_render_jobs.h.
#pragma once

#include "render/stage_render_jobs.h"

#include <cstdint>

inline constexpr std::uint32_t kFocusActive = 0x80000000u;
inline constexpr std::uint32_t kFocusFadingOut = 0x40000000u;
inline constexpr std::uint32_t kFocusRunning = 0x20000000u;
inline constexpr float kFocusMaxDistance = 200.0f;
inline constexpr std::int32_t kProgramFocusDepth = 120;
inline constexpr std::int32_t kProgramFocusComposite = 121;
inline constexpr std::int32_t kProgramSpriteTextured = 122;
inline constexpr std::int32_t kProgramSpritePlain = 123;
inline constexpr std::int32_t kProgramFocusDown = 6;
inline constexpr std::int32_t kProgramFocusBlur = 4;

class FocusBlurPass : public RenderPass
{
public:
    FocusBlurPass();
    ~FocusBlurPass() override;
    void Update() override;
    HRESULT Draw(int argument) override;

    Vec4 drawPoint = {0, 0, 0, 1};
    Vec4 target = {0, 0, 0, 1};
    std::int32_t targets[3] = {-1, -1, -1}; // A, B, C: quarter screen
    float fadeTime = 0.0f;
    Vec4 moving = {0, 0, 0, 1};
    float params[4] = {10.0f, 100.0f, 40.0f, 100.0f};
    float strength = 0.0f;
    std::uint32_t drawsDone = 0; // composites drawn since construction
};

void FocusBlur_Request(FocusBlurPass* pass, Vec4 camera, Vec4 point, const float* params);
void FocusBlur_Stop(FocusBlurPass* pass);
// The update with an explicit step (Update uses the frame's).
void FocusBlur_Step(FocusBlurPass* pass, float dt);

struct SpriteLayerRecord
{
    std::uint32_t enable;
    std::int32_t texture;    // below 0x4000
    std::uint32_t sheetMode; // the texture is a sheet of 2^k x 2^k frames
    std::uint32_t frame;
    float scale;            // at least 0.01 is used
    std::uint32_t rotation; // 16-bit angle
    float scrollX, scrollY; // reference units
};

struct ScreenSpriteRecord
{
    std::uint32_t blendMode; // 0 alpha, 1 additive, 2 reverse subtract, 3 multiply
    std::uint32_t gradient;  // 0: the right edge fades out
    std::uint32_t colour;    // 0xAARRGGBB
    float size;              // reference units
    std::uint32_t rotation;  // 16-bit angle
    SpriteLayerRecord layers[2];
    std::uint32_t noise;
    float shaderParameter;
    std::uint32_t depthMode; // 0 none, 1 a distance in front of the camera, 2 a world point
    float depthDistance;
    Vec4 worldPoint;
};

struct FrameOverlayLayer
{
    std::uint32_t blendMode;
    std::uint32_t colour;
    float radiusX, radiusY; // fractions of the half viewport
    float offsetX, offsetY; // reference units
    float pushX, pushY;     // reference units
};

struct FrameOverlayRecord
{
    std::uint32_t move;
    std::uint32_t shift;
    std::uint32_t threeLayers;
    float shiftX, shiftY;
    std::uint32_t reserved;
    FrameOverlayLayer layers[3];
};

struct ScreenSpriteEntry
{
    std::uint32_t active;
    std::uint32_t kind; // 0 sprite, 1 frame overlay
    ScreenSpriteRecord sprite;
    std::uint32_t drawPoint; // non-zero: drawn at the "particle_always" end
    FrameOverlayRecord frame;
};

inline constexpr int kSpriteLevels = 10;

class ScreenSpritePass : public RenderPass
{
public:
    ScreenSpritePass();
    ~ScreenSpritePass() override;
    void Update() override;
    HRESULT Draw(int argument) override;
    void Reset() override;

    ScreenSpriteEntry entries[2] = {};
    std::int32_t cellTargets[kSpriteLevels];     // 512 >> level; level 0 stays -1
    std::int32_t layerTargets[kSpriteLevels][2]; // one per layer and level
    std::int32_t layerSources[2][2] = {{-1, -1}, {-1, -1}};
    std::uint32_t random[2] = {0, 0};
    std::uint32_t counter = 0;
    std::uint32_t spritesDrawn = 0; // entries drawn since construction (sprites and overlays)
};

// Writes an entry's records and switches the pass on for this frame.
void ScreenSprite_Set(ScreenSpritePass* pass, int index, const ScreenSpriteEntry& entry);
// The authored screen effects' reset: bit 31 cleared, both entries emptied, the counter cleared.
void ScreenSprite_Clear(ScreenSpritePass* pass);
// The cell (column, row) of `frame` in a sheet of 2^k x 2^k frames.
void ScreenSprite_SheetCell(std::uint32_t frame, std::uint32_t sheetMode, std::uint32_t* column, std::uint32_t* row);
// The scratch level of a layer: min(index of the width in 512, 256, ..., 1 (0 when absent) + k, 9).
std::uint32_t ScreenSprite_Level(std::uint32_t width, std::uint32_t sheetMode);
