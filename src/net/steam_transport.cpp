#include "net/steam_transport.h"

#include "net/temp_text.h"

#include <algorithm>
#include <cstring>

SteamTransport::SteamTransport() : SteamTransport(SteamEvents_Get()) {}

SteamTransport::SteamTransport(SteamWrapper& steam) : steam_(steam)
{
    state_ = kTransportIdle;
    flags_ = 1;
    ClearMembers();
    steam_.LeaveLobby(); // no lobby yet: leaves nothing
    phase_ = kPhaseIdle;
}

SteamTransport::~SteamTransport()
{
    HandOverBeforeLeaving();
    // The room is left with the transport, so the other members see this user go at once.
    if (joined_ != 0)
        steam_.LeaveLobby();
    Post(kEventDestroyed, 0);
    {
        std::lock_guard guard(queueLock_);
        for (auto& queue : queues_)
        {
            for (QueuedPacket& node : queue)
                Packet_Delete(node.packet);
            queue.clear();
        }
    }
    accepted_.clear();
    members_.clear();
}

// ---- Members ----

MemberRecord* SteamTransport::FindByIndex(std::uint8_t index)
{
    for (MemberRecord& r : members_)
        if (r.index == index)
            return &r;
    return nullptr;
}

MemberRecord* SteamTransport::FindById(std::uint64_t id)
{
    for (MemberRecord& r : members_)
        if (r.userId == id)
            return &r;
    return nullptr;
}

MemberRecord* SteamTransport::HostRecord()
{
    if (hostRecordIsOwn_)
        return &own_;
    return hostRecordId_ != 0 ? FindById(hostRecordId_) : nullptr;
}

void SteamTransport::AddRecord(const MemberRecord& record)
{
    if (members_.size() >= kMaxMemberRecords)
        return;
    members_.push_back(record);
}

void SteamTransport::ClearMembers()
{
    members_.clear();
    hostRecordIsOwn_ = false;
    hostRecordId_ = 0;
}

std::string SteamTransport::PersonaOf(std::uint64_t user)
{
    return Utf8_CutBytes(steam_.GetFriendPersonaName(user), kNameBytes - 1);
}

// A member's record under the user's persona name.
MemberRecord SteamTransport::RecordOf(std::uint64_t user, std::uint8_t index, std::uint8_t flag)
{
    MemberRecord record;
    record.userId = user;
    const std::string name = PersonaOf(user);
    std::memcpy(record.name, name.c_str(), name.size() + 1);
    record.index = index;
    record.flag = flag;
    return record;
}

// ---- Phases ----

void SteamTransport::SetPhase(std::int32_t phase)
{
    switch (phase)
    {
    case kPhaseIdle:
        ClearMembers();
        steam_.LeaveLobby();
        host_ = 0;
        own_.index = kNoMemberIndex;
        break;
    case kPhaseCreating:
        ClearMembers();
        hostRecordIsOwn_ = true;
        host_ = 1;
        own_.index = 0;
        own_.flag = 255;
        break;
    case kPhaseJoining:
        ClearMembers();
        break;
    case kPhaseLeft:
        lobbyOwner_ = 0;
        ClearMembers();
        steam_.LeaveLobby();
        SetPhase(kPhaseIdle);
        break;
    case kPhaseBackInRoom:
        state_ = kTransportInRoom;
        Post(kEventBackToRoom, 0);
        break;
    default:
        break;
    }
    phase_ = phase;
}

// ---- Sending ----

void SteamTransport::SendBytes(std::uint64_t user, const std::uint8_t* bytes, std::uint32_t length, bool unreliable)
{
    if (user == 0 || length == 0)
        return;
    std::uint32_t rounded = ((length - 1) / 8) * 8;
    if (unreliable)
        bytesUnreliable_ += rounded + 52;
    else
        bytesReliable_ += rounded + 64;
    OnlineNetworking* networking = SteamNetworking();
    if (networking == nullptr)
        return;
    // A refused send is not retried: reliable traffic is the service's to deliver.
    networking->SendP2PPacket(user, bytes, length, unreliable ? kP2PSendUnreliableNoDelay : kP2PSendReliable, 0);
}

void SteamTransport::SendTo(std::uint8_t index, std::uint16_t channel, PacketBuffer* packet, bool unreliable)
{
    if (packet == nullptr || packet->data == nullptr)
        return;
    Packet_FillHeader(packet, own_.index, index, channel);
    std::uint16_t length = Packet_Length(packet);
    if (host_ != 0 || unreliable)
    {
        for (const MemberRecord& r : members_)
            if (r.index == index)
                SendBytes(r.userId, packet->data, length, unreliable);
        return;
    }
    // A member's reliable traffic goes through the host; without one it goes nowhere.
    if (MemberRecord* hostRecord = HostRecord())
        SendBytes(hostRecord->userId, packet->data, length, false);
}

void SteamTransport::SendToAll(std::uint16_t channel, PacketBuffer* packet, bool unreliable)
{
    if (packet == nullptr || packet->data == nullptr)
        return;
    Packet_FillHeader(packet, own_.index, kAllMembers, channel);
    std::uint16_t length = Packet_Length(packet);
    if (host_ != 0)
    {
        for (const MemberRecord& r : members_)
            SendBytes(r.userId, packet->data, length, unreliable);
        return;
    }
    if (MemberRecord* hostRecord = HostRecord())
        SendBytes(hostRecord->userId, packet->data, length, unreliable);
}

