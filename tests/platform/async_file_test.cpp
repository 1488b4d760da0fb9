#include "fs_test_support.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using fstest::Bytes;

// Every callback the test saw, in order.
struct Journal
{
    struct Entry
    {
        std::string tag;
        FileHandle handle;
        std::uint32_t code;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable added;
    std::vector<Entry> entries;

    std::vector<Entry> Snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }

    // A waiter may wake before the queue thread has called back: wait for the callbacks themselves.
    std::vector<Entry> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        added.wait(lock, [&] { return entries.size() >= count; });
        return entries;
    }
};

struct Tagged
{
    Journal* journal;
    std::string tag;
};

void Record(FileHandle handle, std::uint32_t code, void* context)
{
    auto* t = static_cast<Tagged*>(context);
    std::lock_guard<std::mutex> lock(t->journal->mutex);
    t->journal->entries.push_back({t->tag, handle, code, std::this_thread::get_id()});
    t->journal->added.notify_all();
}

// Holds the OS queue's thread inside a callback until the test opens it, so requests can be queued
// while the thread is busy.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    static void Hold(FileHandle, std::uint32_t, void* context)
    {
        auto* gate = static_cast<Gate*>(context);
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [gate] { return gate->open; });
    }

    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }

    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class AsyncFileTest : public fstest::FileSystemTest
{
protected:
    void SetUp() override
    {
        fstest::FileSystemTest::SetUp();
        fstest::WriteFile("gate.bin", Bytes("gate"));
    }

    // Blocks the OS queue's thread (an asynchronous open whose callback waits on the gate).
    FileHandle BlockOsQueue(Gate& gate)
    {
        const FileHandle h = File_OpenAsync("gate.bin", &Gate::Hold, &gate, 0);
        EXPECT_NE(h, kInvalidFileHandle);
        gate.WaitEntered();
        return h;
    }

    Journal journal_;
};

TEST_F(AsyncFileTest, HigherPriorityQueuedLaterRunsFirst)
{
    fstest::WriteFile("a.bin", Bytes("aaaa"));
    fstest::WriteFile("b.bin", Bytes("bbbb"));
    const FileHandle a = File_Open("a.bin");
    const FileHandle b = File_Open("b.bin");
    char bufferA[4];
    char bufferB[4];
    Tagged tagA{&journal_, "priority 3"};
    Tagged tagB{&journal_, "priority 0"};
    Gate gate;
    const FileHandle g = BlockOsQueue(gate);
    ASSERT_EQ(File_ReadAsync(a, bufferA, 4, 1, 0, &Record, &tagA, 3), S_OK);
    ASSERT_EQ(File_ReadAsync(b, bufferB, 4, 1, 0, &Record, &tagB, 0), S_OK);
    EXPECT_EQ((File_GetRequestState(a) >> 8) & 0xFF, kAsyncPhaseQueued);
    gate.Open();
    File_Wait(a);
    File_Wait(b);
    const auto entries = journal_.WaitFor(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tag, "priority 0");
    EXPECT_EQ(entries[1].tag, "priority 3");
    EXPECT_EQ(entries[0].code, AsyncCode(kAsyncOk, kAsyncRead));
    EXPECT_EQ(std::string(bufferA, 4), "aaaa");
    EXPECT_EQ(std::string(bufferB, 4), "bbbb");
    File_Wait(g);
}

TEST_F(AsyncFileTest, LargeLooseReadAdvances256KPerTurnWithOneCallback)
{
    const std::vector<std::uint8_t> data = fstest::NoiseData(1024 * 1024);
    fstest::WriteFile("big.bin", data);
    const FileHandle h = File_Open("big.bin");
    fstest::CountingOsBackend counting(FileBackend_Os());
    FileBackend_SetOs(&counting);
    std::vector<std::uint8_t> out(data.size());
    Tagged tag{&journal_, "read"};
    ASSERT_EQ(File_ReadAsyncSimple(h, static_cast<std::uint32_t>(out.size()), 2, out.data(), &Record, &tag), S_OK);
    File_Wait(h);
    FileBackend_SetOs(nullptr);
    EXPECT_EQ(counting.reads.load(), 4);
    const auto entries = journal_.WaitFor(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, 0x104u);
    EXPECT_EQ(entries[0].handle, h);
    EXPECT_NE(entries[0].thread, std::this_thread::get_id()) << "accepted requests call back on the queue thread";
    EXPECT_EQ(FileRecord_FromHandle(h)->progress, data.size());
    EXPECT_EQ(out, data);
}

