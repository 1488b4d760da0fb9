#include "app/busy_indicators.h"

#include "app/frame_time.h"
#include "core/angle16.h"
#include "core/float_math.h"
#include "game/game_options.h"
#include "platform/frame/frame_time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr float kVirtualWidth = 1280.0f;
constexpr float kVirtualHeight = 720.0f;
constexpr float kHalfPi = 1.5707964f;
constexpr std::uint64_t kLoadingDelayMs = 2000;
constexpr std::uint64_t kSavingHoldMs = 3000;
constexpr std::uint32_t kTickClockMask = 0x7FFFFF;
constexpr std::uint32_t kSavingFrameTicks = 210; // 70 ms per frame of the saving animation
constexpr std::int32_t kSavingFirstTexture = 16;
constexpr std::int32_t kSavingFrames = 6;

BusyIndicators g_busy{};
BusyQuadDrawer g_drawer;

std::uint64_t MsSince(const BusyIndicator& indicator, std::uint64_t now)
{
    if (indicator.everShown == 0)
    {
        return UINT64_MAX; // never shown: as long ago as can be
    }
    const unsigned __int128 ms = static_cast<unsigned __int128>(now - indicator.showStart) * 1000u;
    return static_cast<std::uint64_t>(ms / Stopwatch_Frequency());
}

// The request handling both indicators share; returns whether the indicator is shown this frame.
bool TakeShown(BusyIndicator& indicator, BusyIndicatorKind kind, std::uint64_t now)
{
    bool shown = false;
    if (BusyIndicator_TakeRequest(kind))
    {
        if (indicator.shownLastFrame == 0 && indicator.alpha == 0.0f)
        {
            indicator.showStart = now;
            indicator.everShown = 1;
        }
        shown = true;
    }
    indicator.shownLastFrame = shown ? 1 : 0;
    return shown;
}

std::uint32_t WhiteWithAlpha(float alpha)
{
    const std::int32_t a = std::clamp(Float_RoundToInt(alpha * 255.0f), 0, 255);
    return static_cast<std::uint32_t>(a) << 24 | 0x00FFFFFFu;
}

// Maps the virtual 1280 x 720 screen onto the target area.
struct AreaTransform
{
    float left, top, scaleX, scaleY;
    void Place(BusyQuadVertex& v, float x, float y) const
    {
        v.x = left + x * scaleX;
        v.y = top + y * scaleY;
        v.z = 0.0f;
    }
};

void SetCorners(BusyQuad& quad, std::uint32_t colour)
{
    static constexpr float kU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kV[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        quad.vertices[i].colour = colour;
        quad.vertices[i].u = kU[i];
        quad.vertices[i].v = kV[i];
    }
}

BusyQuad AxisQuad(const AreaTransform& area, std::int32_t texture, float x, float y, float w, float h, float alpha)
{
    BusyQuad quad{};
    quad.texture = texture;
    SetCorners(quad, WhiteWithAlpha(alpha));
    area.Place(quad.vertices[0], x, y);
    area.Place(quad.vertices[1], x, y + h);
    area.Place(quad.vertices[2], x + w, y + h);
    area.Place(quad.vertices[3], x + w, y);
    return quad;
}

// A quad built about its own centre, turned by `angle` and moved to (cx, cy).
BusyQuad RotatedQuad(const AreaTransform& area, std::int32_t texture, float cx, float cy, float w, float h,
                     std::int32_t angle, float alpha)
{
    BusyQuad quad{};
    quad.texture = texture;
    SetCorners(quad, WhiteWithAlpha(alpha));
    float s = 0.0f;
    float c = 1.0f;
    Float_SinCosAngle16(&s, &c, angle);
    const float hx = 0.5f * w;
    const float hy = 0.5f * h;
    const float corners[4][2] = {{-hx, -hy}, {-hx, hy}, {hx, hy}, {hx, -hy}};
    for (int i = 0; i < 4; ++i)
    {
        const float x = corners[i][0];
        const float y = corners[i][1];
        area.Place(quad.vertices[i], cx + x * c - y * s, cy + x * s + y * c);
    }
    return quad;
}

} // namespace

BusyIndicators& BusyIndicators_Get()
{
    return g_busy;
}

void BusyIndicators_Reset()
{
    g_busy = BusyIndicators{};
    BusyIndicator_TakeRequest(kBusyLoading);
    BusyIndicator_TakeRequest(kBusySaving);
}

void BusyIndicators_Update()
{
    const FrameTime& ft = FrameTime_Get();
    const std::uint64_t now = Stopwatch_Counter();
    g_busy.realTickClock =
        static_cast<std::uint32_t>(g_busy.realTickClock + Float_RoundToInt(ft.realDt * kGameTicksPerSecond)) &
        kTickClockMask;

    BusyIndicator& a = g_busy.loading;
    if (TakeShown(a, kBusyLoading, now))
    {
        if (MsSince(a, now) > kLoadingDelayMs)
        {
            a.alpha += ft.realDt * 2.0f;
        }
    }
    else
    {
        a.alpha -= ft.realDt * 2.0f;
    }
    a.alpha = std::clamp(a.alpha, 0.0f, 1.1f);

    BusyIndicator& b = g_busy.saving;
    if (TakeShown(b, kBusySaving, now))
    {
        b.alpha += ft.dt * 6.0f;
    }
    else if (MsSince(b, now) > kSavingHoldMs)
    {
        b.alpha -= ft.realDt * 2.0f;
    }
    else
    {
        b.alpha += ft.realDt * 6.0f;
    }
    b.alpha = std::clamp(b.alpha, 0.0f, 1.0f);
}

