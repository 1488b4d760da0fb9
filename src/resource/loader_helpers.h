// Helpers of the resource loader: the stable sort that orders waiting requests for reading, the
// address sort of the compaction pass, list teardown, the read-slot count, the entity-layout
// find-or-request by name key, the NameKey tree lookup and the expression sub-table fix-up.
//
//   ResourceRequest_SortForReading(requests, n, work);   // by stage key, then disk locator; stable
//   ResidentBlock_SortByAddress(pairs, n, nullptr);      // lowest image address first; stable
//   FileRequest* layout = EntityLayout_FindOrRequest("stage/a01/Layout/A01_Enemy.lay");
//
// The sorts allocate nothing: with a null work buffer they use a bounded stack buffer and merge in
// place beyond it, so a large array never grows the stack.
// Thread contract: the sorts and list helpers run inside the loader's step or teardown under its lock;
// EntityLayout_FindOrRequest takes the loader's lock itself.
#pragma once

#include "core/keyed_map.h"
#include "core/name_key.h"
#include "core/rel_ptr.h"
#include "core/result.h"
#include "resource/resource_loader.h"

struct TaskNode;

#include <cstdint>

// Ascending by stage key (sortKey) and, for equal keys, by disk locator (both unsigned); requests
// equal in both keep their order. `work` holds `count` pointers, or is null.
void ResourceRequest_SortForReading(FileRequest** requests, int count, FileRequest** work);
// Ascending by image address (unsigned), stable. `work` holds `count` pairs, or is null.
void ResidentBlock_SortByAddress(CompactionPair* pairs, int count, CompactionPair* work);

// Removes every request from the list from the head, clearing both links of each; returns the last
// request removed, or `empty` when the list was empty.
FileRequest* RequestList_UnlinkAll(RequestList* list, FileRequest* empty = nullptr);
// How many of the loader's two read slots hold a request (0, 1 or 2).
int ResourceLoader_CountInFlight(const ResourceLoader* loader);

// The NameKey of a path's file name: what follows the last '/', ':' or '\', cut before its first '.'.
NameKey NameKey_FromPathFileName(const char* path);
// The resident entity layout (kind 3) of that name, with one more reference; else a new layout
// request for the path, queued. Null only when no request could be allocated.
inline constexpr std::int32_t kEntityLayoutKind = 3;
FileRequest* EntityLayout_FindOrRequest(const char* path);

// The node whose 32-byte key equals `key` in a tree of NameKeyMapNode ordered by NameKey_Less, or the
// tree's end (its header links).
RBTreeLinks* NameKeyTree_Find(RBTreeHeader* tree, const NameKey& key);

// An object that waits for one file request with a frame task of its own.
struct RequestWaiter
{
    FileRequest* request;
    TaskNode* tasks;    // the owner's task list
    TaskNode* waitTask; // the waiting task, null once it has removed itself
};
// The waiting frame task (data: the RequestWaiter): nothing while the request is neither parsed,
// failed nor cancelled; then it removes its own task from the owner's list and clears its task word.
void ExpressionRequest_WaitTask(void* owner, std::uint32_t value, std::uint64_t jobContext);

// One entry of an expression sub-table once converted; the runs follow the entries back to back.
struct ExpressionEntry
{
    std::uint16_t value;
    std::uint16_t runLength;
    RelPtr<std::uint16_t> run; // runLength values (still in the file's byte order)
};
static_assert(sizeof(ExpressionEntry) == 8, "expression entries are 8 bytes");

// Converts one big-endian expression sub-table of `size` bytes in place: header word and entry
// count, then each 8-byte entry's two 16-bit fields, and each entry's run address is filled in.
// E_FAIL when the entries or runs do not fit (nothing changed).
HRESULT ExpressionTable_Fixup(void* table, std::uint32_t size);
