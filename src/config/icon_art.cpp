#include "config/icon_art.h"

#include "config/dds_argb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{

struct Colour
{
    std::uint8_t r, g, b;
};

// A small painter over B, G, R, A pixels with soft (one-pixel) edges.
class Canvas
{
public:
    Canvas(std::uint8_t* pixels, int width, int height, int pitch)
        : pixels_(pixels), width_(width), height_(height), pitch_(pitch)
    {
    }

    // Paints `colour` wherever `distance` (negative inside the shape) is below 0.5, with a one-pixel
    // soft edge, over what is there.
    template <typename Distance>
    void Fill(const Colour& colour, float opacity, Distance distance)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
            {
                float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                float coverage = std::clamp(0.5f - d, 0.0f, 1.0f) * opacity;
                if (coverage > 0.0f)
                    Blend(x, y, colour, coverage);
            }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void Blend(int x, int y, const Colour& c, float a)
    {
        std::uint8_t* p = pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ + x * 4;
        float dstA = p[3] / 255.0f;
        float outA = a + dstA * (1.0f - a);
        auto mix = [&](std::uint8_t src, std::uint8_t dst)
        {
            if (outA <= 0.0f)
                return std::uint8_t{0};
            float v = (src * a + dst * dstA * (1.0f - a)) / outA;
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        };
        p[0] = mix(c.b, p[0]);
        p[1] = mix(c.g, p[1]);
        p[2] = mix(c.r, p[2]);
        p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(outA * 255.0f, 0.0f, 255.0f)));
    }

    std::uint8_t* pixels_;
    int width_, height_, pitch_;
};

float Ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    return (std::sqrt(nx * nx + ny * ny) - 1.0f) * std::min(rx, ry);
}

float RoundRect(float x, float y, float left, float top, float right, float bottom, float radius)
{
    float cx = std::clamp(x, left + radius, right - radius);
    float cy = std::clamp(y, top + radius, bottom - radius);
    float dx = x - cx, dy = y - cy;
    return std::sqrt(dx * dx + dy * dy) - radius;
}

// Distance to a triangle pointing in `dir` (0 up, 1 right, 2 down, 3 left) inside a box.
float Arrow(float x, float y, float cx, float cy, float size, int dir)
{
    float u = x - cx, v = y - cy;
    for (int i = 0; i < dir; ++i)
    {
        float t = u;
        u = v;
        v = -t;
    }
    // Pointing up: apex at (0, -size), base at v = +size * 0.6.
    float base = v - size * 0.6f;
    float side = (std::abs(u) * 2.0f + v - size * 0.2f) * 0.45f - size * 0.35f;
    return std::max(base, side);
}

void PaintButton(Canvas& c, Colour body, Colour rim)
{
    float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(rim, 1.0f, [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f); });
    c.Fill(body, 1.0f, [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, w / 2 - 2.0f, h / 2 - 2.0f); });
}

void PaintPlate(Canvas& c, Colour body, Colour rim, float radius)
{
    float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(rim, 1.0f, [&](float x, float y) { return RoundRect(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, radius); });
    c.Fill(body, 1.0f,
           [&](float x, float y)
           { return RoundRect(x, y, 2.0f, 2.0f, w - 2.0f, h - 2.0f, std::max(radius - 1.5f, 0.5f)); });
}

void PaintHalo(Canvas& c, Colour glow)
{
    float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    for (int ring = 0; ring < 6; ++ring)
    {
        float shrink = static_cast<float>(ring) * 2.5f;
        c.Fill(glow, 0.18f,
               [&](float x, float y)
               { return Ellipse(x, y, w / 2, h / 2, w / 2 - 0.5f - shrink, h / 2 - 0.5f - shrink); });
    }
}

void PaintStick(Canvas& c, Colour ring, Colour cap)
{
    float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    float r = std::min(w, h) / 2 - 0.5f;
    c.Fill(ring, 1.0f, [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, r, r); });
    c.Fill(Colour{20, 20, 24}, 1.0f, [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, r - 2, r - 2); });
    c.Fill(cap, 1.0f, [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, r * 0.55f, r * 0.55f); });
}

void PaintArrows(Canvas& c, Colour colour, bool all)
{
    float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    float s = std::min(w, h) * 0.16f;
    const float pos[4][2] = {{w / 2, s * 1.2f}, {w - s * 1.2f, h / 2}, {w / 2, h - s * 1.2f}, {s * 1.2f, h / 2}};
    for (int dir = 0; dir < (all ? 4 : 1); ++dir)
        c.Fill(colour, 1.0f, [&](float x, float y) { return Arrow(x, y, pos[dir][0], pos[dir][1], s, dir); });
}

struct TemplateSpec
{
    std::uint32_t width, height;
};

