#include "builtin_texture_art.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Rows of 5 bits, most significant bit on the left.
struct Glyph
{
    char c;
    std::uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs)
    {
        if (g.c == c)
        {
            return &g;
        }
    }
    return nullptr;
}

ArtImage Blank(std::uint32_t width, std::uint32_t height)
{
    ArtImage image;
    image.width = width;
    image.height = height;
    image.alpha.assign(static_cast<std::size_t>(width) * height, 0);
    return image;
}

std::uint8_t& At(ArtImage& image, std::uint32_t x, std::uint32_t y)
{
    return image.alpha[static_cast<std::size_t>(y) * image.width + x];
}

void Put32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A soft glow around the picture: the largest alpha within a 2-pixel square, at 5/8 strength.
ArtImage Glow(const ArtImage& source)
{
    ArtImage image = Blank(source.width, source.height);
    const int w = static_cast<int>(source.width);
    const int h = static_cast<int>(source.height);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            int best = 0;
            for (int dy = -2; dy <= 2; ++dy)
            {
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    {
                        continue;
                    }
                    const int fall = std::max(std::abs(dx), std::abs(dy));
                    best = std::max(
                        best, source.alpha[static_cast<std::size_t>(sy) * source.width + static_cast<std::size_t>(sx)] *
                                  (3 - fall) / 3);
                }
            }
            At(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                static_cast<std::uint8_t>(best * 5 / 8);
        }
    }
    return image;
}

// Alpha of a ring between radii r0 and r1 around the image centre with a one-pixel soft edge, from
// squared distances in quarter pixels (integer arithmetic only). `keep` chooses the part drawn.
template <typename Keep>
void Ring(ArtImage& image, int r0, int r1, std::uint8_t alpha, Keep keep)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int dx = 2 * x + 1 - w; // doubled offsets from the centre
            const int dy = 2 * y + 1 - h;
            if (!keep(dx, dy))
            {
                continue;
            }
            const int d2 = dx * dx + dy * dy; // (2 d)^2
            const int inner = 4 * r0 * r0;
            const int outer = 4 * r1 * r1;
            std::uint8_t a = 0;
            if (d2 >= inner && d2 <= outer)
            {
                a = alpha;
            }
            else if (d2 >= 4 * (r0 - 1) * (r0 - 1) && d2 < inner)
            {
                a = static_cast<std::uint8_t>(alpha / 2);
            }
            else if (d2 > outer && d2 <= 4 * (r1 + 1) * (r1 + 1))
            {
                a = static_cast<std::uint8_t>(alpha / 2);
            }
            std::uint8_t& p = At(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            p = std::max(p, a);
        }
    }
}

void Disc(ArtImage& image, int cx, int cy, int r, std::uint8_t alpha)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const int dx = static_cast<int>(x) - cx;
            const int dy = static_cast<int>(y) - cy;
            if (dx * dx + dy * dy <= r * r)
            {
                std::uint8_t& p = At(image, x, y);
                p = std::max(p, alpha);
            }
        }
    }
}

void Frame(ArtImage& image, std::uint8_t alpha)
{
    for (std::uint32_t x = 0; x < image.width; ++x)
    {
        At(image, x, 0) = alpha;
        At(image, x, image.height - 1) = alpha;
    }
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        At(image, 0, y) = alpha;
        At(image, image.width - 1, y) = alpha;
    }
}

// The loading text of each language pair, from the pair's first index.
const char* LoadingText(int firstIndex)
{
    switch (firstIndex)
    {
    case 4:
        return "CHARGEMENT"; // French
    case 6:
        return "WIRD GELADEN"; // German
    case 8:
        return "CARICAMENTO"; // Italian
    case 10:
        return "CARGANDO"; // Spanish
    default:
        return "NOW LOADING"; // Japanese and English
    }
}

// The eight dots of the saving animation: the lit dot moves one step a frame, with a fading tail.
ArtImage SavingFrame(int frame)
{
    ArtImage image = Blank(32, 32);
    // Dot centres on a circle of radius 10 at 45-degree steps (rounded, integers).
    static constexpr int kDots[8][2] = {{16, 6}, {23, 9}, {26, 16}, {23, 23}, {16, 26}, {9, 23}, {6, 16}, {9, 9}};
    for (int i = 0; i < 8; ++i)
    {
        const int behind = (frame - i + 8) % 8;
        const std::uint8_t alpha = static_cast<std::uint8_t>(behind < 4 ? 255 - behind * 48 : 64);
        Disc(image, kDots[i][0], kDots[i][1], 2, alpha);
    }
    return image;
}

ArtImage Plate(const char* text, std::uint32_t width, std::uint32_t height, int scale)
{
    ArtImage image = BuiltinTextureArt_Text(text, width, height, scale);
    Frame(image, 255);
    return image;
}

