// The character tables: characters by id (up to 300), the robot and human records that add
// kind-specific values, the robot substitutes and the reacmata indexes.
//
//   auto* chars = CharacterParamDb_Register();  auto* humans = HumanParamDb_Register(); ...
//   ... all parsed: HumanParamDb_LinkCharacters(chars, humans); RobotParamDb_LinkCharacters(chars, robots);
//   const CharacterParam* c = CharacterParamDb_Find(chars, 12);
//   if (c && c->robot) ... c->robot->kind
//
// The links write each robot or human record's address into its character record; a robot or human
// record whose character is missing stays unlinked (reported).
// Thread contract: see param_table.h; the links run once, after every table is parsed.
#pragma once

#include "resource/db/param_table.h"

#include <cstdint>

struct RobotParam;
struct HumanParam;

struct CharacterParam
{
    std::uint32_t id;
    const char* firstName;
    const char* modelName; // base name of "chara/%s.gmd", null when empty
    const char* thirdName;
    std::uint32_t valueA;
    std::uint32_t valueB;
    std::uint16_t menace; // base menace value
    std::uint8_t valueD;
    std::uint8_t unused;
    const RobotParam* robot; // null until linked, and for characters that are not robots
    const HumanParam* human;
};

struct RobotParam
{
    std::uint32_t characterId;
    std::uint32_t value;
    float difficulty[4]; // multipliers for difficulty 0..3
    float network;       // multiplier of network play
    std::uint8_t kind;   // 0..39, the byte index key
    std::uint8_t form;   // record number in the robot form table
    std::uint8_t bytes[6];
};
static_assert(sizeof(RobotParam) == 36, "robot records are 36 bytes in file and memory");

inline constexpr int kRobotKindCount = 40;
inline constexpr std::uint32_t kCharacterIdCount = 301;

struct HumanParam
{
    std::uint32_t characterId;
    std::uint32_t value;
    std::uint32_t classValue; // 3 when the human is unknown
    const char* names[3];
    std::uint16_t number;     // human number, the index key (0..236)
    std::uint8_t attackIndex; // copied into the human attack collision table
    std::uint8_t typeIndex;   // 255 when unknown
    std::uint8_t value2;
};

struct CharacterSubstitute
{
    std::uint32_t characterId;
    std::uint32_t substituteId;
};

struct ReacmataRecord
{
    std::uint8_t index;
    std::uint32_t characterId;
    std::uint32_t value;
};

class CharacterParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class RobotParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class HumanParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class CharacterSubstituteDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class ReacmataMasterDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

CharacterParamDb* CharacterParamDb_Register();
CharacterSubstituteDb* CharacterSubstituteDb_Register();
RobotParamDb* RobotParamDb_Register();
HumanParamDb* HumanParamDb_Register();
ReacmataMasterDb* ReacmataMasterDb_Register();

// For each robot (human) record in file order: its character record takes the record's address.
void RobotParamDb_LinkCharacters(CharacterParamDb* characters, const RobotParamDb* robots);
void HumanParamDb_LinkCharacters(CharacterParamDb* characters, const HumanParamDb* humans);

const CharacterParam* CharacterParamDb_Find(const CharacterParamDb* table, std::uint32_t characterId);
const HumanParam* HumanParamDb_Find(const HumanParamDb* table, std::uint32_t humanNumber);
// By the byte index (the first record of the kind), or by array position (kind × 36 bytes).
const RobotParam* RobotParamDb_FindByKind(const RobotParamDb* table, std::uint8_t kind);
const RobotParam* RobotParamDb_AtKind(const RobotParamDb* table, std::uint32_t kind);
// The multiplier of a difficulty level (1.0 for a level outside 0..3), or the network one.
float RobotParam_Multiplier(const RobotParam* robot, std::int32_t difficulty, bool networkPlay);
