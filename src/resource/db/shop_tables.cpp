#include "resource/db/shop_tables.h"

#include "core/heap.h"
#include "resource/db/param_unpack.h"
#include "resource/resource_services.h"

#include <cstddef>
#include <iterator>

namespace shop_tables
{

constexpr ParamSwap kSkillSwaps[] = {{0, 4, 1}, {8, 4, 2}};
constexpr ParamSwap kShopSwaps[] = {{0, 4, 6}, {24, 2, 1}, {28, 4, 1}};
constexpr ParamSwap kPrizeSwaps[] = {{0, 4, 3}};
constexpr ParamSwap kExpNetgameSwaps[] = {{2, 2, 1}, {4, 4, 3}};
constexpr ParamSwap kExpChallengeSwaps[] = {{2, 2, 1}, {4, 4, 4}};
constexpr ParamSwap kWeaponPointSwaps[] = {{4, 4, 2}};
constexpr ParamSwap kTutorialSwaps[] = {{0, 2, 1}, {4, 4, 2}};
constexpr ParamSwap kLevelSwaps[] = {{4, 4, 1}};
constexpr ParamFieldSpec kStage[] = {
    PARAM_FIELD(Text, StageParam, name),
    PARAM_RUN(Words, StageParam, settings, 3),
    PARAM_FIELD(Byte, StageParam, setting4),
    PARAM_FIELD(Byte, StageParam, setting5),
};
constexpr std::uint32_t kShopMenuLists[] = {41, 42, 47};

} // namespace shop_tables

HRESULT SkillParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<SkillParam, shop_tables::kSkillSwaps>(),
                            "db/skill_parameter.bin")))
        return E_FAIL;
    return SUCCEEDED(BuildWordIndex(offsetof(SkillParam, skillId))) ? S_OK : E_FAIL;
}

HRESULT StageParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Compiled<StageParam, shop_tables::kStage>(),
                         "db/StageParam.bin");
}

HRESULT ShopParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ShopParam, shop_tables::kShopSwaps>(),
                            "db/shop_parameter.bin")))
        return E_FAIL;
    return SUCCEEDED(BuildWordIndex(offsetof(ShopParam, itemId))) ? S_OK : E_FAIL;
}

HRESULT ShopPrizeDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ShopPrize, shop_tables::kPrizeSwaps>(),
                        "db/shop_prize_probability.bin");
}

HRESULT ExpPointNetgameDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ExpPointNetgame, shop_tables::kExpNetgameSwaps>(),
                        "db/exp_point_netgame.bin");
}

HRESULT ExpPointChallengeDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ExpPointChallenge, shop_tables::kExpChallengeSwaps>(),
                        "db/exp_point_challenge.bin");
}

HRESULT WeaponPointNetgameDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseInPlace(imageBytes, size,
                            ParamInPlace_Compiled<WeaponPointNetgame, shop_tables::kWeaponPointSwaps>(),
                            "db/weapon_point_netgame.bin")))
        return E_FAIL;
    return SUCCEEDED(BuildByteIndex(offsetof(WeaponPointNetgame, weaponKind))) ? S_OK : E_FAIL;
}

HRESULT TutorialDataDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<TutorialData, shop_tables::kTutorialSwaps>(),
                        "db/tutorial_data.bin");
}

HRESULT NetgameLevelDb::Parse(void* imageBytes, std::uint32_t size)
{
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<NetgameLevel, shop_tables::kLevelSwaps>(),
                            "db/netgame_level.bin")))
        return E_FAIL;
    return SUCCEEDED(BuildByteIndex(offsetof(NetgameLevel, level))) ? S_OK : E_FAIL;
}

