// The node-track ("EXT0") and named-track ("EXP0") tables of an added motion, read as they lie:
// big-endian 16-bit fields, one entry per node or name. Every entry is checked against the bytes the
// loader found the table in, and a count of 0 or of 0x8000 and above means no table.
//
//   AddedTrackCursor cursor = AddedTrackCursor_NodeTracks(extra);
//   AddedTrackEntry e;
//   while (AddedTrackCursor_Next(&cursor, &e)) use(e.name, e.nameLength, e.tracks);
//
// Thread contract: read-only.
#pragma once

#include <cstdint>

struct AddedMotionExtra;

struct AddedTrackEntry
{
    const char* name;         // not terminated: nameLength bytes
    std::uint32_t nameLength; // up to the first zero byte within the stored length
    std::int16_t tracks[4];   // EXT0: x, y, z, rotation; EXP0: the scalar track in tracks[0]
};

struct AddedTrackCursor
{
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t position;
    std::int32_t remaining;
    std::uint32_t trackFields; // 4 for node tracks, 1 for named tracks
};

AddedTrackCursor AddedTrackCursor_NodeTracks(const AddedMotionExtra* extra);
AddedTrackCursor AddedTrackCursor_NamedTracks(const AddedMotionExtra* extra);
// The next entry; false at the end or at an entry that does not fit the table.
bool AddedTrackCursor_Next(AddedTrackCursor* cursor, AddedTrackEntry* entry);
// The entry's name equals the zero-terminated text byte for byte.
bool AddedTrackEntry_NameIs(const AddedTrackEntry* entry, const char* text);
