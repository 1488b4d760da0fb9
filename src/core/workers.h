// The worker set: the main thread is worker 0, threads "core::worker_thread(%d)" are workers 1..T-1,
// T = min(processors, 8).
//
//   Platform_Init();                        // the scratch block the workers carve
//   Workers_SetDrawContexts(mainContext, &ops);
//   Workers_Start();                        // tasks, job arrays, threads, handle table
//   ... frames (core/frame_phase.h) ...
//   Workers_Stop();
//
// Each worker binds a memory context, flushes denormals to zero and offsets its stack so the workers'
// stacks do not share cache sets. A worker thread that cannot be created is left out of the set (T is
// the number of threads that really run), so barriers never wait for a thread that does not exist.
// Thread contract: Workers_Start / Workers_Stop on the main thread, once each per run.
#pragma once

#include "core/frame_phase.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

// Draw contexts belong to the drawing layer; the worker set creates one per worker through these.
struct DrawContextOps
{
    void* (*create)() = nullptr;
    void (*addRef)(void* context) = nullptr;
    void (*release)(void* context) = nullptr;
};
// The main thread's context (its reference is raised at start) and the operations for the workers'.
void Workers_SetDrawContexts(void* mainContext, const DrawContextOps& ops);

// Built-in textures and the render-texture pool's shared resource, owned by the render layer.
struct WorkerRenderHooks
{
    void (*builtinTexturesCreate)() = nullptr;
    void (*builtinTexturesReleaseAll)() = nullptr;
    void (*releaseSharedRenderTexture)() = nullptr;
};
void Workers_SetRenderHooks(const WorkerRenderHooks& hooks);

// For tests and the benchmark: the processor count Workers_Start uses (0 = the machine's).
void Workers_OverrideProcessorCount(int processors);

HRESULT Workers_Start();
void Workers_Stop();
bool Workers_Running();

// Threads in the set (main thread included); 1 before the start.
int Workers_ThreadCount();
// Draw context of a worker (null when none).
void* Workers_DrawContext(int worker);

// Per-thread scratch carved from the platform scratch block: worker i gets a 192 KB working area and a
// record over the 64 KB that follow it; eight further 32 KB blocks are shared by index.
inline constexpr std::size_t kWorkerScratchStride = 256 * 1024;
inline constexpr std::size_t kWorkerScratchWorkArea = 192 * 1024;
inline constexpr std::size_t kWorkerSmallScratchSize = 32 * 1024;
struct WorkerScratchRecord
{
    std::uint8_t* top;
    std::uint32_t capacity; // 512 entries of 128 bytes
    std::uint8_t* base;
    std::uint32_t used;
    std::uint32_t reserved;
};
void* Worker_Scratch(int worker); // the 192 KB working area (null without scratch)
WorkerScratchRecord* Worker_ScratchRecord(int worker);
void* Worker_SmallScratch(int index); // 0..7
