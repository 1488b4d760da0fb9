// The session transport over the online service: a room is a lobby, members are its users, packets
// travel peer to peer and the host relays the members' reliable traffic. The transport's own control
// protocol (channel 1: member bookkeeping, welcome, hand-over of the host role; channel 2: game start
// and stop, stage, kick) is read inside Update and never reaches the game.
//
//   SteamTransport transport;                        // or SteamTransport(wrapper) for a second user
//   transport.AddListener(&OnEvent, owner);
//   transport.CreateRoom(settings);                  // RoomCreated / CreateFailed from a later Update
//   each frame: SteamEvents_Get().RunCallbacks(); transport.Update(); ... transport.Receive(3) ...
//
// Thread contract: Update, the room operations and the queries on the main thread (or the thread that
// owns the wrapper); Receive from any thread (the queues lock). A packet from Receive stays valid until
// the next Update.
#pragma once

#include "net/session_transport.h"
#include "net/steam_wrapper.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

inline constexpr std::uint32_t kLargestPacketBytes = kGameMessageCapacity;
inline constexpr std::size_t kMaxMemberRecords = 16;
inline constexpr std::size_t kMaxAcceptIds = 16;
inline constexpr int kNameBytes = 50;

enum TransportPhase : std::int32_t
{
    kPhaseIdle = 0,
    kPhaseCreating = 1,
    kPhaseListing = 2,
    kPhaseJoining = 3,
    kPhaseLeft = 5,
    kPhaseInRoom = 4096,
    kPhaseBackInRoom = 4102,
};

// Channel 1 (transport control) and channel 2 (session control) message types.
enum ControlMessage : std::uint16_t
{
    kControlMemberFlag = 8,
    kControlWelcome = 9,
    kControlAnnounce = 11,
    kControlNewHost = 13,
    kControlHostAccepted = 14,
    kControlHandOverEnded = 15,
    kControlMemberListRequest = 16,
    kSessionGameStarted = 7,
    kSessionBackToRoom = 8,
    kSessionStageChanged = 11,
    kSessionKick = 13,
};

struct MemberRecord
{
    std::uint64_t userId = 0;
    char name[kNameBytes] = {};
    std::uint8_t index = kNoMemberIndex;
    std::uint8_t flag = 255;
};

class SteamTransport : public SessionTransport
{
public:
    SteamTransport();
    explicit SteamTransport(SteamWrapper& steam);
    ~SteamTransport() override;

    int Update() override;
    bool IsOnline() override;
    int CreateRoom(const RoomSettings& settings) override;
    int RequestRoomList(const RoomFilter& filter) override;
    int JoinListedRoom(std::uint32_t listIndex, const JoinBufferSettings& buffers) override;
    int JoinRoom(std::uint64_t lobbyId, const JoinBufferSettings& buffers) override;
    int Leave() override;
    int StartGame() override;
    int MarkGameStarted() override;
    int KickMember(std::uint8_t index) override;
    int ReturnToRoom() override;
    int EndGame() override;
    int SetMemberFlag(std::uint8_t index, std::uint8_t value) override;
    int SetLocked(bool locked) override;
    int CancelCreate() override;
    int CancelList() override;
    int CancelJoin() override;

    std::uint8_t GetOwnIndex() override { return own_.index; }
    std::uint8_t GetHostIndex() override;
    const char* GetOwnName() override;
    int GetFriendCount() override { return steam_.GetFriendCount(); }
    const char* GetFriendName(int index) override { return steam_.GetFriendName(index); }
    int GetListedRoomCount() override { return steam_.GetLobbiesFound(); }
    const char16_t* GetListedRoomName(int index) override;
    const char* GetListedHostName(int index) override;
    std::uint8_t GetListedRule(int index) override { return Listed(index).rule; }
    std::uint8_t GetListedStageId(int index) override { return Listed(index).stageId; }
    std::uint8_t GetListedLanguage(int index) override { return Listed(index).language; }
    std::uint8_t GetListedMemberMax(int index) override { return Listed(index).memberMax; }
    int GetListedMemberCount(int index) override;
    std::uint8_t GetListedExtraMap(int index) override { return Listed(index).extraMap; }
    std::uint8_t GetListedFriendlyFire(int index) override { return Listed(index).friendlyFire; }
    std::uint8_t GetListedLevel(int index) override { return Listed(index).level; }
    int SetRoomLevel(std::uint8_t value) override;
    std::uint64_t GetListedOwner(int index) override;
    int GetListedIsPlaying(int index) override;
    int GetMemberCount() override { return static_cast<int>(members_.size()); }
    int CountUsedIndexes() override;
    bool IsMemberIndex(std::uint8_t index) override;
    const char* GetMemberName(std::uint8_t index) override;
    std::uint8_t GetMemberFlag(std::uint8_t index) override;
    bool IsMemberFriend(std::uint8_t index) override;
    std::uint64_t GetMemberId(std::uint8_t index) override;
    std::uint8_t GetRule() override { return rule_; }
    std::uint8_t GetStageId() override { return stageId_; }
    std::uint8_t GetLanguage() override { return language_; }
    std::uint8_t GetMemberMax() override { return memberMax_; }
    std::uint8_t GetExtraMap() override { return extraMap_; }
    std::uint8_t GetFriendlyFire() override { return friendlyFire_; }
    std::uint8_t GetPrivate() override { return private_; }
    int SetStageId(std::uint8_t value) override;
    bool IsHost() override { return host_ != 0; }
    bool IsOwnIndex(std::uint8_t index) override { return index == own_.index; }
    void SendTo(std::uint8_t index, std::uint16_t channel, PacketBuffer* packet, bool unreliable) override;
    void SendToAll(std::uint16_t channel, PacketBuffer* packet, bool unreliable) override;
    PacketBuffer* Receive(std::uint16_t channel) override;
    int RequestLeaderboard(int kind, std::int32_t centre) override;
    bool IsLeaderboardIdle() override { return leaderboardPending_ == 0; }
    bool GetLeaderboardEntry(LeaderboardRow* out, int index) override;
    void PostVersusScores(std::int32_t score, std::int32_t value, std::uint32_t kills, std::uint32_t deaths) override;
    void PostCoopScore(std::int32_t score, std::uint32_t a, std::uint32_t b) override;
    void ShowInviteDialog() override { steam_.ShowInviteDialog(); }

