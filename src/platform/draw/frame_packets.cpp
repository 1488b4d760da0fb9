#include "platform/draw/frame_packets.h"

#include "core/heap.h"
#include "core/heap_poison.h"

namespace
{

constexpr std::size_t kBlockAlignment = 128;

// The block and its generation, read by every list at its start and post: a cache line of their own,
// apart from the buffers' ends, which every claim moves.
struct alignas(64) FramePacketsBlockWords
{
    std::uint8_t* base = nullptr;
    std::atomic<std::uint32_t> generation{1};
};
FramePacketsBlockWords g_framePackets;
FramePacketBuffer g_buffers[2];

void SetBuffer(FramePacketBuffer& buffer, std::uint8_t* base, std::size_t size)
{
    buffer.base = base;
    buffer.size = static_cast<std::uint32_t>(size);
    buffer.end = base != nullptr ? base + size : nullptr;
    buffer.ends.store(0, std::memory_order_relaxed);
    buffer.counter.store(0, std::memory_order_relaxed);
}

// One claim at either end: the new end must not pass the other one.
void* ClaimEnd(FramePacketBufferId id, std::size_t size, bool top)
{
    FramePacketBuffer* buffer = FramePackets_Buffer(id);
    if (buffer == nullptr || buffer->base == nullptr || size == 0 || size > buffer->size)
    {
        return nullptr;
    }
    const auto rounded = static_cast<std::uint32_t>((size + kFramePacketAlignment - 1) & ~(kFramePacketAlignment - 1));
    std::uint64_t ends = buffer->ends.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    do
    {
        const auto bottom = static_cast<std::uint32_t>(ends);
        const auto topUsed = static_cast<std::uint32_t>(ends >> 32);
        if (buffer->size - bottom - topUsed < rounded)
        {
            return nullptr; // a refused claim leaves both ends where they were
        }
        next = top ? ends + (static_cast<std::uint64_t>(rounded) << 32) : ends + rounded;
    } while (!buffer->ends.compare_exchange_weak(ends, next, std::memory_order_relaxed));
    buffer->counter.fetch_add(1, std::memory_order_relaxed);
    std::uint8_t* claimed =
        top ? buffer->end - static_cast<std::uint32_t>(next >> 32) : buffer->base + static_cast<std::uint32_t>(ends);
    HEAP_UNPOISON(claimed, rounded);
    return claimed;
}

} // namespace

HRESULT FramePackets_Init()
{
    if (g_framePackets.base != nullptr)
    {
        return S_OK;
    }
    g_framePackets.base = static_cast<std::uint8_t*>(ProcessHeap_AllocAligned(kBlockAlignment, kFramePacketBlockSize));
    if (g_framePackets.base == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    SetBuffer(g_buffers[kPacketBufferA], g_framePackets.base, kFramePacketBufferASize);
    SetBuffer(g_buffers[kPacketBufferB], g_framePackets.base + kFramePacketBufferASize, kFramePacketBufferBSize);
    // Nothing of the block is readable until a claim of the frame hands it out.
    HEAP_POISON(g_framePackets.base, kFramePacketBlockSize);
    return S_OK;
}

void FramePackets_Shutdown()
{
    SetBuffer(g_buffers[kPacketBufferA], nullptr, 0);
    SetBuffer(g_buffers[kPacketBufferB], nullptr, 0);
    if (g_framePackets.base != nullptr)
    {
        HEAP_UNPOISON(g_framePackets.base, kFramePacketBlockSize);
    }
    ProcessHeap_FreeAligned(g_framePackets.base);
    g_framePackets.base = nullptr;
}

std::uint32_t FramePackets_Generation()
{
    return g_framePackets.generation.load(std::memory_order_acquire);
}

void FramePackets_Reset()
{
    g_framePackets.generation.fetch_add(1, std::memory_order_acq_rel);
    // A packet kept past its frame now reads poisoned memory.
    if (g_framePackets.base != nullptr)
    {
        HEAP_POISON(g_framePackets.base, kFramePacketBlockSize);
    }
    for (FramePacketBuffer& buffer : g_buffers)
    {
        buffer.ends.store(0, std::memory_order_relaxed);
        buffer.counter.store(0, std::memory_order_relaxed);
    }
}

FramePacketBuffer* FramePackets_Buffer(FramePacketBufferId id)
{
    return id == kPacketBufferA || id == kPacketBufferB ? &g_buffers[id] : nullptr;
}

void* FramePackets_Claim(FramePacketBufferId id, std::size_t size)
{
    return ClaimEnd(id, size, false);
}

void* FramePackets_ClaimTop(FramePacketBufferId id, std::size_t size)
{
    return ClaimEnd(id, size, true);
}

std::uint32_t FramePackets_UsedBottom(FramePacketBufferId id)
{
    const FramePacketBuffer* buffer = FramePackets_Buffer(id);
    return buffer != nullptr ? static_cast<std::uint32_t>(buffer->ends.load(std::memory_order_relaxed)) : 0;
}

std::uint32_t FramePackets_UsedTop(FramePacketBufferId id)
{
    const FramePacketBuffer* buffer = FramePackets_Buffer(id);
    return buffer != nullptr ? static_cast<std::uint32_t>(buffer->ends.load(std::memory_order_relaxed) >> 32) : 0;
}

std::uint32_t FramePackets_CommandOf(const void* packet)
{
    const auto* p = static_cast<const std::uint8_t*>(packet);
    if (g_framePackets.base == nullptr || p < g_framePackets.base || p >= g_framePackets.base + kFramePacketBlockSize)
    {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(p - g_framePackets.base);
}

const RenderPacket* FramePackets_Resolve(std::uint32_t command)
{
    if (g_framePackets.base == nullptr || command % alignof(RenderPacket) != 0 ||
        command > kFramePacketBlockSize - sizeof(RenderPacket))
    {
        return nullptr;
    }
    return reinterpret_cast<const RenderPacket*>(g_framePackets.base + command);
}
