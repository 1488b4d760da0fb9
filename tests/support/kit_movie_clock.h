// The movie kit's clock under a test's control: while the object lives the kit reads `now`, which
// starts at 0 and moves only when the test moves it; the kit goes back to its own clock with the
// object. One at a time (the kit has one clock). Header-only.
//
//   KitMovieTestClock clock_;   // a fixture member: set before SetUp, restored after TearDown
//   clock_.now += 0.1;          // one frame of a 10-per-second movie
#pragma once

#include "host/media/movie.h"

class KitMovieTestClock
{
public:
    KitMovieTestClock()
    {
        now = 0.0;
        KitMovieLib_SetClock(&Read);
    }
    ~KitMovieTestClock() { KitMovieLib_SetClock(nullptr); }
    KitMovieTestClock(const KitMovieTestClock&) = delete;
    KitMovieTestClock& operator=(const KitMovieTestClock&) = delete;

    static inline double now = 0.0; // seconds

private:
    static double Read() { return now; }
};
