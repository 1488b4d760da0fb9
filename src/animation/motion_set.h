// The motion set: every motion of the game by id, the banks by index, the raw motions added at run
// time and the pattern sets. One set lives in the motion manager; players bind to it.
//
//   MotionSet set;
//   MotionSet_Construct(&set);
//   MotionSet_Init(&set);
//   MotionSet_CreateRecordPool(&set);                          // ids become addressable
//   MotionSet_LoadBankFile(&set, 0, bankBytes, bankSize);      // ".mma"
//   MotionSet_LoadMotionFile(&set, 0, 7, fileBytes, fileSize); // ".mmo" (motion_loading.h)
//   const MotionRecord* r = MotionSet_FindMotion(&set, 0, 0x10005);   // mirrored 5, or the default
//   MotionSet_Clear(&set); MotionSet_FreeRecordPool(&set); MotionSet_Destruct(&set);
//
// Motion ids: 0xFFFF or a negative value is no motion; below 0x100000 an id of the motion files
// (bit 16 the mirrored variant, the rest at most 34526); from 0x100000 an added id, slot
// id - 0x100000 of the added records (bit 16 kept).
//
// Thread contract: look-ups take no lock: records never move while the set lives, and loads and
// compaction run in the loading phase after the frame's game code has sampled. A new id's record is
// made under the motion lock (which guards the record pool), so two threads asking at once get one
// record. Loads, unloads and the bank array are guarded by the set's `lock`; lock order: the motion
// manager's lock, then the set's, then the motion lock.
#pragma once

#include "animation/motion_bank.h"
#include "animation/motion_record.h"
#include "core/grow_array.h"
#include "core/lock.h"
#include "core/vec4.h"

#include <cstdint>

struct FixedPool;
struct PatternTrackSet;

inline constexpr std::uint32_t kMotionIdCount = 34527; // ids 0..34526
inline constexpr std::uint32_t kMotionRecordCount = 17781;
inline constexpr std::int32_t kAddedMotionIdBase = 0x100000;
inline constexpr std::int32_t kMotionIdMirrored = 0x10000;
inline constexpr std::uint16_t kNoRecord = 0xFFFF;
// Bank indices a set accepts (39 are in use) and added motions it can hold (the pool's records).
inline constexpr std::int32_t kMotionBankSlots = 256;
inline constexpr std::uint32_t kMaxAddedMotions = kMotionRecordCount;
static_assert(kMotionRecordCount < kNoRecord, "pool indices fit the id table's 16-bit entries");

struct AddedMotionExtra
{
    float translation[3];            // "PRG1" A
    float rotation[3];               // "PRG1" B, Euler X, Y, Z in radians
    const std::uint8_t* nodeTracks;  // "EXT0" (its u16 count), big-endian
    const std::uint8_t* expressions; // "EXP0"
    float timeScale;                 // 1 / T of "HED0", else 1
    std::uint32_t nodeTracksSize;    // the bytes the loader found the tables' items in
    std::uint32_t expressionsSize;
};

struct MotionSet
{
    RecursiveLock lock;
    std::int32_t active;
    Array<MotionBank*> banks;
    std::uint16_t* idTable;   // kMotionIdCount pool indices, kNoRecord for none
    MotionRecord* recordPool; // kMotionRecordCount records, one block with idTable
    Array<MotionRecord*> addedRecords;
    Array<AddedMotionExtra*> addedExtras;
    Array<PatternTrackSet*> patternSets;
    Array<PatternTrackSet*> patternSlots;
    FixedPool* recordPoolObject; // the free list over recordPool
};

// The motion lock: guards the record pool's free list.
extern RecursiveLock MotionLock;

void MotionSet_Construct(MotionSet* set);
void MotionSet_Init(MotionSet* set);
// One block of the records and the id table from the current heap, the pool over the records, every
// id without a record. False without memory.
bool MotionSet_CreateRecordPool(MotionSet* set);
void MotionSet_FreeRecordPool(MotionSet* set);
// Inactive; every track table freed, added records purged, banks destroyed, lists emptied.
void MotionSet_Clear(MotionSet* set);
int MotionSet_ClearAndReturn(MotionSet* set);
void MotionSet_Destruct(MotionSet* set);

