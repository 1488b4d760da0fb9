#include "entity/object_pool_service.h"

#include "core/heap.h"
#include "core/service_table.h"

#include <cstring>

namespace object_pool_service_cpp
{

ServiceBase* NewPools()
{
    return new DoubleBufferedPools;
}

HRESULT InitPools(ServiceBase* service)
{
    auto* pools = static_cast<DoubleBufferedPools*>(service);
    pools->operations = static_cast<std::uint8_t*>(Mem_Alloc(kPoolOperationBufferBytes));
    pools->pools[0] = static_cast<ObjectPool*>(Mem_Alloc(sizeof(ObjectPool)));
    pools->pools[1] = static_cast<ObjectPool*>(Mem_Alloc(sizeof(ObjectPool)));
    if (pools->operations == nullptr || pools->pools[0] == nullptr || pools->pools[1] == nullptr)
        return E_OUTOFMEMORY;
    pools->pools[0]->count = 0;
    pools->pools[1]->count = 0;
    return S_OK;
}

void Apply(ObjectPool* pool, const PoolOperation& operation)
{
    if (operation.kind == kPoolOpAdd)
    {
        if (pool->count < kPoolCapacity)
            pool->ids[pool->count++] = operation.objectId;
        return;
    }
    for (std::uint32_t i = 0; i < pool->count; ++i)
    {
        if (pool->ids[i] == operation.objectId)
        {
            pool->ids[i] = pool->ids[--pool->count];
            return;
        }
    }
}

} // namespace object_pool_service_cpp

DoubleBufferedPools::~DoubleBufferedPools()
{
    Mem_Free(operations);
    Mem_Free(pools[0]);
    Mem_Free(pools[1]);
}

std::int32_t BootStep_ObjectPools()
{
    return Services_RunBootStep(kServiceSlotObjectPoolService, &object_pool_service_cpp::NewPools,
                                &object_pool_service_cpp::InitPools);
}

DoubleBufferedPools* ObjectPools_Get()
{
    return static_cast<DoubleBufferedPools*>(ServiceSlots_Get(kServiceSlotObjectPoolService));
}

bool ObjectPools_Queue(DoubleBufferedPools* pools, const PoolOperation& operation)
{
    if (pools == nullptr || pools->operationBytes + sizeof operation > kPoolOperationBufferBytes)
        return false;
    std::memcpy(pools->operations + pools->operationBytes, &operation, sizeof operation);
    pools->operationBytes += sizeof operation;
    return true;
}

std::int32_t ObjectPools_Flush(DoubleBufferedPools* pools)
{
    if (pools == nullptr || pools->operationBytes == 0)
        return 0;
    ObjectPool* from = pools->pools[pools->current];
    ObjectPool* to = pools->pools[pools->current ^ 1u];
    to->count = from->count;
    std::memcpy(to->ids, from->ids, from->count * sizeof from->ids[0]);
    for (std::uint32_t offset = 0; offset < pools->operationBytes; offset += sizeof(PoolOperation))
    {
        PoolOperation operation;
        std::memcpy(&operation, pools->operations + offset, sizeof operation);
        object_pool_service_cpp::Apply(to, operation);
    }
    pools->current ^= 1u;
    pools->operationBytes = 0;
    pools->swaps += 1;
    return 1;
}

void ObjectPools_FlushService()
{
    ObjectPools_Flush(ObjectPools_Get());
}