constexpr TemplateSpec kTemplates[] = {
    {22, 22}, {36, 18}, {40, 36}, {18, 20}, {24, 16}, {40, 45}, {43, 49}, {28, 30}, {28, 31}, {31, 33},
    {43, 31}, {37, 31}, {44, 42}, {42, 38}, {18, 20}, {26, 26}, {37, 26}, {39, 29}, {32, 27}, {35, 30},
    {42, 38}, {42, 38}, {32, 32}, {64, 32}, {40, 22}, {40, 36}, {12, 12}, {25, 47}, {32, 54},
};
static_assert(sizeof kTemplates / sizeof kTemplates[0] == static_cast<std::size_t>(IconTemplate::Count));

const Colour kDark{34, 36, 42}, kRim{150, 156, 168}, kGlow{120, 200, 255}, kAmber{240, 180, 60};

void PaintTemplate(IconTemplate which, Canvas& c)
{
    switch (which)
    {
    case IconTemplate::FaceButton:
        PaintButton(c, kDark, kRim);
        break;
    case IconTemplate::VoTalk:
    {
        PaintPlate(c, Colour{240, 240, 240}, Colour{90, 90, 90}, 6.0f);
        break;
    }
    case IconTemplate::ClimbUp:
        PaintPlate(c, kDark, kRim, 8.0f);
        PaintArrows(c, kAmber, false);
        break;
    case IconTemplate::PauseButton:
        PaintButton(c, Colour{48, 44, 40}, Colour{190, 180, 160});
        break;
    case IconTemplate::PauseShoulder:
        PaintPlate(c, Colour{48, 44, 40}, Colour{190, 180, 160}, 5.0f);
        break;
    case IconTemplate::BigButtonDown:
        PaintButton(c, Colour{28, 30, 36}, Colour{110, 116, 128});
        break;
    case IconTemplate::BigButtonUp:
        PaintButton(c, Colour{44, 48, 56}, Colour{200, 206, 218});
        break;
    case IconTemplate::SmallButtonDown:
        PaintButton(c, Colour{28, 30, 36}, Colour{120, 126, 138});
        break;
    case IconTemplate::SmallButtonUp:
        PaintButton(c, Colour{44, 48, 56}, Colour{210, 214, 224});
        break;
    case IconTemplate::GlowButton:
        PaintHalo(c, kGlow);
        break;
    case IconTemplate::ShoulderGlow:
    case IconTemplate::TriggerGlow:
        PaintHalo(c, kGlow);
        break;
    case IconTemplate::ThumbHalo:
    case IconTemplate::MouseHalo:
        PaintHalo(c, Colour{255, 230, 150});
        break;
    case IconTemplate::SmallMainButton:
        PaintButton(c, Colour{36, 40, 46}, Colour{170, 176, 188});
        break;
    case IconTemplate::LargeMainButton:
        PaintButton(c, Colour{36, 40, 46}, Colour{180, 186, 198});
        break;
    case IconTemplate::ShoulderDown:
        PaintPlate(c, Colour{30, 32, 38}, Colour{120, 124, 136}, 7.0f);
        break;
    case IconTemplate::ShoulderUp:
        PaintPlate(c, Colour{46, 50, 58}, Colour{205, 210, 222}, 8.0f);
        break;
    case IconTemplate::TriggerDown:
        PaintPlate(c, Colour{30, 32, 38}, Colour{120, 124, 136}, 10.0f);
        break;
    case IconTemplate::TriggerUp:
        PaintPlate(c, Colour{46, 50, 58}, Colour{205, 210, 222}, 11.0f);
        break;
    case IconTemplate::StickPad:
        PaintStick(c, kRim, Colour{70, 74, 84});
        break;
    case IconTemplate::ThumbRight:
        PaintStick(c, Colour{170, 150, 120}, Colour{84, 74, 70});
        break;
    case IconTemplate::KigouSquare:
        PaintPlate(c, Colour{24, 26, 30}, Colour{230, 230, 230}, 4.0f);
        break;
    case IconTemplate::KigouWide:
        PaintPlate(c, Colour{24, 26, 30}, Colour{230, 230, 230}, 6.0f);
        break;
    case IconTemplate::LookButton:
        PaintPlate(c, Colour{40, 42, 50}, Colour{160, 200, 160}, 9.0f);
        break;
    case IconTemplate::DirStick:
        PaintStick(c, kRim, Colour{60, 64, 72});
        PaintArrows(c, kAmber, true);
        break;
    case IconTemplate::QuickChat:
        PaintButton(c, Colour{60, 62, 70}, Colour{230, 230, 230});
        break;
    case IconTemplate::NetPoint:
        PaintPlate(c, kDark, kAmber, 11.0f);
        break;
    case IconTemplate::NetPointHalo:
        PaintHalo(c, kAmber);
        break;
    case IconTemplate::Count:
        break;
    }
}

