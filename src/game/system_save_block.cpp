#include "game/system_save_block.h"

#include "core/crc32.h"
#include "core/thread.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "game/play_records_service.h"
#include "game/save_block_words.h"
#include "game/save_data_thread.h"
#include "player/item_services.h"

#include <algorithm>
#include <cstring>

namespace system_save_block_cpp
{

constexpr std::uint32_t kCheckedFrom = 16;
constexpr std::uint32_t kProgressOffset = 64;
constexpr std::uint32_t kBestTimesOffset = 128;
constexpr std::uint32_t kVoiceTablesOffset = 496;
constexpr std::uint32_t kNameWordsOffset = 2596;
constexpr std::uint32_t kWeaponMaskOffset = 2600;
constexpr std::uint32_t kEnemyDataOffset = 2604;
constexpr std::uint32_t kClearedOffset = 2608;
constexpr std::uint32_t kHighestOffset = 2612;
constexpr std::uint32_t kLoadoutOffset = 5016;
constexpr std::uint32_t kNetStatsOffset = 5304;
constexpr std::uint32_t kHintOffset = 6840;

std::uint32_t g_validNameWords = 0;
std::uint32_t g_playNameWords = 0;
constexpr std::int32_t kNamedPersons = 11;

std::uint8_t AtMost(std::uint8_t value, std::uint8_t limit)
{
    return value > limit ? limit : value;
}

void WriteOptions(std::uint8_t* image)
{
    const GameOptions& o = GameOptions_Get();
    image[16] = o.controlLayout == 1 ? 1 : 0;
    image[17] = static_cast<std::uint8_t>((o.invertY != 0 ? 2 : 0) | (o.invertX != 0 ? 1 : 0));
    image[18] = o.cameraSensitivity;
    image[19] = o.vibrationOff;
    image[20] = o.displayAdjustA;
    image[21] = o.displayAdjustB;
    image[22] = o.displayScalePercent;
    image[24] = o.settings14; // scene option
    image[25] = o.padInUse;
    image[26] = o.settings16; // voice input off
    image[27] = o.daoInput;
    image[28] = o.settings18; // network level
    std::memcpy(image + 30, o.recognitionTableA, sizeof o.recognitionTableA);
    std::memcpy(image + 44, o.recognitionTableB, sizeof o.recognitionTableB);
}

void ReadOptions(const std::uint8_t* block)
{
    GameOptions& o = GameOptions_Get();
    o.controlLayout = block[16] == 1 ? 1 : 0;
    const std::uint8_t inversion = block[17];
    o.invertX = inversion == 1 || inversion == 3 ? 1 : 0;
    o.invertY = inversion == 2 || inversion == 3 ? 1 : 0;
    o.cameraSensitivity = AtMost(block[18], 8);
    o.vibrationOff = block[19] != 0 ? 1 : 0;
    o.displayAdjustA = AtMost(block[20], 8);
    o.displayAdjustB = AtMost(block[21], 8);
    o.displayScalePercent = std::clamp<std::uint8_t>(block[22], 75, 125);
    o.settings14 = block[24];
    o.padInUse = block[25];
    o.settings16 = block[26];
    o.daoInput = AtMost(block[27], 1);
    o.settings18 = AtMost(block[28], 18);
    for (int i = 0; i < kRecognitionLanguageCount; ++i)
    {
        std::uint16_t noise;
        std::int16_t confidence;
        std::memcpy(&noise, block + 30 + i * 2, 2);
        std::memcpy(&confidence, block + 44 + i * 2, 2);
        o.recognitionTableA[i] = std::clamp<std::uint16_t>(noise, 5, 1000);
        o.recognitionTableB[i] = static_cast<std::uint16_t>(std::clamp<std::int16_t>(confidence, 0, 200));
    }
}

// The user configuration decides inversion, control layout and vibration over the saved values.
void ApplyUserConfiguration()
{
    LauncherConfig* launcher = LauncherConfig_Get();
    if (launcher == nullptr)
        return;
    GameOptions& o = GameOptions_Get();
    const std::int32_t inversion = launcher->config.inversion;
    o.invertX = inversion == 1 || inversion == 3 ? 1 : 0;
    o.invertY = inversion == 2 || inversion == 3 ? 1 : 0;
    o.controlLayout = launcher->config.control_layout == 1 ? 1 : 0;
    o.vibrationOff = launcher->config.vibration != 1 ? 1 : 0;
}

std::int32_t Build(bool playSave)
{
    SaveDataControl& control = SaveData_Control();
    static std::uint8_t image[kSystemSaveBlockSize];
    std::memset(image, 0, sizeof image);
    SaveBlock_PutWord(image, 0, kSystemBlockMagic);
    SaveBlock_PutWord(image, 4, kSystemSaveBlockSize);
    SaveBlock_PutWord(image, 12, kSystemBlockVersion);
    WriteOptions(image);

    std::uint8_t* stored = SaveData_LockSystemBlock();
    // What no live object holds right now is carried over from the stored block, so a save made
    // while a record is absent never wipes it: the slot directory above all.
    std::memcpy(image + kProgressOffset, stored + kProgressOffset, kNameWordsOffset - kProgressOffset);
    std::memcpy(image + kWeaponMaskOffset, stored + kWeaponMaskOffset, kHintOffset + 1 - kWeaponMaskOffset);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
    {
        std::memcpy(image + kProgressOffset, record->progress, kAchievementProgressSize);
        std::memcpy(image + kBestTimesOffset, record->bestTimes, sizeof record->bestTimes);
        if (playSave)
        {
            const std::int32_t slot = SaveData_WaitResult();
            if (slot >= 0 && slot < kSaveSlotCount)
                std::memcpy(image + kSlotDirectoryOffset + static_cast<std::uint32_t>(slot) * kSlotRecordSize,
                            record->summary, kSlotRecordSize);
        }
        SaveBlock_PutWord(image, kClearedOffset, record->clearedSections);
        SaveBlock_PutWord(image, kHighestOffset, static_cast<std::uint32_t>(record->highestSection));
        std::memcpy(image + kVoiceTablesOffset, record->voiceTables, kVoiceTablesSize);
        SaveBlock_PutWord(image, kWeaponMaskOffset, record->weaponMask);
        SaveBlock_PutWord(image, kEnemyDataOffset, record->enemyDataMask);
        std::memcpy(image + kNetStatsOffset, record->netStats, kNetStatsSize);
        SaveData_NetStatsPromote(image + kNetStatsOffset);
        image[kHintOffset] = static_cast<std::uint8_t>(record->hintFlags);
    }
    if (const ItemInventory* items = ItemInventory_Get(); items != nullptr)
        Inventory_WriteLoadoutTable(image + kLoadoutOffset, items);
    SaveBlock_PutWord(image, kNameWordsOffset, g_validNameWords);

    if (control.state.load() >= 3 &&
        std::memcmp(image + kCheckedFrom, stored + kCheckedFrom, kSystemSaveBlockSize - kCheckedFrom) == 0)
    {
        SaveData_UnlockSystemBlock();
        return 1;
    }
    SystemBlock_Seal(image);
    std::memcpy(stored, image, kSystemSaveBlockSize);
    SaveData_UnlockSystemBlock();
    return 0;
}

} // namespace system_save_block_cpp

