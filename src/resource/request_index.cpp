#include "resource/request_index.h"

#include "core/diagnostics.h"
#include "core/lock.h"
#include "resource/file_request.h"
#include "resource/resource_loader.h"

#include <atomic>
#include <cstring>

namespace
{

// The loader's lock guards the index; without a loader there is no other user to exclude.
RecursiveLock* LoaderLock()
{
    ResourceLoader* loader = ResourceLoader_Instance();
    return loader != nullptr ? &loader->lock : nullptr;
}

class IndexLockScope
{
public:
    IndexLockScope() : lock_(LoaderLock())
    {
        if (lock_ != nullptr)
            RecursiveLock_Acquire(lock_);
    }
    ~IndexLockScope()
    {
        if (lock_ != nullptr)
            RecursiveLock_Release(lock_);
    }
    IndexLockScope(const IndexLockScope&) = delete;
    IndexLockScope& operator=(const IndexLockScope&) = delete;

private:
    RecursiveLock* lock_;
};

} // namespace

int RequestIndex_Bucket(std::int32_t kind, const NameKey& key)
{
    if (kind < 0 || kind >= kRequestIndexKinds)
        return -1;
    return kind * kRequestIndexBucketsPerKind + (key.sum & (kRequestIndexBucketsPerKind - 1));
}

void RequestIndex_Insert(KeyedFileRequest* request, RequestIndex* index)
{
    if (request == nullptr || index == nullptr || request->indexed)
        return;
    const int bucket = RequestIndex_Bucket(request->kindWord, request->key);
    if (bucket < 0)
    {
        Diag_Print("resource: keyed request \"%s\" has kind %d; not indexed\n", request->path, request->kindWord);
        return;
    }
    IndexLockScope scope;
    KeyedFileRequest* head = index->buckets[bucket];
    request->indexPrev = nullptr;
    request->indexNext = head;
    if (head != nullptr)
        head->indexPrev = request;
    index->buckets[bucket] = request;
    request->indexed = true;
}

void RequestIndex_Remove(KeyedFileRequest* request, RequestIndex* index)
{
    if (request == nullptr || index == nullptr || !request->indexed)
        return;
    IndexLockScope scope;
    const int bucket = RequestIndex_Bucket(request->kindWord, request->key);
    if (request->indexPrev != nullptr)
        request->indexPrev->indexNext = request->indexNext;
    else if (bucket >= 0 && index->buckets[bucket] == request)
        index->buckets[bucket] = request->indexNext;
    if (request->indexNext != nullptr)
        request->indexNext->indexPrev = request->indexPrev;
    request->indexPrev = nullptr;
    request->indexNext = nullptr;
    request->indexed = false;
}

KeyedFileRequest* RequestIndex_Find(const NameKey* key, std::int32_t kind, RequestIndex* index)
{
    if (key == nullptr || index == nullptr)
        return nullptr;
    const int bucket = RequestIndex_Bucket(kind, *key);
    if (bucket < 0)
        return nullptr;
    IndexLockScope scope;
    for (KeyedFileRequest* r = index->buckets[bucket]; r != nullptr; r = r->indexNext)
    {
        if (r->kindWord == kind && r->Flags() < kRequestCancelRequested && NameKey_Equal(r->key, *key))
        {
            std::atomic_ref(r->refCount).fetch_add(1, std::memory_order_acq_rel);
            return r;
        }
    }
    return nullptr;
}
