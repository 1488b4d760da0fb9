#include "animation/motion_track_fixup.h"

#include <cstring>

namespace motion_track_fixup
{

// The three segment arrays of k entries, each u16 when its flag bit is set, else bytes.
void SwapSegmentArrays(ChunkReader* reader, std::uint32_t k, std::uint32_t flags)
{
    for (int array = 0; array < 3; ++array)
    {
        if ((flags >> array & 1) != 0)
            ChunkReader_SwapU16Array(reader, k);
        else
            ChunkReader_SkipBytes(reader, k);
    }
}

void SwapWords(ChunkReader* reader, int count)
{
    ChunkReader_SwapU16Array(reader, static_cast<std::uint32_t>(count));
}

} // namespace motion_track_fixup

using namespace motion_track_fixup;

bool MotionTrack_Fixup(ChunkReader* reader)
{
    const std::int32_t start = reader->position;
    std::uint8_t* header = ChunkReader_SkipBytes(reader, 2);
    if (header == nullptr)
    {
        ChunkReader_Fail(reader, "a track runs past its chunk");
        return false;
    }
    const char type = static_cast<char>(header[1]);
    switch (type)
    {
    case ' ':
    {
        const auto a = static_cast<std::int16_t>(ChunkReader_SwapU16(reader));
        const std::uint16_t b = ChunkReader_SwapU16(reader);
        const auto c = static_cast<std::int16_t>(ChunkReader_SwapU16(reader));
        if (reader->error != nullptr)
            break;
        const float value = static_cast<float>(c) / static_cast<float>(b) + static_cast<float>(a) / 32.0f;
        // The first 4-byte boundary after the first byte. Tracks lie at even addresses; at an address
        // of 3 modulo 4 that boundary would fall on the type byte and change what the track is.
        const auto address = reinterpret_cast<std::uintptr_t>(reader->image + start);
        if (((address + 4) & ~std::uintptr_t{3}) < address + 2)
        {
            ChunkReader_Fail(reader, "a constant track lies at an odd address");
            break;
        }
        std::memcpy(reinterpret_cast<std::uint8_t*>((address + 4) & ~std::uintptr_t{3}), &value, sizeof value);
        break;
    }
    case '!':
    case '"':
    case '#':
    case '$':
    case '(':
    case ')':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 2);
        const bool wideFirst = type == '"' || type == '$' || type == ')';
        if (wideFirst)
            ChunkReader_SwapU16Array(reader, n);
        else
            ChunkReader_SkipBytes(reader, n);
        if (type == '#' || type == '$')
            ChunkReader_SkipBytes(reader, n);
        else if (type == '(' || type == ')')
            ChunkReader_SwapU16Array(reader, n);
        break;
    }
    case '%':
    case '\'':
    case '*':
    case ',':
    {
        const std::uint32_t k = ChunkReader_SwapU16(reader);
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 2);
        const std::uint32_t flags = ChunkReader_SwapU16(reader);
        SwapSegmentArrays(reader, k, flags);
        if (type == '%' || type == '\'')
            ChunkReader_SkipBytes(reader, n);
        else
            ChunkReader_SwapU16Array(reader, n);
        break;
    }
    case '-':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        ChunkReader_SwapU32Array(reader, n);
        break;
    }
    case 'a':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        ChunkReader_SwapU16Array(reader, 3 * n);
        break;
    }
    case 'b':
        SwapWords(reader, 4);
        break;
    case 'c':
    case 'd':
    case 'e':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 8);
        if (type == 'd')
            ChunkReader_SkipBytes(reader, n);
        else if (type == 'e')
            ChunkReader_SwapU16Array(reader, n);
        ChunkReader_SwapU32Array(reader, n);
        break;
    }
    case 'f':
    case 'h':
    {
        const std::uint32_t k = ChunkReader_SwapU16(reader);
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 8);
        const std::uint32_t flags = ChunkReader_SwapU16(reader);
        SwapSegmentArrays(reader, k, flags);
        ChunkReader_SwapU32Array(reader, n);
        break;
    }
    case 'i':
    case 'j':
    case 'k':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 5);
        if (type == 'j')
            ChunkReader_SkipBytes(reader, n);
        else if (type == 'k')
            ChunkReader_SwapU16Array(reader, n);
        ChunkReader_SwapU16Array(reader, n);
        break;
    }
    case 'l':
    {
        const std::uint32_t k = ChunkReader_SwapU16(reader);
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        SwapWords(reader, 5);
        const std::uint32_t flags = ChunkReader_SwapU16(reader);
        SwapSegmentArrays(reader, k, flags);
        ChunkReader_SwapU16Array(reader, n);
        break;
    }
    case 'm':
    {
        const std::uint32_t n = ChunkReader_SwapU16(reader);
        ChunkReader_SwapU32Array(reader, 3 * n);
        break;
    }
    default:
        break; // 'g' and every type without a decoder: the header alone
    }
    return reader->error == nullptr;
}
