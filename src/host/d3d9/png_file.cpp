#include "host/d3d9/png_file.h"

#include <cstring>
#include <png.h>

namespace png_file_cpp
{

constexpr std::uint32_t kLargestEdge = 16384;

} // namespace png_file_cpp

bool D3D9Png_Write(const std::string& path, const D3D9Picture& picture, std::string* error)
{
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() != std::size_t{picture.width} * picture.height * 4)
    {
        *error = "the picture's size does not match its pixels";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr))
    {
        *error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool D3D9Png_Read(const std::string& path, D3D9Picture* picture, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        *error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > png_file_cpp::kLargestEdge ||
        image.height > png_file_cpp::kLargestEdge)
    {
        *error = path + ": picture size out of range";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr))
    {
        *error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
