#include "core/crc32.h"

#include <isa-l/crc.h>

// ISA-L's reflected CRC is the zlib value (same polynomial, initial value and final complement), and
// it folds with carry-less multiplies where the processor has them: a full play block's check takes
// a fraction of the time of zlib's table walk.
std::uint32_t Crc32_Update(std::uint32_t crc, const void* data, std::size_t length)
{
    if (length == 0)
        return crc;
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), length);
}

std::uint32_t Crc32(const void* data, std::size_t length)
{
    return Crc32_Update(0, data, length);
}
