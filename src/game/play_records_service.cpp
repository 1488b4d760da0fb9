#include "game/play_records_service.h"

#include "core/service_table.h"
#include "entity/automata.h"
#include "game/game_links.h"
#include "game/game_state.h"
#include "game/trust_block.h"
#include "net/steam_wrapper.h"
#include "player/item_services.h"
#include "stage/save_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>

namespace play_records_service_cpp
{

constexpr std::uint32_t kWeaponTable[30] = {438, 49, 51,  52,  81,  54,  53,   112, 82, 120, 83, 119, 141, 57,  56,
                                            140, 64, 208, 209, 535, 536, 1835, 84,  55, 85,  86, 192, 191, 253, 322};
constexpr std::uint32_t kDataTable[40] = {
    0x05C8345A, 0x05C8345B, 0x05C8345C, 0x05A703F9, 0x05C8345E, 0x05C8345F, 0x05C8316C, 0x05C8316E,
    0x05C83458, 0x05C83184, 0x05C83462, 0x05C83461, 0x05C83460, 0x05C83183, 0x05C8317E, 0x05C83180,
    0x05C83464, 0x05C83463, 0x05C83465, 0x05C83466, 0x05C83467, 0x05C83468, 0x05C8346A, 0x05C8346B,
    0x05C8346C, 0x05C8346D, 0x05C8346E, 0x05C8346F, 0x05C83471, 0x05C83472, 0x05C83473, 0x05C83474,
    0x05C8347A, 0x05C8347B, 0x05C83476, 0x05C83475, 0x05C83477, 0x05C83478, 0x05C8318C, 0x05C83479};
constexpr std::uint32_t kVendorTable[38] = {
    0x3A033BFE, 0x3AA7008A, 0x3A033D72, 0x3A0325D7, 0x3AC83168, 0x3AC8316B, 0x3AC82F61, 0x3AC82EA7,
    0x3AC82EB5, 0x3AA7008F, 0x3AA70091, 0x3AC83187, 0x3AC83298, 0x3AC83296, 0x3AC827C2, 0x3AC83181,
    0x3AC8317B, 0x3AC827A3, 0x3AC82A77, 0x3AC82CDD, 0x3AA53432, 0x3AA52F29, 0x3A170000, 0x3A033D75,
    0x3A033D78, 0x3A033D7A, 0x3A033D7B, 0x3AA7008C, 0x3AA7008D, 0x3ADD045F, 0x3AA7008E, 0x3A033D7D,
    0x3A033D7E, 0x3A033D7F, 0x3A033D80, 0x3AC82634, 0x3AC8318A, 0x3AC82939};
constexpr std::uint32_t kAllSections = 0xFFFFFE00u; // sections 0..22 as bits 31..9

std::atomic<bool (*)()> g_startupFinished{nullptr};

template <std::size_t N>
std::int32_t FindRow(const std::uint32_t (&table)[N], std::uint32_t id)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        if (table[i] == id)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void PutWord(PlayRecords* record, std::uint32_t offset, std::uint32_t value)
{
    std::memcpy(record->progress + offset, &value, sizeof value);
}

// Takes a pending count and adds it to a capped counter; true when the counter stands at its cap
// after something was added (the achievement is reported again each such frame).
bool FoldWord(PlayRecords* record, std::atomic<std::int32_t>& pending, std::uint32_t offset, std::uint32_t cap)
{
    const std::int32_t taken = pending.exchange(0);
    if (taken == 0)
        return false;
    const std::uint64_t sum =
        std::uint64_t{PlayRecord_ProgressWord(record, offset)} + static_cast<std::uint32_t>(taken);
    const std::uint32_t value = sum > cap ? cap : static_cast<std::uint32_t>(sum);
    PutWord(record, offset, value);
    return value == cap;
}

bool FoldByte(PlayRecords* record, std::atomic<std::int32_t>& pending, std::uint32_t offset, std::uint32_t cap)
{
    const std::int32_t taken = pending.exchange(0);
    if (taken == 0)
        return false;
    const std::uint64_t sum = std::uint64_t{record->progress[offset]} + static_cast<std::uint32_t>(taken);
    record->progress[offset] = static_cast<std::uint8_t>(sum > cap ? cap : sum);
    return record->progress[offset] == cap;
}

ServiceBase* NewPlayRecords()
{
    return new PlayRecords;
}

HRESULT EnablePlayRecords(ServiceBase* service)
{
    static_cast<PlayRecords*>(service)->enabled = 1;
    return S_OK;
}

} // namespace play_records_service_cpp

