#include "game/play_records_service.h"

#include "core/service_table.h"

#include <bit>
#include <cstring>

namespace play_records_service_cpp
{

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
    const std::uint32_t header[5] = {0x54454E2Eu /* ".NET" */, 0, 0, kNetStatsSize, 64};
    std::memcpy(netStats, header, sizeof header);
    // The voice-command edit tables: modes 5, no word chosen.
    std::memset(voiceTables + 700, 5, 700);
    std::memset(voiceTables + 1400, 0xFF, 700);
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
