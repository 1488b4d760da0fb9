// SLLZ encoder: the writer side of platform/sllz.h, used by halvane-par and by tests.
//
//   std::vector<std::uint8_t> block = SllzEncoder_Encode(data, size, false);
//   // block = 16-byte header ("SLLZ", header size 16, raw size, block size) + stream
//
// Greedy LZ77 over a 4096-byte window with hash chains: references of 3..18 bytes, literals
// otherwise, laid out with the format's flag-byte placement (a flag byte follows as soon as the
// previous one's eighth bit is taken, before that item's bytes). Thread contract: pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes `size` bytes into one block; bigEndianHeader writes the header fields big-endian (byte 4
// set). Raw sizes must fit in 31 bits.
std::vector<std::uint8_t> SllzEncoder_Encode(const void* data, std::size_t size, bool bigEndianHeader);
