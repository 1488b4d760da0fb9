// The chapter table: 23 chapters of the six acts, each an act started at a start point, and the act
// of a sequence name.
//
//   std::int32_t index = 0;
//   Chapter_FindByStartPoint(14, 1, &index);      // 1: index 4, inside chapter 2 of act 2
//   Chapter_GetIndex(3, 2);                       // 14
//   Act_FromSequenceName("ACT05");                // 4
//
// Thread contract: pure functions over constant data (Act_GetTitle reads the string table).
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr int kChapterCount = 23;

struct ChapterEntry
{
    std::uint8_t actAndChapter; // act 1..6 in the low 4 bits, chapter 1..5 in the high 4 bits
    std::uint8_t firstStartPoint;
    std::uint8_t unused[2];
};
static_assert(sizeof(ChapterEntry) == 4, "chapter entries are 4 bytes");
extern const ChapterEntry kChapterTable[kChapterCount];

// The first entry of act a + 1, plus b; 0 when no entry has that act.
std::int32_t Chapter_GetIndex(std::int32_t actIndex, std::int32_t chapterOffset);
// Among act a + 1's entries the last one whose first start point is at most s (the first entry even
// below it): 0 when s is its first start point, else 1; E_FAIL and index 0 for an act without entries.
HRESULT Chapter_FindByStartPoint(std::int32_t startPoint, std::int32_t actIndex, std::int32_t* outIndex);
// The entry's act number, chapter within the act and first start point (0 outside the table).
std::int32_t Chapter_GetAct(std::int32_t index);
std::int32_t Chapter_GetChapter(std::int32_t index);
std::int32_t Chapter_GetFirstStartPoint(std::int32_t index);
// "act0N" (any case) gives N - 1; anything else 0.
std::int32_t Act_FromSequenceName(const char* name);
// The command that starts chapter `index` from the chapter select.
void Chapter_StartCommand(std::int32_t index, char* out, std::size_t capacity);
