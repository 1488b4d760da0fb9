// The frame's packet buffers: one 7.5 MB block that the render command lists carve their packets from
// during the frame, split into buffer A (3 MB) and buffer B (4.5 MB). Both rewind at every frame start.
//
//   struct DrawMesh : RenderPacket { ...payload... };
//   void* p = FramePackets_Claim(kPacketBufferA, sizeof(DrawMesh));     // any job, lock-free
//   auto* packet = new (p) DrawMesh{{&kDrawMeshKind}, ...};
//   DrawBucket_Push(kBucket2d, sortKey, FramePackets_CommandOf(packet)); // the bucket entry
//   ... phase 38: DrawBucket_Submit runs kind->execute(packet) for each entry in key order.
//
// A bucket entry names its packet by a 32-bit command: the packet's byte offset in the block, so the
// 8-byte entry keeps its size on a 64-bit program. A packet starts with its kind table, whose first
// operation executes it; the payload follows.
//
// Each buffer fills from both ends: FramePackets_Claim carves upward from the base, FramePackets_ClaimTop
// downward from the end, so two families of recorders never interleave their packets. Both ends live in
// one 64-bit word, so a claim that would cross the other end is refused exactly, without a lock.
//
// Recorders that keep what they claim for many packets (the command lists) claim chunks instead, with
// FramePackets_ClaimChunk: a thread gets back the chunks it held in the last frame before new memory,
// so it rewrites lines still in its own cache instead of fetching each from the core that wrote it
// last. Those chunks are reserved for it in the frame (the ends skip them); what it does not take
// again is free the frame after; when a frame runs short, a chunk claim takes another thread's kept
// chunk, and a claim that would otherwise find no room has the kept chunks ahead of its end given up.
//
// Thread contract: claims from any thread (atomic ends, one atomic step per reserved chunk);
// FramePackets_Init / Shutdown / Reset on the main thread while no job runs.
#pragma once

#include "core/result.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct RenderPacket;

struct RenderPacketKind
{
    void (*execute)(const RenderPacket* packet);
};

struct RenderPacket
{
    const RenderPacketKind* kind;
};

inline constexpr std::size_t kFramePacketBlockSize = 0x780000;
inline constexpr std::size_t kFramePacketBufferASize = 0x300000;
inline constexpr std::size_t kFramePacketBufferBSize = 0x480000;
inline constexpr std::size_t kFramePacketAlignment = 16;
static_assert(kFramePacketBufferASize + kFramePacketBufferBSize == kFramePacketBlockSize, "A and B fill the block");
static_assert(kFramePacketBlockSize <= UINT32_MAX, "a command is a 32-bit offset into the block");

enum FramePacketBufferId : int
{
    kPacketBufferA = 0,
    kPacketBufferB = 1,
};

// One cache line each: recorders on every thread move the ends, and a neighbour's claims should not
// take the line away.
struct alignas(64) FramePacketBuffer
{
    // Low half: bytes claimed upward from the base; high half: bytes claimed downward from the end.
    std::atomic<std::uint64_t> ends;
    std::uint8_t* base;
    std::uint32_t size;
    std::uint8_t* end;
    std::atomic<std::uint32_t> counter; // packets claimed since the frame start
};

// The block (128-byte aligned, process heap) and both buffers. E_OUTOFMEMORY when the block cannot be
// had; a second call keeps the existing block.
HRESULT FramePackets_Init();
void FramePackets_Shutdown();
// Cursors back to the bases, counters 0, and the generation advanced; the chunks each thread claimed
// in the ending frame are reserved for it in the next.
void FramePackets_Reset();
// Advances at every reset: a recorder that keeps a claimed chunk between packets knows it is stale.
std::uint32_t FramePackets_Generation();

FramePacketBuffer* FramePackets_Buffer(FramePacketBufferId id);
// Claims `size` bytes (rounded up to 16) from the bottom of the buffer; null when it does not fit
// between the two ends, or without a block.
void* FramePackets_Claim(FramePacketBufferId id, std::size_t size);
// The same from the top: the packet lies at end - (bytes claimed from the top before it) - size.
void* FramePackets_ClaimTop(FramePacketBufferId id, std::size_t size);
// A chunk for a recorder on the calling thread: `want` bytes, or at least `need` where the buffer has
// no room for `want` (both rounded up to 16), from the bottom or the top family. One of the chunks
// the thread held in the last frame comes first, in the order it took them, when it holds `want`;
// else new memory from the chosen end. *size receives the chunk's size, which may be larger than
// `want` for a chunk held before, or smaller when the buffer runs short. Null when no chunk of `need`
// bytes is left.
void* FramePackets_ClaimChunk(FramePacketBufferId id, bool top, std::uint32_t want, std::uint32_t need,
                              std::uint32_t* size);
// Bytes claimed from the bottom and from the top since the frame start (reserved chunks the ends
// skipped included; chunks taken again move neither).
std::uint32_t FramePackets_UsedBottom(FramePacketBufferId id);
std::uint32_t FramePackets_UsedTop(FramePacketBufferId id);
// The command word of a packet inside the block; UINT32_MAX for a pointer outside it.
std::uint32_t FramePackets_CommandOf(const void* packet);
// The packet a command names; null when the command does not lie inside the block with room for the
// packet header, or is not aligned to a packet boundary.
const RenderPacket* FramePackets_Resolve(std::uint32_t command);
