// The double-buffered object pool service (boot step 2, service slot 1): two pools that the frame's
// jobs read while operations for the next frame are queued in one 32768-byte operation buffer; a flush
// applies the queued operations to the current pool, swaps the pools and empties the queue. The scene
// switch flushes it while it drains the loader.
//
//   BootStep_ObjectPools();                                  // "boot_1st"
//   ObjectPools_Queue(ObjectPools_Get(), {kPoolOpAdd, id});  // any frame
//   ObjectPools_Flush(ObjectPools_Get());                    // 1 when something was applied
//
// What the pools hold so far are object ids; the objects join them with the entity modules.
// Thread contract: main thread (queue and flush), between the phases that read the pools.
#pragma once

#include "core/service_base.h"

#include <cstdint>

inline constexpr int kServiceSlotObjectPoolService = 1;
inline constexpr std::uint32_t kPoolOperationBufferBytes = 32768;
inline constexpr std::uint32_t kPoolCapacity = 1024;

enum PoolOperationKind : std::uint32_t
{
    kPoolOpAdd = 1,
    kPoolOpRemove = 2,
};

struct PoolOperation
{
    std::uint32_t kind;
    std::uint32_t objectId;
};

struct ObjectPool
{
    std::uint32_t count;
    std::uint32_t ids[kPoolCapacity];
};

class DoubleBufferedPools final : public ServiceBase
{
public:
    ~DoubleBufferedPools() override;

    std::uint8_t* operations = nullptr; // kPoolOperationBufferBytes
    std::uint32_t operationBytes = 0;
    ObjectPool* pools[2] = {};
    std::uint32_t current = 0; // the pool the frame reads
    std::uint32_t swaps = 0;
};

std::int32_t BootStep_ObjectPools();
DoubleBufferedPools* ObjectPools_Get();
// False when the buffer is full (nothing queued) or the service is null.
bool ObjectPools_Queue(DoubleBufferedPools* pools, const PoolOperation& operation);
// With queued operations: builds the other pool from the current one and the operations, swaps and
// empties the queue; 1. Without: 0.
std::int32_t ObjectPools_Flush(DoubleBufferedPools* pools);
// The scene switch's flush (no argument).
void ObjectPools_FlushService();