bool SaveData_CheckSystemBlock(const std::uint8_t* block)
{
    return SaveBlock_Word(block, 0) == kSystemBlockMagic && SaveBlock_Word(block, 4) == kSystemSaveBlockSize &&
           SaveBlock_Word(block, 8) == Crc32(block + 16, kSystemSaveBlockSize - 16) &&
           SaveBlock_Word(block, 12) == kSystemBlockVersion;
}

void SystemBlock_Seal(std::uint8_t* block)
{
    SaveBlock_PutWord(block, 8, Crc32(block + 16, kSystemSaveBlockSize - 16));
}

std::int32_t SaveData_BuildSystemBlock()
{
    return system_save_block_cpp::Build(false);
}

std::int32_t SaveData_BuildSystemBlockForPlaySave()
{
    return system_save_block_cpp::Build(true);
}

void SaveData_NetStatsPromote(std::uint8_t* netStats)
{
    const std::uint8_t level = std::max({netStats[740], netStats[748], netStats[756]});
    std::uint32_t offset;
    std::uint32_t bit;
    switch (level)
    {
    case 4:
        offset = 308;
        bit = 2;
        break;
    case 9:
        offset = 308;
        bit = 3;
        break;
    case 14:
        offset = 312;
        bit = 3;
        break;
    case 19:
        offset = 312;
        bit = 2;
        break;
    case 24:
        offset = 312;
        bit = 1;
        break;
    case 29:
        offset = 312;
        bit = 0;
        break;
    case 34:
        offset = 316;
        bit = 0;
        break;
    case 39:
        offset = 316;
        bit = 1;
        break;
    case 44:
        offset = 316;
        bit = 2;
        break;
    case 49:
        offset = 316;
        bit = 3;
        break;
    default:
        return;
    }
    if ((SaveBlock_Word(netStats, offset) & (1u << bit)) == 0)
        return;
    for (const std::uint32_t at : {740u, 748u, 756u})
    {
        if (netStats[at] == level)
            netStats[at] = static_cast<std::uint8_t>(level + 1);
    }
}

HRESULT SaveData_ApplySystemBlock()
{
    using namespace system_save_block_cpp;
    SaveDataControl& control = SaveData_Control();
    const std::uint8_t* block = SaveData_LockSystemBlock();
    if (!SaveData_CheckSystemBlock(block))
    {
        control.result.store(kSaveResultDamaged);
        control.statusFlags.fetch_or(kSaveStatusSystemDamaged);
        SaveData_UnlockSystemBlock();
        return E_FAIL;
    }
    ReadOptions(block);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
    {
        PlayRecord_RestoreProgress(record, block + kProgressOffset);
        std::memcpy(record->bestTimes, block + kBestTimesOffset, sizeof record->bestTimes);
        record->clearedSections = SaveBlock_Word(block, kClearedOffset);
        record->highestSection = static_cast<std::int32_t>(SaveBlock_Word(block, kHighestOffset));
        std::memcpy(record->netStats, block + kNetStatsOffset, kNetStatsSize);
        std::memcpy(record->voiceTables, block + kVoiceTablesOffset, kVoiceTablesSize);
        record->weaponMask = SaveBlock_Word(block, kWeaponMaskOffset);
        record->enemyDataMask = SaveBlock_Word(block, kEnemyDataOffset);
        record->hintFlags = block[kHintOffset];
    }
    if (ItemInventory* items = ItemInventory_Get(); items != nullptr)
        Inventory_ReadLoadoutTable(block + kLoadoutOffset, items);
    g_validNameWords = SaveBlock_Word(block, kNameWordsOffset);
    ApplyUserConfiguration();
    control.result.store(0);
    SaveData_UnlockSystemBlock();
    return S_OK;
}

std::uint32_t& SaveData_ValidNameWords()
{
    return system_save_block_cpp::g_validNameWords;
}

std::uint32_t& SaveData_PlayNameWords()
{
    return system_save_block_cpp::g_playNameWords;
}

void NameWords_SetValid(std::int32_t person)
{
    if (person < 0 || person >= system_save_block_cpp::kNamedPersons)
        return;
    system_save_block_cpp::g_validNameWords |= 1u << person;
    system_save_block_cpp::g_playNameWords |= 1u << person;
}
