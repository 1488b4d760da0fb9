#include "render/dds_image.h"

#include "core/unaligned.h"

#include <cstring>

namespace dds_image_cpp
{

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::size_t kHeaderBytes = 128;

bool Fits(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const DdsArgbLayout& l)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= l.width && y + h <= l.height;
}

} // namespace dds_image_cpp

bool DdsImage_GetArgbLayout(const std::uint8_t* image, std::size_t size, DdsArgbLayout* layout)
{
    if (image == nullptr || size < dds_image_cpp::kHeaderBytes || Unaligned_Load32(image) != dds_image_cpp::kMagic)
        return false;
    const std::uint32_t flags = Unaligned_Load32(image + 8);
    if (flags != 0x100F && flags != 0x81007)
        return false;
    if (Unaligned_Load32(image + 80) != 0x41 || Unaligned_Load32(image + 88) != 32 ||
        Unaligned_Load32(image + 92) != 0xFF0000 || Unaligned_Load32(image + 96) != 0xFF00 ||
        Unaligned_Load32(image + 100) != 0xFF || Unaligned_Load32(image + 104) != 0xFF000000u)
        return false;
    const std::uint32_t height = Unaligned_Load32(image + 12);
    const std::uint32_t width = Unaligned_Load32(image + 16);
    std::uint32_t pitch = Unaligned_Load32(image + 20);
    if (flags & 0x80000)
    {
        if (height == 0)
            return false;
        pitch = pitch / height;
    }
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(pitch) < static_cast<std::uint64_t>(width) * 4 ||
        dds_image_cpp::kHeaderBytes + static_cast<std::uint64_t>(pitch) * height > size)
        return false;
    *layout = {width, height, pitch};
    return true;
}

void Dxt5_DecodeBlock(const std::uint8_t* block, std::uint8_t* const rows[4])
{
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint8_t alpha[8];
    alpha[0] = static_cast<std::uint8_t>(a0);
    alpha[1] = static_cast<std::uint8_t>(a1);
    if (a0 > a1)
    {
        for (std::uint32_t i = 1; i <= 6; ++i)
            alpha[1 + i] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
    }
    else
    {
        for (std::uint32_t i = 1; i <= 4; ++i)
            alpha[1 + i] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    std::uint64_t alphaBits = 0;
    for (int i = 0; i < 6; ++i)
        alphaBits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);

    const std::uint32_t c0 = block[8] | (block[9] << 8);
    const std::uint32_t c1 = block[10] | (block[11] << 8);
    std::uint8_t colour[4][3]; // B, G, R
    colour[0][0] = static_cast<std::uint8_t>((c0 & 0x1F) << 3);
    colour[0][1] = static_cast<std::uint8_t>(((c0 >> 5) & 0x3F) << 2);
    colour[0][2] = static_cast<std::uint8_t>(((c0 >> 11) & 0x1F) << 3);
    colour[1][0] = static_cast<std::uint8_t>((c1 & 0x1F) << 3);
    colour[1][1] = static_cast<std::uint8_t>(((c1 >> 5) & 0x3F) << 2);
    colour[1][2] = static_cast<std::uint8_t>(((c1 >> 11) & 0x1F) << 3);
    for (int k = 0; k < 3; ++k)
    {
        colour[2][k] = static_cast<std::uint8_t>((2 * colour[0][k] + colour[1][k]) / 3);
        colour[3][k] = static_cast<std::uint8_t>((colour[0][k] + 2 * colour[1][k]) / 3);
    }
    for (int y = 0; y < 4; ++y)
    {
        const std::uint8_t indices = block[12 + y];
        std::uint8_t* out = rows[y];
        for (int x = 0; x < 4; ++x)
        {
            const int texel = y * 4 + x;
            const std::uint8_t* c = colour[(indices >> (2 * x)) & 3];
            out[4 * x + 0] = c[0];
            out[4 * x + 1] = c[1];
            out[4 * x + 2] = c[2];
            out[4 * x + 3] = alpha[(alphaBits >> (3 * texel)) & 7];
        }
    }
}

void DdsImage_WriteArgbHeader(std::uint8_t* destination, std::uint32_t width, std::uint32_t height)
{
    std::memset(destination, 0, dds_image_cpp::kHeaderBytes);
    Unaligned_Store32(destination + 0, dds_image_cpp::kMagic);
    Unaligned_Store32(destination + 4, 124);
    Unaligned_Store32(destination + 8, 0x100F);
    Unaligned_Store32(destination + 12, height);
    Unaligned_Store32(destination + 16, width);
    Unaligned_Store32(destination + 20, width * 4);
    Unaligned_Store32(destination + 76, 32);
    Unaligned_Store32(destination + 80, 0x41);
    Unaligned_Store32(destination + 88, 32);
    Unaligned_Store32(destination + 92, 0xFF0000);
    Unaligned_Store32(destination + 96, 0xFF00);
    Unaligned_Store32(destination + 100, 0xFF);
    Unaligned_Store32(destination + 104, 0xFF000000u);
    Unaligned_Store32(destination + 108, 0x1000);
}

