#include "core/crc32.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

std::uint32_t Crc32_Update(std::uint32_t crc, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes a 32-bit length per call; feed larger buffers in pieces.
    while (length > 0)
    {
        const std::size_t piece = std::min<std::size_t>(length, std::numeric_limits<uInt>::max());
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(piece)));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

std::uint32_t Crc32(const void* data, std::size_t length)
{
    return Crc32_Update(0, data, length);
}
