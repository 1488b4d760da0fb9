#include "platform/draw/frame_packets.h"

#include "core/heap.h"
#include "core/heap_poison.h"

#include <algorithm>
#include <cstdint>
#include <pthread.h>

namespace frame_packets_cpp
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

// ---- chunk affinity ----
//
// A recorder that claims a chunk writes every line of it. When the next frame hands the same lines to
// another core, each write first fetches the line from the core that wrote it last; handed back to the
// thread that held them, they are still in its own cache. So the chunks a thread held in a frame are
// kept for it in the next: they become reserved ranges of that frame, which the thread takes again
// before it claims new memory, and which the ends skip. Reserved ranges the thread does not take are
// free again one frame later, and at once when a claim finds no room otherwise (they are revoked).

constexpr int kChunkSlots = 64;                 // recording threads with affinity at once
constexpr std::uint32_t kChunkLogEntries = 256; // chunks a thread keeps per frame
constexpr std::uint32_t kReservedChunks = 4096; // reserved ranges per buffer
constexpr std::uint32_t kNoPlace = UINT32_MAX;

enum ChunkState : std::uint8_t
{
    kChunkOpen = 0,    // reserved, not yet taken this frame
    kChunkTaken = 1,   // in use this frame (by its thread or, when the buffer ran short, by another)
    kChunkRevoked = 2, // given up to the ends: the memory is theirs this frame
};

struct ReservedChunk
{
    std::uint32_t offset; // in the buffer
    std::uint32_t size;
    bool top; // carved from the top end: the bottom end may not pass it, nor the top end a bottom one
    std::atomic<std::uint8_t> state;
};

// One buffer's reserved ranges for the frame, sorted by offset and disjoint; only their states change
// while the frame records.
struct ReservedTable
{
    std::uint32_t count;
    ReservedChunk entries[kReservedChunks];
};
ReservedTable g_reserved[2];

struct ChunkLogEntry
{
    std::uint32_t offset;
    std::uint32_t size;
    std::uint8_t buffer;
    bool top;
};

// A recording thread's chunks: those it took this frame (the log), and those reserved for it from the
// last one (the chains, per buffer and end, in the order it took them). Only its thread touches a slot
// while the frame records; the frame start rebuilds every slot while no list records.
struct alignas(64) ChunkSlot
{
    std::atomic<bool> inUse;
    std::uint32_t logCount;
    ChunkLogEntry log[kChunkLogEntries];
    std::uint16_t reservedIndex[kChunkLogEntries]; // the frame start's scratch: log entry -> table entry
    std::uint16_t chainCount[2][2];
    std::uint16_t chainNext[2][2];
    std::uint16_t chain[2][2][kChunkLogEntries];
};
ChunkSlot g_slots[kChunkSlots];

// The frame start's scratch: one buffer's log entries, to be sorted.
struct LoggedChunk
{
    std::uint32_t offset;
    std::uint32_t size;
    bool top;
    std::uint16_t slot;
    std::uint16_t logIndex;
};
LoggedChunk g_logged[kReservedChunks];

// The slot a thread holds while it lives; a thread that finds none records without affinity. The slot
// is given back at the thread's exit through a thread-specific key (its value is the slot + 1): a
// thread-local object with a destructor would have the C runtime allocate on the thread's first claim.
thread_local int t_chunkSlot = -1;
thread_local bool t_chunkSlotLooked = false;
pthread_key_t g_chunkSlotKey;
bool g_chunkSlotKeyMade = false;

void ReleaseChunkSlot(void* value)
{
    const auto slot = static_cast<int>(reinterpret_cast<std::intptr_t>(value)) - 1;
    if (slot >= 0 && slot < kChunkSlots)
        g_slots[slot].inUse.store(false, std::memory_order_release);
}

ChunkSlot* ThisThreadSlot()
{
    if (!t_chunkSlotLooked)
    {
        t_chunkSlotLooked = true;
        for (int i = 0; g_chunkSlotKeyMade && i < kChunkSlots; ++i)
        {
            bool free = false;
            if (g_slots[i].inUse.compare_exchange_strong(free, true, std::memory_order_acquire))
            {
                if (pthread_setspecific(g_chunkSlotKey, reinterpret_cast<void*>(static_cast<std::intptr_t>(i) + 1)) ==
                    0)
                    t_chunkSlot = i;
                else
                    g_slots[i].inUse.store(false, std::memory_order_release);
                break;
            }
        }
    }
    return t_chunkSlot >= 0 ? &g_slots[t_chunkSlot] : nullptr;
}

