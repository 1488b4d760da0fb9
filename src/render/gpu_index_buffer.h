// GPU index buffers: a reference-counted buffer of 16-bit indices in the managed pool, and the
// device's stream and index binding record that draws compare against and the frame reset clears.
//
//   GpuIndexBuffer* ib = GpuIndexBuffer_Create(6144);
//   GpuIndexBuffer_Write(ib, pattern, 0, 0);   // lock, copy every index, unlock
//   ...
//   GpuIndexBuffer_Unref(ib);                  // the last reference releases and frees it
//
// Locks nest: only the outermost lock and the matching last unlock reach the device.
// Thread contract: creation, teardown and reference changes under the graphics lock; locks, writes
// and bindings on the thread that fills or draws the buffer.
#pragma once

#include "core/result.h"

#include <cstdint>

class IDirect3DIndexBuffer9;
struct DeviceObjectNode;

struct IndexBufferWrapper
{
    std::uint32_t reserved;
    IDirect3DIndexBuffer9* buffer;
    std::uint32_t indexCount;
    DeviceObjectNode* node;
};

struct GpuIndexBuffer
{
    std::int32_t refCount;
    std::uint32_t usage; // 0x3000008 once created (managed pool, write-only)
    std::uint32_t indexCount;
    std::uint32_t lockDepth;
    std::uint32_t defaultLockFlags;
    std::uint32_t lockFlags; // of the outermost lock
    IndexBufferWrapper* wrapper;
    std::uint16_t* lockPointer;
    IndexBufferWrapper embedded;
};

inline constexpr std::uint32_t kGpuBufferUsageManaged = 0x3000008;

// CO_E_ALREADYINITIALIZED when the wrapper holds a buffer, E_INVALIDARG for a zero count.
HRESULT IndexBufferWrapper_Create(IndexBufferWrapper* wrapper, std::uint32_t indexCount);
// Unbinds the device's index buffer, untracks and releases the buffer until no reference is left.
void IndexBufferWrapper_Release(IndexBufferWrapper* wrapper);

// Null when the count is 0 or the device refuses (nothing is left allocated).
GpuIndexBuffer* GpuIndexBuffer_Create(std::uint32_t indexCount);
// Flags -1 take the default flags. The indices, or null when the device refuses the lock.
std::uint16_t* GpuIndexBuffer_Lock(GpuIndexBuffer* buffer, std::int32_t flags);
// The remaining lock depth; the device buffer is unlocked when it reaches 0.
std::uint32_t GpuIndexBuffer_Unlock(GpuIndexBuffer* buffer);
// Copies `count` indices (0: all of the buffer) to index `first`; E_FAIL when the range does not fit
// or the lock fails.
HRESULT GpuIndexBuffer_Write(GpuIndexBuffer* buffer, const std::uint16_t* source, std::uint32_t count,
                             std::uint32_t first);
std::int32_t GpuIndexBuffer_AddRef(GpuIndexBuffer* buffer);
// Drops one reference; at 0 tears the buffer down and frees it. The remaining count.
std::int32_t GpuIndexBuffer_Unref(GpuIndexBuffer* buffer);
// The teardown itself (the device buffer released); the object's memory stays with the caller.
void GpuIndexBuffer_Release(GpuIndexBuffer* buffer);
std::int32_t GpuIndexBuffer_LiveCount();

// The device's stream and index binding record.
struct DeviceStreamBinding
{
    const void* stream[3];            // the buffer object bound to streams 0, 1 and 2 (null: none)
    std::uint32_t rebind[3];          // non-zero forces the next draw to bind again
    std::uint32_t stride;             // of stream 0
    std::uint32_t instanceStrides[2]; // of streams 1 and 2 (render/model/instance_set.h)
    GpuIndexBuffer* indices;          // the index buffer last bound
    std::int32_t baseVertex;
};
DeviceStreamBinding& Device_StreamBinding();
// Binds the index buffer when it differs from the bound one (null: none).
void Device_BindIndexBuffer(GpuIndexBuffer* buffer);
// Part of every frame reset: the index buffer and streams 0, 1 and 2 unbound, their records cleared.
void Device_ResetStreams();
