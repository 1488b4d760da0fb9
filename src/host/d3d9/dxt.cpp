#include "host/d3d9/dxt.h"

#include <cstring>

namespace
{

std::uint32_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// Expands an R5G6B5 end point to 0x00RRGGBB.
std::uint32_t Expand565(std::uint32_t c)
{
    const std::uint32_t r = (c >> 11) & 0x1F;
    const std::uint32_t g = (c >> 5) & 0x3F;
    const std::uint32_t b = c & 0x1F;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Weighted mix (wa * a + wb * b) / (wa + wb) of each colour byte.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb)
{
    const std::uint32_t sum = wa + wb;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const std::uint32_t ca = (a >> shift) & 0xFF;
        const std::uint32_t cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / sum) << shift;
    }
    return out;
}

// The four colours of a colour block as 0xAARRGGBB; `threeColour` allows DXT1's second mode.
void ColourPalette(const std::uint8_t* block, bool threeColour, std::uint32_t* palette)
{
    const std::uint32_t e0 = Read16(block);
    const std::uint32_t e1 = Read16(block + 2);
    const std::uint32_t c0 = Expand565(e0);
    const std::uint32_t c1 = Expand565(e1);
    palette[0] = c0 | 0xFF000000u;
    palette[1] = c1 | 0xFF000000u;
    if (!threeColour || e0 > e1)
    {
        palette[2] = Mix(c0, c1, 2, 1) | 0xFF000000u;
        palette[3] = Mix(c0, c1, 1, 2) | 0xFF000000u;
    }
    else
    {
        palette[2] = Mix(c0, c1, 1, 1) | 0xFF000000u;
        palette[3] = 0;
    }
}

