#include "host/d3d9/present_pacing.h"

#include "host/d3d9/d3d9_host.h"
#include "host/environment.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace
{

constexpr std::uint32_t kPresentDefaultRefreshHz = 60;
constexpr std::uint64_t kPresentNsPerSecond = 1000000000ull;
std::atomic<bool> g_presentPacing{true};

} // namespace

std::uint32_t D3D9Present_RefreshesToWait(std::uint32_t presentationInterval, bool windowed)
{
    if (windowed)
        return 1;
    switch (presentationInterval)
    {
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return 0;
    case D3DPRESENT_INTERVAL_TWO:
        return 2;
    case D3DPRESENT_INTERVAL_THREE:
        return 3;
    case D3DPRESENT_INTERVAL_FOUR:
        return 4;
    default:
        return 1;
    }
}

std::uint64_t D3D9Present_Deadline(std::uint64_t nowNs, std::uint32_t refreshHz, std::uint32_t refreshes)
{
    if (refreshes == 0)
        return nowNs;
    const std::uint64_t hz = refreshHz != 0 ? refreshHz : kPresentDefaultRefreshHz;
    // Refresh k falls at floor(k * 1e9 / hz): exact over any run, with no drift from a rounded period.
    const std::uint64_t passed =
        nowNs / kPresentNsPerSecond * hz + nowNs % kPresentNsPerSecond * hz / kPresentNsPerSecond;
    std::uint64_t target = passed + refreshes;
    const auto refreshAt = [hz](std::uint64_t k)
    { return k / hz * kPresentNsPerSecond + k % hz * kPresentNsPerSecond / hz; };
    // A present made exactly on a refresh waits for the next one.
    if (refreshAt(target - refreshes + 1) <= nowNs)
        ++target;
    return refreshAt(target);
}

void D3D9Host_SetPresentPacing(bool on)
{
    g_presentPacing.store(on, std::memory_order_relaxed);
}

bool D3D9Present_Unpaced()
{
    return !g_presentPacing.load(std::memory_order_relaxed) || (Host_Unpaced() && Host_FrameLimit() > 0);
}

std::uint64_t D3D9Present_NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kPresentNsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

void D3D9Present_WaitForRefresh(std::uint32_t refreshHz, std::uint32_t refreshes)
{
    if (refreshes == 0 || D3D9Present_Unpaced())
        return;
    const std::uint64_t deadline = D3D9Present_Deadline(D3D9Present_NowNs(), refreshHz, refreshes);
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / kPresentNsPerSecond);
    until.tv_nsec = static_cast<long>(deadline % kPresentNsPerSecond);
    // A signal ends the sleep early; the deadline is absolute, so sleeping again loses nothing.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
}
