#include "resource/loader_helpers.h"

#include "core/heap.h"
#include "core/lock.h"
#include "core/merge_sort.h"
#include "core/task_registry.h"
#include "resource/bin_header.h"
#include "resource/keyed_request.h"

#include <cstring>

namespace loader_helpers
{

inline bool ReadsBefore(const FileRequest* a, const FileRequest* b)
{
    return a->sortKey < b->sortKey || (a->sortKey == b->sortKey && a->locator < b->locator);
}

} // namespace loader_helpers

void ResourceRequest_SortForReading(FileRequest** requests, int count, FileRequest** work)
{
    // The loader sorts its pending list before every selection, and between two selections it mostly
    // only loses its head: a list still in order is left as it is (the stable sort would keep it so).
    int i = 1;
    while (i < count && !loader_helpers::ReadsBefore(requests[i], requests[i - 1]))
        ++i;
    if (i < count)
        StableSort(requests, count, work, loader_helpers::ReadsBefore);
}

void ResidentBlock_SortByAddress(CompactionPair* pairs, int count, CompactionPair* work)
{
    StableSort(pairs, count, work,
               [](const CompactionPair& a, const CompactionPair& b)
               { return reinterpret_cast<std::uintptr_t>(a.image) < reinterpret_cast<std::uintptr_t>(b.image); });
}

FileRequest* RequestList_UnlinkAll(RequestList* list, FileRequest* empty)
{
    FileRequest* last = empty;
    while (list->head != nullptr)
    {
        last = list->head;
        RequestList_Unlink(list, last);
    }
    return last;
}

int ResourceLoader_CountInFlight(const ResourceLoader* loader)
{
    return (loader->active[0] != nullptr ? 1 : 0) + (loader->active[1] != nullptr ? 1 : 0);
}

NameKey NameKey_FromPathFileName(const char* path)
{
    const char* name = path != nullptr ? path : "";
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == ':' || *p == '\\')
            name = p + 1;
    char buffer[kNameKeyLength + 2] = {};
    std::size_t length = 0;
    while (length < kNameKeyLength + 1 && name[length] != '\0' && name[length] != '.')
    {
        buffer[length] = name[length];
        ++length;
    }
    return NameKey_Make(buffer);
}

FileRequest* EntityLayout_FindOrRequest(const char* path)
{
    ResourceLoader* loader = ResourceLoader_Instance();
    const NameKey key = NameKey_FromPathFileName(path);
    if (loader == nullptr)
    {
        auto* request = Request_New<KeyedRequest>();
        if (request != nullptr)
        {
            KeyedRequest_Construct(kHeapGlobal, request, kEntityLayoutKind, path);
            request->key = key;
            ResourceLoader_EnqueueGlobal(request);
        }
        return request;
    }
    RecursiveLockGuard guard(&loader->lock);
    if (FileRequest* resident = ResourceLoader_FindByKey(&key, loader, kEntityLayoutKind))
        return resident;
    auto* request = Request_New<KeyedRequest>();
    if (request == nullptr)
        return nullptr;
    KeyedRequest_Construct(kHeapGlobal, request, kEntityLayoutKind, path);
    request->key = key;
    ResourceLoader_Enqueue(loader, request);
    return request;
}

RBTreeLinks* NameKeyTree_Find(RBTreeHeader* tree, const NameKey& key)
{
    RBTreeLinks* at = RBTree_LowerBound<NameKeyMapNode>(
        tree, key, [](const NameKeyMapNode& node, const NameKey& k) { return NameKey_Less(node.key, k); });
    if (at == RBTree_End(tree) || !NameKey_Equal(reinterpret_cast<NameKeyMapNode*>(at)->key, key))
        return RBTree_End(tree);
    return at;
}

void ExpressionRequest_WaitTask(void* owner, std::uint32_t, std::uint64_t)
{
    auto* waiter = static_cast<RequestWaiter*>(owner);
    if (waiter == nullptr || waiter->request == nullptr || (waiter->request->Flags() & kRequestDoneMask) == 0)
        return;
    TaskList_Remove(&waiter->tasks, waiter->waitTask);
    waiter->waitTask = nullptr;
}

HRESULT ExpressionTable_Fixup(void* table, std::uint32_t size)
{
    if (table == nullptr || size < 8)
        return E_FAIL;
    auto* bytes = static_cast<std::uint8_t*>(table);
    std::uint32_t countWord;
    std::memcpy(&countWord, bytes + 4, 4);
    const std::uint32_t n = Bin_ByteSwap32(countWord);
    // Entries and runs are checked against the sub-table before anything is converted.
    const std::uint64_t entriesEnd = 8 + static_cast<std::uint64_t>(n) * 8;
    if (entriesEnd > size)
        return E_FAIL;
    std::uint64_t runEnd = entriesEnd;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::uint16_t runLength;
        std::memcpy(&runLength, bytes + 8 + 8 * i + 2, 2);
        runEnd += 2u * Bin_ByteSwap16(runLength);
    }
    if (runEnd > size)
        return E_FAIL;
    Bin_Swap32(bytes, 2);
    auto cursor = static_cast<std::uint32_t>(entriesEnd);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::uint8_t* entry = bytes + 8 + 8 * i;
        // The run address becomes a self-relative offset (the entry's RelPtr), so the table may move.
        const std::int32_t relative = static_cast<std::int32_t>(cursor) - static_cast<std::int32_t>(8 + 8 * i + 4);
        std::memcpy(entry + 4, &relative, 4);
        Bin_Swap16(entry, 2);
        std::uint16_t runLength;
        std::memcpy(&runLength, entry + 2, 2);
        cursor += 2u * runLength;
    }
    return S_OK;
}
