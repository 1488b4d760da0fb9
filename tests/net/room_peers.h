// Two or three users of the online-service stand-in in one test process, each with its own state
// folder, wrapper and room transport, meeting through a lobby directory on a free loopback port.
//
//   RoomWorld world;                      // picks a port, stops the directory at the end
//   RoomPeer& host = world.Add("Alice");
//   world.RunUntil([&] { return host.Has(kEventRoomCreated); });
#pragma once

#include "net/steam_transport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Binds port 0 on loopback to find a port nobody uses right now.
inline int RoomWorld_FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

struct RoomEvent
{
    std::int32_t code;
    std::int32_t argument;
};

class RoomPeer
{
public:
    RoomPeer(const std::string& home, const std::string& persona)
    {
        std::filesystem::create_directories(home + "/online");
        std::ofstream(home + "/online/account.txt") << "persona=" << persona << "\n";
        instance = OnlineHost_CreateInstance(home);
        Select();
        wrapper = std::make_unique<SteamWrapper>();
        EXPECT_TRUE(wrapper->Init());
        transport = std::make_unique<SteamTransport>(*wrapper);
        transport->AddListener(&RoomPeer::Record, this);
        userId = wrapper->GetUserId();
    }
    ~RoomPeer() { Kill(); }

    void Select() { OnlineHost_SelectInstance(instance); }
    // Ends this user as a killed program would: no leaving, no hand-over.
    void Kill()
    {
        if (instance == nullptr)
            return;
        Select();
        OnlineHost_DestroyInstance(instance); // closes its directory connection and packet port first
        instance = nullptr;
        // The process's own instance is never started in these tests, so what the objects say while
        // they go reaches nobody.
        OnlineHost_SelectInstance(nullptr);
        transport.reset();
        wrapper.reset();
    }
    // Leaves and destroys in order.
    void Close()
    {
        if (instance == nullptr)
            return;
        Select();
        transport.reset();
        wrapper.reset();
        OnlineHost_DestroyInstance(instance);
        instance = nullptr;
        OnlineHost_SelectInstance(nullptr);
    }
    bool Alive() const { return instance != nullptr; }

    void Frame()
    {
        if (instance == nullptr)
            return;
        Select();
        wrapper->RunCallbacks();
        transport->Update();
    }

    bool Has(std::int32_t code, std::int32_t argument = -1) const
    {
        for (const RoomEvent& e : events)
            if (e.code == code && (argument < 0 || e.argument == argument))
                return true;
        return false;
    }
    int Count(std::int32_t code) const
    {
        int n = 0;
        for (const RoomEvent& e : events)
            n += e.code == code ? 1 : 0;
        return n;
    }

    static void Record(void* target, std::int32_t code, std::int32_t argument)
    {
        static_cast<RoomPeer*>(target)->events.push_back(RoomEvent{code, argument});
    }

    OnlineInstance* instance = nullptr;
    std::unique_ptr<SteamWrapper> wrapper;
    std::unique_ptr<SteamTransport> transport;
    std::vector<RoomEvent> events;
    std::uint64_t userId = 0;
};

class RoomWorld
{
public:
    RoomWorld()
    {
        char pattern[] = "/tmp/halvane-rooms-XXXXXX";
        const char* made = mkdtemp(pattern);
        root_ = made != nullptr ? made : "/tmp";
        setenv("HALVANE_ONLINE_DIRECTORY", std::to_string(RoomWorld_FreePort()).c_str(), 1);
    }
    ~RoomWorld()
    {
        for (auto& peer : peers_)
            peer->Close();
        peers_.clear();
        OnlineHost_SelectInstance(nullptr);
        OnlineHost_StopDirectory();
        unsetenv("HALVANE_ONLINE_DIRECTORY");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    RoomPeer& Add(const std::string& persona)
    {
        peers_.push_back(std::make_unique<RoomPeer>(root_ + "/" + persona + std::to_string(peers_.size()), persona));
        return *peers_.back();
    }

    void Frame()
    {
        for (auto& peer : peers_)
            peer->Frame();
    }
    // Runs frames until the condition holds; false after the bound (about 5 s).
    bool RunUntil(const std::function<bool()>& done, int frames = 2500)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Runs a fixed number of frames, for "nothing else happens" checks.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    std::string root_;
    std::vector<std::unique_ptr<RoomPeer>> peers_;
};

inline RoomSettings RoomWorld_Settings(std::uint8_t rule, std::uint8_t stage)
{
    RoomSettings s{};
    const char16_t name[] = u"Night room";
    std::copy(std::begin(name), std::end(name), s.name);
    s.revision = 0x107;
    s.rule = rule;
    s.stageId = stage;
    s.language = 1;
    s.memberMax = 4;
    s.extraMap = 2;
    s.friendlyFire = 1;
    s.level = 5;
    s.isPrivate = 0;
    return s;
}

inline RoomFilter RoomWorld_Filter(std::uint8_t rule, std::uint8_t stage, std::uint8_t mask)
{
    RoomFilter f{};
    f.revision = 0x107;
    f.rule = rule;
    f.stageId = stage;
    f.language = 1;
    f.extraMap = 3;
    f.mask = mask;
    return f;
}
