// The two busy indicators drawn over the picture: the loading icon with its text (A) and the saving
// animation (B). Anyone requests them for one frame (platform/frame/busy_requests.h); the frame loop
// updates their fades once per frame and the "display" bucket draws them last.
//
//   BusyIndicators_Update();                        // frame loop, before the draw submission
//   BusyIndicators_Draw(left, top, width, height);  // "display" bucket begin, install scene drawing
//
// The loading indicator appears only after 2 s of uninterrupted requests and fades out as soon as
// they stop; the saving indicator fades in at once and stays at least 3 s from its first request.
// The layout is a virtual 1280 x 720 screen mapped onto the area given to the draw.
// Thread contract: main thread only. The state persists across scenes.
#pragma once

#include "platform/frame/busy_requests.h"

#include <cstdint>

struct BusyIndicator
{
    float alpha; // A: 0..1.1, B: 0..1
    std::int32_t shownLastFrame;
    std::uint64_t showStart; // performance counter when the current showing began
    std::int32_t everShown;  // showStart is meaningful
};

struct BusyIndicators
{
    BusyIndicator loading;
    BusyIndicator saving;
    std::int32_t angles[3];      // the loading icon's three rotating parts, 16-bit angle units
    std::uint32_t realTickClock; // 23-bit counter of real time in 1/3000 s ticks
};

BusyIndicators& BusyIndicators_Get();
void BusyIndicators_Reset();

// Takes this frame's requests and moves both fades (realDt and dt of the frame-time record).
void BusyIndicators_Update();

// One textured quad of the indicators, already placed in target pixels.
struct BusyQuadVertex
{
    float x, y, z;
    std::uint32_t colour; // white with the quad's alpha in the top byte
    float u, v;
};
static_assert(sizeof(BusyQuadVertex) == 24, "the 2D vertex format: position, colour, texture coordinates");

struct BusyQuad
{
    std::int32_t texture;       // built-in texture index
    BusyQuadVertex vertices[4]; // top-left, bottom-left, bottom-right, top-right
};
inline constexpr int kBusyQuadsMax = 7;

// The built-in texture pair of the loading text for a text language (0 Japanese .. 5 Italian).
void BusyIndicators_TextTextures(std::int32_t textLanguage, std::int32_t* first, std::int32_t* second);

// The quads of both indicators for the area (left, top, width, height), in draw order; advances the
// loading icon's angles when the loading indicator is visible. Returns the quad count.
int BusyIndicators_BuildQuads(float left, float top, float width, float height, std::int32_t textLanguage,
                              BusyQuad* quads);

// Draws both indicators through the installed quad drawer; nothing when both alphas are 0.
void BusyIndicators_Draw(float left, float top, float width, float height);
// The same, drawn on the device at once rather than recorded: for a scene's AfterDraw, which runs
// after the frame's draw lists were submitted (the game-data install scene draws them over its own
// picture). The loading icon's angles advance only in BusyIndicators_Draw, once per frame.
void BusyIndicators_DrawNow(float left, float top, float width, float height);

// The device side of the draw: the 2D states (blend row 1, render-state row 0, depth row 3, the 2D
// vertex format) and one quad of user vertices with a built-in texture. Installed by the render
// layer's wiring; without it the draw does nothing.
struct BusyQuadDrawer
{
    void (*begin)() = nullptr;
    void (*drawQuad)(const BusyQuad& quad) = nullptr;
    // The same quad drawn on the device at once (after the frame's lists were submitted).
    void (*drawQuadNow)(const BusyQuad& quad) = nullptr;
};
void BusyIndicators_SetDrawer(const BusyQuadDrawer& drawer);
