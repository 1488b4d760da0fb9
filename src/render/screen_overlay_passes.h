// The full-screen overlay passes of the stage render jobs: the scene blended with its depth
// (ScreenBlendPass, slot 9), the noise overlay (NoiseOverlayPass, slot 10) and the scrolling overlay
// of the scene with three textures (ScrollOverlayPass, slot 13). All draw into target 67.
//
//   if (auto* blend = StageRenderJobs_Pass<ScreenBlendPass>(kPassScreenBlend)) { blend->amount = 0.5f; blend->enable =
//   1; } if (auto* scroll = StageRenderJobs_Pass<ScrollOverlayPass>(kPassScrollOverlay)) ScrollOverlay_Enable(scroll,
//   params);
//
// The one-frame passes (10, 13) clear their own enable word when they draw: whoever wants them sets
// them again every frame.
// Thread contract: as render/stage_render_jobs.h.
#pragma once

#include "render/stage_render_jobs.h"

#include <cstdint>

// The shader-set programs of the overlays.
inline constexpr std::int32_t kProgramScreenBlend = 110;
inline constexpr std::int32_t kProgramNoiseOverlay = 111;
inline constexpr std::int32_t kProgramNoiseMultiply = 112;
inline constexpr std::int32_t kProgramScrollOverlay = 113;

class ScreenBlendPass : public RenderPass
{
public:
    HRESULT Draw(int argument) override;
    float amount = 1.0f;
};

class NoiseOverlayPass : public RenderPass
{
public:
    void Update() override;
    HRESULT Draw(int argument) override;
    std::uint32_t blendMode = 1;
    std::uint32_t colour = 0x0CFFFFFF; // 0xAARRGGBB
    float intensity = 0.0f;
    std::uint32_t random[2] = {0, 0};
    std::uint32_t drawnQuads = 0; // quads drawn since construction
};

// The 48-byte vertex of the overlay quads.
struct OverlayVertex
{
    float x, y, z;
    std::uint32_t colour;
    float uv[4][2];
};
static_assert(sizeof(OverlayVertex) == 48, "four texture sets after position and colour");

// The noise overlay's quad (the viewport-centred corners and their coordinates).
void NoiseOverlay_BuildQuad(const NoiseOverlayPass* pass, OverlayVertex* out);

struct ScrollOverlayParams
{
    std::int32_t textures[3]; // -1: render target 0
    float velocity[2];
    float shader[3];
};

class ScrollOverlayPass : public RenderPass
{
public:
    void Update() override;
    HRESULT Draw(int argument) override;
    float scroll[2] = {0.0f, 0.0f};
    float jitter[2] = {0.0f, 0.0f};
    float offset = 0.0f;
    ScrollOverlayParams params{{-1, -1, -1}, {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

void ScrollOverlay_Enable(ScrollOverlayPass* pass, const ScrollOverlayParams& params);
void ScrollOverlay_Disable(ScrollOverlayPass* pass);
// The quad of one draw (corners over target 64 with four coordinate sets).
void ScrollOverlay_BuildQuad(const ScrollOverlayPass* pass, OverlayVertex* out);
