// Compaction of the RELOCATABLE heap: finished collision requests keep their images there, and each
// frame the loader moves images down into free space, lowest address first, so that the heap does not
// fragment as stages stream. A fixed-up image holds self-relative offsets only, so moving the block
// whole keeps it valid; the holders of its address (the mesh shape and the request) are updated.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "resource/loader_helpers.h"
#include "resource/resource_loader.h"

#include <cstdint>

namespace
{

bool GrowPairs(ResourceLoader* loader, std::uint32_t needed)
{
    if (needed <= loader->pairCapacity)
        return true;
    const std::uint32_t capacity = needed + 64;
    auto* pairs = static_cast<CompactionPair*>(Mem_AllocInHeap(16, sizeof(CompactionPair) * capacity, kHeapGlobal));
    if (pairs == nullptr)
        return false;
    Mem_Free(loader->pairs);
    loader->pairs = pairs;
    loader->pairCapacity = capacity;
    return true;
}

} // namespace

std::uint32_t ResourceLoader_CompactRelocatable(ResourceLoader* loader, int)
{
    if (loader == nullptr)
        return 0;
    RecursiveLockGuard guard(&loader->lock);
    RequestList* list = &loader->lists[kLoaderRelocatable];
    if (list->count == 0)
        return 0;
    if (!GrowPairs(loader, list->count))
        Diag_Print("resource: no memory to sort %u relocatable images; compacting the first %u\n", list->count,
                   loader->pairCapacity);
    std::uint32_t n = 0;
    for (FileRequest* r = list->head; r != nullptr && n < loader->pairCapacity; r = r->next)
    {
        KeyedFileRequest* keyed = r->AsKeyed();
        const std::int32_t handle = keyed != nullptr ? keyed->CollisionHandle() : -1;
        if (handle == -1)
            continue;
        CollisionMeshShape* mesh = CollisionShape_AsMesh(CollisionHandle_Resolve(static_cast<std::uint32_t>(handle)));
        // The mesh must hold this request's image: anything else is not ours to move.
        if (mesh == nullptr || mesh->image == nullptr || mesh->image != r->buffer)
            continue;
        loader->pairs[n++] = CompactionPair{mesh->image, r, mesh};
    }
    ResidentBlock_SortByAddress(loader->pairs, static_cast<int>(n), nullptr);
    std::uint32_t moved = 0;
    for (std::uint32_t i = 0; i < n && moved < kLoaderCompactionBytesPerFrame; ++i)
    {
        CompactionPair& pair = loader->pairs[i];
        void* now = Mem_Relocate(pair.image, false);
        if (now == pair.image)
            continue;
        pair.object->image = static_cast<GctdHeader*>(now);
        pair.request->buffer = now;
        moved += pair.request->size;
    }
    return moved;
}
