// A motion bank: the skeleton one character kind's motions animate (bones, parents, flags, names,
// rest offsets, mirror map, helper-bone constraints), read from its ".mma" file, and the motion
// files and raw motions loaded into it.
//
//   MotionSet_LoadBankFile(set, 3, bytes, size);    // makes the bank and parses it (motion_set.h)
//   MotionBank* bank = set->banks.data[3];
//   for (std::uint32_t b = 0; b < bank->boneCount; ++b) parent = bank->parents[b];
//
// A bank file is a "MAP1" container of "HED0", "NOD3" (bones), "NDT0" (rest offsets), "MIR0"/"MIR1"
// (mirror map), "RMN0" (names), "OPE0" (constraints) and chunks that are skipped. A bank is refused
// (result -1, reported) when the image lies: a chunk or field past its parent or the image, a parent
// that is out of range or not before its child, a per-bone table or name list that misses bones, a
// mirror or constraint bone out of range, a name without its terminating zero.
//
// Thread contract: parsed by one loading job; read-only once `loaded` is 1. The set's lock guards
// the entry lists.
#pragma once

#include "animation/chunk_reader.h"
#include "animation/constraint_record.h"
#include "core/grow_array.h"

#include <cstdint>

struct MotionSet;
struct MotionFileEntry;
struct MotionPlayer;

// The rest-offset scale without "NDT0" (and for a scale of 0): 1/32767.
inline constexpr float kRestOffsetScaleDefault = 1.0f / 32767.0f;
inline constexpr std::int32_t kNoMotion = 0xFFFF;
// Bit 0x40 of a bone's flags marks the root of a bone chain.
inline constexpr std::uint32_t kBoneFlagChainRoot = 0x40;

struct MotionBank
{
    MotionSet* motionSet; // not owned
    std::int32_t refCount;
    std::uint8_t* image; // owned copy of the ".mma"; the tables point into it
    std::int32_t imageSize;
    Array<MotionFileEntry*> fileEntries;  // by motion file id
    Array<MotionFileEntry*> addedEntries; // raw motions; slot s has file id 0x10000 + s
    Array<MotionPlayer*> players;         // players whose query cache refers to the bank's motions
    std::int32_t loaded;
    std::int32_t bankIndex;
    std::uint32_t boneCount;
    Array<std::int16_t> mirrorBone; // per bone: the other side's bone, -1 for none
    Array<std::int16_t> mirrorCode; // per bone, 0 by default
    Array<ConstraintRecord> constraints;
    const UnalignedU16* boneValues2; // the second per-bone table of "NOD3"
    const UnalignedU16* extraTable;  // its m-entry table
    std::int32_t extraCount;
    const std::uint8_t* headerBlob; // the "HED0" blob
    const UnalignedU32* boneFlags;
    const UnalignedS16* restOffsets; // eight values per bone, the first three the rest offset
    float restOffsetScale;
    const UnalignedS16* parents; // -1 for a root; always before the child
    std::int32_t defaultMotionId;
    const char** boneNames; // owned table; names inside the image, zero-terminated
    // How many entries the loaded per-bone tables hold (checked against boneCount once parsed).
    std::uint32_t nodeCount;
    std::uint32_t restOffsetCount;
    std::uint32_t boneNameCount;
};

void MotionBank_Construct(MotionBank* bank);
// Frees the image, every file entry and the tables; back to the reset values.
void MotionBank_Reset(MotionBank* bank);
void MotionBank_Destruct(MotionBank* bank);
// A new bone count resizes the mirror tables (new entries -1 and 0).
void MotionBank_SetBoneCount(std::uint32_t count, MotionBank* bank);
// Parses the bank file over the reader into the new bank (its image copied first): 1 when a "NOD3"
// was read, 0 without one, -1 for an image that lies (reported; the bank is left reset).
int MotionBank_LoadBankFile(MotionBank* bank, ChunkReader* reader);

// The names blob of "RMN0": when `count` equals the bone count, a new table of one pointer per
// bone at its name bytes; the number of names indexed (0 for another count). The blob is the
// bank's own image from the count's end to `end`; a name past it ends the indexing.
std::uint32_t MotionBank_IndexBoneNames(const std::uint8_t* blob, const std::uint8_t* end, MotionBank* bank,
                                        std::uint32_t count);

// The file entry of a file id (null when the bank has none), and the added entry of an image.
MotionFileEntry* MotionBank_GetFileEntry(std::int32_t fileId, MotionBank* bank);
MotionFileEntry* MotionBank_FindEntryByImage(MotionBank* bank, const std::uint8_t* image);
bool MotionBank_HasEntryForImage(MotionBank* bank, const std::uint8_t* image);
