// Requests for the two busy indicators drawn over the picture: loading (A) and saving (B).
//
//   BusyIndicator_Request(kBusyLoading);   // every frame in which the loading icon should stay
//   BusyIndicator_Request(kBusySaving);    // the saving animation (shown for at least 3 s)
//
// A request holds for one frame: the frame loop takes it (BusyIndicator_TakeRequest) when it updates
// the indicators, so a caller sets it again in every frame in which the indicator is to stay.
// Thread contract: any job of a frame may request; the frame loop takes on the main thread.
#pragma once

enum BusyIndicatorKind : int
{
    kBusyLoading = 0,
    kBusySaving = 1,
};
inline constexpr int kBusyIndicatorCount = 2;

void BusyIndicator_Request(BusyIndicatorKind kind);
// True when a request was set since the last take; clears it.
bool BusyIndicator_TakeRequest(BusyIndicatorKind kind);
