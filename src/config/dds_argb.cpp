#include "config/dds_argb.h"

#include <cstring>

namespace
{

constexpr std::uint32_t kFlagsLinear = 0x81007;
constexpr std::uint32_t kFlagsPitch = 0x100F;
constexpr std::uint32_t kLinearSizeFlag = 0x80000;
constexpr std::uint32_t kPixelFormatFlags = 0x41;

void Put(std::uint8_t* p, std::size_t offset, std::uint32_t value)
{
    std::memcpy(p + offset, &value, 4);
}

std::uint32_t Get(const std::uint8_t* p, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, p + offset, 4);
    return value;
}

} // namespace

std::vector<std::uint8_t> Dds_BuildArgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> image(kDdsHeaderSize + static_cast<std::size_t>(width) * height * 4, 0);
    std::uint8_t* p = image.data();
    std::memcpy(p, "DDS ", 4);
    Put(p, 4, 124);
    Put(p, 8, kFlagsLinear);
    Put(p, 12, height);
    Put(p, 16, width);
    Put(p, 20, width * height * 4);
    Put(p, 76, 32); // pixel-format block size
    Put(p, 80, kPixelFormatFlags);
    Put(p, 88, 32);
    Put(p, 92, 0x00FF0000);
    Put(p, 96, 0x0000FF00);
    Put(p, 100, 0x000000FF);
    Put(p, 104, 0xFF000000);
    Put(p, 108, 0x1000); // a plain texture
    return image;
}

bool Dds_ReadArgbHeader(std::uint8_t* image, std::size_t size, DdsArgbView* view)
{
    if (image == nullptr || view == nullptr || size < kDdsHeaderSize)
        return false;
    if (std::memcmp(image, "DDS ", 4) != 0)
        return false;
    std::uint32_t flags = Get(image, 8);
    if (flags != kFlagsLinear && flags != kFlagsPitch)
        return false;
    if (Get(image, 80) != kPixelFormatFlags || Get(image, 88) != 32 || Get(image, 92) != 0x00FF0000 ||
        Get(image, 96) != 0x0000FF00 || Get(image, 100) != 0x000000FF || Get(image, 104) != 0xFF000000)
        return false;
    std::uint32_t height = Get(image, 12);
    std::uint32_t width = Get(image, 16);
    std::uint32_t pitchOrSize = Get(image, 20);
    if (width == 0 || height == 0)
        return false;
    std::uint32_t pitch = (flags & kLinearSizeFlag) != 0 ? pitchOrSize / height : pitchOrSize;
    std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 4;
    if (pitch < rowBytes)
        return false;
    std::uint64_t needed = kDdsHeaderSize + static_cast<std::uint64_t>(pitch) * (height - 1) + rowBytes;
    if (needed > size)
        return false;
    view->width = width;
    view->height = height;
    view->pitch = pitch;
    view->pixels = image + kDdsHeaderSize;
    return true;
}
