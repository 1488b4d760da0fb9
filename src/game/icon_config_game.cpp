#include "game/icon_config_game.h"

#include "core/diagnostics.h"
#include "core/heap.h"

namespace
{

IconConfig* g_iconConfig = nullptr;

void* HeapAllocate(std::size_t size)
{
    return Mem_Alloc(size);
}

void HeapRelease(void* block)
{
    Mem_Free(block);
}

} // namespace

IconConfig* IconConfig_Get()
{
    if (g_iconConfig == nullptr)
    {
        IconConfig_SetAllocator(IconConfigAllocator{&HeapAllocate, &HeapRelease});
        auto* record = static_cast<IconConfig*>(Mem_Alloc(sizeof(IconConfig)));
        if (record == nullptr)
            return nullptr;
        record->result = nullptr;
        IconConfig_Clear(record);
        record->result = IconConfig_NewResult();
        if (record->result != nullptr)
        {
            IconConfig_Load(record->result, record);
            if (record->result->complete == 0)
                Diag_Print("icon configuration: %s holds fewer than %d readable pictures; the game's own are used\n",
                           kIconConfigPath, kIconCount);
        }
        g_iconConfig = record;
    }
    return g_iconConfig;
}

void IconConfig_Shutdown()
{
    if (g_iconConfig == nullptr)
        return;
    IconConfig_FreeImages(g_iconConfig);
    IconConfig_FreeResult(g_iconConfig);
    Mem_Free(g_iconConfig);
    g_iconConfig = nullptr;
}
