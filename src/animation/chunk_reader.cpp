#include "animation/chunk_reader.h"

#include "core/diagnostics.h"

#include <cstring>

namespace chunk_reader
{

// The reader's steps are a handful of instructions each and run for every field of every chunk, so
// these are forced inline into them.
__attribute__((always_inline)) inline std::uint16_t LoadBigU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

__attribute__((always_inline)) inline std::uint32_t LoadBigU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// True when `bytes` may be read at the position; otherwise the reader is marked bad.
__attribute__((always_inline)) inline bool Fits(ChunkReader* reader, std::uint64_t bytes, const char* what)
{
    if (reader->error != nullptr)
        return false;
    const std::int64_t limit = ChunkReader_Limit(reader);
    if (reader->position < 0 || static_cast<std::int64_t>(reader->position) + static_cast<std::int64_t>(bytes) > limit)
    {
        ChunkReader_Fail(reader, what);
        return false;
    }
    return true;
}

} // namespace chunk_reader

using namespace chunk_reader;

void ChunkReader_Construct(ChunkReader* reader, std::uint8_t* image, std::int32_t size)
{
    reader->mode = 1;
    reader->image = image;
    reader->imageSize = image != nullptr && size > 0 ? size : 0;
    reader->position = 0;
    reader->depth = 0;
    reader->currentTag = 0;
    reader->currentEnd = reader->imageSize;
    reader->error = nullptr;
}

void ChunkReader_Reset(ChunkReader* reader)
{
    reader->mode = 0;
    reader->image = nullptr;
    reader->imageSize = 0;
    reader->position = 0;
    reader->depth = 0;
    reader->currentTag = 0;
    reader->currentEnd = 0;
    reader->error = nullptr;
}

void ChunkReader_Fail(ChunkReader* reader, const char* why)
{
    if (reader->error == nullptr)
        reader->error = why;
}

namespace chunk_reader
{

__attribute__((always_inline)) inline bool PeekHeaderInline(ChunkReader* reader, ChunkHeader* header)
{
    if (reader->position < 0 || static_cast<std::int64_t>(reader->position) + 8 > reader->imageSize)
        return false;
    const std::uint8_t* p = reader->image + reader->position;
    header->tag = LoadBigU32(p);
    header->size = static_cast<std::int32_t>(LoadBigU32(p + 4));
    reader->position += 8;
    return true;
}

} // namespace chunk_reader

bool ChunkReader_PeekHeader(ChunkReader* reader, ChunkHeader* header)
{
    return PeekHeaderInline(reader, header);
}

bool ChunkReader_NextChunk(ChunkReader* reader, std::int32_t end, ChunkHeader* header)
{
    if (reader->error != nullptr || reader->position >= end || reader->position >= reader->imageSize - 8)
        return false;
    const std::int32_t start = reader->position;
    if (!PeekHeaderInline(reader, header))
        return false;
    reader->position = start;
    if (header->size <= 0)
        return false;
    const std::int64_t chunkEnd = static_cast<std::int64_t>(start) + header->size;
    if (chunkEnd > end || chunkEnd > reader->imageSize)
    {
        ChunkReader_Fail(reader, "a chunk ends past its parent or the image");
        return false;
    }
    return true;
}

void ChunkReader_SkipChunk(ChunkReader* reader, const ChunkHeader& header)
{
    reader->position += header.size;
}

int ChunkReader_BeginChunk(ChunkReader* reader, std::uint32_t tag)
{
    const std::int32_t start = reader->position;
    ChunkHeader header;
    if (!PeekHeaderInline(reader, &header))
        return 0;
    if (header.tag != tag)
    {
        reader->position = start;
        return 0;
    }
    if (reader->depth == kChunkReaderMaxDepth)
    {
        reader->position = start;
        ChunkReader_Fail(reader, "chunks nested too deep");
        return 0;
    }
    reader->openChunks[reader->depth++] = ChunkFrame{reader->currentTag, reader->currentEnd};
    reader->currentTag = tag;
    if (header.size <= 7)
    {
        reader->currentEnd = header.size;
        return 0;
    }
    const std::int64_t end = static_cast<std::int64_t>(start) + header.size;
    const std::int32_t parentEnd = reader->openChunks[reader->depth - 1].end;
    if (end > reader->imageSize || end > parentEnd)
    {
        // Nothing of it may be read: its end reads as the parent's, and the load is rejected.
        reader->currentEnd = parentEnd;
        ChunkReader_Fail(reader, "a chunk ends past its parent or the image");
        return 0;
    }
    reader->currentEnd = static_cast<std::int32_t>(end);
    return 1;
}

