// The buffer every network message is built in and received into: an owned block with a cursor.
// Bytes 0-5 are the transport header (total length, source index, destination index, channel), 6-7
// the message type, the payload follows; every multi-byte field is big-endian except 64-bit ids.
//
//   PacketBuffer p;
//   Packet_Init(&p, 12, 128);                       // type 12, capacity 128, cursor at byte 8
//   Packet_WriteU8(&p, index); Packet_WriteId(&p, userId);
//   Packet_FillHeader(&p, ownIndex, 255, 1);        // the transport does this at send time
//   Packet_Release(&p);
//
//   PacketBuffer* r = Packet_NewFromBytes(bytes, n); // received: exactly n bytes, n >= 8 checked by caller
//   std::uint8_t v; if (!Packet_ReadU8(r, &v)) ...  // every read is bounded by the block
//
// Writes past the capacity are refused (the packet is marked overflowed and sends nothing more).
// Thread contract: a packet is used by one thread at a time.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kPacketHeaderBytes = 8; // header and message type
inline constexpr std::uint16_t kGameMessageCapacity = 1024;
inline constexpr std::uint16_t kControlMessageCapacity = 128;
inline constexpr int kPacketChannelCount = 6;

struct PacketBuffer
{
    std::uint8_t* data = nullptr;
    std::uint8_t* cursor = nullptr;
    std::uint16_t size = 0;
    std::int32_t reserved = -1;
    std::uint8_t taken = 0;
    std::uint8_t reservedByte = 0;
    std::uint8_t overflowed = 0; // a write or read went past the block; nothing was written or read
};

PacketBuffer* Packet_Init(PacketBuffer* packet, std::uint16_t messageType, std::uint16_t capacity);
// Copies `length` received bytes; a length below 8 makes an empty packet (data null) and false.
bool Packet_FromBytes(PacketBuffer* packet, const std::uint8_t* bytes, std::uint16_t length);
// A heap packet with its block, as the receiving transport keeps them; null when length < 8.
PacketBuffer* Packet_NewFromBytes(const std::uint8_t* bytes, std::uint16_t length);
void Packet_Release(PacketBuffer* packet);
// Frees a packet made by Packet_NewFromBytes together with its block.
void Packet_Delete(PacketBuffer* packet);

std::uint16_t Packet_Type(const PacketBuffer* packet);
std::uint16_t Packet_Length(const PacketBuffer* packet); // cursor - data
std::uint8_t Packet_Source(const PacketBuffer* packet);
std::uint8_t Packet_Destination(const PacketBuffer* packet);
std::uint16_t Packet_Channel(const PacketBuffer* packet);
void Packet_FillHeader(PacketBuffer* packet, std::uint8_t source, std::uint8_t destination, std::uint16_t channel);

bool Packet_WriteU8(PacketBuffer* packet, std::uint8_t value);
bool Packet_WriteU16(PacketBuffer* packet, std::uint16_t value);
bool Packet_WriteBytes(PacketBuffer* packet, const void* bytes, std::uint16_t count);
// u16 count 8, then the 8 bytes least significant first.
bool Packet_WriteId(PacketBuffer* packet, std::uint64_t id);

// Reads are bounded by the block (size bytes for a received packet, the capacity for a built one).
bool Packet_ReadU8(PacketBuffer* packet, std::uint8_t* value);
bool Packet_ReadU16(PacketBuffer* packet, std::uint16_t* value);
// A count other than 8 is refused: nothing is copied and the cursor stays.
bool Packet_ReadId(PacketBuffer* packet, std::uint64_t* id);
std::uint16_t Packet_Remaining(const PacketBuffer* packet);
