// What vertex and index buffers share: the nesting lock (only the outermost lock and the matching last
// unlock reach the device buffer their wrapper holds; inner locks return the same pointer) and the
// counted release.
//
//   return GpuBufferLock_Enter(buffer, flags);   // after the kind's own checks of buffer and wrapper
//   return GpuBufferLock_Leave(buffer);
//   return GpuBuffer_UnrefWith(buffer, &GpuIndexBuffer_Release);
//
// Thread contract: the buffer's owner, as for the kinds' own lock functions.
#pragma once

#include "core/result.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"

#include <cstdint>

// The data (as the buffer's lock pointer type), or null when the device refuses the lock. `flags` are
// kept as the outermost lock's device flags.
template <class Buffer>
auto GpuBufferLock_Enter(Buffer* buffer, std::uint32_t flags) -> decltype(buffer->lockPointer)
{
    if (buffer->lockDepth > 0)
    {
        ++buffer->lockDepth;
        return buffer->lockPointer;
    }
    buffer->lockFlags = flags;
    void* data = nullptr;
    if (FAILED(buffer->wrapper->buffer->Lock(0, 0, &data, buffer->lockFlags)) || data == nullptr)
        return nullptr;
    buffer->lockPointer = static_cast<decltype(buffer->lockPointer)>(data);
    buffer->lockDepth = 1;
    return buffer->lockPointer;
}

// The remaining lock depth; the device buffer is unlocked when it reaches 0. Null or unlocked: 0.
template <class Buffer>
std::uint32_t GpuBufferLock_Leave(Buffer* buffer)
{
    if (buffer == nullptr || buffer->lockDepth == 0)
        return 0;
    if (--buffer->lockDepth == 0)
    {
        if (buffer->wrapper != nullptr && buffer->wrapper->buffer != nullptr)
            buffer->wrapper->buffer->Unlock();
        buffer->lockPointer = nullptr;
    }
    return buffer->lockDepth;
}

// One reference less (under the graphics lock); the last releases the device buffer, destroys the
// record and frees its block. Returns the references left (0 for null).
template <class Buffer>
std::int32_t GpuBuffer_UnrefWith(Buffer* buffer, void (*release)(Buffer*))
{
    if (buffer == nullptr)
        return 0;
    std::int32_t remaining = 0;
    {
        GraphicsLockScope lock;
        remaining = --buffer->refCount;
    }
    if (remaining > 0)
        return remaining;
    release(buffer);
    buffer->~Buffer();
    PlatformAllocator_Get()->Free(buffer);
    return 0;
}
