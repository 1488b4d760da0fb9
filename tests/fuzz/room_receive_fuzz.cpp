// The room transport's receive path takes blocks from other programs: any block must be dropped or
// obeyed without a crash or a read past it, with the control messages of channels 1 and 2 read too.
// Input: byte 0 picks host or member; then blocks of [length u8][sender u8][bytes].
#include "net/steam_transport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr std::uint64_t kUsers[] = {0x1100001000000001ull, 0x1100001000000002ull, 0x1100001000000003ull,
                                    0x1100001000000004ull};

MemberRecord FuzzRecord(std::uint64_t id, std::uint8_t index)
{
    MemberRecord r;
    r.userId = id;
    r.index = index;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static SteamWrapper* wrapper = new SteamWrapper; // never started: nothing leaves the process
    SteamTransport transport(*wrapper);
    bool host = (data[0] & 1) != 0;
    transport.EnterRoomForReplay(host ? kUsers[0] : kUsers[1], host ? 0 : 1, host, kUsers[0],
                                 host ? std::vector<MemberRecord>{FuzzRecord(kUsers[1], 1), FuzzRecord(kUsers[2], 2)}
                                      : std::vector<MemberRecord>{FuzzRecord(kUsers[0], 0), FuzzRecord(kUsers[2], 2)});
    std::size_t at = 1;
    while (at + 2 <= size)
    {
        std::size_t length = data[at];
        std::uint64_t sender = kUsers[data[at + 1] % 4];
        at += 2;
        if (length > size - at)
            length = size - at;
        // An exact copy, so a read past the block is caught.
        std::vector<std::uint8_t> block(data + at, data + at + length);
        transport.RouteBlock(block.empty() ? nullptr : block.data(), static_cast<std::uint32_t>(block.size()), sender);
        at += length;
        transport.HandleControlQueues();
        for (std::uint16_t channel = 0; channel < kPacketChannelCount; ++channel)
            while (PacketBuffer* p = transport.Receive(channel))
                if (Packet_Channel(p) != channel || p->size < kPacketHeaderBytes)
                    std::abort();
        if (transport.GetMemberCount() > static_cast<int>(kMaxMemberRecords))
            std::abort();
        transport.Update();
    }
    return 0;
}
