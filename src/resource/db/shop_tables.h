// The shop, skill, stage, scoring and tutorial tables: mostly fixed records used in place; the
// shop and skill tables have a word index on their id, the network weapon points and levels a byte
// index on their first byte.
//
//   const ShopParam* item = ShopParamDb_Find(shop, 5012);                    // null when unknown
//   std::uint32_t text = TutorialData_TextId(tutorials, 3);                 // with the selector swap
//   NetgameLevel_PostLevelChange(levels, newLevel);                          // HUD message 49
//
// Lookups that read other subsystems' state go through the resource service hooks: the game
// state's selector word and the HUD post (absent service: no swap, no post).
// Thread contract: see param_table.h.
#pragma once

#include "core/name_key.h"
#include "resource/db/effect_assign_tables.h"
#include "resource/db/param_table.h"

#include <cstdint>

struct SkillParam
{
    std::uint32_t skillId; // index key; 0xFFFF stands for no skill
    std::uint8_t byte4;
    std::uint8_t skillClass;
    std::uint8_t value1;
    std::uint8_t value2;
    std::uint32_t word1;
    std::uint32_t word2;
    std::uint8_t icon;
    std::uint8_t bytes17[3];
};
static_assert(sizeof(SkillParam) == 20, "skill records are 20 bytes");
inline constexpr std::uint32_t kSkillNameTextBase = 24999;
inline constexpr std::uint32_t kSkillDescriptionTextBase = 25499;

struct StageParam
{
    const char* name;
    std::uint32_t settings[3];
    std::uint8_t setting4;
    std::uint8_t setting5;
};

struct ShopParam
{
    std::uint32_t itemId; // index key
    std::uint32_t value1;
    std::uint32_t price;
    std::uint32_t value3;
    std::uint32_t value4;
    std::uint32_t value5;
    std::uint16_t value6;
    std::uint8_t bytes26[2];
    std::uint32_t value7;
};
static_assert(sizeof(ShopParam) == 32, "shop records are 32 bytes");

struct ShopPrize
{
    std::uint32_t words[3];
};
static_assert(sizeof(ShopPrize) == 12, "prize records are 12 bytes");

struct ExpPointNetgame
{
    std::uint8_t bytes[2];
    std::uint16_t points;
    std::uint32_t words[3];
};
static_assert(sizeof(ExpPointNetgame) == 16, "network experience records are 16 bytes");

struct ExpPointChallenge
{
    std::uint8_t kind;
    std::uint8_t byte1;
    std::uint16_t points;
    std::uint32_t words[4];
};
static_assert(sizeof(ExpPointChallenge) == 20, "challenge experience records are 20 bytes");

struct WeaponPointNetgame
{
    std::uint8_t weaponKind; // byte index key
    std::uint8_t bytes[3];
    std::uint32_t points;
    std::uint32_t value; // 0 reads as -1
};
static_assert(sizeof(WeaponPointNetgame) == 12, "weapon point records are 12 bytes");

struct TutorialData
{
    std::uint16_t half0;
    std::uint8_t kind;
    std::uint8_t displayFlag;
    std::int32_t value; // -1 stands for 66
    std::uint32_t textId;
};
static_assert(sizeof(TutorialData) == 12, "tutorial records are 12 bytes");

struct NetgameLevel
{
    std::uint8_t level; // 1..50, byte index key
    std::uint8_t rank;
    std::uint8_t bytes[2];
    std::uint32_t threshold; // experience total at which the level begins
};
static_assert(sizeof(NetgameLevel) == 8, "level records are 8 bytes");
inline constexpr std::uint32_t kNetgameLevelCount = 50;
inline constexpr std::uint32_t kHudOpcodeLevelRank = 49;

#define SHOP_TABLE_CLASS(Name)                                                                                         \
    class Name : public ParamTableRequest                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        using ParamTableRequest::ParamTableRequest;                                                                    \
        HRESULT Parse(void* image, std::uint32_t size) override;                                                       \
    };
