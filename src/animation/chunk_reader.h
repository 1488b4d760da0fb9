// The reader of the motion content's big-endian tagged chunks: 8-byte headers {tag, size} whose size
// counts the header, nested containers, blobs {u16 length, bytes, pad to even}. Fields are converted
// to the machine's byte order in place, inside the loader's own copy of the image.
//
//   ChunkReader r;
//   ChunkReader_Construct(&r, image, size);
//   r.position = kMotionImageHeaderBytes;
//   ChunkHeader h;
//   while (ChunkReader_NextChunk(&r, r.imageSize, &h))
//   {
//       if (h.tag == kTagMAP1 && ChunkReader_BeginChunk(&r, kTagMAP1) >= 0) { ...; ChunkReader_EndChunk(&r); }
//       else ChunkReader_SkipChunk(&r, h);
//   }
//   if (r.error != nullptr) ... reject what was being read
//   ChunkReader_Reset(&r);
//
// Every read is bounded by the innermost open chunk (and so by the image): a read, blob or array that
// would pass it yields 0 or null and records the first fault in `error`; so does a chunk that ends
// past its parent or the image. Loaders test `error` and reject the bank or motion being read.
// Thread contract: one reader per load, on the loading thread's stack.
#pragma once

#include <cstdint>

// The file header the readers skip: the first chunk starts here.
inline constexpr std::int32_t kMotionImageHeaderBytes = 16;
// Containers nest three deep in every motion format; deeper nesting is refused.
inline constexpr int kChunkReaderMaxDepth = 16;

constexpr std::uint32_t ChunkTag(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}
static_assert(ChunkTag("MTS0") == 0x4D545330u, "tags read as big-endian words");

// Tables that stay inside an image lie wherever the chunks put them: read them through these.
typedef std::uint16_t UnalignedU16 __attribute__((aligned(1)));
typedef std::int16_t UnalignedS16 __attribute__((aligned(1)));
typedef std::uint32_t UnalignedU32 __attribute__((aligned(1)));

struct ChunkHeader
{
    std::uint32_t tag;
    std::int32_t size; // the whole chunk, header included
};

struct ChunkFrame
{
    std::uint32_t tag;
    std::int32_t end;
};

struct ChunkReader
{
    std::int32_t mode; // 1 = read
    std::uint8_t* image;
    std::int32_t imageSize;
    std::int32_t position;
    ChunkFrame openChunks[kChunkReaderMaxDepth]; // the enclosing chunks, innermost last
    std::int32_t depth;
    std::uint32_t currentTag; // 0 at the top level
    std::int32_t currentEnd;  // the image size at the top level
    const char* error;        // the first fault found; null while the image reads well
};

// Read mode over `size` bytes (a negative size counts as 0), position 0, no chunk open.
void ChunkReader_Construct(ChunkReader* reader, std::uint8_t* image, std::int32_t size);
// Mode 0, no image, nothing open, no fault.
void ChunkReader_Reset(ChunkReader* reader);
// Records the first fault (kept: later faults follow from it).
void ChunkReader_Fail(ChunkReader* reader, const char* why);

// The end of what may be read at the position: the innermost chunk's end within the image.
inline std::int32_t ChunkReader_Limit(const ChunkReader* reader)
{
    return reader->currentEnd < reader->imageSize ? reader->currentEnd : reader->imageSize;
}

// The 8-byte header at the position, advancing by 8; false (nothing moved) when the image has no
// 8 bytes there.
bool ChunkReader_PeekHeader(ChunkReader* reader, ChunkHeader* header);
// Walking a container that ends at `end`: the next chunk's header, the position left at its start;
// false at the end of the walk: the container's end reached, fewer than 8 bytes of the image left,
// or a chunk size of 0 or below. A chunk that ends past the container or the image is a fault.
bool ChunkReader_NextChunk(ChunkReader* reader, std::int32_t end, ChunkHeader* header);
// Skips a chunk that the loader does not know, by its size.
void ChunkReader_SkipChunk(ChunkReader* reader, const ChunkHeader& header);

// Opens a chunk of the expected tag at the position: 0 with nothing changed for another tag (or no
// header); otherwise the chunk is open and the position after its header: 1 for a chunk that ends
// inside the image, 0 for a chunk of size 7 or less (its end reads as the size itself, so nothing
// inside can be read), and a fault for one that ends past its parent or the image.
int ChunkReader_BeginChunk(ChunkReader* reader, std::uint32_t tag);
// Closes the innermost chunk: the position moves to its end, or to the parent's end for a chunk of
// size 7 or less.
void ChunkReader_EndChunk(ChunkReader* reader);

// Big-endian reads that advance and leave the image as it is.
std::uint16_t ChunkReader_ReadU16(ChunkReader* reader);
std::uint32_t ChunkReader_ReadU32(ChunkReader* reader);
float ChunkReader_ReadF32(ChunkReader* reader);
// In-place conversions that advance; the arrays return their first element (null for a count of 0
// or a fault).
std::uint16_t ChunkReader_SwapU16(ChunkReader* reader);
std::uint8_t* ChunkReader_SwapU16Array(ChunkReader* reader, std::uint32_t count);
std::uint8_t* ChunkReader_SwapU32Array(ChunkReader* reader, std::uint32_t count);
// Skips count bytes and the pad byte of an odd count; the address of the first (null for 0).
std::uint8_t* ChunkReader_SkipBytes(ChunkReader* reader, std::uint32_t count);
// A blob: its u16 length (read big-endian, left as stored) and its bytes; null for length 0.
std::uint8_t* ChunkReader_ReadBlob(ChunkReader* reader, std::uint16_t* length = nullptr);

// True when the blob's last byte is the terminating zero that names carry.
inline bool ChunkBlob_IsName(const std::uint8_t* blob, std::uint16_t length)
{
    return blob != nullptr && length != 0 && blob[length - 1] == 0;
}
