// Draw buckets: the frame's draw lists. Recorders of phase 37 append 8-byte entries {sort key,
// command} to the 22 buckets; at frame start one sort job per bucket is queued in phase 38, and the
// main thread submits the buckets in table order as soon as each one is sorted, helping with the
// remaining jobs while it waits.
//
//   DrawBuckets_InitStorage();                         // frame renderer start (render_frame.h)
//   ... each frame (app frame loop):
//   DrawBuckets_QueueSorts();                          // packet buffers rewound, sorts queued
//   DrawBucket_Push(kBucketOpaque, key, command);      // phase 37, any job
//   DrawBuckets_SubmitAll();                           // phase 38, main thread (the phase hook)
//
// Skipped in the submission: every bucket but "2d" and "display" while paused or frozen (mode bits 0
// and 2), every bucket but "display" while mode bit 1 asks for the display alone (bit 29 of the mode
// word becomes bit 1 first).
//
// Thread contract: Push from any job (atomic count; a full bucket refuses the entry). QueueSorts and
// SubmitAll on the main thread; a bucket's sort job is the only writer of its order.
#pragma once

#include "core/result.h"
#include "platform/draw/draw_bucket_table.h"

#include <atomic>
#include <cstdint>

struct DrawBucketEntry
{
    std::uint32_t sortKey;
    std::uint32_t command; // a frame packet (platform/draw/frame_packets.h)
};
static_assert(sizeof(DrawBucketEntry) == 8, "bucket entries are 8 bytes: the entry block holds 65536");

// One cache line each: recorders on every worker post into different buckets at once, and a
// neighbouring bucket's counter should not take the line away.
struct alignas(64) DrawBucketState
{
    std::atomic<std::int32_t> count; // advanced atomically by the recorders
    std::uint32_t capacity;
    DrawBucketEntry* entries;
    std::atomic<std::int32_t> ready; // set to 1 by the bucket's sort job
};

// The render device's side of the submission.
struct DrawSubmitHooks
{
    void (*bindView)(int view) = nullptr;                              // view constants and state of the view record
    void (*applyState)(int bucket, std::uint32_t stateWord) = nullptr; // the bucket's render states
    void (*reset2DBatch)() = nullptr;                                  // after each bucket's entries
};
void DrawBuckets_SetSubmitHooks(const DrawSubmitHooks& hooks);

// The 512 KB entry block (128-byte aligned, process heap) carved in table order. E_OUTOFMEMORY when
// it cannot be had; a second call keeps the existing block.
HRESULT DrawBuckets_InitStorage();
void DrawBuckets_ReleaseStorage();
bool DrawBuckets_Ready(); // the storage exists

// Null outside 0..21.
DrawBucketState* DrawBucket_State(int bucket);
// Appends one entry; false when the bucket is full or does not exist (the entry is dropped).
bool DrawBucket_Push(int bucket, std::uint32_t sortKey, std::uint32_t command);

// Frame start: packet buffers rewound; for each bucket ready = 0, count = 0 and its sort job queued
// in phase 38. A bucket whose job cannot be queued is sorted (empty) at once.
void DrawBuckets_QueueSorts();
// The sort job: `data` is the bucket index. Sorts the bucket's entries by ascending key (equal keys
// keep their order) in the worker's scratch area, then sets ready.
void DrawBucket_SortJob(void* data, std::uint32_t value, std::uint64_t jobContext);
// Executes each entry's packet in order, then resets the device's 2D batch state. An entry whose
// command names no packet of the frame's packet block is skipped and reported.
void DrawBucket_Submit(const DrawBucketEntry* entries, std::int32_t count);
// Phase 38 on the main thread: the submission loop over all 22 buckets.
void DrawBuckets_SubmitAll();
