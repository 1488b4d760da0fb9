#include "render/focus_sprite_passes.h"

#include "core/mat44.h"
#include "platform/draw/view_records.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/render_targets.h"
#include "render/screen_overlay_passes.h"
#include "render/screen_passes.h"
#include "render/texture_format.h"
#include "render/texture_table.h"
#include "render/user_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace focus_sprite_passes_cpp
{

constexpr int kFilterPoint = 0;
constexpr int kFilterLinear = 1;
constexpr float kTurn = 6.2831853f / 65536.0f;

struct Screen
{
    float s, t;   // reference-screen scale
    float vw, vh; // viewport
    float renderW, renderH;
};

Screen ScreenNow()
{
    const RenderTargetSizes& sizes = RenderTargets_Sizes();
    const float w = static_cast<float>(sizes.width != 0 ? sizes.width : 1152);
    const float h = w * 9.0f / 16.0f;
    const Vec4& viewport = ScreenMetrics().viewport;
    return {w / 1152.0f, h / 720.0f, viewport.x, viewport.y, w, h};
}

int BlendRowOfSpriteMode(std::uint32_t mode)
{
    static constexpr int kRows[4] = {1, 2, 5, 3};
    return kRows[mode & 3];
}

// Depth of a clip-space point, false when it cannot be projected (behind the eye).
bool ProjectDepth(Vec4 clip, float* depth)
{
    if (!(clip.w > 0.0f))
        return false;
    *depth = clip.z / clip.w;
    return true;
}

} // namespace focus_sprite_passes_cpp

// ---- FocusBlurPass ----

FocusBlurPass::FocusBlurPass()
{
    const focus_sprite_passes_cpp::Screen sc = focus_sprite_passes_cpp::ScreenNow();
    for (std::int32_t& slot : targets)
        slot = StagePass_CreateTarget(static_cast<std::uint32_t>(sc.renderW) / 4,
                                      static_cast<std::uint32_t>(sc.renderH) / 4, kFormatCodeA8R8G8B8);
}

FocusBlurPass::~FocusBlurPass()
{
    for (std::int32_t& slot : targets)
        StagePass_ReleaseTarget(&slot);
}

void FocusBlur_Request(FocusBlurPass* pass, Vec4 camera, Vec4 point, const float* params)
{
    if (pass == nullptr)
        return;
    if (params != nullptr)
        std::memcpy(pass->params, params, sizeof pass->params);
    const float dx = point.x - camera.x, dy = point.y - camera.y, dz = point.z - camera.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > kFocusMaxDistance)
    {
        const float k = kFocusMaxDistance / distance;
        point = {camera.x + dx * k, camera.y + dy * k, camera.z + dz * k, point.w};
    }
    pass->target = point;
    if ((pass->enable & (kFocusActive | kFocusRunning)) == 0)
    {
        pass->fadeTime = 0.0f;
        pass->moving = point;
        pass->drawPoint = point;
        pass->enable |= kFocusRunning;
    }
    pass->enable = (pass->enable | kFocusActive) & ~kFocusFadingOut;
}

void FocusBlur_Stop(FocusBlurPass* pass)
{
    if (pass == nullptr)
        return;
    if ((pass->enable & (kFocusFadingOut | kFocusRunning)) == 0)
    {
        pass->fadeTime = 0.0f;
        pass->enable |= kFocusRunning;
        pass->moving = {0, 0, 0, 0};
    }
    pass->enable = (pass->enable & ~kFocusActive) | kFocusFadingOut;
}

