#include "core/thread.h"
#include "runtime_fixture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace
{

struct Seen
{
    void* first = nullptr;
    void* second = nullptr;
    int workerIndex = 99;
    std::uint64_t id = 0;
    char kernelName[32] = {};
};

std::uint32_t Entry(void* argument, void* secondArgument)
{
    auto* seen = static_cast<Seen*>(argument);
    seen->first = argument;
    seen->second = secondArgument;
    seen->workerIndex = Thread_WorkerIndex();
    seen->id = Thread_CurrentId();
    pthread_getname_np(pthread_self(), seen->kernelName, sizeof seen->kernelName);
    return 42;
}

using ThreadTest = HeapsTest;

TEST_F(ThreadTest, RunsTheEntryWithBothArgumentsAndJoinsWithItsResult)
{
    Seen seen;
    int second = 0;
    ThreadRecord* record = Thread_Create(&Entry, &seen, &second, "core::short", 1, 0x30000);
    ASSERT_NE(record, nullptr);
    const std::uint64_t id = Thread_GetId(record);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, Thread_CurrentId());
    EXPECT_EQ(Thread_Join(record), 42u);
    EXPECT_EQ(seen.first, &seen);
    EXPECT_EQ(seen.second, &second);
    EXPECT_EQ(seen.workerIndex, -1);
    EXPECT_EQ(seen.id, id);
    EXPECT_STREQ(seen.kernelName, "core::short");
}

TEST_F(ThreadTest, LongNamesAreCutTo27AndTheKernelSeesFifteen)
{
    const std::string name(40, 'n');
    Seen seen;
    ThreadRecord* record = Thread_Create(&Entry, &seen, nullptr, name.c_str(), 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::strlen(record->name), 27u);
    EXPECT_EQ(std::string(record->name), name.substr(0, 27));
    Thread_Join(record);
    EXPECT_EQ(std::string(seen.kernelName), name.substr(0, 15));
}

TEST_F(ThreadTest, NullRecordStandsForTheMainThread)
{
    Platform_SetMainThreadId(Thread_CurrentId());
    EXPECT_EQ(Thread_GetId(nullptr), Thread_CurrentId());
    EXPECT_EQ(Thread_Join(nullptr), 0u);
    EXPECT_EQ(Thread_Create(nullptr, nullptr, nullptr, "x", 0, 0), nullptr);
    EXPECT_GE(Thread_ProcessorCount(), 1);
    Platform_SetMainThreadId(0);
}

// Alerts every millisecond until told to stop: the other thread's sleep starts at a moment the alerter
// cannot know.
std::uint32_t AlertUntilStopped(void* argument, void*)
{
    auto* stop = static_cast<std::atomic<int>*>(argument);
    while (stop->load() == 0)
    {
        Thread_AlertSleepers();
        Thread_Sleep(1);
    }
    return 0;
}

// The sleeps below are far longer than any run takes: a sleep that is not ended early hangs the test
// for half a minute instead of passing.
constexpr std::uint32_t kUnendedSleepMs = 30000;

TEST_F(ThreadTest, AlertableSleepsEndOnAnAlertFromAnotherThread)
{
    std::atomic<int> stop{0};
    ThreadRecord* alerter = Thread_Create(&AlertUntilStopped, &stop, nullptr, "core::alerter", 0, 0);
    ASSERT_NE(alerter, nullptr);
    const std::uint64_t seen = Thread_Alerts();
    Thread_SleepAlertable(kUnendedSleepMs, seen);
    EXPECT_NE(Thread_Alerts(), seen);
    stop.store(1);
    Thread_Join(alerter);
}

TEST_F(ThreadTest, AnAlertBeforeTheSleepButAfterTheCountEndsItAtOnce)
{
    const std::uint64_t seen = Thread_Alerts();
    Thread_AlertSleepers(); // nobody sleeps yet: the alert is only counted
    EXPECT_GT(Thread_Alerts(), seen);
    Thread_SleepAlertable(kUnendedSleepMs, seen);
    // Without an alert since the count the sleep runs its time (here 1 ms, or a yield for 0).
    Thread_SleepAlertable(1, Thread_Alerts());
    Thread_SleepAlertable(0, Thread_Alerts());
}

TEST(ThreadNoHeaps, CreationFailsWithoutARecord)
{
    EXPECT_EQ(Thread_Create(&Entry, nullptr, nullptr, "x", 0, 0), nullptr);
}

} // namespace