void SteamTransport::SendControlTo(std::uint8_t index, std::uint16_t channel, PacketBuffer* packet)
{
    SendTo(index, channel, packet, false);
    Packet_Release(packet);
}

void SteamTransport::SendControlToAll(std::uint16_t channel, PacketBuffer* packet)
{
    SendToAll(channel, packet, false);
    Packet_Release(packet);
}

// ---- Receiving ----

PacketBuffer* SteamTransport::Receive(std::uint16_t channel)
{
    if (channel >= kPacketChannelCount)
        return nullptr;
    std::lock_guard guard(queueLock_);
    for (QueuedPacket& node : queues_[channel])
        if (node.packet->taken == 0)
        {
            node.packet->taken = 1;
            return node.packet;
        }
    return nullptr;
}

std::size_t SteamTransport::QueuedCount(std::uint16_t channel)
{
    std::lock_guard guard(queueLock_);
    return channel < kPacketChannelCount ? queues_[channel].size() : 0;
}

void SteamTransport::Purge()
{
    std::lock_guard guard(queueLock_);
    for (auto& queue : queues_)
        std::erase_if(queue,
                      [](QueuedPacket& node)
                      {
                          if (node.packet->taken == 0)
                              return false;
                          Packet_Delete(node.packet);
                          return true;
                      });
}

void SteamTransport::Deliver(PacketBuffer* packet, std::uint64_t sender)
{
    std::uint16_t channel = Packet_Channel(packet);
    std::lock_guard guard(queueLock_);
    queues_[channel].push_back(QueuedPacket{packet, sender});
}

void SteamTransport::RouteBlock(const std::uint8_t* bytes, std::uint32_t length, std::uint64_t sender)
{
    // Nothing of a block is read before it is known to hold a header from someone in the room.
    if (bytes == nullptr || length < kPacketHeaderBytes || length > 0xFFFF)
        return;
    std::uint16_t channel = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    if (channel >= kPacketChannelCount)
        return;
    MemberRecord* hostRecord = HostRecord();
    bool fromHost = hostRecord != nullptr && !hostRecordIsOwn_ && hostRecord->userId == sender;
    bool fromOwner = sender != 0 && sender == lobbyOwner_;
    MemberRecord* record = FindById(sender);
    if (!fromHost && !fromOwner && record == nullptr)
        return;
    std::uint8_t source = bytes[2];
    if (record != nullptr && !fromHost && source != record->index)
        return;
    PacketBuffer* packet = Packet_NewFromBytes(bytes, static_cast<std::uint16_t>(length));
    if (packet == nullptr)
        return;
    std::uint8_t destination = bytes[3];
    if (host_ == 0)
    {
        Deliver(packet, sender);
        return;
    }
    if (destination == kAllMembers)
    {
        for (const MemberRecord& r : members_)
            if (r.index != source)
                SendBytes(r.userId, bytes, length, false);
        Deliver(packet, sender);
        return;
    }
    if (destination == own_.index)
    {
        Deliver(packet, sender);
        return;
    }
    for (const MemberRecord& r : members_)
        if (r.index == destination)
            SendBytes(r.userId, bytes, length, false);
    Packet_Delete(packet);
}

void SteamTransport::ReceivePump()
{
    OnlineNetworking* networking = SteamNetworking();
    if (networking == nullptr)
        return;
    std::uint32_t size = 0;
    while (networking->IsP2PPacketAvailable(&size, 0))
    {
        std::uint64_t sender = 0;
        std::uint32_t length = 0;
        if (size > kLargestPacketBytes || size < kPacketHeaderBytes)
        {
            // Too large or too short to be one of ours: consumed without a buffer for it.
            networking->ReadP2PPacket(nullptr, 0, &length, &sender, 0);
            continue;
        }
        scratch_.resize(size);
        if (!networking->ReadP2PPacket(scratch_.data(), size, &length, &sender, 0))
        {
            Str_FormatTemp("FAILED RECIEVE\n");
            continue;
        }
        RouteBlock(scratch_.data(), length, sender);
    }
}

// ---- Per-frame work ----

