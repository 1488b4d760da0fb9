#include "core/platform_init.h"

#include "core/thread.h"
#include "core/timer.h"

#include <sys/mman.h>

namespace
{

PlatformHooks g_hooks;
void* g_scratch = nullptr;
std::size_t g_scratchSize = 0;

} // namespace

void Platform_SetHooks(const PlatformHooks& hooks)
{
    g_hooks = hooks;
}

HRESULT Platform_Init()
{
    Platform_SetMainThreadId(Thread_CurrentId());
    if (g_scratch == nullptr)
    {
        void* block = mmap(nullptr, kPlatformScratchSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED)
        {
            g_scratch = block;
            g_scratchSize = kPlatformScratchSize;
        }
    }
    Timers_Init();
    if (g_hooks.fileSystemStart != nullptr)
    {
        const HRESULT hr = g_hooks.fileSystemStart();
        if (FAILED(hr))
        {
            return hr;
        }
    }
    return S_OK;
}

void Platform_Shutdown()
{
    if (g_hooks.fileSystemEnd != nullptr)
    {
        g_hooks.fileSystemEnd();
    }
    if (g_hooks.logWindowEnd != nullptr)
    {
        g_hooks.logWindowEnd();
    }
    Timers_End();
    if (g_scratch != nullptr)
    {
        munmap(g_scratch, g_scratchSize);
        g_scratch = nullptr;
        g_scratchSize = 0;
    }
    Platform_SetMainThreadId(0);
}

void* Platform_Scratch()
{
    return g_scratch;
}

std::size_t Platform_ScratchSize()
{
    return g_scratchSize;
}
