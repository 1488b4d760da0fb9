// The game's one connection to the other players of a network game: the room, its members and
// their indexes, packets on numbered channels, the connection state, the host role and the room's
// advertised settings. Everything above it talks to other players through these operations and
// learns of changes through the events.
//
//   transport->AddListener(&OnEvent, lobby);        // called (target, code, argument), oldest first
//   transport->Update();                            // once per frame, by the owner
//   transport->SendTo(index, 3, &packet, false);    // reliable unless the flag says unreliable
//   while (PacketBuffer* p = transport->Receive(3)) // valid until the next Update
//       ...
//
// Thread contract: Update and the room operations on one thread; Receive may come from frame tasks
// on other threads (the implementation locks its queues).
#pragma once

#include "net/packet_buffer.h"
#include "net/room_settings.h"

#include <cstdint>
#include <vector>

inline constexpr std::uint8_t kNoMemberIndex = 255;
inline constexpr std::uint8_t kAllMembers = 255;

enum TransportEvent : std::int32_t
{
    kEventStarted = 0,
    kEventDestroyed = 1,
    kEventRoomCreated = 2,
    kEventCreateFailed = 3,
    kEventRoomListReady = 4,
    kEventListCancelled = 5,
    kEventWelcomed = 6,
    kEventJoinFailed = 7,
    kEventMemberAdded = 8,
    kEventMemberRemoved = 9,
    kEventLeftRoom = 10,
    kEventMemberAnnounced = 11,
    kEventKicked = 12,
    kEventGameStarted = 13,
    kEventBackToRoom = 14,
    kEventHostChanged = 19,
    kEventMigrationEnded = 20,
    kEventStageChanged = 21,
    kEventMemberFlagChanged = 22,
    kEventLeaderboardEntryRead = 23,
    kEventLeaderboardReady = 24,
    kEventLeaderboardFailed = 25,
    kEventRefreshRequested = 26,
};

enum TransportState : std::int32_t
{
    kTransportIdle = 1,
    kTransportInRoom = 2,
    kTransportInGame = 3,
};

using TransportListener = void (*)(void* target, std::int32_t code, std::int32_t argument);

// A downloaded leaderboard row as the transport hands it out.
struct LeaderboardRow
{
    std::int32_t globalRank;
    std::int32_t score;
    std::int32_t detail2;
    std::int32_t detail3;
    std::int32_t kills;
    std::int32_t deaths;
    float killDeathRatio;
    const char* name; // the transport's own buffer: at most 18 characters
    std::uint64_t userId;
};

class SessionTransport
{
public:
    SessionTransport() = default;
    virtual ~SessionTransport() = default;
    SessionTransport(const SessionTransport&) = delete;
    SessionTransport& operator=(const SessionTransport&) = delete;

    void AddListener(TransportListener listener, void* target);
    void RemoveListener(TransportListener listener, void* target);
    void Post(std::int32_t code, std::int32_t argument);

    virtual int Update() = 0;
    virtual bool IsOnline() { return false; }
    virtual int CreateRoom(const RoomSettings& settings) = 0;
    virtual int RequestRoomList(const RoomFilter& filter) = 0;
    virtual int JoinListedRoom(std::uint32_t listIndex, const JoinBufferSettings& buffers) = 0;
    virtual int JoinRoom(std::uint64_t lobbyId, const JoinBufferSettings&)
    {
        (void)lobbyId;
        return 1;
    }
    virtual int Leave() = 0;
    virtual int StartGame() = 0;
    virtual int MarkGameStarted() = 0;
    virtual int KickMember(std::uint8_t index) = 0;
    virtual int ReturnToRoom() = 0;
    virtual int EndGame() = 0;
    virtual int SetMemberFlag(std::uint8_t index, std::uint8_t value) = 0;
    virtual int SetLocked(bool) { return 1; }
    virtual int RequestRefresh()
    {
        Post(kEventRefreshRequested, 0);
        return 1;
    }
    virtual int CancelCreate() = 0;
    virtual int CancelList() = 0;
    virtual int CancelJoin() = 0;
    virtual int CancelRefresh() { return 1; }
    std::int32_t GetLeaveReason() const { return leaveReason_; }
    std::int32_t GetReservedWord() const { return reservedWord_; }