int SteamTransport::Update()
{
    Purge();
    own_.userId = steam_.GetUserId();
    if (started_ == 0)
    {
        Post(kEventStarted, 0);
        started_ = 1;
    }
    if (joined_ != 0)
    {
        ProcessMemberChanges();
        OwnerCheck();
    }
    if (host_ == 0 && joined_ != 0 && HostRecord() != nullptr &&
        static_cast<int>(members_.size()) < steam_.GetNumLobbyMembers() - 1)
    {
        PacketBuffer request;
        Packet_Init(&request, kControlMemberListRequest, kControlMessageCapacity);
        SendControlTo(HostRecord()->index, 1, &request);
    }
    RemoveDeparted();
    HandleControlQueues();
    switch (phase_)
    {
    case kPhaseCreating:
        if (steam_.GetLobbyState() == -1)
        {
            Post(kEventCreateFailed, 0);
            lobbyOwner_ = 0;
            ClearMembers();
            steam_.LeaveLobby();
            SetPhase(kPhaseIdle);
            phase_ = kPhaseLeft;
        }
        else if (steam_.GetLobbyState() == 1)
        {
            own_.userId = steam_.GetUserId();
            ownName_ = Utf8_CutBytes(steam_.GetPersonaName(), kNameBytes - 1);
            std::memcpy(own_.name, ownName_.c_str(), ownName_.size() + 1);
            steam_.SetLobbyData(kLobbyKeyIsPlaying, playing_);
            lobbyOwner_ = own_.userId;
            own_.index = 0;
            host_ = 1;
            hostRecordIsOwn_ = true;
            own_.flag = 255;
            joined_ = 1;
            state_ = kTransportInRoom;
            Post(kEventRoomCreated, 0);
            Post(kEventMemberAdded, 0);
            steam_.SetLobbyJoinable(true);
            SetPhase(kPhaseInRoom);
        }
        break;
    case kPhaseListing:
        if (steam_.GetLobbyState() == 1 && listReported_ == 0)
        {
            Post(kEventRoomListReady, 0);
            listReported_ = 1;
        }
        break;
    case kPhaseJoining:
        if (steam_.GetLobbyState() == -1)
        {
            lobbyOwner_ = 0;
            ClearMembers();
            steam_.LeaveLobby();
            SetPhase(kPhaseLeft);
            leaveReason_ = 2;
            Post(kEventJoinFailed, 0);
        }
        else if (steam_.GetLobbyState() == 1)
        {
            own_.index = kNoMemberIndex;
            host_ = 0;
            own_.userId = steam_.GetUserId();
            ownName_ = Utf8_CutBytes(steam_.GetPersonaName(), kNameBytes - 1);
            std::memcpy(own_.name, ownName_.c_str(), ownName_.size() + 1);
            lobbyOwner_ = steam_.GetLobbyOwner();
            // The welcome carries six settings; the level and member limit come from the lobby, so a
            // member that becomes host republishes what the room really has.
            RoomSettings lobby{};
            steam_.ReadListedRoom(&lobby, steam_.CurrentLobby());
            level_ = lobby.level;
            memberMax_ = lobby.memberMax;
            std::memcpy(roomName_, lobby.name, sizeof roomName_);
            joined_ = 1;
            phase_ = kPhaseInRoom;
            ReceivePump();
        }
        else
            ReceivePump();
        break;
    case kPhaseInRoom:
    case kPhaseBackInRoom:
        ReceivePump();
        break;
    default:
        break;
    }
    if ((flags_ & 1u) == 0)
    {
        steam_.StepUpload();
        if (steam_.GetUploadState() == 13 || steam_.GetUploadState() == -1)
            flags_ |= 1u;
    }
    if (leaderboardPending_ != 0)
    {
        steam_.StepDownload();
        if (steam_.GetDownloadState() == -1)
        {
            leaderboardPending_ = 0;
            Post(kEventLeaderboardFailed, 0);
        }
        else if (steam_.GetDownloadState() == 5)
        {
            leaderboardPending_ = 0;
            Post(kEventLeaderboardReady, 0);
        }
    }
    FinishHandOver();
    return 1;
}

// ---- Membership ----

void SteamTransport::ProcessMemberChanges()
{
    std::uint64_t user = 0;
    std::uint32_t change = 0;
    while (steam_.TakeLobbyChatUpdate(&user, &change))
    {
        if (change == 1)
        {
            departed_.erase(user);
            if (host_ != 0)
                MemberEntered(user);
        }
        else if (FindById(user) != nullptr)
            departed_.insert(user);
    }
}

void SteamTransport::MemberEntered(std::uint64_t user)
{
    if (FindById(user) != nullptr || members_.size() >= kMaxMemberRecords)
        return;
    std::uint32_t used = 1u << own_.index % 32;
    for (const MemberRecord& r : members_)
        used |= 1u << (r.index % 32);
    std::uint8_t index = 0;
    while (index < 32 && (used & (1u << index)) != 0)
        ++index;
    if (index >= 32)
        return;
    const MemberRecord record = RecordOf(user, index, 255);
    AddRecord(record);
    Post(kEventMemberAdded, index);
    Post(kEventMemberAnnounced, index);

    PacketBuffer welcome;
    Packet_Init(&welcome, kControlWelcome, kControlMessageCapacity);
    Packet_WriteU8(&welcome, own_.index);
    Packet_WriteU8(&welcome, own_.flag);
    Packet_WriteId(&welcome, own_.userId);
    Packet_WriteU8(&welcome, index);
    Packet_WriteU8(&welcome, 255);
    Packet_WriteId(&welcome, user);
    for (std::uint8_t b : {rule_, stageId_, language_, extraMap_, friendlyFire_, private_})
        Packet_WriteU8(&welcome, b);
    SendControlToAll(1, &welcome);
    for (const MemberRecord& r : std::vector<MemberRecord>(members_))
        SendAnnouncement(kAllMembers, r, true);
    for (const MemberRecord& r : std::vector<MemberRecord>(members_))
        if (r.userId != user)
            SendAnnouncement(r.index, record, false);
}