SHOP_TABLE_CLASS(SkillParamDb)
SHOP_TABLE_CLASS(StageParamDb)
SHOP_TABLE_CLASS(ShopParamDb)
SHOP_TABLE_CLASS(ShopPrizeDb)
SHOP_TABLE_CLASS(ExpPointNetgameDb)
SHOP_TABLE_CLASS(ExpPointChallengeDb)
SHOP_TABLE_CLASS(WeaponPointNetgameDb)
SHOP_TABLE_CLASS(TutorialDataDb)
SHOP_TABLE_CLASS(NetgameLevelDb)
#undef SHOP_TABLE_CLASS

SkillParamDb* SkillParamDb_Register();
StageParamDb* StageParamDb_Register();
Fixed12Db* DefaultEquipDb_Register();
ShopParamDb* ShopParamDb_Register();
Fixed12Db* ShopItemListDb_Register();
ShopPrizeDb* ShopPrizeDb_Register();
ExpPointNetgameDb* ExpPointNetgameDb_Register();
ExpPointChallengeDb* ExpPointChallengeDb_Register();
WeaponPointNetgameDb* WeaponPointNetgameDb_Register();
TutorialDataDb* TutorialDataDb_Register();
NetgameLevelDb* NetgameLevelDb_Register();

const SkillParam* SkillParamDb_Find(const SkillParamDb* table, std::uint32_t skillId);
const ShopParam* ShopParamDb_Find(const ShopParamDb* table, std::uint32_t itemId);

// The first record whose name's NameKey equals the key (the current stage zone's), or null.
const StageParam* StageParam_FindByKey(const StageParamDb* table, const NameKey& key);
// Settings 1 to 4 of the stage, or the defaults 1, 1, 1 and 32 when it has no record.
void StageParam_Settings(const StageParamDb* table, const NameKey& key, std::uint32_t out[4]);

// The first record of an equipment set and the length of its run; false when the set has none.
bool DefaultEquip_FindSet(const Fixed12Db* table, std::uint32_t setId, std::uint32_t* first, std::uint32_t* count);
// The item ids of the shop lists 41, 42 and 47 that the shop table knows, in table order, at most
// `capacity` (the menu holds 512); the count.
std::uint32_t ShopItemList_CollectMenu(const Fixed12Db* lists, const ShopParamDb* shop, const ShopParam** out,
                                       std::uint32_t capacity);

// The points of a challenge kind (first record), 0 when none.
std::uint32_t ExpPointChallenge_Points(const ExpPointChallengeDb* table, std::uint8_t kind);
// The points of a kill with a weapon kind; 0 (nothing scored) without a record.
std::uint32_t WeaponPointNetgame_Points(const WeaponPointNetgameDb* table, std::uint8_t weaponKind);
// The second value of a weapon kind, 0 reading as -1 (also without a record).
std::int32_t WeaponPointNetgame_Value(const WeaponPointNetgameDb* table, std::uint8_t weaponKind);

// Tutorial number n (by position): its value (-1 reads 66) and its text id (32152 becomes 32110
// under selector word 6 and 32151 under 4). Null record: 0.
std::int32_t TutorialData_Value(const TutorialDataDb* table, std::uint32_t tutorial);
std::uint32_t TutorialData_TextId(const TutorialDataDb* table, std::uint32_t tutorial);

// The threshold of the level whose range holds the experience total (0 when none does).
std::uint32_t NetgameLevel_Threshold(const NetgameLevelDb* table, std::uint32_t experience);
// Progress in percent toward level + 1 (100 when that level has no record).
std::uint32_t NetgameLevel_Progress(const NetgameLevelDb* table, std::uint32_t experience, std::uint32_t level);
// Posts the new level's rank - 1 (0 for rank 0) as HUD message {49, 1, value}; false without a record.
bool NetgameLevel_PostLevelChange(const NetgameLevelDb* table, std::uint32_t newLevel);