    virtual std::uint8_t GetOwnIndex() = 0;
    virtual std::uint8_t GetHostIndex() = 0;
    virtual const char* GetOwnName() = 0;
    virtual int GetFriendCount() = 0;
    virtual const char* GetFriendName(int index) = 0;
    virtual int GetListedRoomCount() = 0;
    virtual const char16_t* GetListedRoomName(int index) = 0;
    virtual const char* GetListedHostName(int index) = 0;
    virtual std::uint32_t GetListedHostPing(int) { return 0; }
    virtual std::uint8_t GetListedRule(int index) = 0;
    virtual std::uint8_t GetListedStageId(int index) = 0;
    virtual std::uint8_t GetListedLanguage(int index) = 0;
    virtual std::uint8_t GetListedMemberMax(int index) = 0;
    virtual int GetListedMemberCount(int index) = 0;
    virtual std::uint8_t GetListedExtraMap(int index) = 0;
    virtual std::uint8_t GetListedFriendlyFire(int index) = 0;
    virtual std::uint8_t GetListedLevel(int index) = 0;
    virtual int SetRoomLevel(std::uint8_t) { return 1; }
    virtual int ShowListedHostProfile(int) { return 1; }
    virtual std::uint64_t GetListedOwner(int index) = 0;
    virtual int GetListedIsPlaying(int index) = 0;
    virtual int GetMemberCount() = 0;
    virtual int CountUsedIndexes() = 0;
    virtual bool IsMemberIndex(std::uint8_t index) = 0;
    virtual const char* GetMemberName(std::uint8_t index) = 0;
    virtual std::uint32_t GetMemberPing(std::uint8_t) { return 0; }
    virtual std::uint8_t GetMemberFlag(std::uint8_t index) = 0;
    virtual int ShowMemberProfile(std::uint8_t) { return 1; }
    virtual bool IsMemberFriend(std::uint8_t) { return false; }
    virtual std::uint64_t GetMemberId(std::uint8_t index) = 0;
    virtual std::uint8_t GetRule() = 0;
    virtual std::uint8_t GetStageId() = 0;
    virtual std::uint8_t GetLanguage() = 0;
    virtual std::uint8_t GetMemberMax() = 0;
    virtual std::uint8_t GetExtraMap() = 0;
    virtual std::uint8_t GetFriendlyFire() = 0;
    virtual std::uint8_t GetPrivate() = 0;
    virtual int SetStageId(std::uint8_t value) = 0;
    virtual bool IsHost() = 0;
    virtual bool IsOwnIndex(std::uint8_t index) = 0;
    virtual bool QueryMemberReady(std::uint8_t) { return false; }
    bool IsIdle() const { return state_ == kTransportIdle; }
    bool IsInRoom() const { return state_ == kTransportInRoom; }
    bool IsInGame() const { return state_ == kTransportInGame; }
    std::int32_t GetState() const { return state_; }
    int GetMemberCountAgain() { return GetMemberCount(); }
    virtual void SendTo(std::uint8_t index, std::uint16_t channel, PacketBuffer* packet, bool unreliable) = 0;
    virtual void SendToAll(std::uint16_t channel, PacketBuffer* packet, bool unreliable) = 0;
    virtual PacketBuffer* Receive(std::uint16_t channel) = 0;
    virtual int RequestLeaderboard(int, std::int32_t) { return 1; }
    virtual bool IsLeaderboardIdle() { return true; }
    virtual bool GetLeaderboardEntry(LeaderboardRow*, int) { return false; }
    virtual void CancelLeaderboard() {}
    virtual void PostVersusScores(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {}
    virtual void PostCoopScore(std::int32_t, std::uint32_t, std::uint32_t) {}
    bool IsLeaderboardUploadDone() const { return (flags_ & 1u) != 0; }
    virtual bool HasTeamHud() { return false; }
    virtual void SetVoiceVolume(float) {}
    virtual void ResetTeamHud() {}
    virtual void SetTeamHudMask(std::uint32_t) {}
    virtual bool IsMuted(std::uint8_t) { return false; }
    virtual void SetMuted(std::uint8_t, bool) {}
    virtual bool IsSpeaking(std::uint8_t) { return false; }
    virtual void ShowInviteDialog() {}

protected:
    struct Listener
    {
        TransportListener function;
        void* target;
    };
    std::vector<Listener> listeners_;
    std::int32_t state_ = kTransportIdle;
    std::int32_t leaveReason_ = 0;
    std::int32_t reservedWord_ = 0;
    std::uint32_t flags_ = 1; // bit 0: leaderboard upload finished
};
