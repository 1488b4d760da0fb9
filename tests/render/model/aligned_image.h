// A 16-byte aligned copy of a model image, as the loader hands it over: the fix-up, the build and
// the mesh loader's job work on it in place. Header-only.
//
//   AlignedImage image(GsgmWriter_Build(GsgmModel_Triangle(), {}));
//   RenderModel* model = RenderModel_Create(image.data, image.size, nullptr, 0, -1, 0);
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace rendertest
{

struct AlignedImage
{
    explicit AlignedImage(const std::vector<std::uint8_t>& bytes) : size(static_cast<std::uint32_t>(bytes.size()))
    {
        data = static_cast<std::uint8_t*>(::operator new[](bytes.size(), std::align_val_t{16}));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~AlignedImage() { ::operator delete[](data, std::align_val_t{16}); }
    AlignedImage(const AlignedImage&) = delete;
    AlignedImage& operator=(const AlignedImage&) = delete;
    std::uint8_t* data;
    std::uint32_t size;
};

} // namespace rendertest
