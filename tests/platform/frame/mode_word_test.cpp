// The mode word: pause requests decided by the later request of a frame, the one-frame display-only
// request, and bit changes from many threads at once.
#include "platform/frame/mode_word.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

class ModeWordTest : public testing::Test
{
protected:
    void SetUp() override { ModeWord_Store(0); }
    void TearDown() override { ModeWord_Store(0); }
};

struct PauseCase
{
    const char* name;
    bool pausedBefore;
    std::vector<bool> requests; // App_RequestPause arguments in call order
    std::uint32_t requestBitsAfter;
    bool pausedAfterFrame;
};

TEST_F(ModeWordTest, PauseRequestsTheLaterOfAFrameDecides)
{
    const PauseCase cases[] = {
        {"pause", false, {true}, kModeRequestPause, true},
        {"resume", true, {false}, kModeRequestUnpause, false},
        {"pause then resume while running", false, {true, false}, 0, false},
        {"resume then pause while paused", true, {false, true}, 0, true},
        {"pause while paused sets nothing", true, {true}, 0, true},
        {"resume while running sets nothing", false, {false}, 0, false},
        {"pause, resume, pause", false, {true, false, true}, kModeRequestPause, true},
        {"no request", true, {}, 0, true},
    };
    for (const PauseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModeWord_Store(c.pausedBefore ? kModePaused | kModeHalfRate : kModeHalfRate);
        for (bool pause : c.requests)
        {
            App_RequestPause(pause);
        }
        EXPECT_EQ(ModeWord_Get() & (kModeRequestPause | kModeRequestUnpause), c.requestBitsAfter);
        ModeWord_ApplyPauseRequests();
        EXPECT_EQ(ModeWord_IsPaused(), c.pausedAfterFrame);
        EXPECT_EQ(ModeWord_Get() & (kModeRequestPause | kModeRequestUnpause), 0u);
        EXPECT_TRUE(ModeWord_Test(kModeHalfRate)) << "other bits are left alone";
    }
}

TEST_F(ModeWordTest, BothRequestBitsWrittenDirectlyPause)
{
    ModeWord_Store(kModeRequestPause | kModeRequestUnpause);
    ModeWord_ApplyPauseRequests();
    EXPECT_EQ(ModeWord_Get(), kModePaused);
}

TEST_F(ModeWordTest, DisplayOnlyRequestBecomesBitOneOnce)
{
    ModeWord_Store(kModeDisplayOnlyRequest | kModeBusyFrame);
    EXPECT_EQ(ModeWord_TakeDisplayOnlyRequest(), kModeDisplayOnly | kModeBusyFrame);
    EXPECT_EQ(ModeWord_Get(), kModeDisplayOnly | kModeBusyFrame);
    ModeWord_Store(kModePaused);
    EXPECT_EQ(ModeWord_TakeDisplayOnlyRequest(), kModePaused) << "without a request nothing changes";
}

TEST_F(ModeWordTest, ConcurrentBitChangesAreNotLost)
{
    // Eight threads each flip their own bit many times and leave it set; a plain read-modify-write
    // would let one thread's store undo another's.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [t]
            {
                const std::uint32_t bit = 1u << (8 + t);
                for (int i = 0; i < 20000; ++i)
                {
                    ModeWord_Set(bit);
                    ModeWord_Clear(bit);
                }
                ModeWord_Assign(bit, true);
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(ModeWord_Get(), 0xFF00u);
}

} // namespace