void ClearReservations()
{
    for (ReservedTable& table : g_reserved)
        table.count = 0;
    for (ChunkSlot& slot : g_slots)
    {
        slot.logCount = 0;
        std::fill(&slot.chainCount[0][0], &slot.chainCount[0][0] + 4, std::uint16_t{0});
        std::fill(&slot.chainNext[0][0], &slot.chainNext[0][0] + 4, std::uint16_t{0});
    }
}

// The chunks every thread took in the ending frame become the next frame's reserved ranges.
void ReserveLoggedChunks()
{
    for (ChunkSlot& slot : g_slots)
        std::fill(slot.reservedIndex, slot.reservedIndex + slot.logCount, std::uint16_t{UINT16_MAX});
    for (std::uint8_t b = 0; b < 2; ++b)
    {
        std::uint32_t n = 0;
        for (int s = 0; s < kChunkSlots; ++s)
        {
            ChunkSlot& slot = g_slots[s];
            for (std::uint32_t i = 0; i < slot.logCount; ++i)
            {
                const ChunkLogEntry& e = slot.log[i];
                if (e.buffer == b && n < kReservedChunks)
                    g_logged[n++] = {e.offset, e.size, e.top, static_cast<std::uint16_t>(s),
                                     static_cast<std::uint16_t>(i)};
            }
        }
        std::sort(g_logged, g_logged + n,
                  [](const LoggedChunk& l, const LoggedChunk& r) { return l.offset < r.offset; });
        ReservedTable& table = g_reserved[b];
        table.count = n;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const LoggedChunk& c = g_logged[k];
            ReservedChunk& entry = table.entries[k];
            entry.offset = c.offset;
            entry.size = c.size;
            entry.top = c.top;
            entry.state.store(kChunkOpen, std::memory_order_relaxed);
            g_slots[c.slot].reservedIndex[c.logIndex] = static_cast<std::uint16_t>(k);
        }
    }
    for (ChunkSlot& slot : g_slots)
    {
        std::fill(&slot.chainCount[0][0], &slot.chainCount[0][0] + 4, std::uint16_t{0});
        std::fill(&slot.chainNext[0][0], &slot.chainNext[0][0] + 4, std::uint16_t{0});
        for (std::uint32_t i = 0; i < slot.logCount; ++i)
        {
            const ChunkLogEntry& e = slot.log[i];
            if (slot.reservedIndex[i] == UINT16_MAX)
                continue;
            std::uint16_t& count = slot.chainCount[e.buffer][e.top];
            slot.chain[e.buffer][e.top][count++] = slot.reservedIndex[i];
        }
        slot.logCount = 0;
    }
}

