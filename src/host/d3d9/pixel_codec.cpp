#include "host/d3d9/pixel_codec.h"

#include "host/d3d9/dxt.h"
#include "host/d3d9/half_float.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixel_codec_cpp
{

std::uint32_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t Read32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float ReadF32(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
void Write16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Write32(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}
void WriteF32(std::uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}

// Unsigned normalised channel of `bits` bits.
float Unorm(std::uint32_t v, std::uint32_t bits)
{
    return static_cast<float>(v) / static_cast<float>((1u << bits) - 1);
}
std::uint32_t ToUnorm(float f, std::uint32_t bits)
{
    const float max = static_cast<float>((1u << bits) - 1);
    if (!(f > 0.0f))
        return 0; // also NaN
    if (f >= 1.0f)
        return (1u << bits) - 1;
    return static_cast<std::uint32_t>(f * max + 0.5f);
}
float Snorm(std::int32_t v, std::int32_t max)
{
    return std::max(-1.0f, static_cast<float>(v) / static_cast<float>(max));
}
std::int32_t ToSnorm(float f, std::int32_t max)
{
    if (!(f > -1.0f))
        return -max;
    if (f >= 1.0f)
        return max;
    return static_cast<std::int32_t>(std::lround(f * static_cast<float>(max)));
}

D3D9Texel DecodeOne(D3DFORMAT format, const std::uint8_t* p)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
        return {Unorm(p[2], 8), Unorm(p[1], 8), Unorm(p[0], 8), 1.0f};
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    {
        const float a = format == D3DFMT_A8R8G8B8 ? Unorm(p[3], 8) : 1.0f;
        return {Unorm(p[2], 8), Unorm(p[1], 8), Unorm(p[0], 8), a};
    }
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    {
        const float a = format == D3DFMT_A8B8G8R8 ? Unorm(p[3], 8) : 1.0f;
        return {Unorm(p[0], 8), Unorm(p[1], 8), Unorm(p[2], 8), a};
    }
    case D3DFMT_R5G6B5:
    {
        const std::uint32_t v = Read16(p);
        return {Unorm(v >> 11, 5), Unorm((v >> 5) & 0x3F, 6), Unorm(v & 0x1F, 5), 1.0f};
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        const std::uint32_t v = Read16(p);
        const float a = format == D3DFMT_A1R5G5B5 ? static_cast<float>(v >> 15) : 1.0f;
        return {Unorm((v >> 10) & 0x1F, 5), Unorm((v >> 5) & 0x1F, 5), Unorm(v & 0x1F, 5), a};
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    {
        const std::uint32_t v = Read16(p);
        const float a = format == D3DFMT_A4R4G4B4 ? Unorm(v >> 12, 4) : 1.0f;
        return {Unorm((v >> 8) & 0xF, 4), Unorm((v >> 4) & 0xF, 4), Unorm(v & 0xF, 4), a};
    }
    case D3DFMT_A8:
        return {0.0f, 0.0f, 0.0f, Unorm(p[0], 8)};
    case D3DFMT_A2R10G10B10:
    {
        const std::uint32_t v = Read32(p);
        return {Unorm((v >> 20) & 0x3FF, 10), Unorm((v >> 10) & 0x3FF, 10), Unorm(v & 0x3FF, 10), Unorm(v >> 30, 2)};
    }
    case D3DFMT_A2B10G10R10:
    {
        const std::uint32_t v = Read32(p);
        return {Unorm(v & 0x3FF, 10), Unorm((v >> 10) & 0x3FF, 10), Unorm((v >> 20) & 0x3FF, 10), Unorm(v >> 30, 2)};
    }
    case D3DFMT_G16R16:
        return {Unorm(Read16(p), 16), Unorm(Read16(p + 2), 16), 1.0f, 1.0f};
    case D3DFMT_A16B16G16R16:
        return {Unorm(Read16(p), 16), Unorm(Read16(p + 2), 16), Unorm(Read16(p + 4), 16), Unorm(Read16(p + 6), 16)};
    case D3DFMT_L8:
    {
        const float l = Unorm(p[0], 8);
        return {l, l, l, 1.0f};
    }
    case D3DFMT_A8L8:
    {
        const float l = Unorm(p[0], 8);
        return {l, l, l, Unorm(p[1], 8)};
    }
    case D3DFMT_L16:
    {
        const float l = Unorm(Read16(p), 16);
        return {l, l, l, 1.0f};
    }
    case D3DFMT_V8U8:
        return {Snorm(static_cast<std::int8_t>(p[0]), 127), Snorm(static_cast<std::int8_t>(p[1]), 127), 1.0f, 1.0f};
    case D3DFMT_V16U16:
        return {Snorm(static_cast<std::int16_t>(Read16(p)), 32767),
                Snorm(static_cast<std::int16_t>(Read16(p + 2)), 32767), 1.0f, 1.0f};
    case D3DFMT_R16F:
        return {D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p))), 1.0f, 1.0f, 1.0f};
    case D3DFMT_G16R16F:
        return {D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p))),
                D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p + 2))), 1.0f, 1.0f};
    case D3DFMT_A16B16G16R16F:
        return {D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p))),
                D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p + 2))),
                D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p + 4))),
                D3D9Half_ToFloat(static_cast<std::uint16_t>(Read16(p + 6)))};
    case D3DFMT_R32F:
        return {ReadF32(p), 1.0f, 1.0f, 1.0f};
    case D3DFMT_G32R32F:
        return {ReadF32(p), ReadF32(p + 4), 1.0f, 1.0f};
    case D3DFMT_A32B32G32R32F:
        return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12)};
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void EncodeOne(D3DFORMAT format, const D3D9Texel& t, std::uint8_t* p)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.b, 8));
        p[1] = static_cast<std::uint8_t>(ToUnorm(t.g, 8));
        p[2] = static_cast<std::uint8_t>(ToUnorm(t.r, 8));
        break;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.b, 8));
        p[1] = static_cast<std::uint8_t>(ToUnorm(t.g, 8));
        p[2] = static_cast<std::uint8_t>(ToUnorm(t.r, 8));
        p[3] = static_cast<std::uint8_t>(format == D3DFMT_A8R8G8B8 ? ToUnorm(t.a, 8) : 0xFF);
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.r, 8));
        p[1] = static_cast<std::uint8_t>(ToUnorm(t.g, 8));
        p[2] = static_cast<std::uint8_t>(ToUnorm(t.b, 8));
        p[3] = static_cast<std::uint8_t>(format == D3DFMT_A8B8G8R8 ? ToUnorm(t.a, 8) : 0xFF);
        break;
    case D3DFMT_R5G6B5:
        Write16(p, ToUnorm(t.r, 5) << 11 | ToUnorm(t.g, 6) << 5 | ToUnorm(t.b, 5));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        const std::uint32_t a = format == D3DFMT_A1R5G5B5 ? ToUnorm(t.a, 1) : 1;
        Write16(p, a << 15 | ToUnorm(t.r, 5) << 10 | ToUnorm(t.g, 5) << 5 | ToUnorm(t.b, 5));
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    {
        const std::uint32_t a = format == D3DFMT_A4R4G4B4 ? ToUnorm(t.a, 4) : 0xF;
        Write16(p, a << 12 | ToUnorm(t.r, 4) << 8 | ToUnorm(t.g, 4) << 4 | ToUnorm(t.b, 4));
        break;
    }
    case D3DFMT_A8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.a, 8));
        break;
    case D3DFMT_A2R10G10B10:
        Write32(p, ToUnorm(t.a, 2) << 30 | ToUnorm(t.r, 10) << 20 | ToUnorm(t.g, 10) << 10 | ToUnorm(t.b, 10));
        break;
    case D3DFMT_A2B10G10R10:
        Write32(p, ToUnorm(t.a, 2) << 30 | ToUnorm(t.b, 10) << 20 | ToUnorm(t.g, 10) << 10 | ToUnorm(t.r, 10));
        break;
    case D3DFMT_G16R16:
        Write16(p, ToUnorm(t.r, 16));
        Write16(p + 2, ToUnorm(t.g, 16));
        break;
    case D3DFMT_A16B16G16R16:
        Write16(p, ToUnorm(t.r, 16));
        Write16(p + 2, ToUnorm(t.g, 16));
        Write16(p + 4, ToUnorm(t.b, 16));
        Write16(p + 6, ToUnorm(t.a, 16));
        break;
    case D3DFMT_L8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.g, 8));
        break;
    case D3DFMT_A8L8:
        p[0] = static_cast<std::uint8_t>(ToUnorm(t.g, 8));
        p[1] = static_cast<std::uint8_t>(ToUnorm(t.a, 8));
        break;
    case D3DFMT_L16:
        Write16(p, ToUnorm(t.g, 16));
        break;
    case D3DFMT_V8U8:
        p[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(ToSnorm(t.r, 127)));
        p[1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(ToSnorm(t.g, 127)));
        break;
    case D3DFMT_V16U16:
        Write16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(ToSnorm(t.r, 32767))));
        Write16(p + 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(ToSnorm(t.g, 32767))));
        break;
    case D3DFMT_R16F:
        Write16(p, D3D9Half_FromFloat(t.r));
        break;
    case D3DFMT_G16R16F:
        Write16(p, D3D9Half_FromFloat(t.r));
        Write16(p + 2, D3D9Half_FromFloat(t.g));
        break;
    case D3DFMT_A16B16G16R16F:
        Write16(p, D3D9Half_FromFloat(t.r));
        Write16(p + 2, D3D9Half_FromFloat(t.g));
        Write16(p + 4, D3D9Half_FromFloat(t.b));
        Write16(p + 6, D3D9Half_FromFloat(t.a));
        break;
    case D3DFMT_R32F:
        WriteF32(p, t.r);
        break;
    case D3DFMT_G32R32F:
        WriteF32(p, t.r);
        WriteF32(p + 4, t.g);
        break;
    case D3DFMT_A32B32G32R32F:
        WriteF32(p, t.r);
        WriteF32(p + 4, t.g);
        WriteF32(p + 8, t.b);
        WriteF32(p + 12, t.a);
        break;
    default:
        break;
    }
}

