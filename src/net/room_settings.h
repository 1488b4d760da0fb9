// The records a room is created, listed and searched with, and the UTF-8 forms of its texts.
//
//   RoomSettings s{}; RoomName_FromUtf8("Friday night", s.name);
//   std::string published = RoomName_ToUtf8(s.name);   // what the lobby's ROOM_NAME holds
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kRoomNameUnits = 32;

struct RoomSettings
{
    char16_t name[kRoomNameUnits]; // zero-terminated
    std::uint32_t revision;        // only the low byte is published and filtered on
    std::uint8_t rule;
    std::uint8_t stageId;
    std::uint8_t language;
    std::uint8_t memberMax;
    std::uint8_t extraMap;
    std::uint8_t friendlyFire;
    std::uint8_t level;
    std::uint8_t isPrivate; // non-zero: friends only
    std::uint32_t spare;
};

struct RoomFilter
{
    std::uint32_t revision;
    std::uint8_t rule;
    std::uint8_t stageId;
    std::uint8_t language;
    std::uint8_t extraMap;
    std::uint8_t mask; // bit 0 rule, bit 1 stage id, bit 2 language, bit 3 extra map
};

// Both triples {0, 1024, 0.1} as the lobby passes them; the transport does not read them.
struct JoinBufferSettings
{
    std::int32_t first;
    std::int32_t firstSize;
    float firstRate;
    std::int32_t second;
    std::int32_t secondSize;
    float secondRate;
};

// UTF-16 units up to the terminator (at most 32) as UTF-8; an unpaired surrogate ends the text.
std::string RoomName_ToUtf8(const char16_t* name);
// Decodes UTF-8 into at most 31 units and a terminator, stopping before a character that does not
// fit or at the first malformed byte. Returns the units written.
int RoomName_FromUtf8(const char* text, char16_t* name);
// The longest prefix of `text` of at most maxBytes bytes that ends on a character boundary.
std::string Utf8_CutBytes(const char* text, std::size_t maxBytes);