void SteamTransport::SendAnnouncement(std::uint8_t destination, const MemberRecord& record, bool toAll)
{
    PacketBuffer announce;
    Packet_Init(&announce, kControlAnnounce, kControlMessageCapacity);
    Packet_WriteU8(&announce, record.index);
    Packet_WriteU8(&announce, toAll ? record.flag : 255);
    Packet_WriteId(&announce, record.userId);
    if (toAll)
        SendControlToAll(1, &announce);
    else
        SendControlTo(destination, 1, &announce);
}

void SteamTransport::SendAcceptance()
{
    MemberRecord* hostRecord = HostRecord();
    if (hostRecord == nullptr)
        return;
    PacketBuffer accept;
    Packet_Init(&accept, kControlHostAccepted, kControlMessageCapacity);
    Packet_WriteId(&accept, own_.userId);
    SendControlTo(hostRecord->index, 1, &accept);
}

void SteamTransport::OwnerCheck()
{
    std::uint64_t owner = steam_.GetLobbyOwner();
    if (owner == lobbyOwner_ || owner == 0)
        return;
    std::uint64_t previous = lobbyOwner_;
    lobbyOwner_ = owner;
    Str_FormatTemp("Host Changed!");
    Post(kEventHostChanged, own_.index);
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].userId == previous)
        {
            std::uint8_t index = members_[i].index;
            Post(kEventMemberRemoved, index);
            members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
            std::erase(accepted_, previous);
            break;
        }
    if (owner != own_.userId)
    {
        if (FindById(owner) != nullptr)
        {
            hostRecordIsOwn_ = false;
            hostRecordId_ = owner;
        }
        host_ = 0;
        SendAcceptance();
    }
    else
    {
        host_ = 1;
        hostRecordIsOwn_ = true;
        // A host that vanished without naming us: run the hand-over ourselves, so the room is
        // opened and republished once the members have accepted.
        migrationActive_ = 1;
    }
}

void SteamTransport::RemoveDeparted()
{
    for (auto it = departed_.begin(); it != departed_.end();)
    {
        auto record =
            std::find_if(members_.begin(), members_.end(), [&](const MemberRecord& r) { return r.userId == *it; });
        if (record == members_.end())
        {
            ++it;
            continue;
        }
        std::uint8_t index = record->index;
        std::uint64_t user = record->userId;
        Post(kEventMemberRemoved, index);
        members_.erase(record);
        std::erase(accepted_, user);
        it = departed_.erase(it);
    }
}

// ---- Control messages ----

bool SteamTransport::SentByHostItself(const PacketBuffer* packet, std::uint64_t sender)
{
    if (sender == 0)
        return false;
    std::uint8_t source = Packet_Source(packet);
    MemberRecord* hostRecord = HostRecord();
    bool isHost = hostRecord != nullptr && !hostRecordIsOwn_ && hostRecord->userId == sender;
    if (!isHost && sender != lobbyOwner_)
        return false;
    // Relayed traffic carries the original sender's index; the host's own carries the host's.
    if (MemberRecord* record = FindById(sender))
        return source == record->index;
    return true;
}

void SteamTransport::HandleControlQueues()
{
    for (std::uint16_t channel : {std::uint16_t{1}, std::uint16_t{2}})
    {
        for (;;)
        {
            QueuedPacket node{nullptr, 0};
            {
                std::lock_guard guard(queueLock_);
                for (QueuedPacket& q : queues_[channel])
                    if (q.packet->taken == 0)
                    {
                        q.packet->taken = 1;
                        node = q;
                        break;
                    }
            }
            if (node.packet == nullptr)
                break;
            node.packet->cursor = node.packet->data + kPacketHeaderBytes;
            if (channel == 1)
                HandleChannel1(node.packet, node.sender);
            else
                HandleChannel2(node.packet, node.sender);
        }
    }
}

void SteamTransport::ApplyMemberFlag(std::uint8_t index, std::uint8_t value)
{
    if (index == own_.index)
        own_.flag = value;
    else if (MemberRecord* r = FindByIndex(index))
        r->flag = value;
}

