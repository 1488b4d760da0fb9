// Fuzz target of the media kit's movie reader: check the header of any bytes and, when it is
// accepted, read every frame's pixels (the check must keep every frame inside the bytes).
#include "host/media/movie.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MovieHeader header{};
    if (!Movie_ReadHeader(data, size, &header, nullptr))
        return 0;
    std::uint32_t sum = 0;
    for (std::uint32_t f = 0; f < header.frameCount; ++f)
    {
        const std::uint8_t* pixels = Movie_FramePixels(data, size, header, f);
        if (pixels == nullptr)
            __builtin_trap();
        sum += pixels[0] + pixels[header.frameBytes - 1];
    }
    return static_cast<int>(sum & 0);
}