std::uint32_t CodecBytes(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_V8U8:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
        return 4;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

} // namespace pixel_codec_cpp

bool D3D9Pixels_HasCodec(D3DFORMAT format)
{
    return pixel_codec_cpp::CodecBytes(format) != 0;
}

bool D3D9Pixels_DecodeRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, D3D9Texel* out)
{
    const std::uint32_t bytes = pixel_codec_cpp::CodecBytes(format);
    if (bytes == 0)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = pixel_codec_cpp::DecodeOne(format, source + i * bytes);
    return true;
}

bool D3D9Pixels_EncodeRow(D3DFORMAT format, const D3D9Texel* texels, std::uint32_t count, std::uint8_t* dest)
{
    const std::uint32_t bytes = pixel_codec_cpp::CodecBytes(format);
    if (bytes == 0)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        pixel_codec_cpp::EncodeOne(format, texels[i], dest + i * bytes);
    return true;
}

D3D9Texel D3D9Texel_FromColor(D3DCOLOR colour)
{
    return {pixel_codec_cpp::Unorm((colour >> 16) & 0xFF, 8), pixel_codec_cpp::Unorm((colour >> 8) & 0xFF, 8),
            pixel_codec_cpp::Unorm(colour & 0xFF, 8), pixel_codec_cpp::Unorm(colour >> 24, 8)};
}

