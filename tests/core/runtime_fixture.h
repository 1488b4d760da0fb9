// Shared by the core runtime tests: heaps brought up per test, and a capture of diagnostics.
#pragma once

#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "support/diag_capture.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

// The eleven heaps for the duration of one test (the calling thread is bound).
class HeapsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Mem_InitHeaps(), S_OK); }
    void TearDown() override { Mem_ShutdownHeaps(); }
};

// Heaps, platform and the worker set around each test; `Threads()` picks the processor count.
class WorkersTest : public HeapsTest
{
protected:
    virtual int Threads() const { return 4; }
    void SetUp() override
    {
        HeapsTest::SetUp();
        ASSERT_EQ(Platform_Init(), S_OK);
        Workers_OverrideProcessorCount(Threads());
        ASSERT_EQ(Workers_Start(), S_OK);
        Phases_Reset();
    }
    void TearDown() override
    {
        Phases_SetPausedQuery(nullptr);
        Phases_SetRenderHooks({});
        Workers_Stop();
        Workers_OverrideProcessorCount(0);
        Platform_Shutdown();
        HeapsTest::TearDown();
    }
};

// Runs body(i) on `count` threads at once and joins them.
template <class Body>
void RunOnThreads(int count, Body body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
    {
        threads.emplace_back(body, i);
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
}

// Four threads add 20,000 each to a counter inside scopes of `Scope` (a guard type built from `lock`);
// the total shows whether the lock kept them apart.
template <class Scope, class Lock>
long CountUnderLock(Lock* lock)
{
    long counter = 0;
    RunOnThreads(4,
                 [&](int)
                 {
                     for (int i = 0; i < 20000; ++i)
                     {
                         Scope scope(lock);
                         counter += 1;
                     }
                 });
    return counter;
}