std::int32_t BootStep_PlayRecords()
{
    return Services_RunBootStep(kServiceSlotPlayRecords, &play_records_service_cpp::NewPlayRecords,
                                &play_records_service_cpp::EnablePlayRecords);
}

PlayRecords::PlayRecords()
{
    // Tagged block header: tag, zero, version 0, block size, header size.
    const std::uint32_t net[5] = {0x54454E2Eu /* ".NET" */, 0, 0, kNetStatsSize, 64};
    std::memcpy(netStats, net, sizeof net);
    const std::uint32_t weapon[5] = {0x4E50572Eu /* ".WPN" */, 0, 0, kWeaponStatsSize, 64};
    std::memcpy(weaponStats, weapon, sizeof weapon);
    const std::uint32_t trust[5] = {0x5352542Eu /* ".TRS" */, 0, 0, kTrustBlockSize, 64};
    std::memcpy(trustBlock, trust, sizeof trust);
    // The squad's starting trust, so a first checkpoint before any stage carries the defaults.
    TrustBlock_Reset(trustBlock);
    // The voice-command edit tables: modes 5, no word chosen.
    std::memset(voiceTables + 700, 5, 700);
    std::memset(voiceTables + 1400, 0xFF, 700);
    CriticalSection_Init(&lock, 4096);
}

PlayRecords::~PlayRecords()
{
    CriticalSection_Delete(&lock);
}

void PlayRecords::SaveState(void* stream, std::int32_t)
{
    auto* out = static_cast<SaveStream*>(stream);
    for (const std::uint8_t byte : trustBlock)
        SaveStream_WriteWord(out, byte);
    SaveStream_WriteFloat(out, sectionTime);
}

void PlayRecords::LoadState(void* stream, std::int32_t)
{
    auto* in = static_cast<SaveStream*>(stream);
    // A short stream keeps what it does not hold.
    for (std::uint8_t& byte : trustBlock)
    {
        if (SaveStream_Remaining(*in) < 4)
            return;
        byte = static_cast<std::uint8_t>(SaveStream_ReadWord(in));
    }
    if (SaveStream_Remaining(*in) >= 4)
        sectionTime = SaveStream_ReadFloat(in);
}

PlayRecords* PlayRecord_Get()
{
    return static_cast<PlayRecords*>(ServiceSlots_Get(kServiceSlotPlayRecords));
}

void PlayRecord_RestoreProgress(PlayRecords* record, const std::uint8_t progress[kAchievementProgressSize])
{
    std::memcpy(record->progress, progress, kAchievementProgressSize);
    std::uint64_t stored = 0;
    std::memcpy(&stored, record->progress + 8, sizeof stored);
    record->dataMask = stored;
    record->dataCount = static_cast<std::uint32_t>(std::popcount(stored & 0xFFFFFFFFFFull));
}

std::uint32_t PlayRecord_ProgressWord(const PlayRecords* record, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, record->progress + offset, sizeof value);
    return value;
}

