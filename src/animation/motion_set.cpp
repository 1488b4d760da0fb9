#include "animation/motion_set.h"

#include "animation/motion_file_entry.h"
#include "animation/motion_id_flag_table.h"
#include "animation/pattern_track_set.h"
#include "core/diagnostics.h"
#include "core/fixed_pool.h"
#include "core/heap.h"

#include <cstring>

RecursiveLock MotionLock;

namespace motion_set
{

// A zero record from the pool under the motion lock, or null when the pool is used up.
MotionRecord* PopRecord(MotionSet* set)
{
    if (set->recordPoolObject == nullptr)
        return nullptr;
    RecursiveLock_Acquire(&MotionLock);
    auto* record = static_cast<MotionRecord*>(FixedPool_Pop(set->recordPoolObject, sizeof(MotionRecord)));
    RecursiveLock_Release(&MotionLock);
    if (record == nullptr)
    {
        Diag_Print("motion set: all %u motion records are in use\n", kMotionRecordCount);
        return nullptr;
    }
    MotionRecord_Init(record);
    return record;
}

// The record of an id of the motion files (bit 16 already cleared), made on first request. The
// id table entry is written under the motion lock, after a second look, so two threads that ask for
// the same new id get one record.
MotionRecord* RecordOfFileId(MotionSet* set, std::uint32_t id)
{
    if (set->idTable == nullptr || id >= kMotionIdCount)
        return nullptr;
    std::uint16_t index = __atomic_load_n(&set->idTable[id], __ATOMIC_ACQUIRE);
    if (index != kNoRecord)
        return &set->recordPool[index];
    RecursiveLock_Acquire(&MotionLock);
    index = __atomic_load_n(&set->idTable[id], __ATOMIC_ACQUIRE);
    MotionRecord* record = index != kNoRecord ? &set->recordPool[index] : PopRecord(set);
    if (record != nullptr && index == kNoRecord)
    {
        if (const MotionIdFlag* attributes = MotionIdFlagTable_Find(id))
            record->flags |= attributes->bits;
        __atomic_store_n(&set->idTable[id], static_cast<std::uint16_t>(record - set->recordPool), __ATOMIC_RELEASE);
    }
    RecursiveLock_Release(&MotionLock);
    return record;
}

AddedMotionExtra* NewExtra()
{
    auto* extra = static_cast<AddedMotionExtra*>(Mem_Alloc(sizeof(AddedMotionExtra)));
    if (extra != nullptr)
    {
        std::memset(static_cast<void*>(extra), 0, sizeof *extra);
        extra->timeScale = 1.0f;
    }
    return extra;
}

void LowerDefault(MotionBank* bank, std::int32_t id)
{
    if (id < bank->defaultMotionId)
        bank->defaultMotionId = id;
}

} // namespace motion_set

using namespace motion_set;

void MotionSet_Construct(MotionSet* set)
{
    std::memset(static_cast<void*>(set), 0, sizeof *set);
    RecursiveLock_Reset(&set->lock);
    MotionSet_Clear(set);
}

void MotionSet_Init(MotionSet* set)
{
    MotionSet_Clear(set);
    set->active = 1;
}

bool MotionSet_CreateRecordPool(MotionSet* set)
{
    if (set->recordPool != nullptr)
        return true;
    const std::size_t recordBytes = sizeof(MotionRecord) * kMotionRecordCount;
    auto* block = static_cast<std::uint8_t*>(Mem_Alloc(recordBytes + sizeof(std::uint16_t) * kMotionIdCount));
    if (block == nullptr)
    {
        Diag_Print("MotionSet_CreateRecordPool: no memory for the motion records\n");
        return false;
    }
    set->recordPoolObject = FixedPool_Create(0, block, sizeof(MotionRecord), kMotionRecordCount);
    if (set->recordPoolObject == nullptr)
    {
        Mem_Free(block);
        return false;
    }
    RecursiveLock_Reset(&MotionLock);
    set->recordPool = reinterpret_cast<MotionRecord*>(block);
    set->idTable = reinterpret_cast<std::uint16_t*>(block + recordBytes);
    for (std::uint32_t i = 0; i < kMotionIdCount; ++i)
        set->idTable[i] = kNoRecord;
    return true;
}