// Where a claim of `rounded` bytes from the bottom end lands: at `bottom` or past the reserved ranges in
// its way. kNoPlace when a range of the top family stands there: the two families never interleave.
std::uint32_t BottomPlace(const ReservedTable& table, std::uint32_t bottom, std::uint32_t rounded)
{
    // The first range that ends above the end; the ranges are disjoint, so their ends are sorted too.
    std::uint32_t lo = 0;
    std::uint32_t hi = table.count;
    while (lo < hi)
    {
        const std::uint32_t mid = (lo + hi) / 2;
        if (table.entries[mid].offset + table.entries[mid].size <= bottom)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::uint32_t at = bottom;
    for (std::uint32_t k = lo; k < table.count; ++k)
    {
        const ReservedChunk& c = table.entries[k];
        if (c.offset >= at + rounded)
            break;
        if (c.state.load(std::memory_order_acquire) == kChunkRevoked)
            continue;
        if (c.top)
            return kNoPlace;
        at = c.offset + c.size;
    }
    return at;
}

// The same downward from `limit` (the buffer's size less the bytes claimed from the top).
std::uint32_t TopPlace(const ReservedTable& table, std::uint32_t limit, std::uint32_t rounded)
{
    std::uint32_t lo = 0;
    std::uint32_t hi = table.count;
    while (lo < hi)
    {
        const std::uint32_t mid = (lo + hi) / 2;
        if (table.entries[mid].offset < limit)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::uint32_t end = limit;
    for (std::uint32_t k = lo; k-- > 0;)
    {
        const ReservedChunk& c = table.entries[k];
        if (c.offset + c.size + rounded <= end)
            break;
        if (c.state.load(std::memory_order_acquire) == kChunkRevoked)
            continue;
        if (!c.top)
            return kNoPlace;
        end = c.offset;
    }
    return end >= rounded ? end - rounded : kNoPlace;
}

// One claim at either end, past the reserved ranges: the new end must not pass the other one. Null
// when it does not fit.
std::uint8_t* ClaimFromEnds(FramePacketBufferId id, FramePacketBuffer* buffer, std::uint32_t rounded, bool top)
{
    const ReservedTable& table = g_reserved[id];
    std::uint64_t ends = buffer->ends.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    std::uint32_t place = 0;
    do
    {
        const auto bottom = static_cast<std::uint32_t>(ends);
        const auto topUsed = static_cast<std::uint32_t>(ends >> 32);
        if (buffer->size - bottom - topUsed < rounded)
            return nullptr; // a refused claim leaves both ends where they were
        if (top)
        {
            place =
                table.count != 0 ? TopPlace(table, buffer->size - topUsed, rounded) : buffer->size - topUsed - rounded;
            if (place == kNoPlace || place < bottom)
                return nullptr;
            next = (ends & 0xFFFFFFFFu) | static_cast<std::uint64_t>(buffer->size - place) << 32;
        }
        else
        {
            place = table.count != 0 ? BottomPlace(table, bottom, rounded) : bottom;
            if (place == kNoPlace || place + rounded > buffer->size - topUsed)
                return nullptr;
            next = (ends & 0xFFFFFFFF00000000ull) | (place + rounded);
        }
    } while (!buffer->ends.compare_exchange_weak(ends, next, std::memory_order_relaxed));
    return buffer->base + place;
}

// Gives the ranges not yet taken that lie ahead of the claiming end to the ends: the buffer ran short,
// and affinity is worth less than a dropped list. Ranges behind it stay reserved, where a chunk claim
// may still take one whole. Whether any was given up.
bool RevokeAhead(FramePacketBufferId id, const FramePacketBuffer* buffer, bool top)
{
    ReservedTable& table = g_reserved[id];
    const std::uint64_t ends = buffer->ends.load(std::memory_order_relaxed);
    const auto bottom = static_cast<std::uint32_t>(ends);
    const std::uint32_t topEnd = buffer->size - static_cast<std::uint32_t>(ends >> 32);
    bool revoked = false;
    for (std::uint32_t k = 0; k < table.count; ++k)
    {
        ReservedChunk& c = table.entries[k];
        if (top ? c.offset + c.size > topEnd : c.offset < bottom)
            continue;
        std::uint8_t open = kChunkOpen;
        revoked |= c.state.compare_exchange_strong(open, kChunkRevoked, std::memory_order_acq_rel);
    }
    return revoked;
}

std::uint8_t* Claim(FramePacketBufferId id, FramePacketBuffer* buffer, std::uint32_t rounded, bool top)
{
    std::uint8_t* claimed = ClaimFromEnds(id, buffer, rounded, top);
    if (claimed == nullptr && RevokeAhead(id, buffer, top))
        claimed = ClaimFromEnds(id, buffer, rounded, top);
    return claimed;
}

std::uint32_t Rounded(std::size_t size)
{
    return static_cast<std::uint32_t>((size + kFramePacketAlignment - 1) & ~(kFramePacketAlignment - 1));
}

// Hands out `size` bytes at `claimed`: counted, and readable under the address checker.
void* HandOut(FramePacketBuffer* buffer, std::uint8_t* claimed, std::uint32_t size)
{
    buffer->counter.fetch_add(1, std::memory_order_relaxed);
    HEAP_UNPOISON(claimed, size);
    return claimed;
}

// A reserved range of the thread's chain for a chunk of `want` bytes, taken; null when none is left that
// holds them. Ranges are tried in the order the thread took them last frame, as a thread that records
// the same lists asks for the same chunks. A smaller range is left to be freed: handing it out would
// make its lists claim more, smaller chunks, which the next frame would hand back again.
ReservedChunk* TakeFromChain(ChunkSlot* slot, FramePacketBufferId id, bool top, std::uint32_t want)
{
    ReservedTable& table = g_reserved[id];
    std::uint16_t& next = slot->chainNext[id][top];
    const std::uint16_t count = slot->chainCount[id][top];
    const std::uint16_t* chain = slot->chain[id][top];
    for (std::uint16_t i = next; i < count; ++i)
    {
        ReservedChunk& c = table.entries[chain[i]];
        std::uint8_t state = c.state.load(std::memory_order_relaxed);
        if (state == kChunkOpen && c.size >= want &&
            c.state.compare_exchange_strong(state, kChunkTaken, std::memory_order_acq_rel))
        {
            if (i == next)
                ++next;
            return &c;
        }
        if (state != kChunkOpen && i == next)
            ++next; // gone: never looked at again
    }
    return nullptr;
}

// Any open range of the family that fits, taken: the ends had no room left.
ReservedChunk* TakeAnyReserved(FramePacketBufferId id, bool top, std::uint32_t need)
{
    ReservedTable& table = g_reserved[id];
    for (std::uint32_t k = 0; k < table.count; ++k)
    {
        ReservedChunk& c = table.entries[k];
        std::uint8_t state = kChunkOpen;
        if (c.top == top && c.size >= need &&
            c.state.compare_exchange_strong(state, kChunkTaken, std::memory_order_acq_rel))
            return &c;
    }
    return nullptr;
}

void LogChunk(ChunkSlot* slot, FramePacketBufferId id, bool top, std::uint32_t offset, std::uint32_t size)
{
    if (slot != nullptr && slot->logCount < kChunkLogEntries)
        slot->log[slot->logCount++] = {offset, size, static_cast<std::uint8_t>(id), top};
}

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
    const std::uint32_t rounded = Rounded(size);
    std::uint8_t* claimed = Claim(id, buffer, rounded, top);
    return claimed != nullptr ? HandOut(buffer, claimed, rounded) : nullptr;
}

} // namespace frame_packets_cpp