TEST_F(AsyncFileTest, ReadWhileAnotherIsPendingIsRefusedAtOnce)
{
    fstest::WriteFile("a.bin", Bytes("aaaa"));
    const FileHandle a = File_Open("a.bin");
    char buffer[4];
    Tagged first{&journal_, "first"};
    Tagged second{&journal_, "second"};
    Gate gate;
    BlockOsQueue(gate);
    ASSERT_EQ(File_ReadAsync(a, buffer, 4, 1, 0, &Record, &first, 1), S_OK);
    EXPECT_EQ(File_ReadAsync(a, buffer, 4, 1, 0, &Record, &second, 1), E_FAIL);
    auto entries = journal_.Snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tag, "second");
    EXPECT_EQ(entries[0].code, AsyncCode(kAsyncBusy, kAsyncRead));
    EXPECT_LT(static_cast<std::int8_t>(entries[0].code >> 16), 0) << "failures read negative as a signed byte";
    EXPECT_EQ(entries[0].thread, std::this_thread::get_id());
    gate.Open();
    File_Wait(a);
    entries = journal_.WaitFor(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].tag, "first");
}

TEST_F(AsyncFileTest, CancellingAQueuedReadCallsNothing)
{
    fstest::WriteFile("a.bin", Bytes("aaaa"));
    const FileHandle a = File_Open("a.bin");
    char buffer[4] = {'-', '-', '-', '-'};
    Tagged tag{&journal_, "read"};
    Gate gate;
    BlockOsQueue(gate);
    ASSERT_EQ(File_ReadAsync(a, buffer, 4, 1, 0, &Record, &tag, 0), S_OK);
    File_CancelRequest(a);
    File_Wait(a); // returns at once: nothing is pending any more
    EXPECT_EQ((File_GetRequestState(a) >> 8) & 0xFF, kAsyncPhaseDone);
    EXPECT_EQ(FileRecord_Flags(FileRecord_FromHandle(a)) & kFileFlagPending, 0u);
    gate.Open();
    // A later request of the same record runs normally; the cancelled one never calls back.
    Tagged again{&journal_, "again"};
    ASSERT_EQ(File_ReadAsync(a, buffer, 4, 1, 0, &Record, &again, 0), S_OK);
    File_Wait(a);
    const auto entries = journal_.WaitFor(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tag, "again");
}