SkillParamDb* SkillParamDb_Register()
{
    return ParamTable_Register<SkillParamDb>("db/skill_parameter.bin", kHeapGlobal);
}
StageParamDb* StageParamDb_Register()
{
    return ParamTable_Register<StageParamDb>("db/StageParam.bin", kHeapGlobal);
}
Fixed12Db* DefaultEquipDb_Register()
{
    return ParamTable_Register<Fixed12Db>("db/default_equip_param.bin", kHeapGlobal);
}
ShopParamDb* ShopParamDb_Register()
{
    return ParamTable_Register<ShopParamDb>("db/shop_parameter.bin", kHeapGlobal);
}
Fixed12Db* ShopItemListDb_Register()
{
    return ParamTable_Register<Fixed12Db>("db/shop_item_list.bin", kHeapGlobal);
}
ShopPrizeDb* ShopPrizeDb_Register()
{
    return ParamTable_Register<ShopPrizeDb>("db/shop_prize_probability.bin", kHeapGlobal);
}
ExpPointNetgameDb* ExpPointNetgameDb_Register()
{
    return ParamTable_Register<ExpPointNetgameDb>("db/exp_point_netgame.bin", kHeapGlobal);
}
ExpPointChallengeDb* ExpPointChallengeDb_Register()
{
    return ParamTable_Register<ExpPointChallengeDb>("db/exp_point_challenge.bin", kHeapGlobal);
}
WeaponPointNetgameDb* WeaponPointNetgameDb_Register()
{
    return ParamTable_Register<WeaponPointNetgameDb>("db/weapon_point_netgame.bin", kHeapGlobal);
}
TutorialDataDb* TutorialDataDb_Register()
{
    return ParamTable_Register<TutorialDataDb>("db/tutorial_data.bin", kHeapGlobal);
}
NetgameLevelDb* NetgameLevelDb_Register()
{
    return ParamTable_Register<NetgameLevelDb>("db/netgame_level.bin", kHeapGlobal);
}

const SkillParam* SkillParamDb_Find(const SkillParamDb* table, std::uint32_t skillId)
{
    return table != nullptr ? static_cast<const SkillParam*>(UIntMap_Find(&table->index, skillId)) : nullptr;
}

const ShopParam* ShopParamDb_Find(const ShopParamDb* table, std::uint32_t itemId)
{
    return table != nullptr ? static_cast<const ShopParam*>(UIntMap_Find(&table->index, itemId)) : nullptr;
}

const StageParam* StageParam_FindByKey(const StageParamDb* table, const NameKey& key)
{
    if (table == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* r = table->Record<StageParam>(i);
        NameKey name;
        ParamText_Key(r->name, &name);
        if (NameKey_Equal(name, key))
            return r;
    }
    return nullptr;
}

void StageParam_Settings(const StageParamDb* table, const NameKey& key, std::uint32_t out[4])
{
    const StageParam* r = StageParam_FindByKey(table, key);
    if (r == nullptr)
    {
        out[0] = 1;
        out[1] = 1;
        out[2] = 1;
        out[3] = 32;
        return;
    }
    out[0] = r->settings[0];
    out[1] = r->settings[1];
    out[2] = r->settings[2];
    out[3] = r->setting4;
}

bool DefaultEquip_FindSet(const Fixed12Db* table, std::uint32_t setId, std::uint32_t* first, std::uint32_t* count)
{
    if (table == nullptr)
        return false;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        if (table->Record<Fixed12Record>(i)->word0 != setId)
            continue;
        std::uint32_t run = 1;
        while (i + run < table->count && table->Record<Fixed12Record>(i + run)->word0 == setId)
            ++run;
        *first = i;
        *count = run;
        return true;
    }
    return false;
}

std::uint32_t ShopItemList_CollectMenu(const Fixed12Db* lists, const ShopParamDb* shop, const ShopParam** out,
                                       std::uint32_t capacity)
{
    if (lists == nullptr || shop == nullptr)
        return 0;
    std::uint32_t n = 0;
    for (std::uint32_t listId : shop_tables::kShopMenuLists)
        for (std::uint32_t i = 0; i < lists->count && n < capacity; ++i)
        {
            const auto* r = lists->Record<Fixed12Record>(i);
            if (r->word0 != listId)
                continue;
            if (const ShopParam* item = ShopParamDb_Find(shop, r->word4))
                out[n++] = item;
        }
    return n;
}

