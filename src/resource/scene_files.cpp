#include "resource/scene_files.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/bin_header.h"
#include "resource/resource_loader.h"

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

// One walk serves twice: first to relocate every offset, then (the relocations may have rewritten
// fields of a hostile file that lie over tables read before) to check that every relocated field
// still holds in the image with the counts the file ends up with.
struct SceneWalk
{
    FixUpImage image;
    bool relocate;
    std::uint32_t visitsLeft;

    template <typename T>
    bool Visit(RelPtr<T>& field, std::uint32_t count = 1, RelPtrNull null = RelPtrNull::Zero)
    {
        return relocate ? SUCCEEDED(Bin_Relocate(image, field, count, null)) : Bin_Holds(image, field, count);
    }

    bool Nodes(SceneNode* node, int depth)
    {
        for (SceneNode* n = node; n != nullptr;)
        {
            if (visitsLeft-- == 0)
            {
                Diag_Print("Auth.bin: the node tree loops\n");
                return false;
            }
            const std::uint32_t recordCount = n->recordCount;
            if (!Visit(n->records, recordCount))
                return false;
            // Taken right after its check: relocating a record may run over the node of a hostile file.
            SceneNodeRecord* records = n->records.Get();
            for (std::uint32_t i = 0; records != nullptr && i < recordCount; ++i)
            {
                SceneNodeRecord& r = records[i];
                if (!Visit(r.at32) || !Visit(r.at36) || !Visit(r.at120))
                    return false;
            }
            if (!Visit(n->entries))
                return false;
            if (SceneNodeEntry* e = n->entries.Get())
            {
                for (;; ++e)
                {
                    if (!Image_RangeValid(image, Bin_OffsetOf(image.base, e), 1, sizeof(SceneNodeEntry)))
                    {
                        Diag_Print("Auth.bin: a node's entry list has no end inside the file\n");
                        return false;
                    }
                    if (Raw(&e->target) == 0)
                        break;
                    if (!Visit(e->target))
                        return false;
                }
            }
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

    bool Auth(SceneAuthArea* area)
    {
        if (!Visit(area->at4) || !Visit(area->root))
            return false;
        if (area->root && !Nodes(area->root.Get(), 0))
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
    SceneWalk relocate{Bin_Image(image, size), true, 0};
    SceneWalk check{Bin_Image(image, size), false, 0};
    return relocate.Resource(area) && check.Resource(area) ? S_OK : E_FAIL;
}

HRESULT SceneAuth_Fixup(void* image, std::uint32_t size)
{
    if (FAILED(SwapArea(image, size, sizeof(SceneAuthArea))))
        return E_FAIL;
    auto* area = reinterpret_cast<SceneAuthArea*>(static_cast<std::uint8_t*>(image) + kSceneAreaOffset);
    SceneWalk relocate{Bin_Image(image, size), true, size / 4};
    SceneWalk check{Bin_Image(image, size), false, size / 4};
    return relocate.Auth(area) && check.Auth(area) ? S_OK : E_FAIL;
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
