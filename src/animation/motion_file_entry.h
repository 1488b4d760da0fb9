// The loaded state of one motion file or raw motion inside its bank: the image its motions point
// into and the ids it defines.
//
//   entry = MotionBank_GetOrCreateFileEntry(bank, fileId);
//   MotionFileEntry_CopyImage(entry, bytes, size);           // a private copy in "RELOCATABLE"
//   MotionFileEntry_Relocate(entry, moved, set);             // after the heap moved the copy
//   MotionFileEntry_Delete(entry);
//
// Thread contract: under the motion set's lock (loading, unloading, relocation).
#pragma once

#include <cstdint>

struct MotionSet;

// Bit 0 of `flags`: the image is the caller's (a raw motion); it is neither freed nor moved.
inline constexpr std::uint32_t kMotionFileEntryBorrowed = 0x1;

struct MotionFileEntry
{
    std::uint8_t* image;
    std::int32_t* motionIds; // owned; the ids the image defines, in "RAW0" order
    const std::uint8_t* key; // a raw motion's identity: the caller's image address
    std::int32_t fileId;     // the motion file id, or 0x10000 + slot for an added entry
    std::int32_t imageSize;
    std::int32_t refCount;
    std::int32_t idCount;
    std::int32_t bankIndex;
    std::uint32_t flags;
    std::int32_t idCapacity; // room in motionIds: the "MTS0" count
};

// A new entry (fileId -1, bankIndex -1) from the current heap, or null.
MotionFileEntry* MotionFileEntry_New();
// Frees the image unless borrowed, the id list and the entry; null is ignored.
void MotionFileEntry_Delete(MotionFileEntry* entry);
// Copies the image into a new block of the "RELOCATABLE" heap (a thread without a memory context
// of its own allocates from its current heap) and stores it with its size. False without memory.
bool MotionFileEntry_CopyImage(MotionFileEntry* entry, const std::uint8_t* image, std::int32_t size);
// The same block without the copy: its bytes are the caller's to fill (the motion file loader copies
// them as it reads). False without memory.
bool MotionFileEntry_AllocImage(MotionFileEntry* entry, std::int32_t size);
// The owned image now lies at `moved`: every resident motion of the entry whose tracks lie in the old
// image follows it (a record that a later file redefined keeps its own tracks). Nothing for a
// borrowed image or a bank that is not loaded.
void MotionFileEntry_Relocate(MotionFileEntry* entry, std::uint8_t* moved, MotionSet* set);
