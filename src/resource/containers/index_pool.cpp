#include "resource/containers/index_pool.h"

#include "core/diagnostics.h"

void IndexPool512_Init(IndexPool512* pool)
{
    RecursiveLock_Reset(&pool->lock);
    pool->links = pool->linkArray;
    pool->written = kIndexPoolSize;
    for (std::uint16_t i = 0; i < kIndexPoolSize; ++i)
        pool->linkArray[i] = static_cast<std::uint16_t>(i + 1);
    pool->head = 0;
    pool->tail = kIndexPoolSize - 1;
    pool->used = 0;
}

std::uint16_t IndexPool512_Alloc(IndexPool512* pool)
{
    RecursiveLockGuard guard(&pool->lock);
    const std::uint16_t index = pool->head;
    if (index >= kIndexPoolSize)
    {
        Diag_Print("index pool: all %u indices are out\n", kIndexPoolSize);
        return kIndexPoolTaken;
    }
    pool->head = pool->links[index];
    pool->links[index] = kIndexPoolTaken;
    pool->used += 1;
    return index;
}

bool IndexPool512_Free(IndexPool512* pool, std::uint16_t index)
{
    RecursiveLockGuard guard(&pool->lock);
    if (index >= kIndexPoolSize || pool->links[index] != kIndexPoolTaken)
    {
        Diag_Print("index pool: %u is not an allocated index\n", index);
        return false;
    }
    pool->links[index] = kIndexPoolEnd;
    if (pool->head == kIndexPoolEnd)
        pool->head = index;
    else
        pool->links[pool->tail] = index;
    pool->tail = index;
    pool->used -= 1;
    return true;
}