void FocusBlur_Step(FocusBlurPass* pass, float dt)
{
    const std::uint32_t e = pass->enable;
    const bool running = (e & kFocusRunning) != 0;
    if ((e & kFocusActive) != 0 && running)
    {
        pass->fadeTime = std::fmin(pass->fadeTime + dt, 1.0f);
        pass->strength = std::clamp(pass->fadeTime, 0.0f, 1.0f) * 0.4f;
        const float dx = pass->target.x - pass->moving.x;
        const float dy = pass->target.y - pass->moving.y;
        const float dz = pass->target.z - pass->moving.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
        {
            const float advance = std::fmin(2.0f * length * dt, length) / length;
            pass->moving = {pass->moving.x + dx * advance, pass->moving.y + dy * advance, pass->moving.z + dz * advance,
                            pass->moving.w};
        }
        pass->drawPoint = pass->moving;
    }
    else if ((e & kFocusFadingOut) != 0 && running)
    {
        pass->fadeTime -= dt;
        if (pass->fadeTime < 0.0f)
            pass->enable &= ~(kFocusActive | kFocusFadingOut | kFocusRunning);
        pass->fadeTime = std::fmax(pass->fadeTime, 0.0f);
        pass->strength = std::fmin(pass->fadeTime, 1.0f) * 0.4f;
    }
    else if ((e & kFocusFadingOut) != 0)
    {
        pass->enable &= ~(kFocusActive | kFocusFadingOut);
    }
}

void FocusBlurPass::Update()
{
    FocusBlur_Step(this, FrameTime_Get().dt);
}

HRESULT FocusBlurPass::Draw(int)
{
    using namespace focus_sprite_passes_cpp;
    if (ModeWord_Test(kModeHalfRate))
    {
        // Authored scenes paced at 30 frames a second do without the blur.
        Reset();
        return E_FAIL;
    }
    if ((enable & (kFocusActive | kFocusRunning)) == 0)
        return S_OK;
    const std::int32_t a = targets[0], b = targets[1], c = targets[2];
    if (a < 0 || b < 0 || c < 0)
        return S_OK;
    const ViewRecord* view = View_Record(0);
    float depth = 0.0f;
    if (view != nullptr)
        ProjectDepth(Vec4_Transform(drawPoint, &view->viewProjection), &depth);
    const Vec4 constants[2] = {{view != nullptr ? view->projection.r[2].z : 1.0f,
                                view != nullptr ? view->projection.r[3].z : 0.0f, -depth, strength},
                               {params[0], params[1], params[2], params[3]}};
    ShaderConstant_UploadPixel(192, constants, 2);
    // 1. The focus weight of every pixel from the scene depth into A.
    Device_SetRenderTarget(a, 0);
    RenderState_SetBlock(0, 0);
    RenderState_SetDepthBlock(3);
    RenderState_SetBlendBlock(0);
    RenderState_SetCullMode(0);
    ScreenPass_UseProgram(kProgramFocusDepth, kVertexFormatScreen, kBuiltinVsScreenQuad);
    ScreenQuad quad;
    ScreenQuad_FromTarget(kTargetSceneDepth, &quad);
    ScreenQuad_Emit(&quad);
    // 2. The blurred scene: down into C, blurred into B.
    ScreenPass_DrawScaled(kTargetMainColour, c, kProgramFocusDown);
    ScreenPass_DrawScaled(c, b, kProgramFocusBlur);
    // 3. The composite over target 67.
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetBlendBlock(1);
    RenderState_SetBlock(1, 1);
    RenderState_SetDepthBlock(3);
    ScreenPass_Sample(a, kFilterPoint);
    ScreenPass_Sample(b, kFilterLinear);
    ScreenPass_BindStage(0, a);
    ScreenPass_BindStage(1, b);
    ScreenPass_UseProgram(kProgramFocusComposite, kVertexFormatScreenUv2, kBuiltinVsScreenUv2);
    float aw = 0.0f, ah = 0.0f, bw = 0.0f, bh = 0.0f;
    TextureSlot_Size(a, &aw, &ah);
    TextureSlot_Size(b, &bw, &bh);
    const float ha[2] = {0.5f / aw, 0.5f / ah};
    const float hb[2] = {0.5f / bw, 0.5f / bh};
    const Vec4& viewport = ScreenMetrics().viewport;
    const float corners[4][2] = {{0, 0}, {0, viewport.y}, {viewport.x, viewport.y}, {viewport.x, 0}};
    float v[4][7];
    for (int i = 0; i < 4; ++i)
    {
        const float fu = corners[i][0] > 0.0f ? 1.0f : 0.0f;
        const float fv = corners[i][1] > 0.0f ? 1.0f : 0.0f;
        const float row[7] = {corners[i][0], corners[i][1], 0.5f, ha[0] + fu, ha[1] + fv, hb[0] + fu, hb[1] + fv};
        std::memcpy(v[i], row, sizeof row);
    }
    Device_DrawUserPrimitives(v, 4, sizeof v[0]);
    ++drawsDone;
    ScreenPass_BindStage(1, -1);
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetDepthBlock(0);
    RenderState_SetBlendBlock(0);
    return S_OK;
}

