#include "animation/added_track_tables.h"

#include "animation/motion_set.h"

#include <cstring>

namespace added_track_tables_cpp
{

inline std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

AddedTrackCursor Open(const std::uint8_t* data, std::uint32_t size, std::uint32_t fields)
{
    AddedTrackCursor cursor{data, size, 2, 0, fields};
    if (data == nullptr || size < 2)
        return cursor;
    const auto count = static_cast<std::int16_t>(ReadU16(data));
    cursor.remaining = count > 0 ? count : 0;
    return cursor;
}

} // namespace added_track_tables_cpp

AddedTrackCursor AddedTrackCursor_NodeTracks(const AddedMotionExtra* extra)
{
    if (extra == nullptr)
        return AddedTrackCursor{nullptr, 0, 0, 0, 4};
    return added_track_tables_cpp::Open(extra->nodeTracks, extra->nodeTracksSize, 4);
}

AddedTrackCursor AddedTrackCursor_NamedTracks(const AddedMotionExtra* extra)
{
    if (extra == nullptr)
        return AddedTrackCursor{nullptr, 0, 0, 0, 1};
    return added_track_tables_cpp::Open(extra->expressions, extra->expressionsSize, 1);
}

bool AddedTrackCursor_Next(AddedTrackCursor* cursor, AddedTrackEntry* entry)
{
    if (cursor->remaining <= 0 || cursor->data == nullptr)
        return false;
    const std::uint64_t start = cursor->position;
    if (start + 2 > cursor->size)
    {
        cursor->remaining = 0;
        return false;
    }
    const std::uint32_t length = added_track_tables_cpp::ReadU16(cursor->data + start);
    const std::uint64_t padded = length + (length & 1u);
    const std::uint64_t end = start + 2 + padded + 2 + 2ull * cursor->trackFields;
    if (end > cursor->size)
    {
        cursor->remaining = 0;
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(cursor->data + start + 2);
    const void* zero = std::memchr(name, 0, length);
    entry->name = name;
    entry->nameLength = zero != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - name) : length;
    const std::uint8_t* fields = cursor->data + start + 2 + padded + 2;
    for (std::uint32_t k = 0; k < 4; ++k)
        entry->tracks[k] =
            k < cursor->trackFields ? static_cast<std::int16_t>(added_track_tables_cpp::ReadU16(fields + 2 * k)) : -1;
    cursor->position = static_cast<std::uint32_t>(end);
    cursor->remaining -= 1;
    return true;
}

bool AddedTrackEntry_NameIs(const AddedTrackEntry* entry, const char* text)
{
    return text != nullptr && std::strlen(text) == entry->nameLength &&
           std::memcmp(entry->name, text, entry->nameLength) == 0;
}
