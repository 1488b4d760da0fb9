// 32-bit words of a save image at byte offsets. The images keep the host's byte order and their words
// need not be aligned, so every access copies.
// Thread contract: any thread, on an image it owns.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t SaveBlock_Word(const std::uint8_t* block, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

inline void SaveBlock_PutWord(std::uint8_t* block, std::uint32_t offset, std::uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}
