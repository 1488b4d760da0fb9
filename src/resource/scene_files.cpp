#include "resource/scene_files.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/bin_header.h"
#include "resource/resource_loader.h"

#include <algorithm>
#include <cstring>

namespace
{

// Swaps the scene area (its size word first, big-endian in every copy) after checking that it lies in
// the file and holds at least the fields the relocation reads.
HRESULT SwapArea(void* image, std::uint32_t size, std::uint32_t fieldsBytes)
{
    auto* bytes = static_cast<std::uint8_t*>(image);
    if (bytes == nullptr || size < kSceneAreaOffset + 4)
        return E_FAIL;
    std::uint32_t areaSize;
    std::memcpy(&areaSize, bytes + kSceneAreaOffset, sizeof areaSize);
    areaSize = Bin_ByteSwap32(areaSize);
    if (areaSize > size - kSceneAreaOffset || areaSize < fieldsBytes)
    {
        Diag_Print("scene file: area of %u bytes does not fit the %u-byte file\n", areaSize, size);
        return E_FAIL;
    }
    Bin_Swap32(bytes + kSceneAreaOffset, areaSize / 4);
    return S_OK;
}

std::uint32_t Raw(const void* field)
{
    std::uint32_t value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// A growable array of plain records in the parse heap; Push fails (and the parse with it) when the
// heap has no room left, never by throwing.
template <typename T>
class SceneScratch
{
public:
    SceneScratch() = default;
    SceneScratch(const SceneScratch&) = delete;
    SceneScratch& operator=(const SceneScratch&) = delete;
    ~SceneScratch() { Mem_Free(items_); }

    bool Push(const T& item)
    {
        if (count_ == capacity_)
        {
            const std::uint32_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
            auto* larger = static_cast<T*>(Mem_Alloc(std::size_t{grown} * sizeof(T)));
            if (larger == nullptr)
                return false;
            if (count_ != 0)
                std::memcpy(static_cast<void*>(larger), items_, std::size_t{count_} * sizeof(T));
            Mem_Free(items_);
            items_ = larger;
            capacity_ = grown;
        }
        items_[count_++] = item;
        return true;
    }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    void Clear() { count_ = 0; }

private:
    T* items_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

// One table of equal records the walk met: where it starts and how many records it holds.
struct SceneSpan
{
    std::uint32_t start;
    std::uint32_t count;
};

// Spans of the same record phase (start modulo the record size) in ascending order, so one sweep
// meets every record once however many nodes name the same table, or tables that overlap.
void SceneSpans_Sort(SceneScratch<SceneSpan>& spans, std::uint32_t recordBytes)
{
    std::sort(spans.begin(), spans.end(),
              [recordBytes](const SceneSpan& a, const SceneSpan& b)
              {
                  const std::uint32_t pa = a.start % recordBytes;
                  const std::uint32_t pb = b.start % recordBytes;
                  return pa != pb ? pa < pb : a.start < b.start;
              });
}

// One walk serves twice: first to relocate every offset, then (the relocations may have rewritten
// fields of a hostile file that lie over tables read before) to check that every relocated field
// still holds in the image with the counts the file ends up with.
//
// Nodes may share their record tables and entry lists (and a hostile file makes every node name the
// same 65,535 records): the walk gathers the tables and lists first and then treats each record and
// each entry once, so the work stays linear in the file. A node reached twice (a loop, or two parents
// of one node) fails the file: its fields would otherwise be relocated twice.
struct SceneWalk
{
    SceneWalk(const FixUpImage& walked, bool relocating) : image(walked), relocate(relocating) {}

    FixUpImage image;
    bool relocate;
    SceneFixupCounts counts{};
    std::uint8_t* nodeMarks = nullptr; // one bit per 4-byte position of the image
    SceneScratch<SceneSpan> recordTables;
    SceneScratch<std::uint32_t> entryLists;
    bool outOfMemory = false;

    template <typename T>
    bool Visit(RelPtr<T>& field, std::uint32_t count = 1, RelPtrNull null = RelPtrNull::Zero)
    {
        return relocate ? SUCCEEDED(Bin_Relocate(image, field, count, null)) : Bin_Holds(image, field, count);
    }

    bool Remember(bool pushed)
    {
        if (!pushed)
        {
            Diag_Print("Auth.bin: no memory left to walk the scene\n");
            outOfMemory = true;
        }
        return pushed;
    }

    // False when the node was reached before (the node bits start cleared for each walk).
    bool MarkNode(const AuthoredSceneNode* node)
    {
        const std::uint32_t word = Bin_OffsetOf(image.base, node) / 4;
        std::uint8_t& bits = nodeMarks[word / 8];
        const auto bit = static_cast<std::uint8_t>(1u << (word % 8));
        if ((bits & bit) != 0)
            return false;
        bits = static_cast<std::uint8_t>(bits | bit);
        return true;
    }

    bool Nodes(AuthoredSceneNode* node, int depth)
    {
        for (AuthoredSceneNode* n = node; n != nullptr;)
        {
            if (!MarkNode(n))
            {
                Diag_Print("Auth.bin: the node tree loops or shares a node\n");
                return false;
            }
            ++counts.nodes;
            const std::uint32_t recordCount = n->recordCount;
            if (!Visit(n->records, recordCount))
                return false;
            if (n->records && recordCount != 0 &&
                !Remember(recordTables.Push({Bin_OffsetOf(image.base, n->records.Get()), recordCount})))
                return false;
            if (!Visit(n->entries))
                return false;
            if (n->entries && !Remember(entryLists.Push(Bin_OffsetOf(image.base, n->entries.Get()))))
                return false;
            if (!Visit(n->at24) || !Visit(n->at28))
                return false;
            if (Raw(&n->child) != 0)
            {
                if (depth + 1 >= kSceneNodeDepthMax)
                {
                    Diag_Print("Auth.bin: nodes nested deeper than %d\n", kSceneNodeDepthMax);
                    return false;
                }
                if (!Visit(n->child) || !Nodes(n->child.Get(), depth + 1))
                    return false;
            }
            if (!Visit(n->sibling))
                return false;
            n = n->sibling.Get();
        }
        return true;
    }

    // Every record of the gathered tables once: a table that starts inside one already treated (of
    // the same phase) goes on from where that one ended.
    bool Records()
    {
        SceneSpans_Sort(recordTables, sizeof(SceneNodeRecord));
        std::uint32_t phase = UINT32_MAX;
        std::uint64_t treatedEnd = 0;
        for (const SceneSpan& table : recordTables)
        {
            if (table.start % sizeof(SceneNodeRecord) != phase)
            {
                phase = table.start % sizeof(SceneNodeRecord);
                treatedEnd = 0;
            }
            const std::uint64_t end = table.start + std::uint64_t{table.count} * sizeof(SceneNodeRecord);
            for (std::uint64_t at = std::max<std::uint64_t>(table.start, treatedEnd); at < end;
                 at += sizeof(SceneNodeRecord))
            {
                // The table was checked whole when its node was walked.
                auto* r = reinterpret_cast<SceneNodeRecord*>(image.base + at);
                if (!Visit(r->at32) || !Visit(r->at36) || !Visit(r->at120))
                    return false;
                ++counts.nodeRecords;
            }
            treatedEnd = std::max(treatedEnd, end);
        }
        return true;
    }

    // Every entry of the gathered lists once: a list that starts inside one already walked (of the
    // same phase) is the tail of that list and ends at the same closing entry.
    bool Entries()
    {
        SceneScratch<SceneSpan>& starts = recordTables;
        starts.Clear();
        for (std::uint32_t start : entryLists)
            if (!Remember(starts.Push({start, 0})))
                return false;
        SceneSpans_Sort(starts, sizeof(SceneNodeEntry));
        std::uint32_t phase = UINT32_MAX;
        std::uint64_t walkedEnd = 0;
        for (const SceneSpan& list : starts)
        {
            if (list.start % sizeof(SceneNodeEntry) != phase)
            {
                phase = list.start % sizeof(SceneNodeEntry);
                walkedEnd = 0;
            }
            if (list.start < walkedEnd)
                continue;
            for (std::uint64_t at = list.start;; at += sizeof(SceneNodeEntry))
            {
                if (!Image_RangeValid(image, at, 1, sizeof(SceneNodeEntry)))
                {
                    Diag_Print("Auth.bin: a node's entry list has no end inside the file\n");
                    return false;
                }
                auto* e = reinterpret_cast<SceneNodeEntry*>(image.base + at);
                if (Raw(&e->target) == 0)
                {
                    walkedEnd = at + sizeof(SceneNodeEntry);
                    break;
                }
                if (!Visit(e->target))
                    return false;
                ++counts.entries;
            }
        }
        return true;
    }

    bool Auth(SceneAuthArea* area)
    {
        if (!Visit(area->at4) || !Visit(area->root))
            return false;
        if (area->root && !Nodes(area->root.Get(), 0))
            return false;
        if (!Records() || !Entries())
            return false;
        const std::uint32_t tableCount = area->tableCount;
        if (!Visit(area->at16) || !Visit(area->at32) || !Visit(area->at40) || !Visit(area->table, tableCount))
            return false;
        SceneTableRecord* table = area->table.Get();
        for (std::uint32_t i = 0; table != nullptr && i < tableCount; ++i)
        {
            SceneTableRecord& r = table[i];
            if (!Visit(r.at4) || !Visit(r.at8))
                return false;
        }
        if (!Visit(area->tail))
            return false;
        if (SceneTailRecord* tail = area->tail.Get())
            return Visit(tail->at20, 1, RelPtrNull::Never);
        return true;
    }

    bool Resource(SceneResourceArea* area)
    {
        if (Raw(&area->records) == 0)
            return true;
        const std::uint32_t recordCount = area->recordCount;
        if (!Visit(area->records, recordCount))
            return false;
        SceneResourceRecord* records = area->records.Get();
        for (std::uint32_t i = 0; records != nullptr && i < recordCount; ++i)
        {
            SceneResourceRecord& r = records[i];
            if (!Visit(r.first) || !Visit(r.second))
                return false;
        }
        return true;
    }
};

} // namespace

HRESULT SceneResource_Fixup(void* image, std::uint32_t size)
{
    if (FAILED(SwapArea(image, size, sizeof(SceneResourceArea))))
        return E_FAIL;
    auto* area = reinterpret_cast<SceneResourceArea*>(static_cast<std::uint8_t*>(image) + kSceneAreaOffset);
    SceneWalk relocate{Bin_Image(image, size), true};
    SceneWalk check{Bin_Image(image, size), false};
    return relocate.Resource(area) && check.Resource(area) ? S_OK : E_FAIL;
}

HRESULT SceneAuth_Fixup(void* image, std::uint32_t size, SceneFixupCounts* counts)
{
    if (FAILED(SwapArea(image, size, sizeof(SceneAuthArea))))
        return E_FAIL;
    auto* area = reinterpret_cast<SceneAuthArea*>(static_cast<std::uint8_t*>(image) + kSceneAreaOffset);
    const std::size_t markBytes = size / 32 + 1;
    auto* marks = static_cast<std::uint8_t*>(Mem_Alloc(markBytes));
    if (marks == nullptr)
    {
        Diag_Print("Auth.bin: no memory left to walk the scene\n");
        return E_FAIL;
    }
    std::memset(marks, 0, markBytes);
    SceneWalk relocate{Bin_Image(image, size), true};
    relocate.nodeMarks = marks;
    bool ok = relocate.Auth(area);
    if (ok)
    {
        std::memset(marks, 0, markBytes);
        SceneWalk check{Bin_Image(image, size), false};
        check.nodeMarks = marks;
        ok = check.Auth(area);
    }
    Mem_Free(marks);
    if (counts != nullptr)
        *counts = relocate.counts;
    return ok ? S_OK : E_FAIL;
}

SceneFileRequest::SceneFileRequest(const char* path, bool isAuth) : auth(isAuth)
{
    FileResource_Init(kCreateAllocHigh, this, path, kHeapStream);
    parseHeapId = Mem_CurrentHeap();
    NameKey_FromBaseName(this->path, &key);
}

HRESULT SceneFileRequest::Parse(void* image, std::uint32_t size)
{
    ScopedHeap heap(parseHeapId);
    const HRESULT result = auth ? SceneAuth_Fixup(image, size) : SceneResource_Fixup(image, size);
    if (SUCCEEDED(result))
        sceneArea = static_cast<std::uint8_t*>(image) + kSceneAreaOffset;
    return result;
}

SceneAuthRequest* SceneAuthRequest_Create(const char* path)
{
    auto* request = Request_New<SceneAuthRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

SceneResourceRequest* SceneResourceRequest_Create(const char* path)
{
    auto* request = Request_New<SceneResourceRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