// One 4 x 4 block of the compressed format with interpolated alpha: white colour endpoints, and the
// alpha endpoints 255 and 0 with their six interpolated levels, so fully clear and fully opaque
// pixels come out exactly.
void EncodeBlock(const ArtImage& image, std::uint32_t bx, std::uint32_t by, std::uint8_t* out)
{
    static constexpr int kLevels[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    out[0] = 255;
    out[1] = 0;
    std::uint64_t codes = 0;
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        const int a = image.alpha[static_cast<std::size_t>(by * 4 + i / 4) * image.width + bx * 4 + i % 4];
        int best = 0;
        for (int k = 1; k < 8; ++k)
        {
            if (std::abs(kLevels[k] - a) < std::abs(kLevels[best] - a))
            {
                best = k;
            }
        }
        codes |= static_cast<std::uint64_t>(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i)
    {
        out[2 + i] = static_cast<std::uint8_t>(codes >> (8 * i));
    }
    out[8] = 0xFF; // colour endpoints: white and white, every index 0
    out[9] = 0xFF;
    out[10] = 0xFF;
    out[11] = 0xFF;
    out[12] = out[13] = out[14] = out[15] = 0;
}

} // namespace

std::vector<std::uint8_t> BuiltinTextureArt_ToDds(const ArtImage& image)
{
    constexpr std::size_t kHeader = 128;
    const std::uint32_t blocksWide = image.width / 4;
    const std::uint32_t blocksHigh = image.height / 4;
    const std::size_t linearSize = static_cast<std::size_t>(blocksWide) * blocksHigh * 16;
    std::vector<std::uint8_t> out(kHeader + linearSize, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);                                // header size
    Put32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    Put32(out, 12, image.height);
    Put32(out, 16, image.width);
    Put32(out, 20, static_cast<std::uint32_t>(linearSize));
    Put32(out, 28, 1);   // one level
    Put32(out, 76, 32);  // pixel format size
    Put32(out, 80, 0x4); // a four-character code
    std::memcpy(&out[84], "DXT5", 4);
    Put32(out, 108, 0x1000); // a texture
    std::uint8_t* block = out.data() + kHeader;
    for (std::uint32_t by = 0; by < blocksHigh; ++by)
    {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx)
        {
            EncodeBlock(image, bx, by, block);
            block += 16;
        }
    }
    return out;
}

ArtImage BuiltinTextureArt_Text(const std::string& text, std::uint32_t width, std::uint32_t height, int scale)
{
    ArtImage image = Blank(width, height);
    const int advance = (kGlyphWidth + 1) * scale;
    const int textWidth = static_cast<int>(text.size()) * advance - scale;
    const int left = (static_cast<int>(width) - textWidth) / 2;
    const int top = (static_cast<int>(height) - kGlyphHeight * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr)
        {
            continue;
        }
        for (int gy = 0; gy < kGlyphHeight; ++gy)
        {
            for (int gx = 0; gx < kGlyphWidth; ++gx)
            {
                if ((glyph->rows[gy] >> (kGlyphWidth - 1 - gx) & 1) == 0)
                {
                    continue;
                }
                for (int sy = 0; sy < scale; ++sy)
                {
                    for (int sx = 0; sx < scale; ++sx)
                    {
                        const int x = left + static_cast<int>(i) * advance + gx * scale + sx;
                        const int y = top + gy * scale + sy;
                        if (x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height))
                        {
                            At(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = 255;
                        }
                    }
                }
            }
        }
    }
    return image;
}

ArtImage BuiltinTextureArt_Paint(int index)
{
    if (index >= 2 && index <= 11)
    {
        const int first = index - (index % 2);
        ArtImage text = BuiltinTextureArt_Text(LoadingText(first), 128, 16, 1);
        return index % 2 == 0 ? text : Glow(text);
    }
    if (index >= 16 && index <= 21)
    {
        return SavingFrame(index - 16);
    }
    switch (index)
    {
    case 1:
    {
        ArtImage white = Blank(8, 8);
        std::fill(white.alpha.begin(), white.alpha.end(), std::uint8_t{255});
        return white;
    }
    case 12: // the icon's plate
    {
        ArtImage image = Blank(32, 32);
        Ring(image, 0, 14, 96, [](int, int) { return true; });
        Ring(image, 14, 15, 255, [](int, int) { return true; });
        return image;
    }
    case 13: // outer arc, three quarters of a turn
    {
        ArtImage image = Blank(32, 32);
        Ring(image, 12, 14, 255, [](int dx, int dy) { return !(dx > 0 && dy < 0); });
        return image;
    }
    case 14: // inner arc, half a turn
    {
        ArtImage image = Blank(32, 32);
        Ring(image, 8, 10, 220, [](int, int dy) { return dy >= 0; });
        return image;
    }
    case 15: // the hub
    {
        ArtImage image = Blank(16, 16);
        Ring(image, 4, 6, 255, [](int dx, int dy) { return (dx > 0) == (dy > 0); });
        Disc(image, 8, 8, 2, 255);
        return image;
    }
    case 23:
        return Plate("NOTICE", 64, 32, 1);
    case 24:
        return Plate("AUTOSAVE", 64, 32, 1);
    case 25:
        return Plate("HALVANE", 64, 64, 1);
    case 27:
        return Plate("PRESENTS", 64, 64, 1);
    case 28:
        return Plate("HALVANE", 128, 64, 2);
    case 29:
        return Plate("PLEASE WAIT", 128, 32, 1);
    default:
        return Blank(4, 4); // 0, 22 and 26 are never created
    }
}

std::vector<std::vector<std::uint8_t>> BuiltinTextureArt_BuildAll()
{
    std::vector<std::vector<std::uint8_t>> images;
    images.reserve(kBuiltinArtCount);
    for (int i = 0; i < kBuiltinArtCount; ++i)
    {
        images.push_back(BuiltinTextureArt_ToDds(BuiltinTextureArt_Paint(i)));
    }
    return images;
}
