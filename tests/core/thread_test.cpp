#include "core/thread.h"
#include "runtime_fixture.h"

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

TEST(ThreadNoHeaps, CreationFailsWithoutARecord)
{
    EXPECT_EQ(Thread_Create(&Entry, nullptr, nullptr, "x", 0, 0), nullptr);
}

} // namespace