void SteamTransport::HandleChannel1(PacketBuffer* p, std::uint64_t sender)
{
    std::uint16_t type = Packet_Type(p);
    switch (type)
    {
    case kControlMemberFlag:
    {
        std::uint8_t index = 0;
        std::uint8_t value = 0;
        if (!Packet_ReadU8(p, &index) || !Packet_ReadU8(p, &value) || index >= 32)
            return;
        if (!SentByHostItself(p, sender) && index != Packet_Source(p))
            return;
        ApplyMemberFlag(index, value);
        return;
    }
    case kControlWelcome:
    {
        std::uint8_t hostIndex = 0, hostFlag = 0, newIndex = 0, newFlag = 0;
        std::uint64_t hostId = 0, newId = 0;
        std::uint8_t settings[6] = {};
        bool ok = Packet_ReadU8(p, &hostIndex) && Packet_ReadU8(p, &hostFlag) && Packet_ReadId(p, &hostId) &&
                  Packet_ReadU8(p, &newIndex) && Packet_ReadU8(p, &newFlag) && Packet_ReadId(p, &newId);
        for (std::uint8_t& b : settings)
            ok = ok && Packet_ReadU8(p, &b);
        if (!ok || hostIndex >= 32 || newIndex >= 32 || newId != own_.userId || !SentByHostItself(p, sender))
            return;
        lobbyOwner_ = hostId;
        rule_ = settings[0];
        stageId_ = settings[1];
        language_ = settings[2];
        extraMap_ = settings[3];
        friendlyFire_ = settings[4];
        private_ = settings[5];
        own_.index = newIndex;
        own_.flag = newFlag;
        const MemberRecord record = RecordOf(hostId, hostIndex, hostFlag);
        MemberRecord* hostRecord = HostRecord();
        if (hostRecord == nullptr || hostRecordIsOwn_)
        {
            if (FindById(hostId) == nullptr)
                AddRecord(record);
            hostRecordIsOwn_ = false;
            hostRecordId_ = hostId;
        }
        else
        {
            *hostRecord = record;
            hostRecordId_ = hostId;
        }
        departed_.erase(hostId);
        state_ = kTransportInRoom;
        leaveReason_ = 0;
        Post(kEventWelcomed, 0);
        Post(kEventMemberAdded, own_.index);
        Post(kEventMemberAnnounced, hostIndex);
        return;
    }
    case kControlAnnounce:
    {
        std::uint8_t index = 0, flag = 0;
        std::uint64_t id = 0;
        if (!Packet_ReadU8(p, &index) || !Packet_ReadU8(p, &flag) || !Packet_ReadId(p, &id) || index >= 32 ||
            !SentByHostItself(p, sender))
            return;
        if (id == own_.userId || FindById(id) != nullptr)
            return;
        const MemberRecord record = RecordOf(id, index, flag);
        std::size_t before = members_.size();
        AddRecord(record);
        if (members_.size() == before)
            return;
        departed_.erase(id);
        Post(kEventMemberAdded, index);
        Post(kEventMemberAnnounced, index);
        Str_FormatTemp("Added New Player on client :: %s ", record.name);
        return;
    }
    case kControlNewHost:
    {
        std::uint64_t id = 0;
        if (!Packet_ReadId(p, &id) || !SentByHostItself(p, sender))
            return;
        Post(kEventHostChanged, own_.index);
        Str_FormatTemp("%s is new host", PersonaOf(id).c_str());
        if (id == own_.userId)
        {
            host_ = 1;
            hostRecordIsOwn_ = true;
        }
        else
        {
            if (FindById(id) != nullptr)
            {
                hostRecordIsOwn_ = false;
                hostRecordId_ = id;
            }
            SendAcceptance();
        }
        migrationActive_ = 1;
        return;
    }
    case kControlHostAccepted:
    {
        std::uint64_t id = 0;
        if (!Packet_ReadId(p, &id))
            return;
        // Only a member may accept for itself.
        MemberRecord* record = FindById(id);
        if (record == nullptr || id != sender)
            return;
        Str_FormatTemp("%s accepts you as the host", record->name);
        if (std::find(accepted_.begin(), accepted_.end(), id) == accepted_.end() && accepted_.size() < kMaxAcceptIds)
            accepted_.push_back(id);
        if (Packet_Source(p) < 32)
            record->index = Packet_Source(p);
        return;
    }
    case kControlHandOverEnded:
        if (!SentByHostItself(p, sender))
            return;
        accepted_.clear();
        Str_FormatTemp("Ending Host Migration %d", GetMemberCount());
        Post(kEventMigrationEnded, Packet_Source(p));
        migrationActive_ = 0;
        return;
    case kControlMemberListRequest:
    {
        if (host_ == 0)
            return;
        std::uint8_t requester = Packet_Source(p);
        for (const MemberRecord& r : std::vector<MemberRecord>(members_))
        {
            PacketBuffer announce;
            Packet_Init(&announce, kControlAnnounce, kControlMessageCapacity);
            Packet_WriteU8(&announce, r.index);
            Packet_WriteU8(&announce, r.flag);
            Packet_WriteId(&announce, r.userId);
            SendControlTo(requester, 1, &announce);
        }
        return;
    }
    default:
        return; // unknown control types are ignored
    }
}

void SteamTransport::HandleChannel2(PacketBuffer* p, std::uint64_t sender)
{
    std::uint16_t type = Packet_Type(p);
    switch (type)
    {
    case kSessionGameStarted:
        if (!SentByHostItself(p, sender))
            return;
        state_ = kTransportInGame;
        Post(kEventGameStarted, Packet_Source(p));
        return;
    case kSessionBackToRoom:
        if (!SentByHostItself(p, sender))
            return;
        SetPhase(kPhaseBackInRoom);
        return;
    case kSessionStageChanged:
    {
        std::uint8_t stage = 0;
        if (!Packet_ReadU8(p, &stage))
            return;
        stageId_ = stage;
        Post(kEventStageChanged, 0);
        return;
    }
    case kSessionKick:
        if (!SentByHostItself(p, sender))
            return;
        Leave();
        Post(kEventKicked, 0);
        return;
    default:
        return;
    }
}