TEST_F(AsyncFileTest, OpensCompleteByWhereThePathLeads)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"in.bin", Bytes("inside"), false}});
    ASSERT_NE(ParArchive_MountInMemory("data/a.par", image.data(), image.size()), kInvalidDeviceId);
    fstest::WriteFile("loose.bin", Bytes("loose"));
    Tagged inArchive{&journal_, "archive"};
    Tagged missing{&journal_, "missing"};
    Tagged loose{&journal_, "loose"};

    const FileHandle a = File_OpenAsync("data/a/in.bin", &Record, &inArchive, 0);
    ASSERT_NE(a, kInvalidFileHandle);
    ASSERT_EQ(journal_.Snapshot().size(), 1u) << "an archive file is open before the call returns";
    EXPECT_EQ(journal_.Snapshot()[0].code, 0x101u);

    EXPECT_EQ(File_OpenAsync("data/a/out.bin", &Record, &missing, 0), kInvalidFileHandle);
    EXPECT_EQ(journal_.Snapshot()[1].code, 0x800101u);
    EXPECT_EQ(journal_.Snapshot()[1].handle, kInvalidFileHandle);

    const FileHandle l = File_OpenAsync("loose.bin", &Record, &loose, 0);
    ASSERT_NE(l, kInvalidFileHandle);
    File_Wait(l);
    ASSERT_EQ(journal_.WaitFor(3).size(), 3u);
    EXPECT_EQ(journal_.Snapshot()[2].code, 0x101u);
    EXPECT_EQ(File_GetSizeAtOpen(l), 5);

    // Reads of both go to their queues; closes complete with kind 3.
    char bufferA[6];
    char bufferL[5];
    Tagged readA{&journal_, "read archive"};
    Tagged readL{&journal_, "read loose"};
    ASSERT_EQ(File_ReadAsyncSimple(a, 6, 0, bufferA, &Record, &readA), S_OK);
    ASSERT_EQ(File_ReadAsyncSimple(l, 5, 0, bufferL, &Record, &readL), S_OK);
    File_Wait(a);
    File_Wait(l);
    journal_.WaitFor(5);
    EXPECT_EQ(std::string(bufferA, 6), "inside");
    EXPECT_EQ(std::string(bufferL, 5), "loose");
    Tagged closeA{&journal_, "close archive"};
    Tagged closeL{&journal_, "close loose"};
    EXPECT_EQ(File_CloseAsync(a, &Record, &closeA, 0), S_OK);
    EXPECT_EQ(File_CloseAsync(l, &Record, &closeL, 0), S_OK);
    File_Wait(l);
    EXPECT_EQ(FileRecord_FromHandle(a), nullptr);
    EXPECT_EQ(FileRecord_FromHandle(l), nullptr);
    const auto entries = journal_.WaitFor(7);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[5].code, 0x103u);
    EXPECT_EQ(entries[6].code, 0x103u);

    Tagged tooLong{&journal_, "too long"};
    EXPECT_EQ(File_OpenAsync(std::string(300, 'a').c_str(), &Record, &tooLong, 0), kInvalidFileHandle);
    EXPECT_EQ(journal_.Snapshot().back().code, AsyncCode(kAsyncBackendFailed, kAsyncOpen));

    Tagged failed{&journal_, "failed"};
    const FileHandle none = File_OpenAsync("no_such.bin", &Record, &failed, 0);
    ASSERT_NE(none, kInvalidFileHandle);
    File_Wait(none);
    EXPECT_EQ(journal_.WaitFor(9).back().code, AsyncCode(kAsyncBackendFailed, kAsyncOpen));
    File_CloseAsync(none, nullptr, nullptr, 0);
    File_Wait(none);
}

TEST_F(AsyncFileTest, CloseWaitsForThePendingRead)
{
    const std::vector<std::uint8_t> data = fstest::NoiseData(600 * 1024);
    fstest::WriteFile("big.bin", data);
    const FileHandle h = File_Open("big.bin");
    std::vector<std::uint8_t> out(data.size());
    Tagged read{&journal_, "read"};
    Tagged close{&journal_, "close"};
    Gate gate;
    BlockOsQueue(gate);
    ASSERT_EQ(File_ReadAsyncSimple(h, static_cast<std::uint32_t>(out.size()), 5, out.data(), &Record, &read), S_OK);
    std::thread closer([&] { EXPECT_EQ(File_CloseAsync(h, &Record, &close, 0), S_OK); });
    gate.Open();
    closer.join();
    File_Wait(h);
    const auto entries = journal_.WaitFor(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tag, "read");
    EXPECT_EQ(entries[0].code, 0x104u);
    EXPECT_EQ(entries[1].tag, "close");
    EXPECT_EQ(out, data);
}

TEST_F(AsyncFileTest, RefusedRequestsReportThroughTheCallback)
{
    Tagged read{&journal_, "read"};
    Tagged close{&journal_, "close"};
    char buffer[8];
    EXPECT_EQ(File_ReadAsync(0x12345, buffer, 8, 1, 0, &Record, &read, 0), E_FAIL);
    EXPECT_EQ(File_CloseAsync(kInvalidFileHandle, &Record, &close, 0), E_FAIL);
    fstest::WriteFile("a.bin", Bytes("aaaa"));
    const FileHandle a = File_Open("a.bin");
    char* chunks[2] = {buffer, buffer + 4};
    EXPECT_EQ(File_ReadAsync(a, chunks, 12, 2, 4, &Record, &read, 0), E_INVALIDARG) << "chunks hold 8 bytes";
    const auto entries = journal_.Snapshot();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].code, 0x840104u);
    EXPECT_EQ(entries[1].code, 0x840103u);
    EXPECT_EQ(entries[2].code, 0x840104u);
    EXPECT_EQ(File_GetRequestState(0x12345), 0u);
}

