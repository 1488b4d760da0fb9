// The play records and achievements as the boot makes them (boot step 7, service slot 6): the step
// enables the service. Records join it with the save data; until then it holds none.
//
//   BootStep_PlayRecords();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"
#include "core/sync.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotPlayRecords = 6;

inline constexpr std::uint32_t kAchievementProgressSize = 64;
inline constexpr std::uint32_t kVoiceTablesSize = 2100;
inline constexpr std::uint32_t kSlotSummarySize = 120;
inline constexpr std::uint32_t kNetStatsSize = 1536;
inline constexpr std::uint32_t kWeaponStatsSize = 256;
inline constexpr std::uint32_t kTrustBlockSize = 512;
inline constexpr int kStorySectionCount = 23;
inline constexpr int kDifficultyCount = 4;

// The lifetime records that travel with the system save block; the live object the save data builds
// its block from and restores into.
class PlayRecords final : public ServiceBase
{
public:
    PlayRecords();
    // The checkpoint state: the trust block one word per byte, then the section time.
    void SaveState(void* stream, std::int32_t argument) override;
    void LoadState(void* stream, std::int32_t argument) override;

    std::int32_t enabled = 0;
    std::uint8_t weaponStats[kWeaponStatsSize] = {}; // tagged block ".WPN"
    std::uint8_t trustBlock[kTrustBlockSize] = {};   // tagged block ".TRS"
    std::uint8_t netStats[kNetStatsSize] = {};       // tagged block ".NET"
    std::uint64_t dataMask = 0;
    std::uint32_t dataCount = 0;
    std::uint8_t progress[kAchievementProgressSize] = {}; // AchievementProgress, byte for byte
    std::uint8_t voiceTables[kVoiceTablesSize] = {};
    std::uint32_t weaponMask = 0;
    std::uint32_t enemyDataMask = 0;
    std::uint32_t hintFlags = 0;
    std::uint8_t summary[kSlotSummarySize] = {}; // SlotSummary of the current play
    std::uint32_t bestTimes[kStorySectionCount * kDifficultyCount] = {};
    std::uint32_t clearedSections = 0;
    std::int32_t highestSection = -1;

    std::atomic<std::int32_t> pendingShooterKills{0};
    std::atomic<std::int32_t> pendingTacticKills{0};
    std::atomic<std::int32_t> pendingSmash{0};
    std::atomic<std::int32_t> pendingMultiKill{0};
    std::atomic<std::int32_t> pendingHeadshot{0};
    std::atomic<std::int32_t> pendingOneShot{0};
    CriticalSection lock; // guards `reached` in progress
    std::int32_t sectionIndex = 0;
    float sectionTime = 0.0f;
    char sequenceName[64] = {}; // of the last checkpoint, 63 characters kept
    std::uint32_t sequenceNumber = 0;
    std::uint32_t changes = 0;
    std::uint64_t sessionFlags = 0;

    ~PlayRecords() override;
};

// Change bits of `changes`.
inline constexpr std::uint32_t kPlayChangeSectionEnded = 1u << 26;
inline constexpr std::uint32_t kPlayChangeMedic = 1u << 27;
inline constexpr std::uint32_t kPlayChangeSpent = 1u << 28;
inline constexpr std::uint32_t kPlayChangeMember = 1u << 29;
inline constexpr std::uint32_t kPlayChangeData = 1u << 30;
inline constexpr std::uint32_t kPlayChangeVendor = 1u << 31;
inline constexpr std::int32_t kAchievementCount = 49;
// `sessionFlags`: achievement 41 (every skill owned) was reported in this run.
inline constexpr std::uint64_t kPlaySessionAllSkillsReported = 1ull << 22;

