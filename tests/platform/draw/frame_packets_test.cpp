// Frame packet chunks: a thread gets back the chunks it held in the last frame, nobody else gets them
// meanwhile, chunks never overlap under many threads, and a buffer that runs short gives the kept
// chunks up rather than refuse a claim.
#include "core/runtime_fixture.h"
#include "platform/draw/frame_packets.h"

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

class FramePacketChunksTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        ASSERT_EQ(FramePackets_Init(), S_OK);
        FramePackets_Reset();
    }
    void TearDown() override
    {
        FramePackets_Shutdown();
        HeapsTest::TearDown();
    }
};

struct Chunk
{
    std::uint8_t* at;
    std::uint32_t size;
};

Chunk ClaimChunk(FramePacketBufferId id, std::uint32_t want, std::uint32_t need = 16, bool top = false)
{
    std::uint32_t size = 0;
    auto* at = static_cast<std::uint8_t*>(FramePackets_ClaimChunk(id, top, want, need, &size));
    return {at, at != nullptr ? size : 0};
}

// Runs `body` on a thread of its own and waits for it: the thread's chunks are its alone.
template <class Body>
void OnThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST_F(FramePacketChunksTest, AThreadGetsItsChunksBackInTheNextFrameAndNobodyElseDoes)
{
    const std::uint32_t sizes[] = {1024, 4096, 512, 65536};
    std::vector<Chunk> first;
    Chunk firstTop{};
    Chunk firstConstants{};
    for (const std::uint32_t size : sizes)
        first.push_back(ClaimChunk(kPacketBufferA, size));
    // A second thread with chunks of its own.
    OnThread([] { ASSERT_NE(ClaimChunk(kPacketBufferA, 2048).at, nullptr); });
    firstTop = ClaimChunk(kPacketBufferA, 8192, 16, true);
    firstConstants = ClaimChunk(kPacketBufferB, 512);
    for (const Chunk& c : first)
        ASSERT_NE(c.at, nullptr);

    FramePackets_Reset();
    // Before this thread asks, another claims from both ends: it must land outside the kept chunks.
    std::vector<Chunk> other;
    OnThread(
        [&other]
        {
            other.push_back(ClaimChunk(kPacketBufferA, 2048));
            other.push_back(ClaimChunk(kPacketBufferA, 2048, 16, true));
        });
    for (const Chunk& o : other)
    {
        ASSERT_NE(o.at, nullptr);
        for (const Chunk& c : first)
            EXPECT_TRUE(o.at + o.size <= c.at || c.at + c.size <= o.at) << "a kept chunk went to another thread";
        EXPECT_TRUE(o.at + o.size <= firstTop.at || firstTop.at + firstTop.size <= o.at);
    }
    const std::uint32_t bottomBefore = FramePackets_UsedBottom(kPacketBufferA);
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        const Chunk again = ClaimChunk(kPacketBufferA, sizes[i]);
        EXPECT_EQ(again.at, first[i].at) << "chunk " << i;
        EXPECT_EQ(again.size, first[i].size);
    }
    EXPECT_EQ(ClaimChunk(kPacketBufferA, 8192, 16, true).at, firstTop.at);
    EXPECT_EQ(ClaimChunk(kPacketBufferB, 512).at, firstConstants.at);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), bottomBefore) << "chunks taken again move no end";
    // Past its kept chunks the thread claims new memory.
    const Chunk fresh = ClaimChunk(kPacketBufferA, 512);
    ASSERT_NE(fresh.at, nullptr);
    for (const Chunk& c : first)
        EXPECT_TRUE(fresh.at + fresh.size <= c.at || c.at + c.size <= fresh.at);
}

TEST_F(FramePacketChunksTest, AKeptChunkSmallerThanTheRequestIsLeftAndFreedAFrameLater)
{
    const Chunk small = ClaimChunk(kPacketBufferA, 1024);
    ASSERT_EQ(small.at, FramePackets_Buffer(kPacketBufferA)->base);
    FramePackets_Reset();
    const Chunk larger = ClaimChunk(kPacketBufferA, 4096);
    EXPECT_NE(larger.at, small.at);
    EXPECT_EQ(larger.size, 4096u);
    EXPECT_EQ(larger.at, small.at + 1024) << "the end skipped the kept chunk";

    // Not taken in that frame, the small chunk is nobody's in the next one.
    FramePackets_Reset();
    OnThread([&small] { EXPECT_EQ(ClaimChunk(kPacketBufferA, 1024).at, small.at); });
}