// ---- Hand-over of the host role ----

void SteamTransport::Republish()
{
    steam_.SetHostName(ownName_.empty() ? steam_.GetPersonaName() : ownName_.c_str());
    steam_.SetLobbyData(kLobbyKeyRule, rule_);
    steam_.SetLobbyData(kLobbyKeyStageId, stageId_);
    steam_.SetLobbyData(kLobbyKeyMemberMax, memberMax_);
    steam_.SetLobbyData(kLobbyKeyLevel, level_);
    steam_.SetLobbyData(kLobbyKeyExtraMap, extraMap_);
    steam_.SetLobbyData(kLobbyKeyLanguage, language_);
}

void SteamTransport::FinishHandOver()
{
    if (migrationActive_ == 0 || host_ == 0)
        return;
    if (members_.empty())
    {
        Str_FormatTemp("No need to migrate!!!");
        Post(kEventMigrationEnded, own_.index);
        steam_.SetLobbyJoinable(true);
        Republish();
        migrationActive_ = 0;
        return;
    }
    if (accepted_.size() == members_.size())
    {
        Str_FormatTemp("Host Migration Succeeded!");
        steam_.SetLobbyJoinable(true);
        Republish();
        PacketBuffer ended;
        Packet_Init(&ended, kControlHandOverEnded, kControlMessageCapacity);
        SendControlToAll(1, &ended);
        Post(kEventMigrationEnded, own_.index);
        accepted_.clear();
        migrationActive_ = 0;
    }
}

void SteamTransport::HandOverBeforeLeaving()
{
    if (host_ == 0 || joined_ == 0 || members_.empty())
        return;
    std::uint64_t next = members_.front().userId;
    steam_.SetLobbyOwner(next);
    PacketBuffer newHost;
    Packet_Init(&newHost, kControlNewHost, kControlMessageCapacity);
    Packet_WriteId(&newHost, next);
    SendControlToAll(1, &newHost);
}

// ---- Room operations ----

int SteamTransport::CreateRoom(const RoomSettings& settings)
{
    rule_ = settings.rule;
    stageId_ = settings.stageId;
    language_ = settings.language;
    extraMap_ = settings.extraMap;
    friendlyFire_ = settings.friendlyFire;
    level_ = settings.level;
    private_ = settings.isPrivate;
    memberMax_ = settings.memberMax;
    playing_ = 0;
    std::memcpy(roomName_, settings.name, sizeof roomName_);
    steam_.CreateLobby(settings.isPrivate != 0 ? kLobbyTypeFriendsOnly : kLobbyTypePublic, settings.memberMax,
                       settings);
    SetPhase(kPhaseCreating);
    return 1;
}

int SteamTransport::RequestRoomList(const RoomFilter& filter)
{
    rule_ = filter.rule;
    stageId_ = filter.stageId;
    std::uint8_t revision = static_cast<std::uint8_t>(filter.revision & 0xFFu);
    steam_.AddStringFilter(kLobbyKeyCoop, filter.rule == 1 ? 1 : 0, kLobbyCompareEqual);
    steam_.AddStringFilter(kLobbyKeyRevision, revision, kLobbyCompareEqual);
    if ((filter.mask & 4) != 0)
        steam_.AddStringFilter(kLobbyKeyLanguage, filter.language, kLobbyCompareEqual);
    if ((filter.mask & 8) != 0)
        steam_.AddStringFilter(kLobbyKeyExtraMap, filter.extraMap, kLobbyCompareEqualOrLess);
    if ((filter.mask & 1) != 0)
        steam_.AddStringFilter(kLobbyKeyRule, filter.rule, kLobbyCompareEqual);
    if ((filter.mask & 2) != 0)
        steam_.AddStringFilter(kLobbyKeyStageId, filter.stageId, kLobbyCompareEqual);
    steam_.RequestLobbyList();
    SetPhase(kPhaseListing);
    listReported_ = 0;
    listedIndex_ = -1;
    return 1;
}

int SteamTransport::JoinListedRoom(std::uint32_t listIndex, const JoinBufferSettings& buffers)
{
    return JoinRoom(steam_.GetLobbyByIndex(static_cast<int>(listIndex)), buffers);
}

int SteamTransport::JoinRoom(std::uint64_t lobbyId, const JoinBufferSettings&)
{
    steam_.JoinLobby(lobbyId);
    ClearMembers();
    SetPhase(kPhaseJoining);
    return 1;
}

int SteamTransport::Leave()
{
    HandOverBeforeLeaving();
    lobbyOwner_ = 0;
    ClearMembers();
    steam_.LeaveLobby();
    SetPhase(kPhaseIdle);
    phase_ = kPhaseLeft;
    joined_ = 0;
    migrationActive_ = 0;
    accepted_.clear();
    departed_.clear();
    state_ = kTransportIdle;
    Post(kEventMemberRemoved, own_.index);
    Post(kEventLeftRoom, own_.index);
    return 1;
}

