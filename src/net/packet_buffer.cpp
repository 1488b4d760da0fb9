#include "net/packet_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace packetbuffer
{

// Blocks are 16-byte aligned, rounded up to whole 16-byte units.
std::uint8_t* TakeBlock(std::uint16_t size)
{
    std::size_t rounded = (static_cast<std::size_t>(size) + 15u) & ~std::size_t{15};
    if (rounded == 0)
        rounded = 16;
    return static_cast<std::uint8_t*>(std::aligned_alloc(16, rounded));
}

void Reset(PacketBuffer* packet)
{
    packet->data = nullptr;
    packet->cursor = nullptr;
    packet->size = 0;
    packet->reserved = -1;
    packet->taken = 0;
    packet->reservedByte = 0;
    packet->overflowed = 0;
}

bool Fits(PacketBuffer* packet, std::size_t count)
{
    if (packet->data == nullptr || packet->cursor + count > packet->data + packet->size ||
        packet->cursor < packet->data)
    {
        packet->overflowed = 1;
        return false;
    }
    return true;
}

} // namespace packetbuffer

PacketBuffer* Packet_Init(PacketBuffer* packet, std::uint16_t messageType, std::uint16_t capacity)
{
    packetbuffer::Reset(packet);
    if (capacity < kPacketHeaderBytes)
        capacity = kPacketHeaderBytes;
    packet->data = packetbuffer::TakeBlock(capacity);
    if (packet->data == nullptr)
        throw std::bad_alloc();
    packet->size = capacity;
    std::memset(packet->data, 0, capacity);
    packet->data[6] = static_cast<std::uint8_t>(messageType >> 8);
    packet->data[7] = static_cast<std::uint8_t>(messageType);
    packet->cursor = packet->data + kPacketHeaderBytes;
    return packet;
}

bool Packet_FromBytes(PacketBuffer* packet, const std::uint8_t* bytes, std::uint16_t length)
{
    packetbuffer::Reset(packet);
    if (bytes == nullptr || length < kPacketHeaderBytes)
        return false;
    packet->data = packetbuffer::TakeBlock(length);
    if (packet->data == nullptr)
        throw std::bad_alloc();
    std::memcpy(packet->data, bytes, length);
    packet->size = length;
    packet->cursor = packet->data + kPacketHeaderBytes;
    return true;
}

PacketBuffer* Packet_NewFromBytes(const std::uint8_t* bytes, std::uint16_t length)
{
    if (bytes == nullptr || length < kPacketHeaderBytes)
        return nullptr;
    auto* packet = new PacketBuffer;
    Packet_FromBytes(packet, bytes, length);
    return packet;
}

void Packet_Release(PacketBuffer* packet)
{
    if (packet == nullptr)
        return;
    std::free(packet->data);
    packetbuffer::Reset(packet);
}

void Packet_Delete(PacketBuffer* packet)
{
    Packet_Release(packet);
    delete packet;
}

std::uint16_t Packet_Type(const PacketBuffer* packet)
{
    if (packet->data == nullptr || packet->size < kPacketHeaderBytes)
        return 0;
    return static_cast<std::uint16_t>(packet->data[6] << 8 | packet->data[7]);
}

std::uint16_t Packet_Length(const PacketBuffer* packet)
{
    return packet->data == nullptr ? 0 : static_cast<std::uint16_t>(packet->cursor - packet->data);
}

std::uint8_t Packet_Source(const PacketBuffer* packet)
{
    return packet->data == nullptr ? 255 : packet->data[2];
}

std::uint8_t Packet_Destination(const PacketBuffer* packet)
{
    return packet->data == nullptr ? 255 : packet->data[3];
}

std::uint16_t Packet_Channel(const PacketBuffer* packet)
{
    return packet->data == nullptr ? 0xFFFF : static_cast<std::uint16_t>(packet->data[4] << 8 | packet->data[5]);
}

void Packet_FillHeader(PacketBuffer* packet, std::uint8_t source, std::uint8_t destination, std::uint16_t channel)
{
    if (packet->data == nullptr)
        return;
    std::uint16_t length = Packet_Length(packet);
    packet->data[0] = static_cast<std::uint8_t>(length >> 8);
    packet->data[1] = static_cast<std::uint8_t>(length);
    packet->data[2] = source;
    packet->data[3] = destination;
    packet->data[4] = static_cast<std::uint8_t>(channel >> 8);
    packet->data[5] = static_cast<std::uint8_t>(channel);
}

bool Packet_WriteU8(PacketBuffer* packet, std::uint8_t value)
{
    if (!packetbuffer::Fits(packet, 1))
        return false;
    *packet->cursor++ = value;
    return true;
}

bool Packet_WriteU16(PacketBuffer* packet, std::uint16_t value)
{
    if (!packetbuffer::Fits(packet, 2))
        return false;
    *packet->cursor++ = static_cast<std::uint8_t>(value >> 8);
    *packet->cursor++ = static_cast<std::uint8_t>(value);
    return true;
}

bool Packet_WriteBytes(PacketBuffer* packet, const void* bytes, std::uint16_t count)
{
    if (!packetbuffer::Fits(packet, count))
        return false;
    if (count != 0)
        std::memcpy(packet->cursor, bytes, count);
    packet->cursor += count;
    return true;
}

bool Packet_WriteId(PacketBuffer* packet, std::uint64_t id)
{
    if (!packetbuffer::Fits(packet, 10))
        return false;
    Packet_WriteU16(packet, 8);
    for (int i = 0; i < 8; ++i)
        *packet->cursor++ = static_cast<std::uint8_t>(id >> (8 * i));
    return true;
}

bool Packet_ReadU8(PacketBuffer* packet, std::uint8_t* value)
{
    if (!packetbuffer::Fits(packet, 1))
        return false;
    *value = *packet->cursor++;
    return true;
}

bool Packet_ReadU16(PacketBuffer* packet, std::uint16_t* value)
{
    if (!packetbuffer::Fits(packet, 2))
        return false;
    *value = static_cast<std::uint16_t>(packet->cursor[0] << 8 | packet->cursor[1]);
    packet->cursor += 2;
    return true;
}

bool Packet_ReadId(PacketBuffer* packet, std::uint64_t* id)
{
    if (!packetbuffer::Fits(packet, 2))
        return false;
    std::uint16_t count = static_cast<std::uint16_t>(packet->cursor[0] << 8 | packet->cursor[1]);
    if (count != 8)
    {
        packet->overflowed = 1;
        return false;
    }
    if (!packetbuffer::Fits(packet, 10))
        return false;
    packet->cursor += 2;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(*packet->cursor++) << (8 * i);
    *id = value;
    return true;
}

std::uint16_t Packet_Remaining(const PacketBuffer* packet)
{
    if (packet->data == nullptr || packet->cursor > packet->data + packet->size)
        return 0;
    return static_cast<std::uint16_t>(packet->data + packet->size - packet->cursor);
}
