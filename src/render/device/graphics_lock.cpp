#include "render/device/graphics_lock.h"

std::int32_t DeviceThreadedFlag = 0;
CriticalSection GraphicsCriticalSection;

namespace
{
// Whether the section was initialised by us (the flag may be cleared before the last Leave).
bool g_sectionLive = false;
} // namespace

void GraphicsLock_Init(bool threaded)
{
    if (threaded && !g_sectionLive)
    {
        CriticalSection_Init(&GraphicsCriticalSection, 4096);
        g_sectionLive = true;
    }
    DeviceThreadedFlag = threaded ? 1 : 0;
}

void GraphicsLock_Shutdown()
{
    if (g_sectionLive)
    {
        CriticalSection_Delete(&GraphicsCriticalSection);
        g_sectionLive = false;
    }
    DeviceThreadedFlag = 0;
}

void GraphicsLock_Enter()
{
    if (DeviceThreadedFlag != 0 && g_sectionLive)
        CriticalSection_Enter(&GraphicsCriticalSection);
}

void GraphicsLock_Leave()
{
    if (DeviceThreadedFlag != 0 && g_sectionLive)
        CriticalSection_Leave(&GraphicsCriticalSection);
}