void MotionSet_FreeRecordPool(MotionSet* set)
{
    FixedPool_Destroy(set->recordPoolObject);
    set->recordPoolObject = nullptr;
    Mem_Free(set->recordPool);
    set->recordPool = nullptr;
    set->idTable = nullptr;
}

void MotionSet_Clear(MotionSet* set)
{
    set->active = 0;
    if (set->idTable != nullptr)
    {
        for (std::uint32_t id = 0; id < kMotionIdCount; ++id)
        {
            if (set->idTable[id] != kNoRecord)
                MotionRecord_ResetKeepFlags(&set->recordPool[set->idTable[id]]);
        }
    }
    // The banks go, and with them every image an added motion points into.
    for (std::uint32_t i = 0; i < set->addedRecords.count; ++i)
    {
        if (set->addedRecords.data[i] != nullptr)
            MotionRecord_ResetKeepFlags(set->addedRecords.data[i]);
    }
    MotionSet_PurgeAddedRecords(set);
    for (std::uint32_t i = 0; i < set->banks.count; ++i)
    {
        if (MotionBank* bank = set->banks.data[i])
        {
            MotionBank_Destruct(bank);
            Mem_Free(bank);
        }
    }
    set->banks.count = 0;
    for (std::uint32_t i = 0; i < set->patternSets.count; ++i)
        PatternTrackSet_Delete(set->patternSets.data[i]);
    set->patternSets.count = 0;
    set->patternSlots.count = 0;
}

int MotionSet_ClearAndReturn(MotionSet* set)
{
    MotionSet_Clear(set);
    return 1;
}

void MotionSet_Destruct(MotionSet* set)
{
    MotionSet_Clear(set);
    Array_Release(&set->banks);
    Array_Release(&set->addedRecords);
    Array_Release(&set->addedExtras);
    Array_Release(&set->patternSets);
    Array_Release(&set->patternSlots);
}

MotionRecord* MotionSet_GetOrAddMotion(std::int32_t id, MotionSet* set)
{
    if (set == nullptr || id < 0 || id == kNoMotion)
        return nullptr;
    if (id < kAddedMotionIdBase)
        return RecordOfFileId(set, static_cast<std::uint32_t>(id & ~kMotionIdMirrored));
    const std::uint32_t slot = static_cast<std::uint32_t>(id - kAddedMotionIdBase);
    return slot < set->addedRecords.count ? set->addedRecords.data[slot] : nullptr;
}

MotionRecord* MotionSet_FindMotionFull(MotionSet* set, std::int32_t bank, std::int32_t id)
{
    MotionRecord* record = MotionSet_GetOrAddMotion(id, set);
    // No motion stays no motion; a known one that is not resident yet is stood in for by the default.
    if (record == nullptr || (record->flags & kMotionFlagResident) != 0)
        return record;
    if (bank < 0 || static_cast<std::uint32_t>(bank) >= set->banks.count)
        return record;
    const MotionBank* b = set->banks.data[bank];
    if (b != nullptr && b->loaded != 0 && b->defaultMotionId != kNoMotion)
        return MotionSet_GetOrAddMotion(b->defaultMotionId + (id & kMotionIdMirrored), set);
    return record;
}

int MotionSet_IsMotionLoaded(std::int32_t id, MotionSet* set)
{
    if (set == nullptr || id < 0 || id == kNoMotion)
        return 0;
    const MotionRecord* record = nullptr;
    if (id < kAddedMotionIdBase)
    {
        const std::uint32_t fileId = static_cast<std::uint32_t>(id & ~kMotionIdMirrored);
        if (set->idTable != nullptr && fileId < kMotionIdCount && set->idTable[fileId] != kNoRecord)
            record = &set->recordPool[set->idTable[fileId]];
    }
    else if (static_cast<std::uint32_t>(id - kAddedMotionIdBase) < set->addedRecords.count)
        record = set->addedRecords.data[id - kAddedMotionIdBase];
    return record != nullptr && (record->flags & kMotionFlagResident) != 0 ? 1 : 0;
}

