#include "resource/db/character_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/param_unpack.h"

#include <cstddef>

namespace character_tables
{

constexpr ParamFieldSpec kCharacter[] = {
    PARAM_FIELD(Word, CharacterParam, id),        PARAM_FIELD(Text, CharacterParam, firstName),
    PARAM_FIELD(Text, CharacterParam, modelName), PARAM_FIELD(Text, CharacterParam, thirdName),
    PARAM_FIELD(Word, CharacterParam, valueA),    PARAM_FIELD(Word, CharacterParam, valueB),
    PARAM_FIELD(Half, CharacterParam, menace),    PARAM_FIELD(Byte, CharacterParam, valueD),
};
constexpr ParamFieldSpec kRobot[] = {
    PARAM_FIELD(Word, RobotParam, characterId),  PARAM_FIELD(Word, RobotParam, value),
    PARAM_RUN(Words, RobotParam, difficulty, 4), PARAM_FIELD(Word, RobotParam, network),
    PARAM_FIELD(Byte, RobotParam, kind),         PARAM_FIELD(Byte, RobotParam, form),
    PARAM_RUN(Bytes, RobotParam, bytes, 6),
};
constexpr ParamFieldSpec kHuman[] = {
    PARAM_FIELD(Word, HumanParam, characterId), PARAM_FIELD(Word, HumanParam, value),
    PARAM_FIELD(Word, HumanParam, classValue),  PARAM_FIELD(Text, HumanParam, names[0]),
    PARAM_FIELD(Text, HumanParam, names[1]),    PARAM_FIELD(Text, HumanParam, names[2]),
    PARAM_FIELD(Half, HumanParam, number),      PARAM_FIELD(Byte, HumanParam, attackIndex),
    PARAM_FIELD(Byte, HumanParam, typeIndex),   PARAM_FIELD(Byte, HumanParam, value2),
};
constexpr ParamFieldSpec kSubstitute[] = {
    PARAM_FIELD(Word, CharacterSubstitute, characterId),
    PARAM_FIELD(Word, CharacterSubstitute, substituteId),
};
constexpr ParamFieldSpec kReacmata[] = {
    PARAM_FIELD(Byte, ReacmataRecord, index),
    PARAM_FIELD(Word, ReacmataRecord, characterId),
    PARAM_FIELD(Word, ReacmataRecord, value),
};

} // namespace character_tables

HRESULT CharacterParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpackedIndexed<CharacterParam, character_tables::kCharacter, std::uint32_t>(
        imageBytes, size, offsetof(CharacterParam, id), "db/character_param.bin");
}

HRESULT RobotParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseUnpacked(imageBytes, size, ParamLayout_Compiled<RobotParam, character_tables::kRobot>(),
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
    return ParseUnpackedIndexed<HumanParam, character_tables::kHuman, std::uint16_t>(
        imageBytes, size, offsetof(HumanParam, number), "db/human_param.bin");
}

HRESULT CharacterSubstituteDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Compiled<CharacterSubstitute, character_tables::kSubstitute>(),
                         "db/character_substitute_master.bin");
}

HRESULT ReacmataMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Compiled<ReacmataRecord, character_tables::kReacmata>(),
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

namespace character_tables
{

// Points each record's character at the record; a record naming a character without a record is
// reported and skipped.
template <typename Linked>
void LinkCharacters(CharacterParamDb* characters, const ParamTableRequest* table, const Linked* CharacterParam::*link,
                    const char* what, const char* noun)
{
    if (characters == nullptr || table == nullptr)
        return;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* record = table->Record<Linked>(i);
        auto* character = static_cast<CharacterParam*>(UIntMap_Find(&characters->index, record->characterId));
        if (character == nullptr)
        {
            Diag_Print("%s: %s record %u names character %u, which has no record\n", what, noun, i,
                       record->characterId);
            continue;
        }
        character->*link = record;
    }
}

} // namespace character_tables

void RobotParamDb_LinkCharacters(CharacterParamDb* characters, const RobotParamDb* robots)
{
    character_tables::LinkCharacters<RobotParam>(characters, robots, &CharacterParam::robot, "db/robot_param.bin",
                                                 "robot");
}

void HumanParamDb_LinkCharacters(CharacterParamDb* characters, const HumanParamDb* humans)
{
    character_tables::LinkCharacters<HumanParam>(characters, humans, &CharacterParam::human, "db/human_param.bin",
                                                 "human");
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
