#include "platform/frame/busy_requests.h"

#include <atomic>

namespace
{

std::atomic<int> g_requests[kBusyIndicatorCount];

bool Valid(BusyIndicatorKind kind)
{
    return kind == kBusyLoading || kind == kBusySaving;
}

} // namespace

void BusyIndicator_Request(BusyIndicatorKind kind)
{
    if (Valid(kind))
    {
        g_requests[kind].store(1, std::memory_order_relaxed);
    }
}

bool BusyIndicator_TakeRequest(BusyIndicatorKind kind)
{
    return Valid(kind) && g_requests[kind].exchange(0, std::memory_order_relaxed) != 0;
}
