// The double buffer's swap: null while a swap is held, from any number of threads.
#include "core/double_buffer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace double_buffer_test
{

TEST(DoubleBuffer, SwapTradesThePointersAndIsNullWhileBusy)
{
    int a = 0;
    int b = 0;
    DoubleBuffer buffer{&a, &b, 0};
    EXPECT_EQ(DoubleBuffer_Swap(&buffer), &a);
    EXPECT_EQ(buffer.front, &b);
    EXPECT_EQ(buffer.back, &a);
    // Held: nothing changes.
    EXPECT_EQ(DoubleBuffer_Swap(&buffer), nullptr);
    EXPECT_EQ(buffer.front, &b);
    DoubleBuffer_Done(&buffer);
    EXPECT_EQ(DoubleBuffer_Swap(&buffer), &b);
    EXPECT_EQ(buffer.front, &a);
}

TEST(DoubleBuffer, OnlyOneOfManySwappersGetsABuffer)
{
    int a = 0;
    int b = 0;
    for (int round = 0; round < 50; ++round)
    {
        DoubleBuffer buffer{&a, &b, 0};
        std::atomic<int> winners{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    if (DoubleBuffer_Swap(&buffer) != nullptr)
                        winners.fetch_add(1);
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(winners.load(), 1);
        EXPECT_EQ(buffer.front, &b);
    }
}

} // namespace double_buffer_test
