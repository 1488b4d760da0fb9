// The finished-request index: Keyed requests filed by (kind, key) once they finish, so that a second
// owner of the same content finds the request instead of loading the file again.
//
//   RequestIndex_Insert(request, index);              // the loader, when a Keyed request finishes
//   KeyedFileRequest* r = RequestIndex_Find(&key, kind, index);   // one more loader reference
//   RequestIndex_Remove(request, index);              // the request's destruction
//
// 384 buckets: bucket kind x 64 + (key sum AND 63), kinds 0..5; each bucket is a doubly linked list
// through the request's index links, newest first. The index is a field of the model resource
// registry; until that registry exists the loader files into its own instance.
// Thread contract: every operation takes the resource loader's lock.
#pragma once

#include "core/name_key.h"

#include <cstdint>

class KeyedFileRequest;

inline constexpr int kRequestIndexKinds = 6;
inline constexpr int kRequestIndexBucketsPerKind = 64;
inline constexpr int kRequestIndexBuckets = kRequestIndexKinds * kRequestIndexBucketsPerKind;

struct RequestIndex
{
    KeyedFileRequest* buckets[kRequestIndexBuckets];
};

// The bucket of (kind, key), or -1 for a kind outside 0..5.
int RequestIndex_Bucket(std::int32_t kind, const NameKey& key);
// Links the request (by its kindWord and key) at the head of its bucket; a request of a kind outside
// 0..5 is not filed (reported). A request already filed is left where it is.
void RequestIndex_Insert(KeyedFileRequest* request, RequestIndex* index);
// Unlinks a filed request; nothing for one that is not filed.
void RequestIndex_Remove(KeyedFileRequest* request, RequestIndex* index);
// The filed request of that kind with an equal key whose flags are below 0x40000000 (not being
// cancelled or released), with one more reference; null when none.
KeyedFileRequest* RequestIndex_Find(const NameKey* key, std::int32_t kind, RequestIndex* index);
