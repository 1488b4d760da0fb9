#include "platform/draw/render_contexts.h"

#include "core/heap.h"
#include "core/workers.h"

#include <new>

namespace
{

constexpr std::uint32_t kContextAlignment = 128;

RenderContext* g_contexts[kMaxWorkerThreads];

} // namespace

HRESULT RenderContexts_Create()
{
    const int threads = Workers_ThreadCount();
    for (int i = 0; i < threads && i < kMaxWorkerThreads; ++i)
    {
        if (g_contexts[i] != nullptr)
        {
            continue;
        }
        void* block = Mem_AllocAligned(sizeof(RenderContext), kContextAlignment);
        if (block == nullptr)
        {
            return E_OUTOFMEMORY;
        }
        auto* context = new (block) RenderContext{};
        context->threadIndex = i;
        context->drawContext = Workers_DrawContext(i);
        context->capacity = kRenderContextCapacity;
        g_contexts[i] = context;
        Phases_SetRenderContext(i, context);
    }
    return S_OK;
}

void RenderContexts_Release()
{
    for (int i = 0; i < kMaxWorkerThreads; ++i)
    {
        Phases_SetRenderContext(i, nullptr);
        Mem_Free(g_contexts[i]);
        g_contexts[i] = nullptr;
    }
}

RenderContext* RenderContext_Get(int worker)
{
    return worker >= 0 && worker < kMaxWorkerThreads ? g_contexts[worker] : nullptr;
}
