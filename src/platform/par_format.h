// PAR archive file format ("PARC"): the records as they lie in the file and in a loaded image.
//
//   header (32) | names: (D + F) x 64 | directory table: D x 32 | file table: F x 32 | file data
//
// All offsets are from the start of the archive. Multi-byte fields are little-endian unless header
// byte 5 is set, in which case every 32-bit field of the header and both tables is big-endian.
// Directory 0 is the root. The subdirectories of a directory are consecutive directory entries and
// its files consecutive file entries, each run sorted ascending by name (unsigned byte order, names
// lower case, at most 63 characters, zero-padded to 64). File data offsets are 36-bit.
// Thread contract: plain records and constants.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kParMagic = 0x43524150u; // "PARC" read as a little-endian word
inline constexpr std::uint32_t kParNameSize = 64;
inline constexpr std::uint32_t kParEntrySize = 32;
inline constexpr std::uint32_t kParHeaderSize = 32;

struct ParHeader
{
    std::uint32_t magic;
    std::uint8_t unused4; // not read from files; an attached image keeps its marker here
    std::uint8_t bigEndian;
    std::uint8_t unused6[2];
    std::uint32_t unused8;
    std::uint32_t unused12;
    std::uint32_t dirCount;
    std::uint32_t dirTableOffset;
    std::uint32_t fileCount;
    std::uint32_t fileTableOffset;
};
static_assert(sizeof(ParHeader) == kParHeaderSize, "the archive header is 32 bytes");

struct ParDirEntry
{
    std::uint32_t subdirCount;
    std::uint32_t firstSubdir;
    std::uint32_t fileCount;
    std::uint32_t firstFile;
    std::uint32_t unused16;
    // Not read from files; the compact attach keeps the name here: its length, its first four bytes
    // and the offset of the rest from the image start (0 when the name has at most 4 characters).
    std::uint32_t compactLength;
    std::uint8_t compactHead[4];
    std::uint32_t compactTail;
};
static_assert(sizeof(ParDirEntry) == kParEntrySize, "a directory entry is 32 bytes");

struct ParFileEntry
{
    std::uint32_t flags;      // bit 31: the data is one SLLZ block; bit 30: compact name in memory
    std::uint32_t rawSize;    // size after decompression
    std::uint32_t storedSize; // bytes occupied in the archive
    std::uint32_t offsetLow;  // data offset bits 0..31
    std::uint32_t unused16;
    std::uint32_t offsetHigh; // bits 0..3: data offset bits 32..35; top byte: compact name length
    std::uint8_t compactHead[4];
    std::uint32_t compactTail;
};
static_assert(sizeof(ParFileEntry) == kParEntrySize, "a file entry is 32 bytes");

inline constexpr std::uint32_t kParFileCompressed = 0x80000000u;
inline constexpr std::uint32_t kParFileCompactName = 0x40000000u;

// The 36-bit data offset of a file.
inline std::uint64_t ParFileEntry_Offset(const ParFileEntry& entry)
{
    return entry.offsetLow | (static_cast<std::uint64_t>(entry.offsetHigh & 15u) << 32);
}