// The id's record, made on first request (null for no motion, an id past 34526, an added id
// without a slot, a set without a pool, or an exhausted pool).
MotionRecord* MotionSet_GetOrAddMotion(std::int32_t id, MotionSet* set);
// As GetOrAddMotion, but a motion that is not resident is answered with the bank's default motion
// (mirrored when the request was) when bank b is loaded and has one. A resident id of the motion
// files is two array reads (id -> pool index -> record); everything else takes the full path.
MotionRecord* MotionSet_FindMotionFull(MotionSet* set, std::int32_t bank, std::int32_t id);
inline MotionRecord* MotionSet_FindMotion(MotionSet* set, std::int32_t bank, std::int32_t id)
{
    const auto fileId = static_cast<std::uint32_t>(id) & ~static_cast<std::uint32_t>(kMotionIdMirrored);
    if (set != nullptr && fileId < kMotionIdCount && set->idTable != nullptr)
    {
        const std::uint16_t index = __atomic_load_n(&set->idTable[fileId], __ATOMIC_ACQUIRE);
        if (index != kNoRecord && (set->recordPool[index].flags & kMotionFlagResident) != 0)
            return &set->recordPool[index];
    }
    return MotionSet_FindMotionFull(set, bank, id);
}
int MotionSet_IsMotionLoaded(std::int32_t id, MotionSet* set);
MotionRecord* MotionBank_FindMotion(MotionBank* bank, std::int32_t id);
// While a file is parsed: lowers the bank's default to the id, then the id's record (added ids grow
// the added lists). Null for an id the set cannot hold.
MotionRecord* MotionBank_TouchMotion(std::int32_t id, MotionBank* bank);
// The same default lowering; the extra of an added id with a slot, else null.
AddedMotionExtra* MotionBank_TouchAddedExtra(std::int32_t id, MotionBank* bank);
// The id's record, growing the added lists for an added id first.
MotionRecord* MotionSet_GetOrAddMotionGrowing(MotionSet* set, std::int32_t id);

// 0x100000 + the first added slot whose record is missing or not resident (or the length).
std::int32_t MotionSet_NextAddedId(MotionSet* set);
// Grows the added lists to id - 0xFFFFF slots, every empty slot with a zero record and an extra of
// time scale 1; the new length. An id past the pool's capacity is refused (reported), and the length
// stays.
std::uint32_t MotionSet_GrowAddedRecords(MotionSet* set, std::int32_t id);
std::uint32_t MotionSet_EnsureRecord(MotionSet* set, std::int32_t id);
// Gives back every added record that is not resident (and its extra).
void MotionSet_PurgeAddedRecords(MotionSet* set);

// Loads bank b from its file (the image is copied): a bank already there gets one more reference
// (0); a new bank is made and parsed: 1 with a "NOD3", 0 without, -1 for an image the bank refuses
// (reported; the slot stays empty) or a bank index outside 0..255.
int MotionSet_LoadBankFile(MotionSet* set, std::int32_t bank, const std::uint8_t* image, std::int32_t size);
// One reference fewer; the last destroys the bank.
void MotionSet_ReleaseBank(std::int32_t bank, MotionSet* set);
// The loaded bank at an index, or null.
MotionBank* MotionSet_Bank(MotionSet* set, std::int32_t bank);

// Resets a record (its table freed) and gives it back to the pool under the motion lock.
void MotionSet_ReturnRecord(MotionSet* set, MotionRecord* record);

// The translation (w 0) and the rotation of an added motion's "PRG1"; zero and the identity for null.
Vec4 AddedMotionExtra_GetTranslation(const AddedMotionExtra* extra);
Quat AddedMotionExtra_GetRotation(const AddedMotionExtra* extra);