TEST_F(AsyncFileTest, ChunkListsAreFilledInOrderAndEndOfFileFailsTheRead)
{
    const std::vector<std::uint8_t> data = fstest::BinaryData(250 * 1000);
    fstest::WriteFile("c.bin", data);
    const FileHandle h = File_Open("c.bin");
    std::vector<std::vector<std::uint8_t>> storage(3, std::vector<std::uint8_t>(100 * 1000));
    std::uint8_t* chunks[3] = {storage[0].data(), storage[1].data(), storage[2].data()};
    Tagged tag{&journal_, "chunks"};
    ASSERT_EQ(File_ReadAsync(h, chunks, static_cast<std::uint32_t>(data.size()), 3, 100 * 1000, &Record, &tag, 0),
              S_OK);
    File_Wait(h);
    std::vector<std::uint8_t> joined;
    for (const auto& c : storage)
        joined.insert(joined.end(), c.begin(), c.end());
    joined.resize(data.size());
    EXPECT_EQ(joined, data);
    EXPECT_EQ(journal_.WaitFor(1).back().code, 0x104u);

    // The position is now at the end: the next read delivers nothing.
    Tagged end{&journal_, "end"};
    ASSERT_EQ(File_ReadAsyncSimple(h, 16, 0, storage[0].data(), &Record, &end), S_OK);
    File_Wait(h);
    EXPECT_EQ(journal_.WaitFor(2).back().code, AsyncCode(kAsyncReadFailed, kAsyncRead));
}

// Takes the record a close has just freed, from inside the close's callback, and starts a request
// on it as a new owner would: the event reset and the pending bits set.
struct NewOwner
{
    FileRecord* record = nullptr;
    std::atomic<bool> called{false};

    static void TakeFreedRecord(FileHandle, std::uint32_t, void* context)
    {
        auto* owner = static_cast<NewOwner*>(context);
        owner->record = FileRecord_Alloc();
        if (owner->record != nullptr)
        {
            Event_Reset(owner->record->event);
            FileRecord_SetFlags(owner->record, kFileFlagPendingBits);
        }
        owner->called = true;
    }
};

TEST_F(AsyncFileTest, ARecordReusedAsSoonAsItsCloseFreesItKeepsItsNewOwnersState)
{
    std::vector<std::uint8_t> image = fstest::BuildArchive({{"in.bin", Bytes("inside"), false}});
    ASSERT_NE(ParArchive_MountInMemory("data/a.par", image.data(), image.size()), kInvalidDeviceId);
    fstest::WriteFile("loose.bin", Bytes("loose"));
    for (const char* path : {"loose.bin", "data/a/in.bin"})
    {
        SCOPED_TRACE(path);
        const FileHandle h = File_Open(path);
        ASSERT_NE(h, kInvalidFileHandle);
        // Every other record is taken, so the closed one is the only record a new owner can get.
        std::vector<FileRecord*> others;
        while (FileRecord* r = FileRecord_Alloc())
            others.push_back(r);
        NewOwner owner;
        ASSERT_EQ(File_CloseAsync(h, &NewOwner::TakeFreedRecord, &owner, 0), S_OK);
        while (!owner.called.load())
            Thread_YieldWait();
        ASSERT_NE(owner.record, nullptr);
        // One more request on the OS queue, served after the close has finished there.
        FileRecord_Free(others.back());
        others.pop_back();
        Tagged marker{&journal_, "marker"};
        const FileHandle m = File_OpenAsync("gate.bin", &Record, &marker, 0);
        ASSERT_NE(m, kInvalidFileHandle);
        journal_.WaitFor(1);
        EXPECT_EQ(FileRecord_Flags(owner.record) & kFileFlagPendingBits, kFileFlagPendingBits);
        EXPECT_FALSE(Event_IsSet(owner.record->event)) << "the new owner's request is still pending";
        EXPECT_EQ(FileRecord_FromHandle(FileRecord_Handle(owner.record)), owner.record);

        FileRecord_ClearFlags(owner.record, kFileFlagPendingBits);
        Event_Set(owner.record->event);
        FileRecord_Free(owner.record);
        FileDevice_Close(m);
        for (FileRecord* r : others)
            FileRecord_Free(r);
        journal_.entries.clear();
    }
}

} // namespace
