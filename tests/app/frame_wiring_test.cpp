// The program's wiring of the frame services to the real subsystems: every hook the frame loop and
// the scene switch read, and the switch's drain of a real resource loader that has work pending.
#include "app/frame_wiring.h"
#include "frame_test_support.h"
#include "game/save_data_thread.h"
#include "platform/file_api.h"
#include "platform/input/input_devices.h"
#include "resource/resource_loader.h"
#include "support/temp_folder.h"

namespace
{

class FrameWiringTest : public FrameTest
{
protected:
    void TearDown() override
    {
        FrameServices_Set({});
        FrameTest::TearDown();
    }
};

TEST_F(FrameWiringTest, EveryHookOfTheFrameAndTheSwitchThatHasAnOwnerIsWired)
{
    FrameWiring_Install();
    const FrameServices& s = FrameServices_Get();
    EXPECT_NE(s.input.setPollInProgress, nullptr);
    EXPECT_NE(s.input.setBlocked, nullptr);
    EXPECT_NE(s.input.mouseReadAll, nullptr);
    EXPECT_NE(s.input.keyboardReadAll, nullptr);
    EXPECT_NE(s.input.padPollAll, nullptr);
    EXPECT_NE(s.loader.loaderExists, nullptr);
    EXPECT_NE(s.loader.loaderIdle, nullptr);
    EXPECT_NE(s.loader.loaderUpdate, nullptr);
    EXPECT_NE(s.loader.runModelDeferredWork, nullptr);
    EXPECT_NE(s.game.saveRequestWord, nullptr);
    EXPECT_NE(s.game.pollSaveData, nullptr);

    // The poll flag is the input layer's, and the request word the save thread's.
    s.input.setPollInProgress(true);
    EXPECT_TRUE(Input_PollInProgress());
    s.input.setPollInProgress(false);
    EXPECT_FALSE(Input_PollInProgress());
    SaveData_Control().request.store(kSaveRequestWritePlay);
    EXPECT_EQ(s.game.saveRequestWord(), kSaveRequestWritePlay);
    SaveData_Control().request.store(kSaveRequestNone);
}

// A switch away from a scene waits until the loader has served what is pending: the wired idle test
// counts pending requests and the wired update serves them, so the drain neither stops early nor
// spins for ever.
TEST_F(FrameWiringTest, TheSwitchDrainsARealLoaderUntilItsRequestsAreServed)
{
    TempWorkFolder folder;
    folder.Write("db/table.bin", std::string(3000, 'x'));
    ASSERT_EQ(FileSystem_Init(), S_OK);
    ResourceLoader* loader = ResourceLoader_Create();
    ASSERT_NE(loader, nullptr);
    FrameWiring_Install();

    App_RequestScene(kSceneBootFirst, 0);
    App_SwitchScene();
    FileRequest* present = FileRequest_CreateAndEnqueue("db/table.bin", kHeapTemp, 0);
    FileRequest* missing = FileRequest_CreateAndEnqueue("db/missing.bin", kHeapTemp, 0);
    ASSERT_NE(present, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(FrameServices_Get().loader.loaderIdle()) << "pending requests keep the loader busy";

    App_RequestScene(kSceneBoot, 0);
    App_SwitchScene();
    EXPECT_TRUE(present->Succeeded());
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_TRUE(ResourceLoader_Idle(loader));

    ResourceLoader_Release(present);
    ResourceLoader_Release(missing);
    Scenes_Reset();
    ResourceLoader_Shutdown(loader);
    FileSystem_Shutdown();
}

} // namespace
