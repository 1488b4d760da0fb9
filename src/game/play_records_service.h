// The play records and achievements as the boot makes them (boot step 7, service slot 6): the step
// enables the service. Records join it with the save data; until then it holds none.
//
//   BootStep_PlayRecords();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotPlayRecords = 6;

inline constexpr std::uint32_t kAchievementProgressSize = 64;
inline constexpr std::uint32_t kVoiceTablesSize = 2100;
inline constexpr std::uint32_t kSlotSummarySize = 120;
inline constexpr std::uint32_t kNetStatsSize = 1536;
inline constexpr int kStorySectionCount = 23;
inline constexpr int kDifficultyCount = 4;

// The lifetime records that travel with the system save block; the live object the save data builds
// its block from and restores into.
class PlayRecords final : public ServiceBase
{
public:
    PlayRecords();

    std::int32_t enabled = 0;
    std::uint8_t netStats[kNetStatsSize] = {}; // tagged block ".NET"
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
};

// The service in its slot, or null before the boot step made it.
PlayRecords* PlayRecord_Get();
// Takes a stored AchievementProgress block (64 bytes) and re-derives the collected-data mask and
// count from it.
void PlayRecord_RestoreProgress(PlayRecords* record, const std::uint8_t progress[kAchievementProgressSize]);

std::int32_t BootStep_PlayRecords();
