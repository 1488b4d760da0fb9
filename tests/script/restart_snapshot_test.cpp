// The restart snapshot kept across a stage retry: take, re-acquire, release, and the sequence manager
// that owns it.
#include "core/heap.h"
#include "script/restart_snapshot.h"
#include "script/sequence_manager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::int32_t CharacterLoad(std::uint16_t id)
{
    Log().push_back("load " + std::to_string(id));
    return id == 7 ? 0 : 1; // character 7 is no longer ready
}
void CharacterUnload(std::uint16_t id)
{
    Log().push_back("unload " + std::to_string(id));
}
bool ReactorAddRef(std::uint32_t id)
{
    Log().push_back("reactor+ " + std::to_string(id));
    return id != 900; // model 900 was unloaded meanwhile
}
void ReactorRelease(std::uint32_t id)
{
    Log().push_back("reactor- " + std::to_string(id));
}

class RestartSnapshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        Log().clear();
        RestartSnapshotOps ops;
        ops.characterLoad = &CharacterLoad;
        ops.characterUnload = &CharacterUnload;
        ops.reactorModelAddRef = &ReactorAddRef;
        ops.reactorModelRelease = &ReactorRelease;
        RestartSnapshot_SetOps(ops);
    }
    void TearDown() override
    {
        RestartSnapshot_SetOps({});
        Mem_ShutdownHeaps();
    }

    static void Take(RestartSnapshot* s)
    {
        const std::uint16_t characters[] = {3, 7, 12};
        const std::uint32_t reactors[] = {900, 901};
        SnapshotContents contents{};
        contents.characterIds = characters;
        contents.characterCount = 3;
        contents.reactorModels = reactors;
        contents.reactorModelCount = 2;
        contents.areaNumber = 4;
        ASSERT_TRUE(Snapshot_Take(s, contents));
    }
};

TEST_F(RestartSnapshotTest, RetryReacquiresAndReleaseGivesBackOnlyWhatTheRetryTook)
{
    RestartSnapshot s{};
    Take(&s);
    EXPECT_EQ(s.state, kSnapshotTaken);
    EXPECT_EQ(s.areaNumber, 4);

    SequenceManager_ApplyRetrySet(&s);
    EXPECT_EQ(s.state, kSnapshotReloaded);
    EXPECT_EQ(s.characterIds[1], kSnapshotNoCharacter);
    EXPECT_EQ(s.reactorModels.ids[0], 0u);
    SequenceManager_ApplyRetrySet(&s); // only from state 1: nothing is taken twice

    Log().clear();
    SequenceManager_ReleaseRetrySet(&s);
    const std::vector<std::string> expected = {"unload 3", "unload 12", "reactor- 901"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(s.state, kSnapshotEmpty);
    EXPECT_EQ(s.characterIds, nullptr);
    EXPECT_EQ(s.reactorModels.count, 0u);
}

TEST_F(RestartSnapshotTest, ReleaseBeforeARetryOnlyEmptiesTheSnapshot)
{
    RestartSnapshot s{};
    Take(&s);
    Log().clear();
    SequenceManager_ReleaseRetrySet(&s);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(s.state, kSnapshotEmpty);
    SequenceManager_ReleaseRetrySet(&s); // an empty snapshot: nothing happens
    SequenceManager_ReleaseRetrySet(nullptr);
    // Taking again works once it is empty, never over a snapshot that holds something.
    Take(&s);
    SnapshotContents none{};
    EXPECT_FALSE(Snapshot_Take(&s, none));
    SequenceManager_ReleaseRetrySet(&s);
}

TEST_F(RestartSnapshotTest, SequenceManagerReleasesItsSnapshotWhenDeleted)
{
    auto* manager = new SequenceManager;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->referenceCount, 1);
    Take(&manager->retrySet);
    SequenceManager_ApplyRetrySet(&manager->retrySet);
    Log().clear();
    delete manager;
    EXPECT_EQ(Log().size(), 3u);
}

} // namespace