std::uint32_t ExpPointChallenge_Points(const ExpPointChallengeDb* table, std::uint8_t kind)
{
    if (table == nullptr)
        return 0;
    for (std::uint32_t i = 0; i < table->count; ++i)
        if (table->Record<ExpPointChallenge>(i)->kind == kind)
            return table->Record<ExpPointChallenge>(i)->points;
    return 0;
}

std::uint32_t WeaponPointNetgame_Points(const WeaponPointNetgameDb* table, std::uint8_t weaponKind)
{
    if (table == nullptr)
        return 0;
    const auto* r = static_cast<const WeaponPointNetgame*>(ByteMap_Find(&table->index, weaponKind));
    return r != nullptr ? r->points : 0;
}

std::int32_t WeaponPointNetgame_Value(const WeaponPointNetgameDb* table, std::uint8_t weaponKind)
{
    if (table == nullptr)
        return -1;
    const auto* r = static_cast<const WeaponPointNetgame*>(ByteMap_Find(&table->index, weaponKind));
    return r != nullptr && r->value != 0 ? static_cast<std::int32_t>(r->value) : -1;
}

std::int32_t TutorialData_Value(const TutorialDataDb* table, std::uint32_t tutorial)
{
    const auto* r = table != nullptr ? table->Record<TutorialData>(tutorial) : nullptr;
    if (r == nullptr)
        return 0;
    return r->value == -1 ? 66 : r->value;
}

std::uint32_t TutorialData_TextId(const TutorialDataDb* table, std::uint32_t tutorial)
{
    const auto* r = table != nullptr ? table->Record<TutorialData>(tutorial) : nullptr;
    if (r == nullptr)
        return 0;
    if (r->textId == 32152)
        if (const auto selector = ResourceServices_Get().gameSelectorWord)
        {
            const std::uint32_t word = selector();
            if (word == 6)
                return 32110;
            if (word == 4)
                return 32151;
        }
    return r->textId;
}

namespace shop_tables
{

const NetgameLevel* Level(const NetgameLevelDb* table, std::uint32_t level)
{
    return level <= 0xFF
               ? static_cast<const NetgameLevel*>(ByteMap_Find(&table->index, static_cast<std::uint8_t>(level)))
               : nullptr;
}

} // namespace shop_tables

std::uint32_t NetgameLevel_Threshold(const NetgameLevelDb* table, std::uint32_t experience)
{
    if (table == nullptr)
        return 0;
    const NetgameLevel* current = nullptr;
    for (std::uint32_t level = 1; level <= kNetgameLevelCount; ++level)
    {
        const NetgameLevel* r = shop_tables::Level(table, level);
        if (r == nullptr)
            continue;
        if (current != nullptr && current->threshold <= experience && experience < r->threshold)
            return current->threshold;
        current = r;
    }
    return current != nullptr && current->threshold <= experience ? current->threshold : 0;
}

std::uint32_t NetgameLevel_Progress(const NetgameLevelDb* table, std::uint32_t experience, std::uint32_t level)
{
    if (table == nullptr)
        return 100;
    const NetgameLevel* next = shop_tables::Level(table, level + 1);
    if (next == nullptr)
        return 100;
    const std::uint32_t t = NetgameLevel_Threshold(table, experience);
    if (next->threshold <= t || experience < t)
        return 100;
    return static_cast<std::uint32_t>(std::uint64_t{experience - t} * 100 / (next->threshold - t));
}

bool NetgameLevel_PostLevelChange(const NetgameLevelDb* table, std::uint32_t newLevel)
{
    if (table == nullptr)
        return false;
    const NetgameLevel* r = shop_tables::Level(table, newLevel);
    if (r == nullptr)
        return false;
    const std::uint32_t value = r->rank != 0 ? r->rank - 1u : 0u;
    if (const auto post = ResourceServices_Get().hudMessagePost)
        post(kHudOpcodeLevelRank, 1, value);
    return true;
}
