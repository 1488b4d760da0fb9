// Named mappings and mutexes: their rules within one process and what a second, real process sees.
#include "host/process/process.h"
#include "support/process.h"
#include "support/temp_home.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{

class NamedObjects : public testing::Test
{
protected:
    void TearDown() override { HostProcess_RemoveNames(); }

    // Runs the probe in the same user folder; returns its first output line.
    std::string Probe(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{HALVANE_HOST_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult r = RunProcess(argv, {{"HALVANE_HOME", home_.Path()}});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output.substr(0, r.output.find('\n'));
    }

    TempHome home_;
};

HANDLE MakeMapping(const char* name, std::uint32_t size = 32, std::uint32_t protect = kPageReadWrite)
{
    return CreateFileMappingA(kInvalidHandleValue, nullptr, protect, 0, size, name);
}

TEST_F(NamedObjects, SecondOpenSharesTheMemoryAndKeepsTheFirstSize)
{
    HANDLE first = MakeMapping("shared", 32);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), kErrorSuccess);
    auto* a = static_cast<std::int32_t*>(MapViewOfFile(first, kFileMapWrite, 0, 0, 32));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[7], 0);
    a[7] = 42;

    HANDLE second = MakeMapping("shared", 4096);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    auto* b = static_cast<std::int32_t*>(MapViewOfFile(second, kFileMapRead, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[7], 42);
    EXPECT_EQ(MapViewOfFile(second, kFileMapRead, 0, 0, 4096), nullptr); // the object is 32 bytes

    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST_F(NamedObjects, ObjectStartsAfreshOnceEveryHolderIsGone)
{
    HANDLE map = MakeMapping("fresh");
    auto* view = static_cast<std::int32_t*>(MapViewOfFile(map, kFileMapWrite, 0, 0, 32));
    view[0] = 9;
    CloseHandle(map); // the view still holds the object
    HANDLE again = MakeMapping("fresh");
    auto* seen = static_cast<std::int32_t*>(MapViewOfFile(again, kFileMapWrite, 0, 0, 32));
    EXPECT_EQ(seen[0], 9);
    UnmapViewOfFile(view);
    UnmapViewOfFile(seen);
    CloseHandle(again);

    HANDLE last = MakeMapping("fresh");
    EXPECT_EQ(GetLastError(), kErrorSuccess);
    auto* zero = static_cast<std::int32_t*>(MapViewOfFile(last, kFileMapRead, 0, 0, 32));
    EXPECT_EQ(zero[0], 0);
    UnmapViewOfFile(zero);
    CloseHandle(last);
}

TEST_F(NamedObjects, UserFoldersDoNotShareObjects)
{
    HANDLE mine = MakeMapping("scoped");
    auto* view = static_cast<std::int32_t*>(MapViewOfFile(mine, kFileMapWrite, 0, 0, 32));
    view[1] = 5;
    {
        TempHome other;
        HANDLE theirs = MakeMapping("scoped");
        EXPECT_EQ(GetLastError(), kErrorSuccess);
        auto* theirView = static_cast<std::int32_t*>(MapViewOfFile(theirs, kFileMapRead, 0, 0, 32));
        EXPECT_EQ(theirView[1], 0);
        UnmapViewOfFile(theirView);
        CloseHandle(theirs);
        HostProcess_RemoveNames();
    }
    UnmapViewOfFile(view);
    CloseHandle(mine);
}

struct BadMappingCase
{
    const char* what;
    HANDLE file;
    std::uint32_t protect;
    std::uint32_t sizeHigh;
    std::uint32_t sizeLow;
    std::string name;
    std::uint32_t error;
};

TEST_F(NamedObjects, BadMappingRequestsFailWithTheirError)
{
    const BadMappingCase cases[] = {
        {"file-backed", nullptr, kPageReadWrite, 0, 32, "a", kErrorInvalidHandle},
        {"bad protection", kInvalidHandleValue, 0x40, 0, 32, "a", kErrorInvalidParameter},
        {"empty", kInvalidHandleValue, kPageReadWrite, 0, 0, "a", kErrorInvalidParameter},
        {"huge", kInvalidHandleValue, kPageReadWrite, 1, 0, "a", kErrorNotEnoughMemory},
        {"backslash", kInvalidHandleValue, kPageReadWrite, 0, 32, "a\\b", kErrorBadPathname},
        {"empty name", kInvalidHandleValue, kPageReadWrite, 0, 32, "Local\\", kErrorBadPathname},
        {"long name", kInvalidHandleValue, kPageReadWrite, 0, 32, std::string(201, 'n'), kErrorFilenameTooLong},
    };
    for (const BadMappingCase& c : cases)
    {
        EXPECT_EQ(CreateFileMappingA(c.file, nullptr, c.protect, c.sizeHigh, c.sizeLow, c.name.c_str()), nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Prefixes name the same object; slashes and dots stay inside the name.
    HANDLE local = MakeMapping("Local\\x/../y");
    ASSERT_NE(local, nullptr);
    HANDLE global = MakeMapping("Global\\x/../y");
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    CloseHandle(local);
    CloseHandle(global);
}

TEST_F(NamedObjects, BadViewsAndHandlesAreRefused)
{
    HANDLE readOnly = MakeMapping("ro", 32, kPageReadOnly);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(MapViewOfFile(readOnly, kFileMapWrite, 0, 0, 32), nullptr);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_EQ(MapViewOfFile(readOnly, kFileMapRead, 0, 4096, 16), nullptr);
    EXPECT_EQ(GetLastError(), kErrorMappedAlignment);
    EXPECT_EQ(MapViewOfFile(readOnly, kFileMapRead, 0, 65536, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(readOnly, kFileMapRead, 0, 0, 33), nullptr);
    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_TRUE(CloseHandle(readOnly));
    EXPECT_FALSE(CloseHandle(readOnly));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_EQ(MapViewOfFile(readOnly, kFileMapRead, 0, 0, 0), nullptr);
    EXPECT_EQ(WaitForSingleObject(readOnly, 0), kWaitFailed);
}

TEST_F(NamedObjects, MutexIsRecursiveForItsOwnerAndBusyForOtherThreads)
{
    HANDLE m = CreateMutexA(nullptr, false, "Halvane");
    ASSERT_NE(m, nullptr);
    HANDLE again = CreateMutexA(nullptr, false, "Halvane");
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    ASSERT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
    ASSERT_EQ(WaitForSingleObject(again, 0), kWaitObject0);

    std::uint32_t otherResult = 0;
    bool otherReleased = true;
    std::thread other(
        [&]
        {
            otherResult = WaitForSingleObject(m, 0);
            otherReleased = ReleaseMutex(m);
        });
    other.join();
    EXPECT_EQ(otherResult, kWaitTimeout);
    EXPECT_FALSE(otherReleased);

    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), kErrorNotOwner);
    std::thread taker([&] { otherResult = WaitForSingleObject(m, 0); });
    taker.join();
    EXPECT_EQ(otherResult, kWaitObject0);
    CloseHandle(m);
    CloseHandle(again);
}

TEST_F(NamedObjects, AnotherProcessSeesTheMutexOwnedUntilReleased)
{
    HANDLE m = CreateMutexA(nullptr, true, "Halvane");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Probe({"mutex", "Halvane"}), "busy");
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(Probe({"mutex", "Halvane"}), "owned");
    EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
    CloseHandle(m); // the last handle takes the ownership with it
    EXPECT_EQ(Probe({"mutex", "Halvane"}), "owned");
}

TEST_F(NamedObjects, OwnershipOfAProcessThatDiesIsDropped)
{
    EXPECT_EQ(Probe({"mutex-and-die", "Halvane"}), "owned");
    HANDLE m = CreateMutexA(nullptr, false, "Halvane");
    EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
    CloseHandle(m);
}

TEST_F(NamedObjects, AnotherProcessSharesTheCountersWhileWeHoldThem)
{
    HANDLE map = MakeMapping("kelmar_shared");
    auto* counters = static_cast<std::int32_t*>(MapViewOfFile(map, kFileMapWrite, 0, 0, 32));
    ASSERT_NE(counters, nullptr);
    counters[3] = 1;
    EXPECT_EQ(Probe({"map-add", "kelmar_shared", "3", "1"}), "1");
    EXPECT_EQ(std::atomic_ref<std::int32_t>(counters[3]).load(), 2);
    UnmapViewOfFile(counters);
    CloseHandle(map);
}

TEST_F(NamedObjects, CountersOfProcessesThatAreAllGoneStartAtZero)
{
    EXPECT_EQ(Probe({"map-add", "kelmar_shared", "0", "1"}), "0");
    EXPECT_EQ(Probe({"map-read", "kelmar_shared", "0"}), "0");
}

// What the user folder's objects leave in /dev/shm (each removal counts one name).
int NamesLeft()
{
    return HostProcess_RemoveNames();
}

TEST_F(NamedObjects, TheLastHolderRemovesTheNamesAtItsClose)
{
    HANDLE mutex = CreateMutexA(nullptr, true, "Halvane");
    HANDLE again = CreateMutexA(nullptr, false, "Halvane");
    HANDLE map = MakeMapping("kelmar_shared");
    void* view = MapViewOfFile(map, kFileMapWrite, 0, 0, 32);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(view, nullptr);
    CloseHandle(mutex);
    EXPECT_EQ(Probe({"mutex", "Halvane"}), "busy") << "a handle is still open here, and it owns the mutex";
    CloseHandle(map);
    EXPECT_EQ(Probe({"map-add", "kelmar_shared", "0", "1"}), "0") << "the view keeps the mapping";
    EXPECT_EQ(static_cast<std::int32_t*>(view)[0], 1);
    UnmapViewOfFile(view);
    CloseHandle(again);
    EXPECT_EQ(NamesLeft(), 0) << "a clean close of everything leaves no name behind";

    // Another process holding the objects keeps their names; after a kill the next opener recovers
    // them, and its own close removes them.
    EXPECT_EQ(Probe({"mutex-and-die", "Halvane"}), "owned");
    HANDLE recovered = CreateMutexA(nullptr, false, "Halvane");
    EXPECT_EQ(WaitForSingleObject(recovered, 0), kWaitObject0);
    ReleaseMutex(recovered);
    CloseHandle(recovered);
    EXPECT_EQ(NamesLeft(), 0);
}

TEST_F(NamedObjects, ANameRemovedWhileOpeningIsOpenedAgain)
{
    // Two handles of one process, the first closed after the second opened: the second must keep
    // sharing with later openers (it holds the name, so the first close may not remove it).
    HANDLE first = MakeMapping("kelmar_shared");
    HANDLE second = MakeMapping("kelmar_shared");
    CloseHandle(first);
    auto* counters = static_cast<std::int32_t*>(MapViewOfFile(second, kFileMapWrite, 0, 0, 32));
    ASSERT_NE(counters, nullptr);
    counters[2] = 5;
    EXPECT_EQ(Probe({"map-add", "kelmar_shared", "2", "1"}), "5");
    UnmapViewOfFile(counters);
    CloseHandle(second);
    EXPECT_EQ(NamesLeft(), 0);
}

} // namespace
