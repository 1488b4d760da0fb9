#include "app/frame_services.h"

namespace
{

FrameServices g_services;

} // namespace

void FrameServices_Set(const FrameServices& services)
{
    g_services = services;
}

const FrameServices& FrameServices_Get()
{
    return g_services;
}
