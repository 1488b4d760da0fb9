#include "platform/draw/draw_buckets.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/merge_sort.h"
#include "core/workers.h"
#include "platform/draw/frame_packets.h"
#include "platform/frame/mode_word.h"

#include <algorithm>
#include <cstdint>

namespace
{

constexpr std::size_t kEntryBlockAlignment = 128;
constexpr std::size_t kEntryBlockSize = kDrawBucketEntryBlockEntries * sizeof(DrawBucketEntry);
static_assert(kEntryBlockSize == 512 * 1024, "the entry block is 512 KB");

DrawBucketState g_buckets[kDrawBucketCount];
DrawBucketPasses g_passes[kDrawBucketCount];
DrawSubmitHooks g_submitHooks;
DrawBucketEntry* g_entryBlock = nullptr;
// Index of each bucket's sort job in phase 38 this frame; -1 when none was queued.
int g_sortJob[kDrawBucketCount];

void* BucketData(int bucket)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(bucket));
}

std::int32_t EntryCount(const DrawBucketState& state)
{
    // Recorders may have been refused past the capacity; never read beyond it.
    const std::int32_t count = state.count.load(std::memory_order_acquire);
    return std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(state.capacity));
}

void SortBucket(DrawBucketState& state, void* scratch)
{
    const std::int32_t n = EntryCount(state);
    if (n > 1)
    {
        auto* work = static_cast<std::size_t>(n) * sizeof(DrawBucketEntry) <= kWorkerScratchWorkArea
                         ? static_cast<DrawBucketEntry*>(scratch)
                         : nullptr;
        StableSort(state.entries, n, work,
                   [](const DrawBucketEntry& a, const DrawBucketEntry& b) { return a.sortKey < b.sortKey; });
    }
    state.ready.store(1, std::memory_order_release);
}

// Whether the bucket's sort job still waits in, or runs on, this frame's phase-38 job array.
bool SortJobPending(int bucket)
{
    const int index = g_sortJob[bucket];
    const FramePhase* phase = Phases_Record(kPhaseRender);
    // Jobs added this frame sit below the phase's job count; a slot above it is left from earlier.
    if (index < 0 || phase->jobs == nullptr || index >= FramePhase_JobCount(phase))
    {
        return false;
    }
    const Job& job = phase->jobs[index];
    return job.callback == &DrawBucket_SortJob && job.data == BucketData(bucket) &&
           (__atomic_load_n(&job.flags, __ATOMIC_ACQUIRE) & kJobDone) == 0;
}

// Waits until the bucket is sorted, running other jobs of the phase meanwhile. A sort job that is no
// longer queued (the phases were reset after the sorts were queued) is done here instead.
void WaitUntilSorted(int bucket)
{
    DrawBucketState& state = g_buckets[bucket];
    while (state.ready.load(std::memory_order_acquire) == 0)
    {
        if (Phases_RunNextJob())
        {
            continue;
        }
        if (!SortJobPending(bucket))
        {
            if (state.ready.load(std::memory_order_acquire) == 0)
            {
                SortBucket(state, Worker_Scratch(0));
            }
            return;
        }
        Thread_YieldWait();
    }
}

bool SkippedBy(std::uint32_t modeByte, int bucket)
{
    const bool pausedOrFrozen = (modeByte & (kModePaused | kModeFrozen)) != 0;
    if (pausedOrFrozen && DrawBucketTable[bucket].drawWhilePaused == 0)
    {
        return true;
    }
    return (modeByte & kModeDisplayOnly) != 0 && bucket != kBucketDisplay;
}

} // namespace

bool DrawBuckets_SetPasses(int bucket, DrawBucketBeginFn begin, DrawBucketEndFn end)
{
    if (bucket < 0 || bucket >= kDrawBucketCount)
    {
        return false;
    }
    g_passes[bucket] = DrawBucketPasses{begin, end};
    return true;
}

const DrawBucketPasses& DrawBuckets_Passes(int bucket)
{
    static const DrawBucketPasses kNone{};
    return bucket >= 0 && bucket < kDrawBucketCount ? g_passes[bucket] : kNone;
}

void DrawBuckets_SetSubmitHooks(const DrawSubmitHooks& hooks)
{
    g_submitHooks = hooks;
}

HRESULT DrawBuckets_InitStorage()
{
    if (g_entryBlock != nullptr)
    {
        return S_OK;
    }
    g_entryBlock = static_cast<DrawBucketEntry*>(ProcessHeap_AllocAligned(kEntryBlockAlignment, kEntryBlockSize));
    if (g_entryBlock == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    std::uint32_t offset = 0;
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        DrawBucketState& state = g_buckets[b];
        state.count.store(0, std::memory_order_relaxed);
        state.capacity = DrawBucketTable[b].capacity;
        state.entries = g_entryBlock + offset;
        state.ready.store(1, std::memory_order_relaxed);
        g_sortJob[b] = -1;
        offset += state.capacity;
    }
    return S_OK;
}

