// The display refresh that a presentation waits for. A real device shows a presented frame at the
// display's next vertical blank when vertical sync is on, and Present blocks until then; the stand-in
// keeps that rhythm with a sleep until an absolute deadline on the monotonic clock (never a busy wait),
// so a program paced by its presents uses no more processor time than on a real display.
//
//   const std::uint32_t refreshes = D3D9Present_RefreshesToWait(pp, windowed);
//   D3D9Present_WaitForRefresh(refreshRateHz, refreshes);   // returns at once for 0 refreshes
//
// The refreshes of a display fall on multiples of its period counted from the clock's origin, so every
// device and every thread agree on them. A windowed swap chain is shown by the desktop compositor, one
// frame per desktop refresh, so a windowed present waits for the next refresh whatever its interval.
// HALVANE_UNPACED=1 together with a frame bound (HALVANE_FRAMES) runs a bounded headless run unpaced.
// Thread contract: any thread; nothing is shared.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstdint>

// Refreshes a present waits for: 0 for D3DPRESENT_INTERVAL_IMMEDIATE in full screen, else the interval
// (DEFAULT and ONE: 1, TWO: 2, THREE: 3, FOUR: 4); 1 for a windowed swap chain.
std::uint32_t D3D9Present_RefreshesToWait(std::uint32_t presentationInterval, bool windowed);
// The monotonic time (ns) a present made at `nowNs` returns: the `refreshes`-th refresh boundary after
// `nowNs` of a display running at `refreshHz` (60 when 0). `nowNs` itself for 0 refreshes.
std::uint64_t D3D9Present_Deadline(std::uint64_t nowNs, std::uint32_t refreshHz, std::uint32_t refreshes);
// Sleeps until D3D9Present_Deadline(now, ...) unless the run asked to go unpaced.
void D3D9Present_WaitForRefresh(std::uint32_t refreshHz, std::uint32_t refreshes);
// HALVANE_UNPACED=1 with a frame bound, or pacing turned off by a test (D3D9Host_SetPresentPacing).
bool D3D9Present_Unpaced();
// The monotonic clock in nanoseconds.
std::uint64_t D3D9Present_NowNs();
