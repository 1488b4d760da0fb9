// Shared by the core runtime tests: heaps brought up per test, and a capture of diagnostics.
#pragma once

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Collects every Diag_Print while alive; restores the previous sink afterwards.
class DiagCapture
{
public:
    DiagCapture()
    {
        previous_ = Diag_SetSink(&DiagCapture::Sink);
        Text().clear();
    }
    ~DiagCapture() { Diag_SetSink(previous_); }
    DiagCapture(const DiagCapture&) = delete;
    DiagCapture& operator=(const DiagCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }
    bool Contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    static void Sink(const char* message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += message;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    DiagSink previous_;
};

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