// Three-by-five letters for the key labels, rows from the top, bit 2 the left column.
struct Glyph
{
    char letter;
    std::uint8_t rows[5];
};
constexpr Glyph kFont[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'L', {4, 4, 4, 4, 7}},
    {'N', {6, 5, 5, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
};

struct StockKeySet
{
    const char* label; // null: an arrow or a bar
    int arrow;         // -1 none, else direction 0 up, 1 right, 2 down, 3 left
    bool bar;          // the space bar's mark
};
constexpr StockKeySet kStockSets[] = {
    {"ESC", -1, false},  {"BS", -1, false},   {"TAB", -1, false},  {"ENT", -1, false},
    {"CTL", -1, false},  {"SFT", -1, false},  {"ALT", -1, false},  {nullptr, -1, true},
    {nullptr, 0, false}, {nullptr, 3, false}, {nullptr, 1, false}, {nullptr, 2, false},
};

void PutLabel(std::uint8_t* pixels, int width, int height, const char* label)
{
    int interior = width - 4;
    int n = static_cast<int>(std::strlen(label));
    if (n * 4 - 1 > interior)
        n = 1;
    int x0 = (width - (n * 4 - 1)) / 2;
    int y0 = (height - 5) / 2;
    for (int i = 0; i < n; ++i)
    {
        const Glyph* glyph = nullptr;
        for (const auto& g : kFont)
            if (g.letter == label[i])
                glyph = &g;
        if (glyph == nullptr)
            continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
            {
                int x = x0 + i * 4 + col, y = y0 + row;
                if ((glyph->rows[row] >> (2 - col) & 1) == 0 || x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                std::uint8_t* p = pixels + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    }
}

} // namespace

const std::vector<std::uint8_t>& IconArt_Template(IconTemplate which)
{
    static std::unique_ptr<std::vector<std::uint8_t>> cache[static_cast<int>(IconTemplate::Count)];
    int index = static_cast<int>(which);
    if (index < 0 || index >= static_cast<int>(IconTemplate::Count))
        index = 0;
    if (!cache[index])
    {
        const TemplateSpec& spec = kTemplates[index];
        auto image = std::make_unique<std::vector<std::uint8_t>>(Dds_BuildArgb(spec.width, spec.height));
        DdsArgbView view;
        if (Dds_ReadArgbHeader(image->data(), image->size(), &view))
        {
            Canvas canvas(view.pixels, static_cast<int>(view.width), static_cast<int>(view.height),
                          static_cast<int>(view.pitch));
            PaintTemplate(static_cast<IconTemplate>(index), canvas);
        }
        cache[index] = std::move(image);
    }
    return *cache[index];
}

int IconArt_StockSetForKey(std::int32_t keyCode)
{
    switch (keyCode)
    {
    case 1:
        return 0;
    case 14:
        return 1;
    case 15:
        return 2;
    case 28:
        return 3;
    case 29:
    case 157:
        return 4;
    case 42:
    case 54:
        return 5;
    case 56:
    case 184:
        return 6;
    case 57:
        return 7;
    case 200:
        return 8;
    case 203:
        return 9;
    case 205:
        return 10;
    case 208:
        return 11;
    default:
        return -1;
    }
}

bool IconArt_IsStockSize(std::int32_t width, std::int32_t height)
{
    switch (width)
    {
    case 10:
        return height == 9 || height == 10;
    case 12:
        return height == 12 || height == 14;
    case 16:
        return height == 14 || height == 16;
    case 18:
        return height == 18 || height == 20;
    case 24:
        return height == 24;
    case 26:
        return height == 26;
    default:
        return false;
    }
}

std::vector<std::uint8_t> IconArt_StockKey(int set, std::int32_t width, std::int32_t height)
{
    if (set < 0 || set >= static_cast<int>(sizeof kStockSets / sizeof kStockSets[0]) ||
        !IconArt_IsStockSize(width, height))
        return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    Canvas canvas(pixels.data(), width, height, width * 4);
    PaintPlate(canvas, Colour{38, 38, 42}, Colour{196, 196, 200}, std::min(width, height) * 0.22f);
    const StockKeySet& key = kStockSets[set];
    float w = static_cast<float>(width), h = static_cast<float>(height);
    if (key.label != nullptr)
        PutLabel(pixels.data(), width, height, key.label);
    else if (key.bar)
        canvas.Fill(Colour{255, 255, 255}, 1.0f,
                    [&](float x, float y) { return RoundRect(x, y, w * 0.25f, h * 0.6f, w * 0.75f, h * 0.72f, 0.5f); });
    else
        canvas.Fill(Colour{255, 255, 255}, 1.0f,
                    [&](float x, float y) { return Arrow(x, y, w / 2, h / 2, std::min(w, h) * 0.28f, key.arrow); });
    return pixels;
}
