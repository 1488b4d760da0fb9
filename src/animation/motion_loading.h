// Motion files (".mmo") and raw motions into a bank: the records of the ids they define become
// resident with their tracks in the image, shared by reference count, unloaded and moved.
//
//   MotionSet_LoadMotionFile(set, bank, fileId, bytes, size);   // 0 parsed, 1 shared, -1 refused
//   std::int32_t id = MotionSet_AddRawMotion(set, bank, rawImage, rawSize);   // 0x100000 up, or 0
//   MotionSet_ReleaseMotionFile(bank, set, fileId);
//   MotionSet_ReleaseAddedMotion(rawImage, set, bank);
//
// A motion file gets a private copy in "RELOCATABLE" (MotionFileEntry_Relocate follows the heap's
// compaction); a raw motion is converted in place in the caller's image, which must outlive it.
// An image that lies (a chunk, field or track past its parent or the image, a track count past the
// chunk) is refused whole: reported, nothing of it stays resident. A motion whose "HED0" id is past
// 34526, or a "RAW0" beyond the "MTS0" count, is skipped and reported.
//
// Thread contract: every call takes the set's lock; the loading phase runs them (after the frame's
// game code has sampled), so the lock-free look-ups never see a half-made motion.
#pragma once

#include "animation/motion_bank.h"
#include "animation/motion_file_entry.h"

#include <cstdint>

struct MotionSet;
struct ChunkReader;

inline constexpr std::int32_t kRawMotionFileId = 0x10000;
// Motion file ids a bank accepts (1..1210 are in use).
inline constexpr std::int32_t kMotionFileIdLimit = 0x10000;

int MotionSet_LoadMotionFile(MotionSet* set, std::int32_t bank, std::int32_t fileId, const std::uint8_t* image,
                             std::int32_t size);
// The parse behind both: file id kRawMotionFileId for a raw motion over the reader's (borrowed) image.
int MotionBank_LoadMotionFile(std::int32_t bank, MotionSet* set, ChunkReader* reader, std::int32_t fileId,
                              const std::uint8_t* key = nullptr);
std::int32_t MotionSet_AddRawMotion(MotionSet* set, std::int32_t bank, std::uint8_t* image, std::int32_t size);
int MotionSet_ReleaseAddedMotion(const std::uint8_t* image, MotionSet* set, std::int32_t bank);
int MotionSet_ReleaseAddedMotionOfBank(MotionSet* set, std::int32_t bank, const std::uint8_t* image);
int MotionSet_ReleaseMotionFile(std::int32_t bank, MotionSet* set, std::int32_t fileId);

int MotionBank_HasFileEntry(std::int32_t fileId, MotionBank* bank);
MotionFileEntry* MotionBank_GetOrCreateFileEntry(MotionBank* bank, std::int32_t fileId);
MotionFileEntry* MotionBank_CreateAddedEntry(const std::uint8_t* image, MotionBank* bank);
void MotionBank_ReleaseFileEntry(MotionBank* bank, std::int32_t fileId);
void MotionBank_ReleaseAddedEntry(MotionBank* bank, const std::uint8_t* image);
// The entry's motions stop being resident; a default among them passes to the first id of the first
// other file entry; unused added records go back to the pool.
void MotionBank_UnloadEntryMotions(MotionBank* bank, MotionFileEntry* entry);