// A create, list or join given up before a room was entered: the lobby is left and the caller told
// through `event`.
int SteamTransport::AbandonLobby(std::int32_t event)
{
    ClearMembers();
    steam_.LeaveLobby();
    host_ = 0;
    own_.index = kNoMemberIndex;
    phase_ = kPhaseIdle;
    Post(event, 0);
    return 1;
}

int SteamTransport::CancelCreate()
{
    return AbandonLobby(kEventCreateFailed);
}

int SteamTransport::CancelList()
{
    return AbandonLobby(kEventListCancelled);
}

int SteamTransport::CancelJoin()
{
    return AbandonLobby(kEventJoinFailed);
}

int SteamTransport::StartGame()
{
    if (host_ == 0 || state_ != kTransportInRoom)
        return 1;
    playing_ = 1;
    steam_.SetLobbyData(kLobbyKeyIsPlaying, 1);
    for (const MemberRecord& r : std::vector<MemberRecord>(members_))
    {
        PacketBuffer start;
        Packet_Init(&start, kSessionGameStarted, kControlMessageCapacity);
        SendControlTo(r.index, 2, &start);
    }
    state_ = kTransportInGame;
    Post(kEventGameStarted, own_.index);
    return 1;
}

int SteamTransport::MarkGameStarted()
{
    if (state_ != kTransportInRoom)
        return 1;
    playing_ = 1;
    steam_.SetLobbyData(kLobbyKeyIsPlaying, 1);
    state_ = kTransportInGame;
    Post(kEventGameStarted, own_.index);
    return 1;
}

int SteamTransport::KickMember(std::uint8_t index)
{
    if (host_ == 0 || !IsMemberIndex(index) || index == own_.index)
        return 1;
    PacketBuffer kick;
    Packet_Init(&kick, kSessionKick, kControlMessageCapacity);
    SendControlTo(index, 2, &kick);
    return 1;
}

int SteamTransport::ReturnToRoom()
{
    if (host_ == 0 || state_ != kTransportInGame)
        return 1;
    PacketBuffer back;
    Packet_Init(&back, kSessionBackToRoom, kControlMessageCapacity);
    SendControlToAll(2, &back);
    // The room is back in its lobby: advertise it as not playing.
    playing_ = 0;
    steam_.SetLobbyData(kLobbyKeyIsPlaying, 0);
    SetPhase(kPhaseBackInRoom);
    return 1;
}

int SteamTransport::EndGame()
{
    if (state_ != kTransportInGame)
        return 1;
    playing_ = 0;
    if (host_ != 0)
        steam_.SetLobbyData(kLobbyKeyIsPlaying, 0);
    state_ = kTransportInRoom;
    Post(kEventBackToRoom, own_.index);
    return 1;
}

int SteamTransport::SetMemberFlag(std::uint8_t index, std::uint8_t value)
{
    PacketBuffer flag;
    Packet_Init(&flag, kControlMemberFlag, kControlMessageCapacity);
    Packet_WriteU8(&flag, index);
    Packet_WriteU8(&flag, value);
    SendControlToAll(1, &flag);
    ApplyMemberFlag(index, value);
    Post(kEventMemberFlagChanged, 0);
    return 1;
}

int SteamTransport::SetLocked(bool locked)
{
    steam_.SetLobbyJoinable(!locked);
    return 1;
}

int SteamTransport::SetStageId(std::uint8_t value)
{
    stageId_ = value;
    steam_.SetLobbyData(kLobbyKeyStageId, value);
    PacketBuffer stage;
    Packet_Init(&stage, kSessionStageChanged, kControlMessageCapacity);
    Packet_WriteU8(&stage, value);
    SendControlToAll(2, &stage);
    Post(kEventStageChanged, 0);
    return 1;
}

int SteamTransport::SetRoomLevel(std::uint8_t value)
{
    level_ = value;
    steam_.SetLobbyData(kLobbyKeyLevel, value);
    return 1;
}

// ---- Queries ----

bool SteamTransport::IsOnline()
{
    int& counter = steam_.OnlineCheckCounter();
    if (++counter < 30)
        return true;
    counter = 0;
    OnlineUser* user = SteamUser();
    bool online = user != nullptr && user->BLoggedOn() && steam_.GetFriendCount() >= 0;
    counter = 0;
    return online;
}

std::uint8_t SteamTransport::GetHostIndex()
{
    if (host_ != 0)
        return own_.index;
    MemberRecord* hostRecord = HostRecord();
    return hostRecord != nullptr ? hostRecord->index : kNoMemberIndex;
}

const char* SteamTransport::GetOwnName()
{
    ownName_ = Utf8_CutBytes(steam_.GetPersonaName(), kNameBytes - 1);
    return ownName_.c_str();
}

const RoomSettings& SteamTransport::Listed(int index)
{
    if (index != listedIndex_)
    {
        steam_.ReadListedRoom(&listed_, steam_.GetLobbyByIndex(index));
        listedIndex_ = index;
    }
    return listed_;
}

const char16_t* SteamTransport::GetListedRoomName(int index)
{
    std::memcpy(listedName_, Listed(index).name, sizeof listedName_);
    return listedName_;
}