MotionRecord* MotionBank_FindMotion(MotionBank* bank, std::int32_t id)
{
    if (bank == nullptr || bank->loaded == 0 || bank->motionSet == nullptr)
        return nullptr;
    return MotionSet_FindMotion(bank->motionSet, bank->bankIndex, id);
}

MotionRecord* MotionBank_TouchMotion(std::int32_t id, MotionBank* bank)
{
    if (bank == nullptr || bank->motionSet == nullptr || id < 0)
        return nullptr;
    LowerDefault(bank, id);
    return MotionSet_GetOrAddMotionGrowing(bank->motionSet, id);
}

AddedMotionExtra* MotionBank_TouchAddedExtra(std::int32_t id, MotionBank* bank)
{
    if (bank == nullptr || id < 0)
        return nullptr;
    LowerDefault(bank, id);
    MotionSet* set = bank->motionSet;
    if (set == nullptr || id < kAddedMotionIdBase)
        return nullptr;
    const std::uint32_t slot = static_cast<std::uint32_t>(id - kAddedMotionIdBase);
    return slot < set->addedExtras.count ? set->addedExtras.data[slot] : nullptr;
}

MotionRecord* MotionSet_GetOrAddMotionGrowing(MotionSet* set, std::int32_t id)
{
    if (set == nullptr || id < 0)
        return nullptr;
    if (id >= kAddedMotionIdBase)
    {
        MotionSet_GrowAddedRecords(set, id);
        return MotionSet_GetOrAddMotion(id, set);
    }
    if ((id & ~kMotionIdMirrored) >= static_cast<std::int32_t>(kMotionIdCount))
        return nullptr;
    return MotionSet_GetOrAddMotion(id, set);
}

std::int32_t MotionSet_NextAddedId(MotionSet* set)
{
    std::uint32_t slot = 0;
    for (; slot < set->addedRecords.count; ++slot)
    {
        const MotionRecord* record = set->addedRecords.data[slot];
        if (record == nullptr || (record->flags & kMotionFlagResident) == 0)
            break;
    }
    return kAddedMotionIdBase + static_cast<std::int32_t>(slot);
}

std::uint32_t MotionSet_GrowAddedRecords(MotionSet* set, std::int32_t id)
{
    const std::uint32_t old = set->addedRecords.count;
    if (id < kAddedMotionIdBase)
        return old;
    const std::uint32_t n = static_cast<std::uint32_t>(id - (kAddedMotionIdBase - 1));
    if (n > kMaxAddedMotions)
    {
        Diag_Print("motion set: added motion id 0x%X is past the %u added motions a set holds\n",
                   static_cast<unsigned>(id), kMaxAddedMotions);
        return old;
    }
    if (!Array_ResizeFill(&set->addedRecords, n, nullptr) || !Array_ResizeFill(&set->addedExtras, n, nullptr))
    {
        Diag_Print("motion set: no memory for %u added motions\n", n);
        set->addedRecords.count = old < set->addedRecords.count ? old : set->addedRecords.count;
        set->addedExtras.count = set->addedRecords.count;
        return set->addedRecords.count;
    }
    for (std::uint32_t slot = 0; slot < n; ++slot)
    {
        if (set->addedRecords.data[slot] == nullptr)
            set->addedRecords.data[slot] = PopRecord(set);
        if (set->addedExtras.data[slot] == nullptr)
            set->addedExtras.data[slot] = NewExtra();
    }
    return n;
}

std::uint32_t MotionSet_EnsureRecord(MotionSet* set, std::int32_t id)
{
    if (id < kAddedMotionIdBase)
        return kMotionIdCount + 1;
    return MotionSet_GrowAddedRecords(set, id);
}

void MotionSet_PurgeAddedRecords(MotionSet* set)
{
    bool anyPattern = false;
    for (std::uint32_t i = 0; i < set->patternSets.count; ++i)
        anyPattern = anyPattern || set->patternSets.data[i] != nullptr;
    if (!anyPattern)
    {
        set->patternSets.count = 0;
        set->patternSlots.count = 0;
    }
    bool kept = false;
    for (std::uint32_t slot = 0; slot < set->addedRecords.count; ++slot)
    {
        MotionRecord* record = set->addedRecords.data[slot];
        if (record != nullptr && (record->flags & kMotionFlagResident) != 0)
        {
            kept = true;
            continue;
        }
        if (record != nullptr)
            MotionSet_ReturnRecord(set, record);
        if (slot < set->addedExtras.count)
        {
            Mem_Free(set->addedExtras.data[slot]);
            set->addedExtras.data[slot] = nullptr;
        }
        set->addedRecords.data[slot] = nullptr;
    }
    if (!kept)
    {
        set->addedRecords.count = 0;
        set->addedExtras.count = 0;
    }
}

