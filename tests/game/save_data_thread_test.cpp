// The save-data access thread: start and stop, the request chains it runs itself, and requests whose
// file operation this program does not have.
#include "game/save_data_thread.h"
#include "game/save_files.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Waits (with a generous limit, the thread is normally done at once) until the thread is idle again.
bool WaitIdle()
{
    for (int i = 0; i < 20000; ++i)
    {
        if (SaveData_IsDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A check that finds save data: state 3 through the scan's own chain (2 -> 7).
void FakeCheck(SaveDataControl* c)
{
    c->targetState.store(3);
    c->request.store(kSaveRequestApplyState);
}

class SaveDataThreadTest : public testing::Test
{
protected:
    // The heaps are up for the whole test program (game_test_environment.cpp).
    void TearDown() override
    {
        SaveData_StopThread();
        SaveData_SetOperations(SaveFile_Operations());
    }
};

TEST_F(SaveDataThreadTest, StartsIdleAndStopsWithEverythingReleased)
{
    ASSERT_EQ(SaveData_StartThread(), S_OK);
    EXPECT_TRUE(SaveData_ThreadStarted());
    EXPECT_EQ(SaveData_StartThread(), S_OK); // a second start changes nothing
    ASSERT_TRUE(WaitIdle());
    SaveData_StopThread();
    EXPECT_FALSE(SaveData_ThreadStarted());
    EXPECT_EQ(SaveData_Control().workBuffer, nullptr);
    EXPECT_EQ(SaveData_Control().state.load(), 0);
    SaveData_StopThread(); // never started again: nothing to do
}

TEST_F(SaveDataThreadTest, RunsTheChainsOfItsOwnRequests)
{
    ASSERT_EQ(SaveData_StartThread(), S_OK);
    ASSERT_TRUE(WaitIdle());
    struct Case
    {
        std::int32_t request;
        std::int32_t target;
        std::int32_t state;
    } cases[] = {
        {kSaveRequestApplyState, 4, 4}, {kSaveRequestReadDone, 2, 4}, {kSaveRequestWriteDone, 5, 4}, {99, 5, 4}};
    for (const Case& c : cases)
    {
        SaveData_Control().targetState.store(c.target);
        SaveData_Post(c.request);
        ASSERT_TRUE(WaitIdle()) << c.request;
        EXPECT_EQ(SaveData_Control().state.load(), c.state) << c.request;
        // An unknown code is left where it is; the thread only goes back to waiting.
        EXPECT_EQ(SaveData_Control().request.load(), c.request == 99 ? 99 : kSaveRequestNone) << c.request;
    }
}

TEST_F(SaveDataThreadTest, FileRequestsFollowTheirOperationOrFailWithoutOne)
{
    SaveData_SetOperations({});
    ASSERT_EQ(SaveData_StartThread(), S_OK);
    ASSERT_TRUE(WaitIdle());
    SaveData_Post(kSaveRequestReadSystem);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(SaveData_Control().result.load(), E_NOTIMPL);
    EXPECT_EQ(SaveData_Control().request.load(), kSaveRequestNone);

    SaveDataOperations ops;
    ops.byCode[kSaveRequestCheck] = &FakeCheck;
    SaveData_SetOperations(ops);
    SaveData_Control().result.store(0);
    SaveData_Post(kSaveRequestCheck);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(SaveData_Control().state.load(), 3);
    EXPECT_EQ(SaveData_Control().request.load(), kSaveRequestNone);
    EXPECT_EQ(SaveData_Control().result.load(), 0);
}

} // namespace