HRESULT FramePackets_Init()
{
    frame_packets_cpp::FramePacketsBlockWords& block = frame_packets_cpp::g_framePackets;
    if (block.base != nullptr)
    {
        return S_OK;
    }
    block.base =
        static_cast<std::uint8_t*>(ProcessHeap_AllocAligned(frame_packets_cpp::kBlockAlignment, kFramePacketBlockSize));
    if (block.base == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    frame_packets_cpp::SetBuffer(frame_packets_cpp::g_buffers[kPacketBufferA], block.base, kFramePacketBufferASize);
    frame_packets_cpp::SetBuffer(frame_packets_cpp::g_buffers[kPacketBufferB], block.base + kFramePacketBufferASize,
                                 kFramePacketBufferBSize);
    frame_packets_cpp::ClearReservations();
    if (!frame_packets_cpp::g_chunkSlotKeyMade)
    {
        frame_packets_cpp::g_chunkSlotKeyMade =
            pthread_key_create(&frame_packets_cpp::g_chunkSlotKey, &frame_packets_cpp::ReleaseChunkSlot) == 0;
    }
    // Nothing of the block is readable until a claim of the frame hands it out.
    HEAP_POISON(block.base, kFramePacketBlockSize);
    return S_OK;
}

void FramePackets_Shutdown()
{
    frame_packets_cpp::FramePacketsBlockWords& block = frame_packets_cpp::g_framePackets;
    frame_packets_cpp::SetBuffer(frame_packets_cpp::g_buffers[kPacketBufferA], nullptr, 0);
    frame_packets_cpp::SetBuffer(frame_packets_cpp::g_buffers[kPacketBufferB], nullptr, 0);
    frame_packets_cpp::ClearReservations();
    if (block.base != nullptr)
    {
        HEAP_UNPOISON(block.base, kFramePacketBlockSize);
    }
    ProcessHeap_FreeAligned(block.base);
    block.base = nullptr;
}

std::uint32_t FramePackets_Generation()
{
    return frame_packets_cpp::g_framePackets.generation.load(std::memory_order_acquire);
}

void FramePackets_Reset()
{
    frame_packets_cpp::FramePacketsBlockWords& block = frame_packets_cpp::g_framePackets;
    block.generation.fetch_add(1, std::memory_order_acq_rel);
    // A packet kept past its frame now reads poisoned memory.
    if (block.base != nullptr)
    {
        HEAP_POISON(block.base, kFramePacketBlockSize);
    }
    for (FramePacketBuffer& buffer : frame_packets_cpp::g_buffers)
    {
        buffer.ends.store(0, std::memory_order_relaxed);
        buffer.counter.store(0, std::memory_order_relaxed);
    }
    frame_packets_cpp::ReserveLoggedChunks();
}

FramePacketBuffer* FramePackets_Buffer(FramePacketBufferId id)
{
    return id == kPacketBufferA || id == kPacketBufferB ? &frame_packets_cpp::g_buffers[id] : nullptr;
}

void* FramePackets_Claim(FramePacketBufferId id, std::size_t size)
{
    return frame_packets_cpp::ClaimEnd(id, size, false);
}

void* FramePackets_ClaimTop(FramePacketBufferId id, std::size_t size)
{
    return frame_packets_cpp::ClaimEnd(id, size, true);
}

void* FramePackets_ClaimChunk(FramePacketBufferId id, bool top, std::uint32_t want, std::uint32_t need,
                              std::uint32_t* size)
{
    FramePacketBuffer* buffer = FramePackets_Buffer(id);
    if (buffer == nullptr || buffer->base == nullptr || need == 0 || need > buffer->size || size == nullptr)
    {
        return nullptr;
    }
    need = frame_packets_cpp::Rounded(need);
    want = want > need && want <= buffer->size ? frame_packets_cpp::Rounded(want) : need;
    frame_packets_cpp::ChunkSlot* slot = frame_packets_cpp::ThisThreadSlot();
    frame_packets_cpp::ReservedChunk* reserved =
        slot != nullptr ? frame_packets_cpp::TakeFromChain(slot, id, top, want) : nullptr;
    std::uint8_t* claimed = nullptr;
    std::uint32_t bytes = 0;
    if (reserved == nullptr)
    {
        bytes = want;
        claimed = frame_packets_cpp::ClaimFromEnds(id, buffer, bytes, top);
        if (claimed == nullptr && want > need)
        {
            bytes = need;
            claimed = frame_packets_cpp::ClaimFromEnds(id, buffer, bytes, top);
        }
        // The ends are short: a range reserved for another thread that fits, else the open ranges
        // ahead of the end given up to it.
        if (claimed == nullptr)
            reserved = frame_packets_cpp::TakeAnyReserved(id, top, need);
        if (claimed == nullptr && reserved == nullptr && frame_packets_cpp::RevokeAhead(id, buffer, top))
        {
            bytes = want;
            claimed = frame_packets_cpp::ClaimFromEnds(id, buffer, bytes, top);
            if (claimed == nullptr && want > need)
            {
                bytes = need;
                claimed = frame_packets_cpp::ClaimFromEnds(id, buffer, bytes, top);
            }
        }
    }
    if (reserved != nullptr)
    {
        claimed = buffer->base + reserved->offset;
        bytes = reserved->size;
    }
    if (claimed == nullptr)
    {
        return nullptr;
    }
    // A chunk cut short by a full buffer is not kept for the thread: handed back, it would only be too
    // small again, and the small ranges kept apart would cut up the next frame's room.
    if (bytes >= want)
        frame_packets_cpp::LogChunk(slot, id, top, static_cast<std::uint32_t>(claimed - buffer->base), bytes);
    *size = bytes;
    return frame_packets_cpp::HandOut(buffer, claimed, bytes);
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
    const std::uint8_t* base = frame_packets_cpp::g_framePackets.base;
    const auto* p = static_cast<const std::uint8_t*>(packet);
    if (base == nullptr || p < base || p >= base + kFramePacketBlockSize)
    {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(p - base);
}

const RenderPacket* FramePackets_Resolve(std::uint32_t command)
{
    const std::uint8_t* base = frame_packets_cpp::g_framePackets.base;
    if (base == nullptr || command % alignof(RenderPacket) != 0 ||
        command > kFramePacketBlockSize - sizeof(RenderPacket))
    {
        return nullptr;
    }
    return reinterpret_cast<const RenderPacket*>(base + command);
}
