// A room between two programs: the host runs in a child process, this test is the member.
#include "net/room_peers.h"
#include "support/process.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace
{

TEST(RoomProcesses, MemberFindsJoinsAndTalksToAHostInAnotherProgram)
{
    unsetenv("HALVANE_ONLINE");
    RoomWorld world;
    std::string home = std::filesystem::temp_directory_path() / ("halvane-room-probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(home + "/online");
    std::ofstream(home + "/online/account.txt") << "persona=Probe\n";
    ProcessResult child;
    std::thread runner(
        [&]
        {
            child = RunProcess(
                {HALVANE_ROOM_PROBE, "host", "20"},
                {{"HALVANE_HOME", home}, {"HALVANE_ONLINE_DIRECTORY", std::getenv("HALVANE_ONLINE_DIRECTORY")}}, {},
                30000);
        });
    RoomPeer& bob = world.Add("Bob");
    bool found = false;
    for (int attempt = 0; attempt < 100 && !found; ++attempt)
    {
        bob.events.clear();
        bob.Select();
        RoomFilter filter{};
        filter.rule = 1;
        filter.stageId = 4;
        filter.mask = 0x3;
        bob.transport->RequestRoomList(filter);
        world.RunUntil([&] { return bob.Has(kEventRoomListReady); }, 200);
        found = bob.transport->GetListedRoomCount() == 1;
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(found);
    EXPECT_STREQ(bob.transport->GetListedHostName(0), "Probe");
    bob.Select();
    bob.transport->JoinListedRoom(0, JoinBufferSettings{});
    ASSERT_TRUE(world.RunUntil([&] { return bob.Has(kEventWelcomed); }));
    EXPECT_EQ(bob.transport->GetOwnIndex(), 1);
    EXPECT_STREQ(bob.transport->GetMemberName(0), "Probe");

    bob.Select();
    PacketBuffer p;
    Packet_Init(&p, 0x40, kGameMessageCapacity);
    bob.transport->SendTo(0, 3, &p, false);
    Packet_Release(&p);
    bool answered = world.RunUntil(
        [&]
        {
            bob.Select();
            PacketBuffer* q = bob.transport->Receive(3);
            return q != nullptr && Packet_Type(q) == 0x41;
        });
    bob.Select();
    bob.transport->Leave();
    runner.join();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    EXPECT_TRUE(answered);
    EXPECT_NE(child.output.find("echoed 64"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("member left"), std::string::npos) << child.output;
    EXPECT_FALSE(child.timedOut);
}

} // namespace
