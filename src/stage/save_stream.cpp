#include "stage/save_stream.h"

#include <cstring>

SaveStream SaveStream_Begin(void* start, std::uint32_t length, std::uint32_t version)
{
    auto* bytes = static_cast<std::uint8_t*>(start);
    return SaveStream{bytes, bytes != nullptr ? length : 0, bytes, version, false};
}

std::uint32_t SaveStream_Offset(const SaveStream& stream)
{
    return static_cast<std::uint32_t>(stream.cursor - stream.start);
}

std::uint32_t SaveStream_Remaining(const SaveStream& stream)
{
    return stream.length - SaveStream_Offset(stream);
}

bool SaveStream_Skip(SaveStream* stream, std::uint32_t bytes)
{
    if (bytes > SaveStream_Remaining(*stream))
    {
        stream->overrun = true;
        return false;
    }
    stream->cursor += bytes;
    return true;
}

void SaveStream_WriteWord(SaveStream* stream, std::uint32_t value)
{
    if (SaveStream_Remaining(*stream) < 4)
    {
        stream->overrun = true;
        return;
    }
    // Save data is little-endian, as is every host this runs on.
    std::memcpy(stream->cursor, &value, 4);
    stream->cursor += 4;
}

void SaveStream_WriteWords(SaveStream* stream, const std::uint32_t* words, std::uint32_t count)
{
    const std::uint32_t fit = SaveStream_Remaining(*stream) / 4;
    const std::uint32_t n = count < fit ? count : fit;
    std::memcpy(stream->cursor, words, n * 4u);
    stream->cursor += n * 4u;
    if (n < count)
        stream->overrun = true;
}

std::uint32_t SaveStream_ReadWord(SaveStream* stream)
{
    if (SaveStream_Remaining(*stream) < 4)
    {
        stream->overrun = true;
        return 0;
    }
    std::uint32_t value;
    std::memcpy(&value, stream->cursor, 4);
    stream->cursor += 4;
    return value;
}

void SaveStream_WriteFloat(SaveStream* stream, float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    SaveStream_WriteWord(stream, word);
}

float SaveStream_ReadFloat(SaveStream* stream)
{
    const std::uint32_t word = SaveStream_ReadWord(stream);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

void SaveStream_WriteVec4(const Vec4& vector, SaveStream* stream)
{
    SaveStream_WriteFloat(stream, vector.x);
    SaveStream_WriteFloat(stream, vector.y);
    SaveStream_WriteFloat(stream, vector.z);
    SaveStream_WriteFloat(stream, vector.w);
}

void SaveStream_ReadVec4(SaveStream* stream, Vec4* out)
{
    out->x = SaveStream_ReadFloat(stream);
    out->y = SaveStream_ReadFloat(stream);
    out->z = SaveStream_ReadFloat(stream);
    out->w = SaveStream_ReadFloat(stream);
}
