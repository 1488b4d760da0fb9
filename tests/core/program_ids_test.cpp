// The program-wide id counter: ids start at 0x10000000, are unique across threads and never 0.
#include "core/program_ids.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(ProgramIds, StartAtTheResetValueAndSkipZeroOnWrap)
{
    ProgramId_Reset();
    EXPECT_EQ(ProgramId_Take(), 0x10000000u);
    EXPECT_EQ(ProgramId_Take(), 0x10000001u);
    ProgramId_Reset(0xFFFFFFFEu);
    EXPECT_EQ(ProgramId_Take(), 0xFFFFFFFEu);
    EXPECT_EQ(ProgramId_Take(), 0xFFFFFFFFu);
    EXPECT_EQ(ProgramId_Take(), 1u); // 0 was fetched and skipped
    ProgramId_Reset();
}

TEST(ProgramIds, AreUniqueAcrossThreads)
{
    ProgramId_Reset();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<std::uint32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&taken, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    taken[t].push_back(ProgramId_Take());
            });
    for (std::thread& t : threads)
        t.join();
    std::vector<std::uint32_t> all;
    for (auto& list : taken)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 0x10000000u);
    EXPECT_EQ(all.back(), 0x10000000u + kThreads * kPerThread - 1);
}
