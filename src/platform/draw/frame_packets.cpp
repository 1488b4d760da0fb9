#include "platform/draw/frame_packets.h"

#include "core/heap.h"
#include "core/heap_poison.h"

namespace
{

constexpr std::size_t kBlockAlignment = 128;

std::uint8_t* g_block = nullptr;
FramePacketBuffer g_buffers[2];
std::atomic<std::uint32_t> g_generation{1};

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
    if (g_block != nullptr)
    {
        return S_OK;
    }
    g_block = static_cast<std::uint8_t*>(ProcessHeap_AllocAligned(kBlockAlignment, kFramePacketBlockSize));
    if (g_block == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    SetBuffer(g_buffers[kPacketBufferA], g_block, kFramePacketBufferASize);
    SetBuffer(g_buffers[kPacketBufferB], g_block + kFramePacketBufferASize, kFramePacketBufferBSize);
    // Nothing of the block is readable until a claim of the frame hands it out.
    HEAP_POISON(g_block, kFramePacketBlockSize);
    return S_OK;
}

void FramePackets_Shutdown()
{
    SetBuffer(g_buffers[kPacketBufferA], nullptr, 0);
    SetBuffer(g_buffers[kPacketBufferB], nullptr, 0);
    if (g_block != nullptr)
    {
        HEAP_UNPOISON(g_block, kFramePacketBlockSize);
    }
    ProcessHeap_FreeAligned(g_block);
    g_block = nullptr;
}

std::uint32_t FramePackets_Generation()
{
    return g_generation.load(std::memory_order_acquire);
}

void FramePackets_Reset()
{
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    // A packet kept past its frame now reads poisoned memory.
    if (g_block != nullptr)
    {
        HEAP_POISON(g_block, kFramePacketBlockSize);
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
    if (g_block == nullptr || p < g_block || p >= g_block + kFramePacketBlockSize)
    {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(p - g_block);
}

const RenderPacket* FramePackets_Resolve(std::uint32_t command)
{
    if (g_block == nullptr || command % alignof(RenderPacket) != 0 ||
        command > kFramePacketBlockSize - sizeof(RenderPacket))
    {
        return nullptr;
    }
    return reinterpret_cast<const RenderPacket*>(g_block + command);
}
