#include "physics/collision/collision_shape.h"

#include "core/heap.h"
#include "core/result.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/shape_queries.h"

#include <bit>
#include <cstring>

CollisionHandle CollisionHit::ShapeHandle() const
{
    return std::bit_cast<std::uint32_t>(contact.w);
}

std::uint32_t CollisionHit::PrimitiveIndex() const
{
    return std::bit_cast<std::uint32_t>(normal.w);
}

void CollisionHit::SetShapeHandle(CollisionHandle h)
{
    contact.w = std::bit_cast<float>(h);
}

void CollisionHit::SetPrimitiveIndex(std::uint32_t index)
{
    normal.w = std::bit_cast<float>(index);
}

void CollisionHit_Clear(CollisionHit* hit)
{
    std::memset(static_cast<void*>(hit), 0, sizeof *hit);
    hit->position.w = kGeomFloatMax;
}

ContactList ContactList_Make(CollisionPrimitive* slots, std::uint32_t capacity)
{
    ContactList list{};
    list.base = slots;
    list.capacity = capacity;
    list.cursor = slots;
    Vec4_Splat(&list.low, kGeomFloatMax);
    Vec4_Splat(&list.high, -kGeomFloatMax);
    return list;
}

std::int32_t ContactList_Add(const CollisionPrimitive* primitive, ContactList* list)
{
    if (list->count >= list->capacity)
        return E_FAIL;
    std::memcpy(static_cast<void*>(list->cursor), primitive, sizeof(CollisionPrimitive));
    const __m128 c = Vec4_Load(primitive->bounds.centre);
    const __m128 e = Vec4_Load(primitive->bounds.halfExtents);
    list->low = Vec4_FromM128(_mm_min_ps(Vec4_Load(list->low), _mm_sub_ps(c, e)));
    list->high = Vec4_FromM128(_mm_max_ps(Vec4_Load(list->high), _mm_add_ps(c, e)));
    list->mask |= primitive->typeMask;
    list->count += 1;
    list->cursor += 1;
    return S_OK;
}

void CollisionShape_ConstructBase(CollisionShape* shape)
{
    shape->refCount = 1;
    shape->kind = 0xFFFFFFFFu;
    shape->handle = kCollisionHandleNone;
    shape->typeMask = 0;
    shape->attachment = nullptr;
    shape->primitiveCount = 0;
    shape->flags = 0;
    shape->bounds = Aabb{};
    CollisionHandle handle;
    CollisionHandleTable_Register(shape, &handle);
}

void CollisionShape_DestructBase(CollisionShape* shape)
{
    CollisionHandleTable_Unregister(shape);
    CollisionAttachment* attachment = shape->attachment;
    shape->attachment = nullptr;
    if (attachment != nullptr && --attachment->refCount == 0)
    {
        if (attachment->release != nullptr)
            attachment->release(attachment);
        else
            ProcessHeap_FreeAligned(attachment);
    }
}

std::int32_t RefObject_AddRef(CollisionShape* shape)
{
    if (shape == nullptr)
        return 0;
    CollisionLock_Enter();
    const std::int32_t count = ++shape->refCount;
    CollisionLock_Leave();
    return count;
}

std::int32_t RefObject_Release(CollisionShape* shape)
{
    if (shape == nullptr)
        return 0;
    CollisionLock_Enter();
    const std::int32_t count = --shape->refCount;
    if (count == 0)
        shape->Destruct(1);
    CollisionLock_Leave();
    return count;
}

void* CollisionShape_AllocAligned(std::size_t size, std::size_t alignment)
{
    CollisionAllocator* allocator = CollisionAllocator_Current();
    if (allocator == nullptr)
        allocator = CollisionAllocator_ProcessHeap();
    return allocator->AllocAligned(size, alignment);
}

void CollisionShape_FreeAligned(void* block)
{
    if (block == nullptr)
        return;
    CollisionAllocator* allocator = CollisionAllocator_Current();
    if (allocator == nullptr)
        allocator = CollisionAllocator_ProcessHeap();
    allocator->FreeAligned(block);
}
