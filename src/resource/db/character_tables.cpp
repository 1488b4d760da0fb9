#include "resource/db/character_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <cstddef>

#define CHARACTER_FIELD(kind, Row, member)                                                                             \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), 0                                                                     \
    }
#define CHARACTER_RUN(kind, Row, member, n)                                                                            \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), n                                                                     \
    }

namespace character_tables
{

constexpr ParamFieldSpec kCharacter[] = {
    CHARACTER_FIELD(Word, CharacterParam, id),        CHARACTER_FIELD(Text, CharacterParam, firstName),
    CHARACTER_FIELD(Text, CharacterParam, modelName), CHARACTER_FIELD(Text, CharacterParam, thirdName),
    CHARACTER_FIELD(Word, CharacterParam, valueA),    CHARACTER_FIELD(Word, CharacterParam, valueB),
    CHARACTER_FIELD(Half, CharacterParam, menace),    CHARACTER_FIELD(Byte, CharacterParam, valueD),
};
constexpr ParamFieldSpec kRobot[] = {
    CHARACTER_FIELD(Word, RobotParam, characterId),  CHARACTER_FIELD(Word, RobotParam, value),
    CHARACTER_RUN(Words, RobotParam, difficulty, 4), CHARACTER_FIELD(Word, RobotParam, network),
    CHARACTER_FIELD(Byte, RobotParam, kind),         CHARACTER_FIELD(Byte, RobotParam, form),
    CHARACTER_RUN(Bytes, RobotParam, bytes, 6),
};
constexpr ParamFieldSpec kHuman[] = {
    CHARACTER_FIELD(Word, HumanParam, characterId), CHARACTER_FIELD(Word, HumanParam, value),
    CHARACTER_FIELD(Word, HumanParam, classValue),  CHARACTER_FIELD(Text, HumanParam, names[0]),
    CHARACTER_FIELD(Text, HumanParam, names[1]),    CHARACTER_FIELD(Text, HumanParam, names[2]),
    CHARACTER_FIELD(Half, HumanParam, number),      CHARACTER_FIELD(Byte, HumanParam, attackIndex),
    CHARACTER_FIELD(Byte, HumanParam, typeIndex),   CHARACTER_FIELD(Byte, HumanParam, value2),
};
constexpr ParamFieldSpec kSubstitute[] = {
    CHARACTER_FIELD(Word, CharacterSubstitute, characterId),
    CHARACTER_FIELD(Word, CharacterSubstitute, substituteId),
};
constexpr ParamFieldSpec kReacmata[] = {
    CHARACTER_FIELD(Byte, ReacmataRecord, index),
    CHARACTER_FIELD(Word, ReacmataRecord, characterId),
    CHARACTER_FIELD(Word, ReacmataRecord, value),
};

} // namespace character_tables

#undef CHARACTER_FIELD
#undef CHARACTER_RUN

HRESULT CharacterParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/character_param.bin";
    if (FAILED(ParseUnpacked(imageBytes, size, ParamLayout_Of(character_tables::kCharacter, sizeof(CharacterParam)),
                             what)))
        return E_FAIL;
    return SUCCEEDED(BuildWordIndex(offsetof(CharacterParam, id))) ? S_OK : E_FAIL;
}

HRESULT RobotParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseUnpacked(imageBytes, size, ParamLayout_Of(character_tables::kRobot, sizeof(RobotParam)),
                             "db/robot_param.bin")))
        return E_FAIL;
    // Some readers reach a robot record by its kind as a position: say so when the order breaks that.
    for (std::uint32_t i = 0; i < count; ++i)
        if (Record<RobotParam>(i)->kind != i)
        {
            Diag_Print("db/robot_param.bin: record %u has kind %u; lookups by position will not find it\n", i,
                       Record<RobotParam>(i)->kind);
            break;
        }
    return SUCCEEDED(BuildByteIndex(offsetof(RobotParam, kind))) ? S_OK : E_FAIL;
}

