// The play save's object sections: the state of each saved stage object is a run of 32-bit words,
// found through a directory keyed by the object's id; one writer and one reader per section kind.
//
//   SaveSectionDirectory dir;
//   PlaySave_InitDirectory(header, &dir, owner);
//   SaveStream out = SaveStream_Begin(block, capacity, saveVersion);
//   PlaySave_WriteObjectNamed(&dir, &out, doorId);            // 0 when no object has that id
//   ... after loading:
//   dir.blockBase = block;
//   PlaySave_ReadObjectNamed(limit, doorId, &dir, saveVersion);
//   PlaySave_ClearDirectory(&dir);
//
// Every section starts with the object prefix {state word A, state word B, transform 1, transform 2}
// (ten words), then the kind's words:
//   plain     nothing                  table     record7, then one word per element of `words`
//   pairs     firstPair, then `pairs`  versioned 9 words (10 above version 0x10003), then `words`
//   triple    3 words                  double    2 words
//   block30   30 words                 named     the named record; named-flags adds the flag word
// Element counts are the object's own and are not stored. A named record's name takes (L & ~3) + 4
// bytes for a name of L characters; the writer zeroes the padding so no stale memory reaches a save.
// Readers never read past their section (nor past the limit): a short section leaves the remaining
// fields as they were; a stored name is cut to 31 characters.
//
// Thread contract: the save-data flow runs these on one thread at a time; the registry lookup takes
// the registry's own lock.
#pragma once

#include "core/intrusive_tree.h"
#include "stage/save_stream.h"

#include <cstdint>

inline constexpr std::uint32_t kPlaySaveTenthRecordVersion = 0x10003; // above it: ten versioned words

struct SaveSectionEntry
{
    RBTreeLinks links;
    std::uint32_t key; // the object id
    SaveSectionEntry* value;
    std::uint32_t offset; // of the section from the stream start, in bytes
    std::uint32_t size;   // of the section, in bytes
};

struct SaveSectionDirectory
{
    std::uint8_t zero[16];
    std::uint32_t header[8]; // the caller's header record, as eight words
    void* owner;
    RBTreeHeader tree;              // SaveSectionEntry by object id
    std::uint8_t* blockBase;        // the stream start the offsets count from
    SaveSectionEntry* lastInserted; // where the next entry of an ascending run goes
};

SaveSectionDirectory* PlaySave_InitDirectory(const std::uint32_t header[8], SaveSectionDirectory* directory,
                                             void* owner);
// Frees every entry and empties the tree.
void PlaySave_ClearDirectory(SaveSectionDirectory* directory);
const SaveSectionEntry* PlaySave_FindSection(const SaveSectionDirectory* directory, std::uint32_t id);
// Files a section read back from a save (a section of the same id is replaced); false when no memory.
bool PlaySave_AddSection(SaveSectionDirectory* directory, std::uint32_t id, std::uint32_t offset, std::uint32_t size);

// Writers: the bytes written (0 when no stage object has the id, or no memory for the entry).
std::uint32_t PlaySave_WriteObject(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectTable(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectPairs(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectVersioned(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectTriple(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectDouble(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectBlock30(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectNamed(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);
std::uint32_t PlaySave_WriteObjectNamedFlags(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id);

// Readers: `limit` is the number of bytes from the block base that hold save data. True when the
// section was found, the object exists and the whole section was read.
bool PlaySave_ReadObject(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                         std::uint32_t version);
bool PlaySave_ReadObjectTable(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                              std::uint32_t version);
bool PlaySave_ReadObjectPairs(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                              std::uint32_t version);
bool PlaySave_ReadObjectVersioned(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                                  std::uint32_t version);
bool PlaySave_ReadObjectTriple(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                               std::uint32_t version);
bool PlaySave_ReadObjectDouble(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                               std::uint32_t version);
bool PlaySave_ReadObjectBlock30(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                                std::uint32_t version);
bool PlaySave_ReadObjectNamed(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                              std::uint32_t version);
bool PlaySave_ReadObjectNamedFlags(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory,
                                   std::uint32_t version);

// Record helpers shared with other saved parts.
struct StageNamedRecord;
void PlaySave_PutRecord7(SaveStream* stream, const std::uint32_t record[7]);
void PlaySave_GetRecord7(SaveStream* stream, std::uint32_t record[7]);
void PlaySave_PutRecordVersioned(SaveStream* stream, const std::uint32_t record[10], std::uint32_t version);
void PlaySave_GetRecordVersioned(SaveStream* stream, std::uint32_t record[10], std::uint32_t version);
void PlaySave_PutRecord30(SaveStream* stream, const std::uint32_t record[30]);
void PlaySave_GetRecord30(SaveStream* stream, std::uint32_t record[30]);
void PlaySave_PutNamed(SaveStream* stream, const StageNamedRecord& record);
void PlaySave_GetNamed(SaveStream* stream, StageNamedRecord* record);
// One word per byte, zero-extended, in array order.
void PlaySave_PutBytes256(SaveStream* stream, const std::uint8_t bytes[256]);
void PlaySave_PutBytes512(SaveStream* stream, const std::uint8_t bytes[512]);
// The first word of each of ten 8-byte entries.
void PlaySave_PutEveryOther10(SaveStream* stream, const std::uint32_t entries[20]);
// Three words, then seven groups of six entries, each entry its two 16-bit halves as two words.
void PlaySave_PutGroup6(SaveStream* stream, const std::uint32_t group[6]);
void PlaySave_PutGroups(SaveStream* stream, const std::uint32_t head[3], const std::uint32_t groups[7][6]);