void ChunkReader_EndChunk(ChunkReader* reader)
{
    if (reader->depth == 0)
        return;
    const ChunkFrame parent = reader->openChunks[--reader->depth];
    reader->position = reader->currentEnd >= 8 ? reader->currentEnd : parent.end;
    reader->currentTag = parent.tag;
    reader->currentEnd = parent.end;
}

std::uint16_t ChunkReader_ReadU16(ChunkReader* reader)
{
    if (!Fits(reader, 2, "a field runs past its chunk"))
        return 0;
    const std::uint16_t value = LoadBigU16(reader->image + reader->position);
    reader->position += 2;
    return value;
}

std::uint32_t ChunkReader_ReadU32(ChunkReader* reader)
{
    if (!Fits(reader, 4, "a field runs past its chunk"))
        return 0;
    const std::uint32_t value = LoadBigU32(reader->image + reader->position);
    reader->position += 4;
    return value;
}

float ChunkReader_ReadF32(ChunkReader* reader)
{
    const std::uint32_t bits = ChunkReader_ReadU32(reader);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint16_t ChunkReader_SwapU16(ChunkReader* reader)
{
    if (!Fits(reader, 2, "a field runs past its chunk"))
        return 0;
    std::uint8_t* p = reader->image + reader->position;
    const std::uint16_t value = LoadBigU16(p);
    std::memcpy(p, &value, 2);
    reader->position += 2;
    return value;
}

std::uint8_t* ChunkReader_SwapU16Array(ChunkReader* reader, std::uint32_t count)
{
    if (count == 0 || !Fits(reader, std::uint64_t{count} * 2, "an array runs past its chunk"))
        return nullptr;
    std::uint8_t* p = reader->image + reader->position;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        v = __builtin_bswap16(v);
        std::memcpy(p + 2 * i, &v, 2);
    }
    reader->position += static_cast<std::int32_t>(count * 2);
    return p;
}

std::uint8_t* ChunkReader_SwapU32Array(ChunkReader* reader, std::uint32_t count)
{
    if (count == 0 || !Fits(reader, std::uint64_t{count} * 4, "an array runs past its chunk"))
        return nullptr;
    std::uint8_t* p = reader->image + reader->position;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
    reader->position += static_cast<std::int32_t>(count * 4);
    return p;
}

std::uint8_t* ChunkReader_SkipBytes(ChunkReader* reader, std::uint32_t count)
{
    const std::uint64_t padded = (std::uint64_t{count} + 1) & ~std::uint64_t{1};
    if (count == 0 || !Fits(reader, padded, "a byte array runs past its chunk"))
        return nullptr;
    std::uint8_t* p = reader->image + reader->position;
    reader->position += static_cast<std::int32_t>(padded);
    return p;
}

std::uint8_t* ChunkReader_ReadBlob(ChunkReader* reader, std::uint16_t* length)
{
    if (length != nullptr)
        *length = 0;
    if (!Fits(reader, 2, "a blob runs past its chunk"))
        return nullptr;
    const std::uint16_t n = LoadBigU16(reader->image + reader->position);
    const std::uint64_t padded = (std::uint64_t{n} + 1) & ~std::uint64_t{1};
    if (!Fits(reader, 2 + padded, "a blob runs past its chunk"))
        return nullptr;
    reader->position += 2;
    if (n == 0)
        return nullptr;
    std::uint8_t* p = reader->image + reader->position;
    reader->position += static_cast<std::int32_t>(padded);
    if (length != nullptr)
        *length = n;
    return p;
}
