// SaveStream: the word stream of the play save's object sections. Every field is one 32-bit
// little-endian word at the cursor; a vector is four words x, y, z, w.
//
//   SaveStream s = SaveStream_Begin(buffer, capacity, version);
//   SaveStream_WriteWord(&s, value);
//   SaveStream_WriteVec4(v, &s);
//   ... reading:
//   SaveStream r = SaveStream_Begin(section, sectionSize, version);
//   std::uint32_t w = SaveStream_ReadWord(&r);        // 0 once past the end, and r.overrun is set
//
// A stream never reads or writes past start + length: a word that does not fit is not moved, the
// cursor stays and `overrun` is set, so damaged save data reads as zeros instead of foreign memory.
// Thread contract: one stream per thread.
#pragma once

#include "core/vec4.h"

#include <cstdint>

struct SaveStream
{
    std::uint8_t* start;
    std::uint32_t length; // bytes from start that the stream may touch
    std::uint8_t* cursor;
    std::uint32_t version;
    bool overrun; // a word did not fit
};

SaveStream SaveStream_Begin(void* start, std::uint32_t length, std::uint32_t version);
// Bytes between the start and the cursor.
std::uint32_t SaveStream_Offset(const SaveStream& stream);
// Bytes still available after the cursor.
std::uint32_t SaveStream_Remaining(const SaveStream& stream);

void SaveStream_WriteWord(SaveStream* stream, std::uint32_t value);
// The words in order, as WriteWord each: those that fit are written, then overrun is set.
void SaveStream_WriteWords(SaveStream* stream, const std::uint32_t* words, std::uint32_t count);
std::uint32_t SaveStream_ReadWord(SaveStream* stream);
void SaveStream_WriteFloat(SaveStream* stream, float value);
float SaveStream_ReadFloat(SaveStream* stream);
void SaveStream_WriteVec4(const Vec4& vector, SaveStream* stream);
void SaveStream_ReadVec4(SaveStream* stream, Vec4* out);
// Moves the cursor by `bytes` (false, cursor unchanged and overrun set, when they do not fit).
bool SaveStream_Skip(SaveStream* stream, std::uint32_t bytes);