bool DdsImage_DecodeDxt5(std::uint8_t* destination, std::size_t capacity, const std::uint8_t* source,
                         std::size_t sourceSize)
{
    if (destination == nullptr || source == nullptr || sourceSize < dds_image_cpp::kHeaderBytes ||
        Unaligned_Load32(source) != dds_image_cpp::kMagic)
        return false;
    const std::uint32_t height = Unaligned_Load32(source + 12);
    const std::uint32_t width = Unaligned_Load32(source + 16);
    if (width == 0 || height == 0 || (width & 3) != 0 || (height & 3) != 0)
        return false;
    const std::uint64_t blocksWide = width / 4;
    const std::uint64_t blocksHigh = height / 4;
    if (dds_image_cpp::kHeaderBytes + blocksWide * blocksHigh * 16 > sourceSize ||
        dds_image_cpp::kHeaderBytes + static_cast<std::uint64_t>(width) * height * 4 > capacity)
        return false;
    DdsImage_WriteArgbHeader(destination, width, height);
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    const std::uint8_t* block = source + dds_image_cpp::kHeaderBytes;
    for (std::uint64_t by = 0; by < blocksHigh; ++by)
    {
        std::uint8_t* top = destination + dds_image_cpp::kHeaderBytes + by * 4 * pitch;
        for (std::uint64_t bx = 0; bx < blocksWide; ++bx, block += 16)
        {
            std::uint8_t* const rows[4] = {top + bx * 16, top + pitch + bx * 16, top + 2 * pitch + bx * 16,
                                           top + 3 * pitch + bx * 16};
            Dxt5_DecodeBlock(block, rows);
        }
    }
    return true;
}

bool DdsImage_DecodeDxt5IfFits(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination,
                               std::size_t capacity)
{
    if (source == nullptr || sourceSize < dds_image_cpp::kHeaderBytes ||
        Unaligned_Load32(source) != dds_image_cpp::kMagic)
        return false;
    if ((Unaligned_Load32(source + 8) & 0x1000) == 0 || (Unaligned_Load32(source + 80) & 0x4) == 0 ||
        Unaligned_Load32(source + 84) != 0x35545844) // "DXT5"
        return false;
    return DdsImage_DecodeDxt5(destination, capacity, source, sourceSize);
}

bool DdsImage_Paste(std::uint8_t* destination, std::size_t destinationSize, const std::uint8_t* icon,
                    std::size_t iconSize, std::int32_t x, std::int32_t y)
{
    DdsArgbLayout to{};
    DdsArgbLayout from{};
    if (!DdsImage_GetArgbLayout(destination, destinationSize, &to) || !DdsImage_GetArgbLayout(icon, iconSize, &from))
        return false;
    if (!dds_image_cpp::Fits(x, y, from.width, from.height, to))
        return false;
    for (std::uint32_t row = 0; row < from.height; ++row)
    {
        const std::uint8_t* s = icon + dds_image_cpp::kHeaderBytes + static_cast<std::size_t>(row) * from.pitch;
        std::uint8_t* d = destination + dds_image_cpp::kHeaderBytes + static_cast<std::size_t>(y + row) * to.pitch +
                          static_cast<std::size_t>(x) * 4;
        for (std::uint32_t texel = 0; texel < from.width; ++texel)
            std::memcpy(d + 4 * texel, s + 4 * texel, 4);
    }
    return true;
}

bool DdsPatch_CopyRect(std::uint8_t* image, std::size_t size, std::int32_t sourceX, std::int32_t sourceY,
                       std::int32_t width, std::int32_t height, std::int32_t destX, std::int32_t destY)
{
    DdsArgbLayout l{};
    if (!DdsImage_GetArgbLayout(image, size, &l))
        return false;
    if (!dds_image_cpp::Fits(sourceX, sourceY, width, height, l) ||
        !dds_image_cpp::Fits(destX, destY, width, height, l))
        return false;
    std::uint8_t* pixels = image + dds_image_cpp::kHeaderBytes;
    for (std::int32_t row = 0; row < height; ++row)
    {
        const std::size_t s = static_cast<std::size_t>(sourceY + row) * l.pitch + static_cast<std::size_t>(sourceX) * 4;
        const std::size_t d = static_cast<std::size_t>(destY + row) * l.pitch + static_cast<std::size_t>(destX) * 4;
        for (std::int32_t texel = 0; texel < width; ++texel)
            std::memcpy(pixels + d + 4 * texel, pixels + s + 4 * texel, 4);
    }
    return true;
}