D3DCOLOR D3D9Texel_ToColor(const D3D9Texel& t)
{
    return pixel_codec_cpp::ToUnorm(t.a, 8) << 24 | pixel_codec_cpp::ToUnorm(t.r, 8) << 16 |
           pixel_codec_cpp::ToUnorm(t.g, 8) << 8 | pixel_codec_cpp::ToUnorm(t.b, 8);
}

bool D3D9Blocks_Decode(D3DFORMAT format, const std::uint8_t* source, std::uint32_t blockPitch, std::uint32_t width,
                       std::uint32_t height, D3D9Texel* out)
{
    const std::uint32_t blockBytes = D3D9Dxt_BlockBytes(format);
    if (blockBytes == 0)
        return false;
    std::uint32_t argb[16];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx)
        {
            D3D9Dxt_DecodeBlock(format, source + by * blockPitch + bx * blockBytes, argb);
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    out[(by * 4 + y) * width + bx * 4 + x] = D3D9Texel_FromColor(argb[y * 4 + x]);
        }
    return true;
}

bool D3D9Blocks_Encode(D3DFORMAT format, const D3D9Texel* texels, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* dest, std::uint32_t blockPitch)
{
    const std::uint32_t blockBytes = D3D9Dxt_BlockBytes(format);
    if (blockBytes == 0 || width == 0 || height == 0)
        return false;
    std::uint32_t argb[16];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx)
        {
            for (std::uint32_t y = 0; y < 4; ++y)
                for (std::uint32_t x = 0; x < 4; ++x)
                {
                    const std::uint32_t sx = std::min(bx * 4 + x, width - 1);
                    const std::uint32_t sy = std::min(by * 4 + y, height - 1);
                    argb[y * 4 + x] = D3D9Texel_ToColor(texels[sy * width + sx]);
                }
            D3D9Dxt_EncodeBlock(format, argb, dest + by * blockPitch + bx * blockBytes);
        }
    return true;
}