void PlayRecord_Update(PlayRecords* record, float dt, std::int32_t difficulty)
{
    using namespace play_records_service_cpp;
    using P = PlayProgressView;
    if (FoldWord(record, record->pendingShooterKills, P::shooterKills, 100))
        Achievement_Unlock(29);
    if (FoldWord(record, record->pendingTacticKills, P::tacticKills, 50))
        Achievement_Unlock(30);
    if (FoldByte(record, record->pendingSmash, P::smashCount, 50))
        Achievement_Unlock(21);
    if (FoldByte(record, record->pendingMultiKill, P::multiKillCount, 50))
        Achievement_Unlock(22);
    if (FoldByte(record, record->pendingHeadshot, P::headshotCount, 50))
        Achievement_Unlock(23);
    if (FoldByte(record, record->pendingOneShot, P::oneShotCount, 50))
        Achievement_Unlock(24);
    const std::uint32_t changes = record->changes;
    if ((changes & kPlayChangeData) != 0)
    {
        std::memcpy(record->progress + P::storedDataMask, &record->dataMask, sizeof record->dataMask);
        if (record->dataCount >= 20)
            Achievement_Unlock(39);
        if (record->dataCount >= 40)
            Achievement_Unlock(40);
    }
    if ((changes & kPlayChangeVendor) != 0 && PlayRecord_ProgressWord(record, P::vendorMaskLow) == 0xFFFFFFFFu &&
        record->progress[P::vendorMaskHigh] == 63)
        Achievement_Unlock(27);
    if ((changes & kPlayChangeSpent) != 0 && PlayRecord_ProgressWord(record, P::spent) >= 10000)
        Achievement_Unlock(28);
    if ((changes & kPlayChangeMember) != 0 && PlayRecord_ProgressWord(record, P::memberMask) == 63)
        Achievement_Unlock(12);
    // Every skill owned is reported once per run, but tested every frame until then.
    if ((record->sessionFlags & kPlaySessionAllSkillsReported) == 0)
    {
        if (const ItemInventory* items = ItemInventory_Get(); items != nullptr && items->allSkillsOwned != 0)
        {
            Achievement_Unlock(41);
            record->sessionFlags |= kPlaySessionAllSkillsReported;
        }
    }
    if ((changes & kPlayChangeSectionEnded) != 0)
    {
        if (difficulty == 2 && PlayRecord_ProgressWord(record, P::hardSections) == kAllSections)
            Achievement_Unlock(42);
        if (difficulty == 3 && PlayRecord_ProgressWord(record, P::veryHardSections) == kAllSections)
            Achievement_Unlock(43);
    }
    if ((changes & kPlayChangeMedic) != 0 && record->progress[P::medicCount] >= 10)
        Achievement_Unlock(25);
    record->sectionTime += dt;
    record->changes = 0;
}

void PlayRecord_EndSection(PlayRecords* record, std::int32_t difficulty)
{
    using P = PlayProgressView;
    const std::int32_t s = record->sectionIndex;
    if (s < 0 || s >= kStorySectionCount || difficulty < 0 || difficulty >= kDifficultyCount)
        return;
    const std::uint32_t bit = 1u << (31 - s);
    if (difficulty == 2)
        play_records_service_cpp::PutWord(record, P::hardSections,
                                          PlayRecord_ProgressWord(record, P::hardSections) | bit);
    if (difficulty == 3)
        play_records_service_cpp::PutWord(record, P::veryHardSections,
                                          PlayRecord_ProgressWord(record, P::veryHardSections) | bit);
    record->clearedSections |= bit;
    record->highestSection = record->highestSection == -1 ? s : std::max(record->highestSection, s);
    const float ms = record->sectionTime * 1000.0f;
    const std::uint32_t t = ms <= 0.0f ? 0u : (ms >= 4294967040.0f ? 0xFFFFFF00u : static_cast<std::uint32_t>(ms));
    std::uint32_t& best = record->bestTimes[s * kDifficultyCount + difficulty];
    best = best == 0 ? t : std::min(best, t);
    record->changes |= kPlayChangeSectionEnded;
}

std::int32_t PlayRecord_MarkCollected(PlayRecords* record, std::uint32_t weaponId)
{
    const std::int32_t row = play_records_service_cpp::FindRow(play_records_service_cpp::kWeaponTable, weaponId);
    if (row < 0 || (record->weaponMask & (1u << row)) != 0)
        return 0;
    record->weaponMask |= 1u << row;
    return 1;
}