// ---- ScreenSpritePass ----

void ScreenSprite_SheetCell(std::uint32_t frame, std::uint32_t sheetMode, std::uint32_t* column, std::uint32_t* row)
{
    const std::uint32_t k = sheetMode & 3;
    const std::uint32_t n = 1u << k;
    *column = frame & (n - 1);
    *row = (frame >> k) & (n - 1);
}

std::uint32_t ScreenSprite_Level(std::uint32_t width, std::uint32_t sheetMode)
{
    std::uint32_t index = 0;
    for (std::uint32_t i = 0; i < kSpriteLevels; ++i)
        if (width == (512u >> i))
            index = i;
    return std::min<std::uint32_t>(index + (sheetMode & 3), kSpriteLevels - 1);
}

ScreenSpritePass::ScreenSpritePass()
{
    cellTargets[0] = -1;
    layerTargets[0][0] = layerTargets[0][1] = -1;
    for (int level = 1; level < kSpriteLevels; ++level)
    {
        const std::uint32_t side = 512u >> level;
        cellTargets[level] = StagePass_CreateTarget(side, side, kFormatCodeA8R8G8B8);
        for (std::int32_t& slot : layerTargets[level])
            slot = StagePass_CreateTarget(side, side, kFormatCodeA8R8G8B8);
    }
}

ScreenSpritePass::~ScreenSpritePass()
{
    for (int level = 0; level < kSpriteLevels; ++level)
    {
        StagePass_ReleaseTarget(&cellTargets[level]);
        for (std::int32_t& slot : layerTargets[level])
            StagePass_ReleaseTarget(&slot);
    }
}

void ScreenSpritePass::Update()
{
    random[0] = StagePass_Random();
    random[1] = StagePass_Random();
}

void ScreenSpritePass::Reset()
{
    ScreenSprite_Clear(this);
}

void ScreenSprite_Set(ScreenSpritePass* pass, int index, const ScreenSpriteEntry& entry)
{
    if (pass == nullptr || index < 0 || index > 1)
        return;
    pass->entries[index] = entry;
    pass->entries[index].active = 1;
    pass->enable |= 0x80000000u;
}

void ScreenSprite_Clear(ScreenSpritePass* pass)
{
    if (pass == nullptr)
        return;
    pass->enable &= ~0x80000000u;
    pass->entries[0] = ScreenSpriteEntry{};
    pass->entries[1] = ScreenSpriteEntry{};
    pass->counter = 0;
}