int MotionSet_LoadBankFile(MotionSet* set, std::int32_t bank, const std::uint8_t* image, std::int32_t size)
{
    if (set == nullptr || bank < 0 || bank >= kMotionBankSlots)
    {
        Diag_Print("MotionSet_LoadBankFile: bank index %d outside 0..%d\n", bank, kMotionBankSlots - 1);
        return -1;
    }
    RecursiveLock_Acquire(&set->lock);
    if (static_cast<std::uint32_t>(bank) < set->banks.count && set->banks.data[bank] != nullptr)
    {
        ++set->banks.data[bank]->refCount;
        RecursiveLock_Release(&set->lock);
        return 0;
    }
    auto* created = static_cast<MotionBank*>(Mem_Alloc(sizeof(MotionBank)));
    if (created == nullptr || !Array_ResizeFill(&set->banks, static_cast<std::uint32_t>(bank) + 1, nullptr))
    {
        RecursiveLock_Release(&set->lock);
        Mem_Free(created);
        Diag_Print("MotionSet_LoadBankFile: no memory for bank %d\n", bank);
        return -1;
    }
    MotionBank_Construct(created);
    created->refCount = 1;
    created->motionSet = set;
    created->bankIndex = bank;
    set->banks.data[bank] = created;
    RecursiveLock_Release(&set->lock);

    // Parsing runs unlocked; the bank is in its slot, not loaded, meanwhile.
    ChunkReader reader;
    ChunkReader_Construct(&reader, const_cast<std::uint8_t*>(image), size);
    const int result = MotionBank_LoadBankFile(created, &reader);
    if (result < 0)
    {
        RecursiveLock_Acquire(&set->lock);
        set->banks.data[bank] = nullptr;
        RecursiveLock_Release(&set->lock);
        MotionBank_Destruct(created);
        Mem_Free(created);
    }
    return result;
}

void MotionSet_ReleaseBank(std::int32_t bank, MotionSet* set)
{
    if (set == nullptr || bank < 0)
        return;
    RecursiveLock_Acquire(&set->lock);
    if (static_cast<std::uint32_t>(bank) < set->banks.count)
    {
        MotionBank* b = set->banks.data[bank];
        if (b != nullptr && b->refCount != 0 && --b->refCount == 0)
        {
            set->banks.data[bank] = nullptr;
            MotionBank_Destruct(b);
            Mem_Free(b);
        }
    }
    RecursiveLock_Release(&set->lock);
}

MotionBank* MotionSet_Bank(MotionSet* set, std::int32_t bank)
{
    if (set == nullptr || bank < 0 || static_cast<std::uint32_t>(bank) >= set->banks.count)
        return nullptr;
    MotionBank* b = set->banks.data[bank];
    return b != nullptr && b->loaded != 0 ? b : nullptr;
}

void MotionSet_ReturnRecord(MotionSet* set, MotionRecord* record)
{
    MotionRecord_Reset(record);
    if (set->recordPoolObject == nullptr)
        return;
    RecursiveLock_Acquire(&MotionLock);
    FixedPool_Push(set->recordPoolObject, record);
    RecursiveLock_Release(&MotionLock);
}

Vec4 AddedMotionExtra_GetTranslation(const AddedMotionExtra* extra)
{
    if (extra == nullptr)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vec4{extra->translation[0], extra->translation[1], extra->translation[2], 0.0f};
}

Quat AddedMotionExtra_GetRotation(const AddedMotionExtra* extra)
{
    if (extra == nullptr)
        return Quat_Identity();
    return Quat_FromHalfAnglesXYZ(extra->rotation[0] * 0.5f, extra->rotation[1] * 0.5f, extra->rotation[2] * 0.5f);
}
