// The restart snapshot (the retry resource set): what was loaded when the current scene name was set,
// so that a stage retry can hold on to it and load it again instead of starting from nothing.
//
//   Snapshot_Take(&snapshot, ...);                     // state 0 -> 1: the ids are recorded
//   SequenceManager_ApplyRetrySet(&snapshot);          // retry: 1 -> 2, one more reference each
//   SequenceManager_ReleaseRetrySet(&snapshot);        // 2: those references go; any state -> 0
//
// The snapshot records ids only; what a reference means is the business of the subsystem that owns
// the id (characters, reactor models, motion banks and kinds, the stage's zones and area). Each joins
// through RestartSnapshot_SetOps; a missing operation is a subsystem that is not part of this program,
// and the ids of its lists are recorded but never referenced.
// Thread contract: main thread (the sequence manager's step, the game flow, shutdown).
#pragma once

#include <cstdint>

inline constexpr std::int32_t kSnapshotEmpty = 0;
inline constexpr std::int32_t kSnapshotTaken = 1;
inline constexpr std::int32_t kSnapshotReloaded = 2;
inline constexpr std::uint16_t kSnapshotNoCharacter = 0xFFFF;

// A list of 32-bit ids in a block of the current heap.
struct SnapshotIdList
{
    std::uint32_t* ids;
    std::uint32_t capacity;
    std::uint32_t count;
};

struct RestartSnapshot
{
    std::int32_t state;
    std::uint16_t* characterIds; // the ready characters; 0xFFFF for one that was no longer ready
    std::uint32_t characterCount;
    SnapshotIdList reactorModels;
    SnapshotIdList motionBanks;
    SnapshotIdList motionKinds;
    SnapshotIdList stageZones;
    SnapshotIdList areas;
    SnapshotIdList baseRecords;
    std::int32_t areaNumber; // the stage area kept after reloading, -1 when none
};

// What each owner does for one id of the snapshot.
struct RestartSnapshotOps
{
    std::int32_t (*characterLoad)(std::uint16_t id) = nullptr; // 0: no longer ready
    void (*characterUnload)(std::uint16_t id) = nullptr;
    bool (*reactorModelAddRef)(std::uint32_t id) = nullptr; // false: no longer loaded
    void (*reactorModelRelease)(std::uint32_t id) = nullptr;
    bool (*motionBankAddRef)(std::uint32_t id) = nullptr;
    void (*motionBankRelease)(std::uint32_t id) = nullptr;
    bool (*motionKindAddRef)(std::uint32_t id) = nullptr;
    void (*motionKindRelease)(std::uint32_t id) = nullptr;
    void (*stageReloadArea)(const RestartSnapshot* snapshot) = nullptr; // area, zones, base records
    void (*stageReleaseArea)(const RestartSnapshot* snapshot) = nullptr;
};
void RestartSnapshot_SetOps(const RestartSnapshotOps& ops);

// Records the given ids (state 0 -> 1). False, with the snapshot left empty, when memory runs out or
// the snapshot is not empty.
struct SnapshotContents
{
    const std::uint16_t* characterIds;
    std::uint32_t characterCount;
    const std::uint32_t* reactorModels;
    std::uint32_t reactorModelCount;
    const std::uint32_t* motionBanks;
    std::uint32_t motionBankCount;
    const std::uint32_t* motionKinds;
    std::uint32_t motionKindCount;
    std::int32_t areaNumber;
};
bool Snapshot_Take(RestartSnapshot* snapshot, const SnapshotContents& contents);

// Re-acquires what the snapshot recorded (only in state 1, which becomes 2): a character no longer
// ready becomes 0xFFFF; a reactor model, bank or kind no longer loaded becomes 0 in its list.
void SequenceManager_ApplyRetrySet(RestartSnapshot* snapshot);
// In state 2 gives back every reference the reload took; in every state frees the lists and empties
// the snapshot (state 0).
void SequenceManager_ReleaseRetrySet(RestartSnapshot* snapshot);
