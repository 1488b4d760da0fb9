// CRC-32 of ISO 3309 / zlib: reflected, polynomial 0xEDB88320, initial 0xFFFFFFFF, final complement.
//
//   std::uint32_t crc = Crc32(data, size);           // Crc32("123456789", 9) == 0xCBF43926
//   crc = Crc32_Update(crc, more, moreSize);         // continue over a second buffer
//
// Thread contract: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint32_t Crc32(const void* data, std::size_t length);
// Continues a CRC returned by Crc32 (or 0 to start) over further bytes.
std::uint32_t Crc32_Update(std::uint32_t crc, const void* data, std::size_t length);
