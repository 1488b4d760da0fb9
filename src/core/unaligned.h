// Host-order 32-bit words at any address: file images, shader blobs and packed records place them
// without alignment, and a plain pointer cast there is undefined behaviour.
//
//   std::uint32_t magic = Unaligned_Load32(image);
//   Unaligned_Store32(header + 4, 124);
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t Unaligned_Load32(const void* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void Unaligned_Store32(void* at, std::uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}