// One thread keeps most of buffer A: 40 chunks of 64 KB from its base.
std::vector<Chunk> KeepFortyChunks()
{
    std::vector<Chunk> kept;
    OnThread(
        [&kept]
        {
            for (int i = 0; i < 40; ++i)
                kept.push_back(ClaimChunk(kPacketBufferA, 65536));
        });
    FramePackets_Reset();
    return kept;
}

TEST_F(FramePacketChunksTest, AClaimThatFindsNoRoomOtherwiseTakesTheKeptChunksMemory)
{
    const std::vector<Chunk> kept = KeepFortyChunks();
    ASSERT_EQ(kept.back().at, FramePackets_Buffer(kPacketBufferA)->base + 39 * 65536);
    EXPECT_EQ(FramePackets_Claim(kPacketBufferA, kFramePacketBufferASize - 65536), kept.front().at);
    // The keeping thread's chunks are gone: it gets the last free 64 KB, then nothing, as before.
    const Chunk last = ClaimChunk(kPacketBufferA, 65536, 65536);
    EXPECT_EQ(last.at, FramePackets_Buffer(kPacketBufferA)->end - 65536);
    EXPECT_EQ(ClaimChunk(kPacketBufferA, 65536, 16).at, nullptr);
}

TEST_F(FramePacketChunksTest, WhenTheEndsAreFullChunkClaimsTakeTheKeptChunksWhole)
{
    const std::vector<Chunk> kept = KeepFortyChunks();
    // The free part of the buffer, past the kept chunks, goes to a plain claim.
    EXPECT_EQ(FramePackets_Claim(kPacketBufferA, kFramePacketBufferASize - 40 * 65536), kept.back().at + 65536);
    // Another thread then gets the kept chunks, each once, and the buffer holds exactly as much as before.
    std::vector<std::uint8_t*> taken;
    OnThread(
        [&taken]
        {
            for (int i = 0; i < 41; ++i)
                taken.push_back(ClaimChunk(kPacketBufferA, 65536, 4096).at);
        });
    EXPECT_EQ(taken.back(), nullptr);
    taken.pop_back();
    std::sort(taken.begin(), taken.end());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(taken[i], kept[i].at);
}

TEST_F(FramePacketChunksTest, ManyThreadsOverManyFramesNeverShareAChunkAndMostlyGetTheirOwnBack)
{
    constexpr int kThreads = 8;
    constexpr int kFrames = 24;
    // Every chunk a thread holds in a frame: {frame, offset, size, thread}.
    struct Held
    {
        int frame;
        std::uint8_t* at;
        std::uint32_t size;
        int thread;
        bool top;
    };
    std::vector<std::vector<Held>> held(kThreads);
    std::vector<int> overwritten(kThreads, 0);
    std::barrier frameStart(kThreads, []() noexcept { FramePackets_Reset(); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    // Most frames ask for the same chunks; every fifth asks for fewer and every seventh
                    // for more, some from the top, so kept chunks go unused and new ones are cut.
                    int count = 6 + t % 3;
                    if (frame % 5 == 4)
                        count = 2;
                    if (frame % 7 == 6)
                        count += 4;
                    std::vector<Held> mine;
                    for (int i = 0; i < count; ++i)
                    {
                        const bool top = i % 4 == 3;
                        const std::uint32_t want = 1024u << (i % 5);
                        const Chunk c = ClaimChunk(top ? kPacketBufferB : kPacketBufferA, want, 256, top);
                        if (c.at == nullptr)
                            continue;
                        std::memset(c.at, t + 1, c.size);
                        mine.push_back({frame, c.at, c.size, t, top});
                    }
                    for (const Held& h : mine)
                        if (std::any_of(h.at, h.at + h.size, [t](std::uint8_t b) { return b != t + 1; }))
                            ++overwritten[t];
                    held[t].insert(held[t].end(), mine.begin(), mine.end());
                    frameStart.arrive_and_wait();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    int again = 0;
    int total = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        std::vector<Held> all;
        for (int t = 0; t < kThreads; ++t)
            for (const Held& h : held[t])
                if (h.frame == frame)
                    all.push_back(h);
        std::sort(all.begin(), all.end(), [](const Held& l, const Held& r) { return l.at < r.at; });
        for (std::size_t i = 1; i < all.size(); ++i)
            ASSERT_LE(all[i - 1].at + all[i - 1].size, all[i].at) << "frame " << frame << ": two chunks overlap";
        for (const Held& h : all)
        {
            ++total;
            if (frame == 0)
                continue;
            for (const Held& before : held[h.thread])
                if (before.frame == frame - 1 && before.at == h.at)
                    ++again;
        }
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(overwritten[t], 0) << "thread " << t << " found its chunk written by another";
    EXPECT_GT(again, total / 2) << "most chunks go back to the thread that held them";
}

} // namespace