    // Inspection for the lobby object's owner and tests.
    std::int32_t Phase() const { return phase_; }
    bool MigrationActive() const { return migrationActive_ != 0; }
    const std::vector<MemberRecord>& Members() const { return members_; }
    std::size_t AcceptCount() const { return accepted_.size(); }
    std::size_t QueuedCount(std::uint16_t channel);
    std::uint32_t BytesSentReliable() const { return bytesReliable_; }
    std::uint32_t BytesSentUnreliable() const { return bytesUnreliable_; }
    std::uint8_t Playing() const { return playing_; }
    SteamWrapper& Wrapper() { return steam_; }

    // The receive path for one block from a user, as the pump feeds it (tests and fuzzing feed it
    // directly).
    void RouteBlock(const std::uint8_t* bytes, std::uint32_t length, std::uint64_t sender);
    // Reads and obeys every queued packet of channels 1 and 2.
    void HandleControlQueues();
    // Puts the transport in a room as joining or creating one leaves it, without the service, so
    // recorded traffic can be replayed into the receive path (tests, fuzzing). The host record is
    // the own record for a host, else the record of `lobbyOwner`.
    void EnterRoomForReplay(std::uint64_t ownId, std::uint8_t ownIndex, bool host, std::uint64_t lobbyOwner,
                            const std::vector<MemberRecord>& members);

private:
    struct QueuedPacket
    {
        PacketBuffer* packet;
        std::uint64_t sender;
    };

    void SetPhase(std::int32_t phase);
    void ClearMembers();
    int AbandonLobby(std::int32_t event);
    void ReceivePump();
    void Deliver(PacketBuffer* packet, std::uint64_t sender);
    void Purge();
    void SendBytes(std::uint64_t user, const std::uint8_t* bytes, std::uint32_t length, bool unreliable);
    void SendControlTo(std::uint8_t index, std::uint16_t channel, PacketBuffer* packet);
    void SendControlToAll(std::uint16_t channel, PacketBuffer* packet);
    void ProcessMemberChanges();
    void MemberEntered(std::uint64_t user);
    void OwnerCheck();
    void RemoveDeparted();
    void HandleChannel1(PacketBuffer* packet, std::uint64_t sender);
    void HandleChannel2(PacketBuffer* packet, std::uint64_t sender);
    bool SentByHostItself(const PacketBuffer* packet, std::uint64_t sender);
    void ApplyMemberFlag(std::uint8_t index, std::uint8_t value);
    void FinishHandOver();
    void Republish();
    void HandOverBeforeLeaving();
    void SendAnnouncement(std::uint8_t destination, const MemberRecord& record, bool toAll);
    void SendAcceptance();
    MemberRecord* FindByIndex(std::uint8_t index);
    MemberRecord* FindById(std::uint64_t id);
    MemberRecord* HostRecord();
    void AddRecord(const MemberRecord& record);
    std::string PersonaOf(std::uint64_t user);
    MemberRecord RecordOf(std::uint64_t user, std::uint8_t index, std::uint8_t flag);
    const RoomSettings& Listed(int index);

    SteamWrapper& steam_;
    std::mutex queueLock_;
    std::deque<QueuedPacket> queues_[kPacketChannelCount];
    MemberRecord own_;
    std::uint8_t host_ = 0;
    bool hostRecordIsOwn_ = false;
    std::uint64_t hostRecordId_ = 0; // the host's member record, by user id; 0 none
    std::vector<MemberRecord> members_;
    std::vector<std::uint64_t> accepted_;
    std::uint8_t leaderboardPending_ = 0;
    std::int32_t phase_ = kPhaseIdle;
    std::uint8_t rule_ = 255, stageId_ = 255, language_ = 255, extraMap_ = 0, friendlyFire_ = 0, level_ = 0,
                 private_ = 0, playing_ = 0, memberMax_ = 0;
    char16_t roomName_[kRoomNameUnits] = {};
    std::uint8_t joined_ = 0;
    std::uint8_t started_ = 0;
    std::uint8_t listReported_ = 0;
    std::uint8_t migrationActive_ = 0;
    std::set<std::uint64_t> departed_; // users that left and whose record is still to be removed
    std::uint32_t bytesReliable_ = 0;
    std::uint32_t bytesUnreliable_ = 0;
    std::uint64_t lobbyOwner_ = 0;
    std::vector<std::uint8_t> scratch_;
    RoomSettings listed_{};
    int listedIndex_ = -1;
    char16_t listedName_[kRoomNameUnits] = {};
    char listedHost_[64] = {};
    char entryName_[kNameBytes] = {};
    std::string ownName_;
};
