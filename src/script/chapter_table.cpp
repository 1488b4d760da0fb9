#include "script/chapter_table.h"

#include <cstdio>
#include <cstring>

const ChapterEntry kChapterTable[kChapterCount] = {
    {0x11, 1, {}},  {0x21, 13, {}}, {0x31, 23, {}}, {0x12, 1, {}},  {0x22, 13, {}}, {0x32, 23, {}},
    {0x42, 28, {}}, {0x52, 37, {}}, {0x13, 1, {}},  {0x23, 12, {}}, {0x33, 16, {}}, {0x43, 20, {}},
    {0x14, 1, {}},  {0x24, 19, {}}, {0x34, 27, {}}, {0x44, 36, {}}, {0x54, 62, {}}, {0x15, 1, {}},
    {0x25, 10, {}}, {0x35, 21, {}}, {0x45, 29, {}}, {0x16, 1, {}},  {0x26, 22, {}},
};

std::int32_t Chapter_GetAct(std::int32_t index)
{
    return index >= 0 && index < kChapterCount ? kChapterTable[index].actAndChapter & 0x0F : 0;
}

std::int32_t Chapter_GetChapter(std::int32_t index)
{
    return index >= 0 && index < kChapterCount ? kChapterTable[index].actAndChapter >> 4 : 0;
}

std::int32_t Chapter_GetFirstStartPoint(std::int32_t index)
{
    return index >= 0 && index < kChapterCount ? kChapterTable[index].firstStartPoint : 0;
}

std::int32_t Chapter_GetIndex(std::int32_t actIndex, std::int32_t chapterOffset)
{
    for (int i = 0; i < kChapterCount; ++i)
        if (Chapter_GetAct(i) == actIndex + 1)
            return i + chapterOffset;
    return 0;
}

HRESULT Chapter_FindByStartPoint(std::int32_t startPoint, std::int32_t actIndex, std::int32_t* outIndex)
{
    std::int32_t found = -1;
    for (int i = 0; i < kChapterCount; ++i)
    {
        if (Chapter_GetAct(i) != actIndex + 1)
            continue;
        if (found < 0 || Chapter_GetFirstStartPoint(i) <= startPoint)
            found = i;
    }
    if (found < 0)
    {
        *outIndex = 0;
        return E_FAIL;
    }
    *outIndex = found;
    return Chapter_GetFirstStartPoint(found) == startPoint ? 0 : 1;
}

std::int32_t Act_FromSequenceName(const char* name)
{
    if (name == nullptr)
        return 0;
    char lower[256];
    std::size_t n = 0;
    for (; n < sizeof lower - 1 && name[n] != '\0'; ++n)
        lower[n] = name[n] >= 'A' && name[n] <= 'Z' ? static_cast<char>(name[n] - 'A' + 'a') : name[n];
    lower[n] = '\0';
    if (n < 5 || std::strncmp(lower, "act0", 4) != 0)
        return 0;
    return lower[4] - '1';
}

void Chapter_StartCommand(std::int32_t index, char* out, std::size_t capacity)
{
    std::snprintf(out, capacity, "-seq_start \"act%02d\" %d", static_cast<int>(Chapter_GetAct(index)),
                  static_cast<int>(Chapter_GetFirstStartPoint(index)));
}