void AlphaPalette(std::uint32_t a0, std::uint32_t a1, std::uint32_t* alpha)
{
    alpha[0] = a0;
    alpha[1] = a1;
    if (a0 > a1)
    {
        for (std::uint32_t i = 1; i <= 6; ++i)
            alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    }
    else
    {
        for (std::uint32_t i = 1; i <= 4; ++i)
            alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

std::uint64_t Read48(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 5; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::uint32_t Distance(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int diff = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        d += static_cast<std::uint32_t>(diff * diff);
    }
    return d;
}

std::uint32_t To565(std::uint32_t c)
{
    const std::uint32_t r = (c >> 16) & 0xFF;
    const std::uint32_t g = (c >> 8) & 0xFF;
    const std::uint32_t b = c & 0xFF;
    return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

void EncodeColour(const std::uint32_t* texels, bool dxt1, std::uint8_t* out)
{
    bool transparent = false;
    std::uint32_t lo = 0xFFFFFF;
    std::uint32_t hi = 0;
    std::uint32_t loLum = 0xFFFFFFFF;
    std::uint32_t hiLum = 0;
    for (int i = 0; i < 16; ++i)
    {
        if (dxt1 && (texels[i] >> 24) < 128)
        {
            transparent = true;
            continue;
        }
        const std::uint32_t c = texels[i] & 0xFFFFFF;
        const std::uint32_t lum = ((c >> 16) & 0xFF) * 2 + ((c >> 8) & 0xFF) * 4 + (c & 0xFF);
        if (lum < loLum)
        {
            loLum = lum;
            lo = c;
        }
        if (lum >= hiLum)
        {
            hiLum = lum;
            hi = c;
        }
    }
    std::uint32_t e0 = To565(hi);
    std::uint32_t e1 = To565(lo);
    if (transparent)
    {
        if (e0 > e1)
        {
            const std::uint32_t t = e0;
            e0 = e1;
            e1 = t;
        }
    }
    else if (e0 < e1)
    {
        const std::uint32_t t = e0;
        e0 = e1;
        e1 = t;
    }
    out[0] = static_cast<std::uint8_t>(e0);
    out[1] = static_cast<std::uint8_t>(e0 >> 8);
    out[2] = static_cast<std::uint8_t>(e1);
    out[3] = static_cast<std::uint8_t>(e1 >> 8);
    std::uint32_t palette[4];
    ColourPalette(out, dxt1, palette);
    const bool threeColour = dxt1 && e0 <= e1;
    std::uint32_t indices = 0;
    for (int i = 0; i < 16; ++i)
    {
        std::uint32_t best = 0;
        if (threeColour && (texels[i] >> 24) < 128)
            best = 3;
        else
        {
            std::uint32_t bestDistance = 0xFFFFFFFF;
            const std::uint32_t choices = threeColour ? 3 : 4;
            for (std::uint32_t k = 0; k < choices; ++k)
            {
                const std::uint32_t d = Distance(palette[k], texels[i]);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = k;
                }
            }
        }
        indices |= best << (2 * i);
    }
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

void EncodeAlpha5(const std::uint32_t* texels, std::uint8_t* out)
{
    std::uint32_t lo = 255;
    std::uint32_t hi = 0;
    for (int i = 0; i < 16; ++i)
    {
        const std::uint32_t a = texels[i] >> 24;
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
    }
    out[0] = static_cast<std::uint8_t>(hi);
    out[1] = static_cast<std::uint8_t>(lo);
    std::uint32_t alpha[8];
    AlphaPalette(hi, lo, alpha);
    std::uint64_t indices = 0;
    for (int i = 0; i < 16; ++i)
    {
        const std::uint32_t a = texels[i] >> 24;
        std::uint32_t best = 0;
        std::uint32_t bestDistance = 0xFFFFFFFF;
        for (std::uint32_t k = 0; k < 8; ++k)
        {
            const std::uint32_t d = a > alpha[k] ? a - alpha[k] : alpha[k] - a;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = k;
            }
        }
        indices |= static_cast<std::uint64_t>(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i)
        out[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

bool IsAlpha5(D3DFORMAT format)
{
    return format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

} // namespace

std::uint32_t D3D9Dxt_BlockBytes(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_DXT1:
        return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 16;
    default:
        return 0;
    }
}

void D3D9Dxt_DecodeBlock(D3DFORMAT format, const std::uint8_t* block, std::uint32_t* texels)
{
    std::uint32_t palette[4];
    if (format == D3DFMT_DXT1)
    {
        ColourPalette(block, true, palette);
        for (int i = 0; i < 16; ++i)
            texels[i] = palette[(block[4 + i / 4] >> (2 * (i % 4))) & 3];
        return;
    }
    ColourPalette(block + 8, false, palette);
    if (IsAlpha5(format))
    {
        std::uint32_t alpha[8];
        AlphaPalette(block[0], block[1], alpha);
        const std::uint64_t bits = Read48(block + 2);
        for (int i = 0; i < 16; ++i)
        {
            const std::uint32_t colour = palette[(block[12 + i / 4] >> (2 * (i % 4))) & 3] & 0xFFFFFF;
            texels[i] = colour | alpha[(bits >> (3 * i)) & 7] << 24;
        }
        return;
    }
    for (int i = 0; i < 16; ++i)
    {
        const std::uint32_t colour = palette[(block[12 + i / 4] >> (2 * (i % 4))) & 3] & 0xFFFFFF;
        const std::uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
        texels[i] = colour | (nibble * 17) << 24;
    }
}

void D3D9Dxt_EncodeBlock(D3DFORMAT format, const std::uint32_t* texels, std::uint8_t* block)
{
    if (format == D3DFMT_DXT1)
    {
        EncodeColour(texels, true, block);
        return;
    }
    if (IsAlpha5(format))
        EncodeAlpha5(texels, block);
    else
        for (int i = 0; i < 8; ++i)
        {
            const std::uint32_t a0 = ((texels[2 * i] >> 24) + 8) / 17;
            const std::uint32_t a1 = ((texels[2 * i + 1] >> 24) + 8) / 17;
            block[i] = static_cast<std::uint8_t>(a0 | a1 << 4);
        }
    EncodeColour(texels, false, block + 8);
}

bool D3D9Dxt_DecodeImage(D3DFORMAT format, const std::uint8_t* blocks, std::uint32_t blockPitch, std::uint32_t width,
                         std::uint32_t height, std::uint8_t* dest, std::uint32_t destPitch)
{
    const std::uint32_t blockBytes = D3D9Dxt_BlockBytes(format);
    if (blockBytes == 0)
        return false;
    std::uint32_t texels[16];
    const std::uint32_t blocksX = (width + 3) / 4;
    const std::uint32_t blocksY = (height + 3) / 4;
    for (std::uint32_t by = 0; by < blocksY; ++by)
    {
        const std::uint8_t* row = blocks + static_cast<std::size_t>(by) * blockPitch;
        const std::uint32_t rows = height - by * 4 < 4 ? height - by * 4 : 4;
        for (std::uint32_t bx = 0; bx < blocksX; ++bx)
        {
            D3D9Dxt_DecodeBlock(format, row + bx * blockBytes, texels);
            const std::uint32_t columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(dest + static_cast<std::size_t>(by * 4 + y) * destPitch + bx * 16, texels + y * 4,
                            columns * 4);
        }
    }
    return true;
}