namespace focus_sprite_passes_cpp
{

// Copies a rectangle of a source into a target, rotated about its centre by `angle`.
void CopyRotated(std::int32_t source, std::int32_t target, float u0, float v0, float u1, float v1, std::uint32_t angle)
{
    float tw = 0.0f, th = 0.0f;
    TextureSlot_Size(target, &tw, &th);
    if (tw <= 0.0f || th <= 0.0f)
        return;
    Device_SetRenderTarget(target, 0);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(2);
    RenderState_SetBlendBlock(0);
    ScreenPass_Sample(source, (angle & 0xFFFF) != 0 ? kFilterLinear : kFilterPoint);
    ScreenPass_BindStage(0, source);
    ScreenPass_UseProgram(0, kVertexFormatScreen, kBuiltinVsScreenQuad);
    Device_SelectShaders(kBuiltinPsCopy << 16, kBuiltinVsScreenQuad);
    const float radians = -static_cast<float>(angle & 0xFFFF) * kTurn;
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    const float positions[4][2] = {{0, 0}, {0, th}, {tw, th}, {tw, 0}};
    struct V
    {
        float x, y, z, u, v;
    } quad[4];
    for (int i = 0; i < 4; ++i)
    {
        const float rx = corners[i][0] * cs - corners[i][1] * sn + 0.5f + 0.5f / tw;
        const float ry = corners[i][0] * sn + corners[i][1] * cs + 0.5f + 0.5f / th;
        quad[i] = {positions[i][0], positions[i][1], 0.0f, u0 + rx * (u1 - u0), v0 + ry * (v1 - v0)};
    }
    Device_DrawUserPrimitives(quad, 4, sizeof(V));
}

// The layer's source for the sprite: the layer target of its level with the frame (rotated), or -1.
std::int32_t PrepareLayer(ScreenSpritePass* pass, const SpriteLayerRecord& layer, int index)
{
    if (layer.enable == 0 || layer.texture < 0 || layer.texture >= 0x4000 || !TextureSlot_IsValid(layer.texture))
        return -1;
    const std::uint32_t k = layer.sheetMode & 3;
    const std::uint32_t level = ScreenSprite_Level(TextureSlot_Width(layer.texture), k);
    const std::int32_t out = pass->layerTargets[level][index];
    if (out < 0)
        return -1;
    std::int32_t source = layer.texture;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (k > 0)
    {
        std::uint32_t column = 0, row = 0;
        ScreenSprite_SheetCell(layer.frame, k, &column, &row);
        const float n = static_cast<float>(1u << k);
        const std::int32_t cell = pass->cellTargets[level];
        if (cell >= 0)
        {
            CopyRotated(layer.texture, cell, column / n, row / n, (column + 1) / n, (row + 1) / n, 0);
            source = cell;
        }
        else
        {
            u0 = column / n;
            v0 = row / n;
            u1 = (column + 1) / n;
            v1 = (row + 1) / n;
        }
    }
    CopyRotated(source, out, u0, v0, u1, v1, layer.rotation);
    return out;
}

void DrawSprite(ScreenSpritePass* pass, int index)
{
    const ScreenSpriteRecord& r = pass->entries[index].sprite;
    if ((r.colour >> 24) == 0)
        return;
    for (int i = 0; i < 2; ++i)
        pass->layerSources[index][i] = PrepareLayer(pass, r.layers[i], i);
    const Screen sc = ScreenNow();
    const float cx = sc.vw * 0.5f, cy = sc.vh * 0.5f;
    // Depth of the quad.
    float depth = 0.0f;
    const ViewRecord* view = View_Record(0);
    if (r.depthMode == 1 && r.depthDistance > 0.0f && view != nullptr)
    {
        if (!ProjectDepth(Vec4_Transform({0.0f, 0.0f, -r.depthDistance, 1.0f}, &view->projection), &depth))
            ProjectDepth(Vec4_Transform({0.0f, 0.0f, r.depthDistance, 1.0f}, &view->projection), &depth);
    }
    else if (r.depthMode == 2)
    {
        if (view == nullptr || !ProjectDepth(Vec4_Transform(r.worldPoint, &view->viewProjection), &depth))
            return;
    }
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetBlendBlock(BlendRowOfSpriteMode(r.blendMode));
    RenderState_SetBlock(0, 0);
    const bool textured = pass->layerSources[index][0] >= 0 || pass->layerSources[index][1] >= 0;
    ScreenPass_UseProgram(textured ? kProgramSpriteTextured : kProgramSpritePlain, kVertexFormatColourUv4,
                          kBuiltinVsScreenColourUv2);
    if (r.noise != 0)
    {
        const Vec4 c = {r.shaderParameter, 0.0f, 0.0f, 0.0f};
        ShaderConstant_UploadVertex(224, &c, 1);
    }
    const float big = 120.0f * sc.s + sc.vw * 0.5f;
    const float x1 = sc.s * r.size - sc.vw * 0.5f;
    const float corners[4][2] = {{-big, -big}, {-big, big}, {x1, big}, {x1, -big}};
    const float radians = static_cast<float>(r.rotation & 0xFFFF) * kTurn;
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float halfU = sc.vw > 0.0f ? 0.5f / sc.vw : 0.0f;
    const float halfV = sc.vh > 0.0f ? 0.5f / sc.vh : 0.0f;
    float dw = 0.0f, dh = 0.0f;
    TextureSlot_Size(kTargetSceneDepth, &dw, &dh);
    const float depthW = std::fmax(dw, sc.vw), depthH = std::fmax(dh, sc.vh);
    OverlayVertex quad[4];
    for (int i = 0; i < 4; ++i)
    {
        OverlayVertex& v = quad[i];
        v.x = cx + corners[i][0] * cs - corners[i][1] * sn;
        v.y = cy + corners[i][0] * sn + corners[i][1] * cs;
        v.z = depth;
        v.colour = r.gradient == 0 && (i == 2 || i == 3) ? (r.colour & 0x00FFFFFFu) : r.colour;
        for (int l = 0; l < 2; ++l)
        {
            const std::int32_t src = pass->layerSources[index][l];
            float tw = 0.0f, th = 0.0f;
            if (src >= 0)
                TextureSlot_Size(src, &tw, &th);
            const float scale = std::fmax(r.layers[l].scale, 0.01f);
            v.uv[l][0] = tw > 0.0f ? (v.x - sc.s * r.layers[l].scrollX) / (tw * sc.s * scale) + halfU : 0.0f;
            v.uv[l][1] = th > 0.0f ? (v.y - sc.t * r.layers[l].scrollY) / (th * sc.t * scale) + halfV : 0.0f;
        }
        v.uv[2][0] = static_cast<float>(pass->random[0] & 0xFF) / 256.0f + v.x / 256.0f + halfU;
        v.uv[2][1] = static_cast<float>(pass->random[1] & 0xFF) / 256.0f + v.y / 256.0f + halfV;
        if (r.depthMode == 1 || r.depthMode == 2)
        {
            v.uv[3][0] = v.x / sc.renderW + 0.5f / depthW;
            v.uv[3][1] = v.y / sc.renderH + 0.5f / depthH;
        }
        else
        {
            v.uv[3][0] = v.uv[3][1] = 0.0f;
        }
    }
    for (int l = 0; l < 2; ++l)
    {
        const std::int32_t src = pass->layerSources[index][l];
        if (src >= 0)
            ScreenPass_Sample(src, r.layers[l].scale == 1.0f ? kFilterPoint : kFilterLinear);
        ScreenPass_BindStage(static_cast<std::uint32_t>(l), src);
    }
    RenderState_SetDepthBlock(r.depthMode == 1 || r.depthMode == 2 ? 1 : 3);
    Device_DrawUserPrimitives(quad, 4, sizeof(OverlayVertex));
    ++pass->spritesDrawn;
}

// The frame overlay's mesh strips: twelve of four indices around the window, then the outer ring.
constexpr std::uint16_t kFrameStrips[12][4] = {{0, 1, 12, 13}, {1, 2, 13, 14},  {2, 3, 14, 21},   {3, 4, 21, 22},
                                               {4, 5, 22, 23}, {5, 6, 23, 17},  {6, 7, 17, 16},   {7, 8, 16, 15},
                                               {8, 9, 15, 20}, {9, 10, 20, 19}, {10, 11, 19, 18}, {11, 0, 18, 12}};
constexpr std::uint16_t kFrameOuter[10] = {24, 0, 25, 3, 26, 6, 27, 9, 24, 0};

void DrawFrameOverlay(ScreenSpritePass* pass, int index)
{
    const FrameOverlayRecord& f = pass->entries[index].frame;
    const Screen sc = ScreenNow();
    const float vw = sc.vw, vh = sc.vh, s = sc.s, t = sc.t;
    const float third = 0.3333f, twoThirds = 0.6666f;
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(2);
    const int layers = f.threeLayers != 0 ? 3 : 1;
    for (int l = 0; l < layers; ++l)
    {
        const FrameOverlayLayer& layer = f.layers[l];
        RenderState_SetBlendBlock(BlendRowOfSpriteMode(layer.blendMode));
        ScreenPass_BindStage(0, -1);
        ScreenPass_BindStage(1, -1);
        ScreenPass_UseProgram(kProgramSpritePlain, kVertexFormatColourUv4, kBuiltinVsScreenColourUv2);
        const float cx = vw * 0.5f, cy = vh * 0.5f;
        const float rx = layer.radiusX * vw * 0.5f, ry = layer.radiusY * vh * 0.5f;
        float p[28][2] = {{-120 * s, -120 * t},         {-120 * s, third * vh},         {-120 * s, twoThirds * vh},
                          {-120 * s, vh + 120 * t},     {third * vw, vh + 120 * t},     {twoThirds * vw, vh + 120 * t},
                          {vw + 120 * s, vh + 120 * t}, {vw + 120 * s, twoThirds * vh}, {vw + 120 * s, third * vh},
                          {vw + 120 * s, -120 * t},     {twoThirds * vw, -120 * t},     {third * vw, -120 * t},
                          {cx - rx, cy - 0.65f * ry},   {cx - 1.2f * rx, cy},           {cx - rx, cy + 0.65f * ry},
                          {cx + rx, cy - 0.65f * ry},   {cx + 1.2f * rx, cy},           {cx + rx, cy + 0.65f * ry},
                          {cx - 0.65f * rx, cy - ry},   {cx, cy - 1.2f * ry},           {cx + 0.65f * rx, cy - ry},
                          {cx - 0.65f * rx, cy + ry},   {cx, cy + 1.2f * ry},           {cx + 0.65f * rx, cy + ry},
                          {-1000 * s, -1000 * t},       {-1000 * s, vh + 1000 * t},     {vw + 1000 * s, vh + 1000 * t},
                          {vw + 1000 * s, -1000 * t}};
        if (f.move != 0)
        {
            // Ring A pushed outward along its side (corners diagonally), the far corners likewise.
            const float dx = layer.pushX * s, dy = layer.pushY * t;
            const float sides[12][2] = {{-1, -1}, {-1, 0}, {-1, 0}, {-1, 1}, {0, 1},  {0, 1},
                                        {1, 1},   {1, 0},  {1, 0},  {1, -1}, {0, -1}, {0, -1}};
            for (int i = 0; i < 12; ++i)
            {
                p[i][0] += sides[i][0] * dx;
                p[i][1] += sides[i][1] * dy;
            }
            const float far[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (int i = 0; i < 4; ++i)
            {
                p[24 + i][0] += far[i][0] * dx;
                p[24 + i][1] += far[i][1] * dy;
            }
            float ox = layer.offsetX * s, oy = layer.offsetY * t;
            if (f.shift != 0)
            {
                ox += f.shiftX * vw * 0.5f;
                oy += f.shiftY * vh * 0.5f;
            }
            for (auto& point : p)
            {
                point[0] += ox;
                point[1] += oy;
            }
        }
        OverlayVertex mesh[28];
        for (int i = 0; i < 28; ++i)
        {
            mesh[i] = OverlayVertex{};
            mesh[i].x = p[i][0];
            mesh[i].y = p[i][1];
            mesh[i].colour = i >= 12 && i < 24 ? (layer.colour & 0x00FFFFFFu) : layer.colour;
        }
        for (const auto& strip : kFrameStrips)
            Device_DrawIndexedTriangleStripUP(mesh, 28, sizeof(OverlayVertex), strip, 4);
        Device_DrawIndexedTriangleStripUP(mesh, 28, sizeof(OverlayVertex), kFrameOuter, 10);
    }
    ++pass->spritesDrawn;
}

} // namespace focus_sprite_passes_cpp

HRESULT ScreenSpritePass::Draw(int argument)
{
    if ((enable & 0x80000000u) == 0)
        return E_FAIL;
    if (argument == 0)
    {
        enable &= ~0x80000000u;
        counter = 0;
    }
    for (int i = 0; i < 2; ++i)
    {
        ScreenSpriteEntry& e = entries[i];
        if (e.active == 0)
            continue;
        bool draw = false;
        if (e.kind == 0)
            draw = (e.drawPoint != 0) == (argument == 1);
        else if (e.kind == 1)
            draw = argument == 0;
        if (!draw)
            continue;
        if (e.kind == 0)
            focus_sprite_passes_cpp::DrawSprite(this, i);
        else
            focus_sprite_passes_cpp::DrawFrameOverlay(this, i);
        e.active = 0;
    }
    StagePass_RestoreTarget67();
    return S_OK;
}
