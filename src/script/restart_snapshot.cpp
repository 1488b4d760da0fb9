#include "script/restart_snapshot.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <cstring>

namespace
{

RestartSnapshotOps g_ops;

// A copy of `count` ids in a block of the current heap (null for none); false when the ids are
// missing or memory runs out.
template <typename Id>
bool CopyIds(Id** out, const Id* ids, std::uint32_t count)
{
    *out = nullptr;
    if (count == 0)
    {
        return true;
    }
    if (ids == nullptr)
    {
        return false;
    }
    *out = static_cast<Id*>(Mem_Alloc(sizeof(Id) * count));
    if (*out == nullptr)
    {
        return false;
    }
    std::memcpy(*out, ids, sizeof(Id) * count);
    return true;
}

bool CopyList(SnapshotIdList* list, const std::uint32_t* ids, std::uint32_t count)
{
    *list = SnapshotIdList{};
    if (!CopyIds(&list->ids, ids, count))
    {
        return false;
    }
    list->capacity = count;
    list->count = count;
    return true;
}

void FreeList(SnapshotIdList* list)
{
    Mem_Free(list->ids);
    *list = SnapshotIdList{};
}

// One more reference for every listed id; an id whose owner no longer has it loaded becomes 0.
void AddRefList(SnapshotIdList* list, bool (*addRef)(std::uint32_t))
{
    for (std::uint32_t i = 0; i < list->count; ++i)
    {
        if (list->ids[i] != 0 && (addRef == nullptr || !addRef(list->ids[i])))
        {
            list->ids[i] = 0;
        }
    }
}

void ReleaseList(const SnapshotIdList* list, void (*release)(std::uint32_t))
{
    for (std::uint32_t i = 0; i < list->count; ++i)
    {
        if (list->ids[i] != 0 && release != nullptr)
        {
            release(list->ids[i]);
        }
    }
}

void FreeAll(RestartSnapshot* snapshot)
{
    Mem_Free(snapshot->characterIds);
    snapshot->characterIds = nullptr;
    snapshot->characterCount = 0;
    FreeList(&snapshot->reactorModels);
    FreeList(&snapshot->motionBanks);
    FreeList(&snapshot->motionKinds);
    FreeList(&snapshot->stageZones);
    FreeList(&snapshot->areas);
    FreeList(&snapshot->baseRecords);
    snapshot->areaNumber = -1;
    snapshot->state = kSnapshotEmpty;
}

} // namespace

void RestartSnapshot_SetOps(const RestartSnapshotOps& ops)
{
    g_ops = ops;
}

bool Snapshot_Take(RestartSnapshot* snapshot, const SnapshotContents& contents)
{
    if (snapshot == nullptr || snapshot->state != kSnapshotEmpty)
    {
        return false;
    }
    *snapshot = RestartSnapshot{};
    snapshot->areaNumber = -1;
    bool ok = CopyIds(&snapshot->characterIds, contents.characterIds, contents.characterCount);
    if (ok)
    {
        snapshot->characterCount = contents.characterCount;
    }
    ok = ok && CopyList(&snapshot->reactorModels, contents.reactorModels, contents.reactorModelCount);
    ok = ok && CopyList(&snapshot->motionBanks, contents.motionBanks, contents.motionBankCount);
    ok = ok && CopyList(&snapshot->motionKinds, contents.motionKinds, contents.motionKindCount);
    if (!ok)
    {
        Diag_Print("restart snapshot: out of memory, nothing kept for a retry\n");
        FreeAll(snapshot);
        return false;
    }
    snapshot->areaNumber = contents.areaNumber;
    snapshot->state = kSnapshotTaken;
    return true;
}

void SequenceManager_ApplyRetrySet(RestartSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->state != kSnapshotTaken)
    {
        return;
    }
    for (std::uint32_t i = 0; i < snapshot->characterCount; ++i)
    {
        std::uint16_t& id = snapshot->characterIds[i];
        if (id != kSnapshotNoCharacter && (g_ops.characterLoad == nullptr || g_ops.characterLoad(id) == 0))
        {
            id = kSnapshotNoCharacter;
        }
    }
    AddRefList(&snapshot->reactorModels, g_ops.reactorModelAddRef);
    AddRefList(&snapshot->motionBanks, g_ops.motionBankAddRef);
    AddRefList(&snapshot->motionKinds, g_ops.motionKindAddRef);
    if (g_ops.stageReloadArea != nullptr)
    {
        g_ops.stageReloadArea(snapshot);
    }
    snapshot->state = kSnapshotReloaded;
}

void SequenceManager_ReleaseRetrySet(RestartSnapshot* snapshot)
{
    if (snapshot == nullptr)
    {
        return;
    }
    if (snapshot->state == kSnapshotReloaded)
    {
        for (std::uint32_t i = 0; i < snapshot->characterCount; ++i)
        {
            if (snapshot->characterIds[i] != kSnapshotNoCharacter && g_ops.characterUnload != nullptr)
            {
                g_ops.characterUnload(snapshot->characterIds[i]);
            }
        }
        ReleaseList(&snapshot->reactorModels, g_ops.reactorModelRelease);
        ReleaseList(&snapshot->motionBanks, g_ops.motionBankRelease);
        ReleaseList(&snapshot->motionKinds, g_ops.motionKindRelease);
        if (g_ops.stageReleaseArea != nullptr)
        {
            g_ops.stageReleaseArea(snapshot);
        }
    }
    FreeAll(snapshot);
}