void DrawBuckets_ReleaseStorage()
{
    for (DrawBucketState& state : g_buckets)
    {
        state.count.store(0, std::memory_order_relaxed);
        state.capacity = 0;
        state.entries = nullptr;
        state.ready.store(1, std::memory_order_relaxed);
    }
    ProcessHeap_FreeAligned(g_entryBlock);
    g_entryBlock = nullptr;
}

bool DrawBuckets_Ready()
{
    return g_entryBlock != nullptr;
}

DrawBucketState* DrawBucket_State(int bucket)
{
    return bucket >= 0 && bucket < kDrawBucketCount ? &g_buckets[bucket] : nullptr;
}

bool DrawBucket_Push(int bucket, std::uint32_t sortKey, std::uint32_t command)
{
    DrawBucketState* state = DrawBucket_State(bucket);
    if (state == nullptr || state->entries == nullptr)
    {
        return false;
    }
    // One atomic step that always succeeds: recorders on every worker post into the same buckets, and
    // a compare-exchange loop would fetch the counter's line again after each lost race. A push that
    // finds the bucket full takes its step back, so the counter is above the capacity only while
    // refused pushes are under way (readers clamp it) and ends at the capacity; every index below the
    // capacity is still handed out once.
    const auto capacity = static_cast<std::int32_t>(state->capacity);
    const std::int32_t index = state->count.fetch_add(1, std::memory_order_acq_rel);
    if (index >= capacity)
    {
        state->count.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    state->entries[index] = DrawBucketEntry{sortKey, command};
    return true;
}

void DrawBuckets_QueueSorts()
{
    FramePackets_Reset();
    if (g_entryBlock == nullptr)
    {
        return;
    }
    // PhaseJob_Add answers 0 without adding anything when the phase has no job array yet.
    const bool queueable = Phases_Record(kPhaseRender)->jobs != nullptr;
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        DrawBucketState& state = g_buckets[b];
        state.ready.store(0, std::memory_order_relaxed);
        state.count.store(0, std::memory_order_relaxed);
        g_sortJob[b] = queueable ? PhaseJob_Add(kPhaseRender, &DrawBucket_SortJob, BucketData(b), 0) : -1;
        if (g_sortJob[b] < 0)
        {
            state.ready.store(1, std::memory_order_release); // sorted by the submission instead
        }
    }
}

void DrawBucket_SortJob(void* data, std::uint32_t, std::uint64_t jobContext)
{
    const auto bucket = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    DrawBucketState* state = DrawBucket_State(bucket);
    if (state == nullptr || state->entries == nullptr)
    {
        return;
    }
    SortBucket(*state, Worker_Scratch(JobContext_Worker(jobContext)));
}

void DrawBucket_Submit(const DrawBucketEntry* entries, std::int32_t count)
{
    std::int32_t refused = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const RenderPacket* packet = FramePackets_Resolve(entries[i].command);
        if (packet == nullptr || packet->kind == nullptr || packet->kind->execute == nullptr)
        {
            refused += 1;
            continue;
        }
        packet->kind->execute(packet);
    }
    if (refused > 0)
    {
        Diag_Print("draw bucket: %d of %d entries name no packet; skipped\n", refused, count);
    }
    if (g_submitHooks.reset2DBatch != nullptr)
    {
        g_submitHooks.reset2DBatch();
    }
}

void DrawBuckets_SubmitAll()
{
    const std::uint32_t modeByte = ModeWord_TakeDisplayOnlyRequest() & 0xFFu;
    if (g_entryBlock == nullptr)
    {
        return;
    }
    int lastView = -1;
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        if (g_sortJob[b] < 0)
        {
            SortBucket(g_buckets[b], Worker_Scratch(0)); // its job could not be queued
        }
        WaitUntilSorted(b);
        const DrawBucketSpec& spec = DrawBucketTable[b];
        if (spec.view != lastView)
        {
            if (g_submitHooks.bindView != nullptr)
            {
                g_submitHooks.bindView(spec.view);
            }
            lastView = spec.view;
        }
        if (SkippedBy(modeByte, b))
        {
            continue;
        }
        const DrawBucketPasses& passes = g_passes[b];
        if (passes.begin != nullptr)
        {
            passes.begin(static_cast<std::uint8_t>(modeByte));
        }
        if (g_submitHooks.applyState != nullptr)
        {
            g_submitHooks.applyState(b, spec.stateWord);
        }
        DrawBucketState& state = g_buckets[b];
        DrawBucket_Submit(state.entries, EntryCount(state));
        if (passes.end != nullptr)
        {
            passes.end();
        }
    }
}