HRESULT HumanParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseUnpacked(imageBytes, size, ParamLayout_Of(character_tables::kHuman, sizeof(HumanParam)),
                             "db/human_param.bin")))
        return E_FAIL;
    return SUCCEEDED(BuildWordIndex(offsetof(HumanParam, number), 2)) ? S_OK : E_FAIL;
}

HRESULT CharacterSubstituteDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Of(character_tables::kSubstitute, sizeof(CharacterSubstitute)),
                         "db/character_substitute_master.bin");
}

HRESULT ReacmataMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Of(character_tables::kReacmata, sizeof(ReacmataRecord)),
                         "db/reacmata_master.bin");
}

CharacterParamDb* CharacterParamDb_Register()
{
    return ParamTable_Register<CharacterParamDb>("db/character_param.bin", kHeapEntity);
}
CharacterSubstituteDb* CharacterSubstituteDb_Register()
{
    return ParamTable_Register<CharacterSubstituteDb>("db/character_substitute_master.bin", kHeapGlobal);
}
RobotParamDb* RobotParamDb_Register()
{
    return ParamTable_Register<RobotParamDb>("db/robot_param.bin", kHeapEntity);
}
HumanParamDb* HumanParamDb_Register()
{
    return ParamTable_Register<HumanParamDb>("db/human_param.bin", kHeapEntity);
}
ReacmataMasterDb* ReacmataMasterDb_Register()
{
    return ParamTable_Register<ReacmataMasterDb>("db/reacmata_master.bin", kHeapGlobal);
}

void RobotParamDb_LinkCharacters(CharacterParamDb* characters, const RobotParamDb* robots)
{
    if (characters == nullptr || robots == nullptr)
        return;
    for (std::uint32_t i = 0; i < robots->count; ++i)
    {
        const auto* robot = robots->Record<RobotParam>(i);
        auto* character = static_cast<CharacterParam*>(UIntMap_Find(&characters->index, robot->characterId));
        if (character == nullptr)
        {
            Diag_Print("db/robot_param.bin: robot record %u names character %u, which has no record\n", i,
                       robot->characterId);
            continue;
        }
        character->robot = robot;
    }
}

void HumanParamDb_LinkCharacters(CharacterParamDb* characters, const HumanParamDb* humans)
{
    if (characters == nullptr || humans == nullptr)
        return;
    for (std::uint32_t i = 0; i < humans->count; ++i)
    {
        const auto* human = humans->Record<HumanParam>(i);
        auto* character = static_cast<CharacterParam*>(UIntMap_Find(&characters->index, human->characterId));
        if (character == nullptr)
        {
            Diag_Print("db/human_param.bin: human record %u names character %u, which has no record\n", i,
                       human->characterId);
            continue;
        }
        character->human = human;
    }
}

const CharacterParam* CharacterParamDb_Find(const CharacterParamDb* table, std::uint32_t characterId)
{
    return table != nullptr ? static_cast<const CharacterParam*>(UIntMap_Find(&table->index, characterId)) : nullptr;
}

const HumanParam* HumanParamDb_Find(const HumanParamDb* table, std::uint32_t humanNumber)
{
    return table != nullptr ? static_cast<const HumanParam*>(UIntMap_Find(&table->index, humanNumber)) : nullptr;
}

const RobotParam* RobotParamDb_FindByKind(const RobotParamDb* table, std::uint8_t kind)
{
    return table != nullptr ? static_cast<const RobotParam*>(ByteMap_Find(&table->index, kind)) : nullptr;
}

const RobotParam* RobotParamDb_AtKind(const RobotParamDb* table, std::uint32_t kind)
{
    return table != nullptr ? table->Record<RobotParam>(kind) : nullptr;
}

float RobotParam_Multiplier(const RobotParam* robot, std::int32_t difficulty, bool networkPlay)
{
    if (robot == nullptr)
        return 1.0f;
    if (networkPlay)
        return robot->network;
    return difficulty >= 0 && difficulty < 4 ? robot->difficulty[difficulty] : 1.0f;
}