void BusyIndicators_TextTextures(std::int32_t textLanguage, std::int32_t* first, std::int32_t* second)
{
    std::int32_t base = 2; // Japanese and English
    switch (textLanguage)
    {
    case 2:
        base = 6;
        break; // German
    case 3:
        base = 4;
        break; // French
    case 4:
        base = 10;
        break; // Spanish
    case 5:
        base = 8;
        break; // Italian
    default:
        break;
    }
    *first = base;
    *second = base + 1;
}

int BusyIndicators_BuildQuads(float left, float top, float width, float height, std::int32_t textLanguage,
                              BusyQuad* quads)
{
    const FrameTime& ft = FrameTime_Get();
    const AreaTransform area{left, top, width / kVirtualWidth, height / kVirtualHeight};
    int n = 0;
    const float a = std::clamp(g_busy.loading.alpha, 0.0f, 1.0f);
    if (a > 0.0f)
    {
        const float y = std::cos(a * kHalfPi) * 96.0f + 640.0f; // slides up from the bottom edge
        std::int32_t text = 0;
        std::int32_t glow = 0;
        BusyIndicators_TextTextures(textLanguage, &text, &glow);
        const std::int32_t pulseAngle = Float_TruncToInt(ft.totalSeconds * 43690.0f);
        float pulse = 0.0f;
        float unused = 0.0f;
        Float_SinCosAngle16(&pulse, &unused, pulseAngle);
        quads[n++] = AxisQuad(area, text, 120.0f, y - 16.0f, 256.0f, 32.0f, a);
        quads[n++] = AxisQuad(area, glow, 120.0f, y - 16.0f, 256.0f, 32.0f, a * (pulse + 1.0f) * 0.5f);
        quads[n++] = AxisQuad(area, 12, 96.0f, y - 32.0f, 64.0f, 64.0f, a);
        std::int32_t* angles = g_busy.angles;
        angles[0] += Float_TruncToInt(ft.realDt * -8192.0f);
        angles[1] += Float_TruncToInt(ft.realDt * 10922.0f);
        angles[2] += Float_TruncToInt(ft.realDt * -16384.0f);
        quads[n++] = RotatedQuad(area, 15, 128.0f, y, 34.0f, 34.0f, angles[2], a);
        quads[n++] = RotatedQuad(area, 14, 128.0f, y, 64.0f, 64.0f, angles[1], a);
        quads[n++] = RotatedQuad(area, 13, 128.0f, y, 64.0f, 64.0f, angles[0], a);
    }
    const float b = g_busy.saving.alpha;
    if (b > 0.0f)
    {
        const auto frame = static_cast<std::int32_t>((g_busy.realTickClock / kSavingFrameTicks) % kSavingFrames);
        const float x = std::cos(b * kHalfPi) * 64.0f + 1104.0f;
        quads[n++] = AxisQuad(area, kSavingFirstTexture + frame, x, 168.0f, 64.0f, 64.0f, b);
    }
    return n;
}

void BusyIndicators_Draw(float left, float top, float width, float height)
{
    if (g_busy.loading.alpha == 0.0f && g_busy.saving.alpha == 0.0f)
    {
        return;
    }
    BusyQuad quads[kBusyQuadsMax];
    const int n = BusyIndicators_BuildQuads(left, top, width, height, GameOptions_Get().textLanguage, quads);
    if (g_drawer.drawQuad == nullptr)
    {
        return;
    }
    if (g_drawer.begin != nullptr)
    {
        g_drawer.begin();
    }
    for (int i = 0; i < n; ++i)
    {
        g_drawer.drawQuad(quads[i]);
    }
}

void BusyIndicators_DrawNow(float left, float top, float width, float height)
{
    if ((g_busy.loading.alpha == 0.0f && g_busy.saving.alpha == 0.0f) || g_drawer.drawQuadNow == nullptr)
    {
        return;
    }
    // The display bucket's draw of this frame already turned the loading icon.
    std::int32_t angles[3];
    std::memcpy(angles, g_busy.angles, sizeof angles);
    BusyQuad quads[kBusyQuadsMax];
    const int n = BusyIndicators_BuildQuads(left, top, width, height, GameOptions_Get().textLanguage, quads);
    std::memcpy(g_busy.angles, angles, sizeof angles);
    for (int i = 0; i < n; ++i)
    {
        g_drawer.drawQuadNow(quads[i]);
    }
}

void BusyIndicators_SetDrawer(const BusyQuadDrawer& drawer)
{
    g_drawer = drawer;
}
