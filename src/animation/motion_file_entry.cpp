#include "animation/motion_file_entry.h"

#include "animation/motion_set.h"
#include "core/heap.h"

#include <cstring>

MotionFileEntry* MotionFileEntry_New()
{
    auto* entry = static_cast<MotionFileEntry*>(Mem_Alloc(sizeof(MotionFileEntry)));
    if (entry == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(entry), 0, sizeof *entry);
    entry->fileId = -1;
    entry->bankIndex = -1;
    return entry;
}

void MotionFileEntry_Delete(MotionFileEntry* entry)
{
    if (entry == nullptr)
        return;
    if ((entry->flags & kMotionFileEntryBorrowed) == 0)
        Mem_Free(entry->image);
    Mem_Free(entry->motionIds);
    Mem_Free(entry);
}

bool MotionFileEntry_AllocImage(MotionFileEntry* entry, std::int32_t size)
{
    std::uint8_t* block = nullptr;
    {
        ScopedHeap relocatable(kHeapRelocatable);
        block = static_cast<std::uint8_t*>(Mem_Alloc(static_cast<std::size_t>(size > 0 ? size : 1)));
    }
    if (block == nullptr)
        return false;
    entry->image = block;
    entry->imageSize = size > 0 ? size : 0;
    return true;
}

bool MotionFileEntry_CopyImage(MotionFileEntry* entry, const std::uint8_t* image, std::int32_t size)
{
    if (!MotionFileEntry_AllocImage(entry, size))
        return false;
    if (size > 0)
        std::memcpy(entry->image, image, static_cast<std::size_t>(size));
    return true;
}

void MotionFileEntry_Relocate(MotionFileEntry* entry, std::uint8_t* moved, MotionSet* set)
{
    if (entry == nullptr || set == nullptr || (entry->flags & kMotionFileEntryBorrowed) != 0 || entry->image == nullptr)
        return;
    if (MotionSet_Bank(set, entry->bankIndex) == nullptr)
        return;
    const std::uint8_t* old = entry->image;
    const auto delta =
        static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(moved) - reinterpret_cast<std::uintptr_t>(old));
    entry->image = moved;
    for (std::int32_t i = 0; i < entry->idCount; ++i)
    {
        MotionRecord* record = MotionSet_GetOrAddMotion(entry->motionIds[i], set);
        // A record that a later file redefined points into that file's image and stays.
        if (record != nullptr && (record->flags & kMotionFlagResident) != 0 && record->trackTable != nullptr &&
            record->trackTable->image == old)
            MotionRecord_RelocateTracks(record, delta);
    }
}
