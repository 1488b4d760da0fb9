#include "entity/module/module_records.h"

void AcceCharaRecord_Init(AcceCharaRecord* record)
{
    record->id = -1;
    record->value = 0;
    record->vector = Vec4{0, 0, 0, 1};
}

void DividePartsRecord_Init(DividePartsRecord* record)
{
    record->pointer = nullptr;
    record->word = 0;
    record->part = 255;
    record->bytes[0] = 0;
    record->bytes[1] = 0;
}

void CollisionQuery_InitTwoWords(CollisionQueryRecord* record, std::uint32_t a, std::uint32_t b, Vec4 vector)
{
    record->flags = kQueryFlagsTwoWords;
    record->words[0] = a;
    record->words[1] = b;
    record->vector = vector;
}

void CollisionQuery_InitOneWord(CollisionQueryRecord* record, std::uint32_t a, Vec4 vector)
{
    record->flags = kQueryFlagsOneWord;
    record->words[0] = a;
    record->words[1] = 0;
    record->vector = vector;
}

float AttackColi_AddTotal(AttackColi* module, float amount)
{
    RecursiveLockGuard guard(&module->totalLock);
    module->total += amount;
    return module->total;
}

const SoundTableEntry* SoundTable_Find(const SoundTableEntry* table, int count, std::uint8_t kind, std::uint8_t variant)
{
    int run = 0;
    return SoundTable_FindRun(table, count, kind, variant, &run);
}

const SoundTableEntry* SoundTable_FindRun(const SoundTableEntry* table, int count, std::uint8_t kind,
                                          std::uint8_t variant, int* runLength)
{
    *runLength = 0;
    for (int i = 0; i < count; ++i)
    {
        if (table[i].kind == kind && table[i].variant == variant)
        {
            int end = i;
            while (end < count && table[end].kind == kind && table[end].variant == variant)
            {
                end += 1;
            }
            *runLength = end - i;
            return &table[i];
        }
    }
    return nullptr;
}
