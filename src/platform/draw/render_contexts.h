// Per-thread render contexts: what a phase-37 draw job knows about the thread it runs on. Each worker
// of the set has one; the phase runner hands it to the job in the high half of the job context.
//
//   void Draw_Job(void* data, std::uint32_t value, std::uint64_t context) {
//       auto* rc = static_cast<RenderContext*>(JobContext_RenderContext(context));  // null outside 37
//       ...
//   }
//
// Thread contract: created and freed on the main thread with the frame renderer; a context is used
// only by its own thread during phase 37.
#pragma once

#include "core/frame_phase.h"
#include "core/result.h"

#include <cstdint>

inline constexpr std::uint32_t kRenderContextCapacity = 32;

struct alignas(128) RenderContext
{
    std::int32_t threadIndex;
    void* drawContext;      // the thread's draw context (the worker set's)
    std::uint32_t capacity; // 32
    std::uint32_t counters[8];
};

// One context for each thread of the worker set (main thread included), published to the phase runner.
// E_OUTOFMEMORY when a context cannot be allocated (the ones made so far are kept and freed later).
HRESULT RenderContexts_Create();
void RenderContexts_Release();
// Null outside the created range.
RenderContext* RenderContext_Get(int worker);