const char* SteamTransport::GetListedHostName(int index)
{
    std::string name =
        Utf8_CutBytes(steam_.GetLobbyHostName(steam_.GetLobbyByIndex(index)).c_str(), sizeof listedHost_ - 1);
    std::memcpy(listedHost_, name.c_str(), name.size() + 1);
    return listedHost_;
}

int SteamTransport::GetListedMemberCount(int index)
{
    return steam_.GetNumLobbyMembers(steam_.GetLobbyByIndex(index));
}

std::uint64_t SteamTransport::GetListedOwner(int index)
{
    return steam_.GetLobbyOwner(steam_.GetLobbyByIndex(index));
}

int SteamTransport::GetListedIsPlaying(int index)
{
    return steam_.GetLobbyIsPlaying(steam_.GetLobbyByIndex(index));
}

int SteamTransport::CountUsedIndexes()
{
    int count = 0;
    for (int i = 0; i < GetMemberCount(); ++i)
        if (IsMemberIndex(static_cast<std::uint8_t>(i)))
            ++count;
    return count;
}

bool SteamTransport::IsMemberIndex(std::uint8_t index)
{
    return index == own_.index || FindByIndex(index) != nullptr;
}

const char* SteamTransport::GetMemberName(std::uint8_t index)
{
    if (index == own_.index && own_.index != kNoMemberIndex)
        return own_.name;
    MemberRecord* r = FindByIndex(index);
    return r != nullptr ? r->name : "";
}

std::uint8_t SteamTransport::GetMemberFlag(std::uint8_t index)
{
    if (index == own_.index && own_.index != kNoMemberIndex)
        return own_.flag;
    MemberRecord* r = FindByIndex(index);
    return r != nullptr ? r->flag : 255;
}

bool SteamTransport::IsMemberFriend(std::uint8_t index)
{
    if (index == own_.index)
        return true;
    MemberRecord* r = FindByIndex(index);
    return r != nullptr && steam_.IsFriend(r->userId);
}

std::uint64_t SteamTransport::GetMemberId(std::uint8_t index)
{
    if (index == own_.index && own_.index != kNoMemberIndex)
        return own_.userId;
    MemberRecord* r = FindByIndex(index);
    return r != nullptr ? r->userId : 0;
}

// ---- Leaderboards ----

int SteamTransport::RequestLeaderboard(int kind, std::int32_t centre)
{
    if (kind >= 0 && kind <= 2)
        steam_.RequestLeaderboardDownload(kind, centre);
    leaderboardPending_ = 1;
    return 1;
}

bool SteamTransport::GetLeaderboardEntry(LeaderboardRow* out, int index)
{
    Post(kEventLeaderboardEntryRead, 0);
    std::memset(entryName_, 0, sizeof entryName_);
    if (out == nullptr || index < 0 || index >= steam_.GetEntryCount())
        return false;
    SteamLeaderboardEntry e = steam_.GetEntry(index);
    std::string name = Utf8_CutBytes(steam_.GetFriendPersonaName(e.userId), 18);
    std::memcpy(entryName_, name.c_str(), name.size() + 1);
    out->globalRank = e.globalRank;
    out->score = e.details[0];
    out->detail2 = e.details[1];
    out->detail3 = e.details[2];
    out->kills = e.details[3];
    out->deaths = e.details[4];
    out->killDeathRatio = e.killDeathRatio;
    out->name = entryName_;
    out->userId = e.userId;
    return true;
}

void SteamTransport::PostVersusScores(std::int32_t score, std::int32_t value, std::uint32_t kills, std::uint32_t deaths)
{
    flags_ &= ~1u;
    SteamUploadRequest& r = steam_.UploadRequest();
    r = SteamUploadRequest{};
    r.details[0] = score;
    r.details[1] = value;
    r.details[3] = static_cast<std::int32_t>(kills);
    r.details[4] = static_cast<std::int32_t>(deaths);
    float ratio = deaths == 0 ? static_cast<float>(kills) : static_cast<float>(kills) / static_cast<float>(deaths);
    std::memcpy(&r.details[5], &ratio, sizeof ratio);
    r.kind = 0;
    r.state = 1;
}

void SteamTransport::PostCoopScore(std::int32_t score, std::uint32_t a, std::uint32_t b)
{
    flags_ &= ~1u;
    SteamUploadRequest& r = steam_.UploadRequest();
    r = SteamUploadRequest{};
    r.details[0] = score;
    r.details[1] = static_cast<std::int32_t>(a);
    r.details[2] = static_cast<std::int32_t>(b);
    r.kind = 1;
    r.state = 9;
}

void SteamTransport::EnterRoomForReplay(std::uint64_t ownId, std::uint8_t ownIndex, bool host, std::uint64_t lobbyOwner,
                                        const std::vector<MemberRecord>& members)
{
    ClearMembers();
    for (const MemberRecord& r : members)
        AddRecord(r);
    own_.userId = ownId;
    own_.index = ownIndex;
    host_ = host ? 1 : 0;
    lobbyOwner_ = lobbyOwner;
    hostRecordIsOwn_ = host;
    hostRecordId_ = host ? 0 : lobbyOwner;
    joined_ = 1;
    state_ = kTransportInRoom;
    phase_ = kPhaseInRoom;
}