// The persistent counters inside `progress` (AchievementProgress offsets).
struct PlayProgressView
{
    static constexpr std::uint32_t storedDataMask = 8, reached = 16, memberMask = 24, vendorMaskLow = 28, spent = 32,
                                   shooterKills = 36, tacticKills = 40, hardSections = 48, veryHardSections = 52,
                                   smashCount = 56, multiKillCount = 57, headshotCount = 58, oneShotCount = 59,
                                   medicCount = 60, vendorMaskHigh = 61;
};
std::uint32_t PlayRecord_ProgressWord(const PlayRecords* record, std::uint32_t offset);

// Once per frame: folds the pending counts in, tests the achievements whose inputs changed and reports
// those reached; then the section time grows by dt and the change bits clear. `difficulty` 0..3.
void PlayRecord_Update(PlayRecords* record, float dt, std::int32_t difficulty);
// The current section cleared on `difficulty`: cleared bits, highest section, best time (the smaller
// one kept, 0 meaning none).
void PlayRecord_EndSection(PlayRecords* record, std::int32_t difficulty);
// Weapon id of the weapon table: 1 when newly marked.
std::int32_t PlayRecord_MarkCollected(PlayRecords* record, std::uint32_t weaponId);
void PlayRecord_CollectData(PlayRecords* record, std::uint32_t entityId);
std::int32_t PlayRecord_IsDataCollected(const PlayRecords* record, std::uint32_t entityId);
std::int32_t PlayRecord_FindDataIndex(std::uint32_t entityId);
void PlayRecord_MarkVendor(PlayRecords* record, std::uint32_t entityId);
std::int32_t PlayRecord_FindVendorIndex(std::uint32_t entityId);
std::uint32_t PlayRecord_AddSpent(PlayRecords* record, std::uint32_t amount);
std::uint32_t PlayRecord_CountMedic(PlayRecords* record);
void PlayRecord_MarkMember(PlayRecords* record, std::uint32_t id);
// Any thread.
void PlayRecord_AddShooterKill(PlayRecords* record);
void PlayRecord_AddTacticKill(PlayRecords* record);
void PlayRecord_AddSmash(PlayRecords* record);
void PlayRecord_AddMultiKill(PlayRecords* record);
void PlayRecord_AddHeadshot(PlayRecords* record);
void PlayRecord_AddOneShot(PlayRecords* record);
std::int32_t PlayRecord_IsAchieved(PlayRecords* record, std::int32_t n);
void PlayRecord_SetAchieved(PlayRecords* record, std::int32_t n);
std::int32_t PlayRecord_IsHardCleared(const PlayRecords* record);
void PlayRecord_ResetProgress(PlayRecords* record);
// The current play's summary: `sequenceText` (63 characters kept), sequence number, difficulty, the
// local date and time, and, with a game state, the character ids of party entries 1..5
// (0xFFFF for an empty entry and in network play) with their trust (0 without a squad context).
class GameState;
void PlayRecord_StampSummary(PlayRecords* record, const GameState* state, const char* sequenceText,
                             std::uint32_t sequenceNumber, std::uint32_t difficulty);
// A checkpoint: keeps its name and number and finds its story section; the section's time restarts
// only when the sequence opens the section.
void PlayRecord_BeginSequence(PlayRecords* record, std::uint32_t sequenceNumber, const char* name);

// Achievements report only once start-up has finished: the application installs the query of its
// start-up-finished flag (none installed: nothing is reported).
void Achievement_SetStartupQuery(bool (*startupFinished)());
// Reports achievement n (1..49) to the online service and records bit n of `reached`, accepted or
// not. Before start-up finished, or for n outside 1..49: nothing. Returns n.
std::int32_t Achievement_Unlock(std::int32_t n);

// The service in its slot, or null before the boot step made it.
PlayRecords* PlayRecord_Get();
// Takes a stored AchievementProgress block (64 bytes) and re-derives the collected-data mask and
// count from it.
void PlayRecord_RestoreProgress(PlayRecords* record, const std::uint8_t progress[kAchievementProgressSize]);

std::int32_t BootStep_PlayRecords();