std::int32_t PlayRecord_FindDataIndex(std::uint32_t entityId)
{
    return play_records_service_cpp::FindRow(play_records_service_cpp::kDataTable, entityId);
}

void PlayRecord_CollectData(PlayRecords* record, std::uint32_t entityId)
{
    const std::int32_t row = PlayRecord_FindDataIndex(entityId);
    if (row < 0)
        return;
    const std::uint64_t bit = 1ull << row;
    if ((record->dataMask & bit) == 0)
    {
        record->dataMask |= bit;
        ++record->dataCount;
    }
    record->changes |= kPlayChangeData;
}

std::int32_t PlayRecord_IsDataCollected(const PlayRecords* record, std::uint32_t entityId)
{
    const std::int32_t row = PlayRecord_FindDataIndex(entityId);
    return row >= 0 && (record->dataMask & (1ull << row)) != 0 ? 1 : 0;
}

std::int32_t PlayRecord_FindVendorIndex(std::uint32_t entityId)
{
    return play_records_service_cpp::FindRow(play_records_service_cpp::kVendorTable, entityId);
}

void PlayRecord_MarkVendor(PlayRecords* record, std::uint32_t entityId)
{
    using P = PlayProgressView;
    const std::int32_t row = PlayRecord_FindVendorIndex(entityId);
    if (row >= 0 && row < 32)
        play_records_service_cpp::PutWord(record, P::vendorMaskLow,
                                          PlayRecord_ProgressWord(record, P::vendorMaskLow) | (1u << row));
    else if (row >= 32)
        record->progress[P::vendorMaskHigh] =
            static_cast<std::uint8_t>(record->progress[P::vendorMaskHigh] | (1u << (row - 32)));
    record->changes |= kPlayChangeVendor;
}

std::uint32_t PlayRecord_AddSpent(PlayRecords* record, std::uint32_t amount)
{
    const std::uint64_t sum = std::uint64_t{PlayRecord_ProgressWord(record, PlayProgressView::spent)} + amount;
    const std::uint32_t spent = sum > 10000 ? 10000u : static_cast<std::uint32_t>(sum);
    play_records_service_cpp::PutWord(record, PlayProgressView::spent, spent);
    record->changes |= kPlayChangeSpent;
    return spent;
}

std::uint32_t PlayRecord_CountMedic(PlayRecords* record)
{
    std::uint8_t& medic = record->progress[PlayProgressView::medicCount];
    if (medic < 255)
        ++medic;
    record->changes |= kPlayChangeMedic;
    return medic;
}

void PlayRecord_MarkMember(PlayRecords* record, std::uint32_t id)
{
    if (id < 1 || id > 6)
        return;
    play_records_service_cpp::PutWord(record, PlayProgressView::memberMask,
                                      PlayRecord_ProgressWord(record, PlayProgressView::memberMask) | (1u << (id - 1)));
    record->changes |= kPlayChangeMember;
}

void PlayRecord_AddShooterKill(PlayRecords* record)
{
    record->pendingShooterKills.fetch_add(1);
}

void PlayRecord_AddTacticKill(PlayRecords* record)
{
    record->pendingTacticKills.fetch_add(1);
}

void PlayRecord_AddSmash(PlayRecords* record)
{
    record->pendingSmash.fetch_add(1);
}

void PlayRecord_AddMultiKill(PlayRecords* record)
{
    record->pendingMultiKill.fetch_add(1);
}

void PlayRecord_AddHeadshot(PlayRecords* record)
{
    record->pendingHeadshot.fetch_add(1);
}

void PlayRecord_AddOneShot(PlayRecords* record)
{
    record->pendingOneShot.fetch_add(1);
}

std::int32_t PlayRecord_IsAchieved(PlayRecords* record, std::int32_t n)
{
    if (n < 0 || n > 63)
        return 0;
    CriticalSectionScope scope(&record->lock);
    std::uint64_t reached;
    std::memcpy(&reached, record->progress + PlayProgressView::reached, sizeof reached);
    return (reached >> n) & 1 ? 1 : 0;
}

