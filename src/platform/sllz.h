// SLLZ: the block compression of the content (archive members with flag bit 31, and loose files
// that begin with the block header).
//
//   SllzHeader header;
//   if (SUCCEEDED(Sllz_ReadHeader(block, blockBytes, &header)))
//       int32_t n = Sllz_DecodeBlock(block, blockBytes, out, capacity);   // n == header.rawSize
//
//   // Fed while the file is being read, chunk by chunk:
//   SllzStream s;
//   HRESULT r = Sllz_BeginStream(&s, firstChunk, firstBytes, out, capacity);  // chunk starts at the header
//   while (r == 1) r = Sllz_DecodeChunk(&s, nextChunk, nextBytes);           // 0 done, E_FAIL damaged
//
// Stream: a flag byte whose bits (most significant first) tell a literal byte (0) from a 2-byte
// back reference (1): length (b0 & 15) + 3, distance ((b0 >> 4) | (b1 << 4)) + 1 into a 4096-byte
// window. The next flag byte is read as soon as the eighth bit of the current one is taken, before
// the bytes of the item that bit describes: F0, items 1..7, F1, item 8, items 9..15, F2, item 16...
//
// Every decoder here is bounded by the bytes it was given and by the output capacity: a truncated
// stream or a back reference before the start of the output is an error, and a reference that would
// run past the raw size is cut there. Thread contract: no global state; a SllzStream belongs to one
// caller at a time.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

struct FileImage;

// The 16-byte block header as stored; multi-byte fields are big-endian when bigEndian is nonzero.
struct SllzHeader
{
    char magic[4];          // "SLLZ", never swapped
    std::uint8_t bigEndian; // nonzero: the fields below are big-endian
    std::uint8_t unused5;
    std::uint16_t headerSize; // must be 16
    std::uint32_t rawSize;    // bytes after decompression
    std::uint32_t blockSize;  // bytes of the whole block, header included
};
static_assert(sizeof(SllzHeader) == 16, "the block header is 16 bytes in every file");

inline constexpr std::size_t kSllzHeaderSize = 16;
inline constexpr std::uint32_t kSllzWindow = 4096;
inline constexpr std::uint32_t kSllzMaxMatch = 18;
inline constexpr std::uint32_t kSllzMinMatch = 3;

// Phases of the resumable decoder, naming the byte it still needs.
enum SllzPhase : std::uint8_t
{
    kSllzFresh = 0,       // needs the first flag byte
    kSllzFlagThenRef = 1, // needs a flag byte, then a back reference follows
    kSllzRefB0 = 2,
    kSllzRefB1 = 3,
    kSllzFlagThenLiteral = 4,
    kSllzLiteral = 5,
    kSllzFinished = 6,
};

// State of the resumable decoder. A new state is in phase 6 (finished).
struct SllzStream
{
    std::uint8_t* outputBase = nullptr;
    std::uint32_t outputPosition = 0;
    std::uint32_t rawSize = 0;
    std::uint8_t flag = 0;     // remaining bits of the current flag byte, top bit next
    std::uint8_t bitsLeft = 0; // bits still unused in flag
    std::uint8_t itemByte = 0; // the last item byte read (b0 of a pending reference)
    std::uint8_t b1 = 0;
    const std::uint8_t* chunk = nullptr;
    std::uint32_t chunkSize = 0;
    std::uint32_t consumed = 0; // bytes of the current chunk used by the last call
    std::uint8_t phase = kSllzFinished;
};

// Reads the header with the byte order applied. E_FAIL when fewer than 16 bytes are given, the magic
// is not "SLLZ" or the header size is not 16.
HRESULT Sllz_ReadHeader(const void* block, std::size_t blockBytes, SllzHeader* out);

// 1 when the magic is "SLLZ" and the header size (byte order applied) is 16, else 0.
int Sllz_IsBlock(const void* block, std::size_t blockBytes);

// Decodes a whole stream (the bytes after the header) of header->rawSize bytes into output.
// Returns the raw size, or E_FAIL for a raw size above the capacity (or above 2 GB), a truncated
// stream or a back reference before the start of the output.
std::int32_t Sllz_Decode(const SllzHeader* header, const void* stream, std::size_t streamBytes, void* output,
                         std::size_t capacity);

// Decodes a whole block (header included). Returns the raw size or E_FAIL (bad header, raw size
// above the capacity, damaged stream).
std::int32_t Sllz_DecodeBlock(const void* block, std::size_t blockBytes, void* output, std::size_t capacity);

// Starts a stream with its first chunk, which begins at the block header. Returns 0 when the block
// is complete, 1 when more input is needed, E_FAIL on a bad header or damaged stream.
HRESULT Sllz_BeginStream(SllzStream* state, const void* firstChunk, std::size_t chunkBytes, void* output,
                         std::size_t capacity);

// Feeds the next chunk. Returns 0 once the raw size has been produced (later calls produce nothing),
// 1 when more input is needed, E_FAIL when the stream refers before the start of its output.
HRESULT Sllz_DecodeChunk(SllzStream* state, const void* chunk, std::size_t chunkBytes);

// Decodes a block into a new FileImage of the raw size (one reference, no name); null for a bad
// header, a failed allocation or a damaged stream.
FileImage* Sllz_DecodeAlloc(const void* block, std::size_t blockBytes);
