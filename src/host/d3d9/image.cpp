#include "host/d3d9/image.h"

#include "host/d3d9/dxt.h"

#include <algorithm>
#include <cmath>

bool D3D9Image_Read(const D3D9PixelStore& store, const D3DBOX& box, D3D9Image* image)
{
    if (!D3D9Box_Inside(box, store.Width(), store.Height(), store.Depth()))
        return false;
    image->width = box.Right - box.Left;
    image->height = box.Bottom - box.Top;
    image->depth = box.Back - box.Front;
    image->texels.assign(std::size_t{image->width} * image->height * image->depth, D3D9Texel{});
    return store.ReadTexels(box, image->texels.data());
}

bool D3D9Image_Write(D3D9PixelStore& store, const D3DBOX& box, const D3D9Image& image)
{
    if (box.Right - box.Left != image.width || box.Bottom - box.Top != image.height ||
        box.Back - box.Front != image.depth)
        return false;
    return store.WriteTexels(box, image.texels.data());
}

namespace
{

D3D9Texel Lerp(const D3D9Texel& a, const D3D9Texel& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Sample position in source texels of destination texel i: its centre mapped back, clamped.
void Coordinate(std::uint32_t i, std::uint32_t dest, std::uint32_t source, std::uint32_t* i0, std::uint32_t* i1,
                float* t)
{
    const float pos = (static_cast<float>(i) + 0.5f) * static_cast<float>(source) / static_cast<float>(dest) - 0.5f;
    const float clamped = std::clamp(pos, 0.0f, static_cast<float>(source - 1));
    *i0 = static_cast<std::uint32_t>(clamped);
    *i1 = std::min(*i0 + 1, source - 1);
    *t = clamped - static_cast<float>(*i0);
}

std::uint32_t Nearest(std::uint32_t i, std::uint32_t dest, std::uint32_t source)
{
    const std::uint64_t n = (std::uint64_t{i} * 2 + 1) * source / (std::uint64_t{dest} * 2);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, source - 1));
}

} // namespace

D3D9Image D3D9Image_Resample(const D3D9Image& source, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             D3D9Resample mode)
{
    D3D9Image out;
    out.width = width;
    out.height = height;
    out.depth = depth;
    out.texels.resize(std::size_t{width} * height * depth);
    if (source.texels.empty())
        return out;
    if (width == source.width && height == source.height && depth == source.depth)
    {
        out.texels = source.texels;
        return out;
    }
    for (std::uint32_t z = 0; z < depth; ++z)
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                if (mode == D3D9Resample::Point)
                {
                    out.At(x, y, z) = source.At(Nearest(x, width, source.width), Nearest(y, height, source.height),
                                                Nearest(z, depth, source.depth));
                    continue;
                }
                std::uint32_t x0, x1, y0, y1, z0, z1;
                float tx, ty, tz;
                Coordinate(x, width, source.width, &x0, &x1, &tx);
                Coordinate(y, height, source.height, &y0, &y1, &ty);
                Coordinate(z, depth, source.depth, &z0, &z1, &tz);
                const D3D9Texel front = Lerp(Lerp(source.At(x0, y0, z0), source.At(x1, y0, z0), tx),
                                             Lerp(source.At(x0, y1, z0), source.At(x1, y1, z0), tx), ty);
                const D3D9Texel back = Lerp(Lerp(source.At(x0, y0, z1), source.At(x1, y0, z1), tx),
                                            Lerp(source.At(x0, y1, z1), source.At(x1, y1, z1), tx), ty);
                out.At(x, y, z) = Lerp(front, back, tz);
            }
    return out;
}

D3D9Image D3D9Image_HalfSize(const D3D9Image& source)
{
    const std::uint32_t w = std::max(source.width / 2, 1u);
    const std::uint32_t h = std::max(source.height / 2, 1u);
    const std::uint32_t d = std::max(source.depth / 2, 1u);
    D3D9Image out;
    out.width = w;
    out.height = h;
    out.depth = d;
    out.texels.resize(std::size_t{w} * h * d);
    for (std::uint32_t z = 0; z < d; ++z)
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
            {
                D3D9Texel sum{0, 0, 0, 0};
                float n = 0;
                for (std::uint32_t dz = 0; dz < 2; ++dz)
                    for (std::uint32_t dy = 0; dy < 2; ++dy)
                        for (std::uint32_t dx = 0; dx < 2; ++dx)
                        {
                            const std::uint32_t sx = std::min(x * 2 + dx, source.width - 1);
                            const std::uint32_t sy = std::min(y * 2 + dy, source.height - 1);
                            const std::uint32_t sz = std::min(z * 2 + dz, source.depth - 1);
                            const D3D9Texel& t = source.At(sx, sy, sz);
                            sum = {sum.r + t.r, sum.g + t.g, sum.b + t.b, sum.a + t.a};
                            n += 1.0f;
                        }
                out.At(x, y, z) = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
            }
    return out;
}

bool D3D9Image_FromMemory(D3DFORMAT format, const std::uint8_t* bits, std::uint32_t rowPitch, std::uint32_t slicePitch,
                          std::uint32_t width, std::uint32_t height, std::uint32_t depth, D3D9Image* image)
{
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->texels.assign(std::size_t{width} * height * depth, D3D9Texel{});
    const bool block = D3D9Dxt_BlockBytes(format) != 0;
    for (std::uint32_t z = 0; z < depth; ++z)
    {
        const std::uint8_t* slice = bits + std::size_t{z} * slicePitch;
        D3D9Texel* out = image->texels.data() + std::size_t{z} * width * height;
        if (block)
        {
            if (!D3D9Blocks_Decode(format, slice, rowPitch, width, height, out))
                return false;
            continue;
        }
        for (std::uint32_t y = 0; y < height; ++y)
            if (!D3D9Pixels_DecodeRow(format, slice + std::size_t{y} * rowPitch, width, out + std::size_t{y} * width))
                return false;
    }
    return true;
}