void PlayRecord_SetAchieved(PlayRecords* record, std::int32_t n)
{
    // No shift past bit 63.
    if (n < 0 || n > 63)
        return;
    CriticalSectionScope scope(&record->lock);
    std::uint64_t reached;
    std::memcpy(&reached, record->progress + PlayProgressView::reached, sizeof reached);
    reached |= 1ull << n;
    std::memcpy(record->progress + PlayProgressView::reached, &reached, sizeof reached);
}

std::int32_t PlayRecord_IsHardCleared(const PlayRecords* record)
{
    return PlayRecord_ProgressWord(record, PlayProgressView::hardSections) == play_records_service_cpp::kAllSections;
}

void PlayRecord_ResetProgress(PlayRecords* record)
{
    std::memset(record->progress, 0, sizeof record->progress);
    record->clearedSections = 0;
    record->dataMask = 0;
    record->dataCount = 0;
    record->changes = 0;
    record->highestSection = -1;
}

void PlayRecord_StampSummary(PlayRecords* record, const GameState* state, const char* sequenceText,
                             std::uint32_t sequenceNumber, std::uint32_t difficulty)
{
    std::uint8_t* summary = record->summary;
    std::memset(summary, 0, 64);
    if (sequenceText != nullptr)
        std::memcpy(summary, sequenceText, strnlen(sequenceText, 63));
    std::memcpy(summary + 64, &sequenceNumber, 4);
    // The squad shown with the slot: party entries 1..5 by character id, none in network play.
    if (state != nullptr)
    {
        const bool network = GameLinks_NetworkPlay();
        for (int entry = 1; entry < kPartyEntryCount; ++entry)
        {
            std::uint16_t id = 0xFFFF;
            std::uint32_t trust = 0;
            const Automata* character = Automata_From(GameState_GetPartyEntity(state, entry));
            if (!network && character != nullptr)
            {
                id = character->characterId;
                // The squad context keeps trust by person: the character's type index.
                const GameStateLinks& links = GameStateLinks_Get();
                const std::uint8_t person =
                    id <= 300 && links.charaTypeIndex != nullptr ? links.charaTypeIndex(id) : std::uint8_t{255};
                if (person == 255 || links.trustOfRow == nullptr || !links.trustOfRow(person, &trust))
                    trust = 0;
            }
            std::memcpy(summary + 86 + (entry - 1) * 2, &id, 2);
            std::memcpy(summary + 100 + (entry - 1) * 4, &trust, 4);
        }
    }
    std::memcpy(summary + 68, &difficulty, 4);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::uint16_t stamp[6] = {
        static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
        static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
        static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec)};
    std::memcpy(summary + 72, stamp, sizeof stamp);
}

void PlayRecord_BeginSequence(PlayRecords* record, std::uint32_t sequenceNumber, const char* name)
{
    std::memset(record->sequenceName, 0, sizeof record->sequenceName);
    if (name != nullptr)
        std::memcpy(record->sequenceName, name, strnlen(name, sizeof record->sequenceName - 1));
    record->sequenceNumber = sequenceNumber;
    std::int32_t row = 0;
    const std::int32_t found =
        GameLinks_FindSection(record->sequenceName, static_cast<std::int32_t>(sequenceNumber), &row);
    record->sectionIndex = row;
    // Only the sequence that opens its section starts the section's clock; a checkpoint inside it, or
    // in a chapter the table lacks, keeps the time running.
    if (found == 0)
        record->sectionTime = 0.0f;
}

void Achievement_SetStartupQuery(bool (*startupFinished)())
{
    play_records_service_cpp::g_startupFinished.store(startupFinished);
}

std::int32_t Achievement_Unlock(std::int32_t n)
{
    bool (*finished)() = play_records_service_cpp::g_startupFinished.load();
    if (finished == nullptr || !finished() || n < 1 || n > kAchievementCount)
        return n;
    SteamEvents_Get().SetAchievement(n);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_SetAchieved(record, n);
    return n;
}
