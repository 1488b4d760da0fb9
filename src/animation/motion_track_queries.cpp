#include "animation/motion_track_queries.h"

#include "animation/added_track_tables.h"
#include "animation/motion_bank.h"
#include "animation/motion_playback.h"
#include "animation/motion_player.h"
#include "animation/motion_sampling.h"
#include "animation/motion_set.h"
#include "core/float_math.h"
#include "core/name_key.h"
#include "render/model_skeleton.h"

#include <cstring>

namespace motion_track_queries_cpp
{

constexpr float kChangeTolerance = 1.52587890625e-05f; // 2^-16
constexpr const char* kAreaNames[8] = {
    "normal_pattern_set.area0", "normal_pattern_set.area1", "normal_pattern_set.area2", "normal_pattern_set.area3",
    "normal_pattern_set.area4", "normal_pattern_set.area5", "normal_pattern_set.area6", "normal_pattern_set.area7"};

inline std::uint16_t CountAt(MotionTrackView track, std::uint32_t offset)
{
    std::uint16_t n;
    std::memcpy(&n, track.data + offset, sizeof n); // fixed up to the machine's order by the loader
    return n;
}

bool Differs(Vec4 a, Vec4 b)
{
    return Float_Abs(a.x - b.x) > kChangeTolerance || Float_Abs(a.y - b.y) > kChangeTolerance ||
           Float_Abs(a.z - b.z) > kChangeTolerance || Float_Abs(a.w - b.w) > kChangeTolerance;
}

const MotionRecord* ResidentRecord(MotionSet* set, std::int32_t bankIndex, std::uint32_t id)
{
    if (set == nullptr || id == kNoMotionId || static_cast<std::int32_t>(id) < 0)
        return nullptr;
    const MotionRecord* record = MotionSet_FindMotion(set, bankIndex, static_cast<std::int32_t>(id));
    return record != nullptr && (record->flags & kMotionFlagResident) != 0 ? record : nullptr;
}

bool TrackChanges(const MotionRecord* record, std::int32_t index, float from, float to)
{
    return index >= 0 && static_cast<std::uint32_t>(index) < record->trackCount &&
           MotionTrack_ChangesInRange(MotionRecord_GetTrack(static_cast<std::uint32_t>(index), record), from, to);
}

void ClampRange(const MotionRecord* record, float* from, float* to)
{
    if (*from != kOpenFrameRange && *from < 0.0f)
        *from = 0.0f;
    const float n = static_cast<float>(record->frameCount);
    if (*to != kOpenFrameRange && *to > n)
        *to = n;
}

// The named track of channel 0's added motion: its record and track index, or false.
bool FindNamedTrack(MotionPlayer* player, const char* name, const MotionRecord** record, std::int32_t* track)
{
    const std::uint32_t id = player->channels[0].motionId;
    AddedMotionExtra* extra = MotionSet_GetAddedExtra(player->motionSet, id);
    if (extra == nullptr || name == nullptr)
        return false;
    AddedTrackCursor cursor = AddedTrackCursor_NamedTracks(extra);
    AddedTrackEntry entry;
    while (AddedTrackCursor_Next(&cursor, &entry))
        if (AddedTrackEntry_NameIs(&entry, name))
        {
            *record = ResidentRecord(player->motionSet, player->bankIndex, id);
            *track = entry.tracks[0];
            return true;
        }
    return false;
}

bool TestNode(MotionPlayer* player, std::uint32_t id, std::int32_t node, float from, float to)
{
    if (static_cast<std::uint32_t>(node) < player->nodeToBone.count && player->nodeToBone.data[node] >= 0)
        return MotionPlayer_BoneHasKeysInRange(player->bankIndex, player->motionSet, id, player->nodeToBone.data[node],
                                               from, to);
    const NameKey* key = ModelSkeleton_NodeName(player->skeleton, static_cast<std::uint32_t>(node));
    if (key == nullptr)
        return false;
    char name[kNameKeyLength + 1];
    std::memcpy(name, key->name, kNameKeyLength);
    name[kNameKeyLength] = '\0';
    return MotionPlayer_NodeHasAddedKeysInRange(player, id, name, from, to);
}

} // namespace motion_track_queries_cpp

Vec4 MotionTrack_SampleAny(MotionTrackView track, float frame)
{
    if (track.data == nullptr || track.size < 2 || track.data[1] < 16)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if (track.data[1] >= 96)
        return MotionTrack_SampleRotation(track, frame);
    const float v = MotionTrack_SampleScalar(track, frame);
    return Vec4{v, v, v, v};
}

bool MotionTrack_IsAnimated(MotionTrackView track)
{
    if (track.data == nullptr || track.size < 2)
        return false;
    std::uint32_t offset;
    switch (track.data[1])
    {
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x28:
    case 0x2D:
    case 0x61:
    case 0x63:
    case 0x64:
    case 0x65:
    case 0x69:
    case 0x6A:
    case 0x6B:
    case 0x6D:
        offset = 2;
        break;
    case 0x24:
    case 0x25:
    case 0x27:
    case 0x29:
    case 0x2A:
    case 0x2C:
    case 0x66:
    case 0x68:
    case 0x6C:
        offset = 4;
        break;
    default:
        return false;
    }
    return track.size >= offset + 2 && motion_track_queries_cpp::CountAt(track, offset) > 1;
}

bool MotionTrack_ChangesInRange(MotionTrackView track, float from, float to)
{
    if (from == kOpenFrameRange || to == kOpenFrameRange)
        return MotionTrack_IsAnimated(track);
    if (!MotionTrack_IsAnimated(track) || to < from + motion_track_queries_cpp::kChangeTolerance)
        return false;
    Vec4 v = MotionTrack_SampleAny(track, from);
    // Whole frames only: a range of millions of frames is still a finite, bounded walk.
    const float span = Float_Min(to - from, 1.0e6f);
    const std::int32_t n = Float_TruncToInt(span);
    for (std::int32_t i = 1; i < n; ++i)
    {
        const Vec4 w = MotionTrack_SampleAny(track, from + static_cast<float>(i));
        if (motion_track_queries_cpp::Differs(v, w))
            return true;
        v = w;
    }
    return motion_track_queries_cpp::Differs(v, MotionTrack_SampleAny(track, to));
}

std::int32_t MotionPlayer_GetTrackValue(MotionPlayer* player, std::int32_t trackIndex)
{
    if (MotionPlayer_Bank(player) == nullptr)
        return 0;
    const MotionRecord* record =
        motion_track_queries_cpp::ResidentRecord(player->motionSet, player->bankIndex, player->channels[0].motionId);
    if (record == nullptr || trackIndex < 0 || static_cast<std::uint32_t>(trackIndex) >= record->trackCount)
        return 0;
    const MotionTrackView track = MotionRecord_GetTrack(static_cast<std::uint32_t>(trackIndex), record);
    const float rate = track.data != nullptr && track.size >= 1 && (track.data[0] & 1) != 0 ? 0.5f : 1.0f;
    const float frame = Float_Round(rate * player->channels[0].previousFrame) / rate;
    return Float_RoundToInt(MotionTrack_SampleScalar(track, frame));
}

Vec4 MotionPlayer_GetNamedTrackValue(MotionPlayer* player, const char* name, float frame)
{
    const MotionRecord* record = nullptr;
    std::int32_t track = -1;
    if (!motion_track_queries_cpp::FindNamedTrack(player, name, &record, &track) || record == nullptr || track < 0 ||
        static_cast<std::uint32_t>(track) >= record->trackCount)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vec4{MotionTrack_SampleScalar(MotionRecord_GetTrack(static_cast<std::uint32_t>(track), record), frame), 0.0f,
                0.0f, 0.0f};
}

bool MotionPlayer_HasNamedTrack(MotionPlayer* player, const char* name)
{
    const MotionRecord* record = nullptr;
    std::int32_t track = -1;
    return motion_track_queries_cpp::FindNamedTrack(player, name, &record, &track);
}

void MotionPlayer_GetPatternSetAreas(MotionPlayer* player, Vec4* a, Vec4* b)
{
    *a = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    *b = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if (MotionPlayer_Bank(player) == nullptr ||
        motion_track_queries_cpp::ResidentRecord(player->motionSet, player->bankIndex, player->channels[0].motionId) ==
            nullptr)
        return;
    float areas[8];
    for (int k = 0; k < 8; ++k)
        areas[k] = MotionPlayer_GetNamedTrackValue(player, motion_track_queries_cpp::kAreaNames[k],
                                                   player->channels[0].previousFrame)
                       .x;
    *a = Vec4{areas[0], areas[1], areas[2], areas[3]};
    *b = Vec4{areas[4], areas[5], areas[6], areas[7]};
}

bool MotionPlayer_HasPatternSet(MotionPlayer* player)
{
    for (const char* name : motion_track_queries_cpp::kAreaNames)
        if (MotionPlayer_HasNamedTrack(player, name))
            return true;
    return false;
}

bool MotionPlayer_BoneHasKeysInRange(std::int32_t bankIndex, MotionSet* set, std::uint32_t id, std::int32_t bone,
                                     float from, float to)
{
    const MotionBank* bank = set != nullptr ? MotionSet_Bank(set, bankIndex) : nullptr;
    if (bank == nullptr || bank->loaded == 0 || bank->boneFlags == nullptr || bone < 0 ||
        static_cast<std::uint32_t>(bone) >= bank->boneCount || bank->boneValues2 == nullptr ||
        bank->extraTable == nullptr)
        return false;
    const MotionRecord* record = motion_track_queries_cpp::ResidentRecord(set, bankIndex, id);
    if (record == nullptr)
        return false;
    motion_track_queries_cpp::ClampRange(record, &from, &to);
    const std::uint32_t slot = bank->boneValues2[bone];
    if (slot >= static_cast<std::uint32_t>(bank->extraCount))
        return false;
    const std::int32_t first = bank->extraTable[slot];
    const std::uint32_t flags = bank->boneFlags[bone];
    if ((flags & kBoneFlagStatic) != 0)
        return false;
    std::int32_t count;
    if ((flags & kBoneFlagTranslation) == 0)
        count = (flags & kBoneFlagNoRotation) != 0 ? 0 : 1;
    else
        count = (flags & kBoneFlagNoRotation) != 0 ? 3 : 4;
    if (count == 0 || first < 0 || static_cast<std::uint32_t>(first + count) > record->trackCount)
        return false;
    for (std::int32_t k = 0; k < count; ++k)
        if (motion_track_queries_cpp::TrackChanges(record, first + k, from, to))
            return true;
    return false;
}

bool MotionPlayer_NodeHasAddedKeysInRange(MotionPlayer* player, std::uint32_t id, const char* nodeName, float from,
                                          float to)
{
    const MotionRecord* record = motion_track_queries_cpp::ResidentRecord(player->motionSet, player->bankIndex, id);
    AddedMotionExtra* extra = MotionSet_GetAddedExtra(player->motionSet, id);
    if (record == nullptr || extra == nullptr || nodeName == nullptr)
        return false;
    motion_track_queries_cpp::ClampRange(record, &from, &to);
    AddedTrackCursor cursor = AddedTrackCursor_NodeTracks(extra);
    AddedTrackEntry entry;
    while (AddedTrackCursor_Next(&cursor, &entry))
    {
        if (!AddedTrackEntry_NameIs(&entry, nodeName))
            continue;
        for (std::int16_t track : entry.tracks)
            if (motion_track_queries_cpp::TrackChanges(record, track, from, to))
                return true;
    }
    return false;
}

bool MotionPlayer_SubtreeHasKeys(MotionPlayer* player, std::uint32_t id, std::int32_t node, std::int32_t stop,
                                 std::int32_t flags, float from, float to)
{
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr)
        return false;
    const std::uint32_t limit = player->nodeCount < skeleton->nodeCount ? player->nodeCount : skeleton->nodeCount;
    // Every node is visited at most once in a well-formed skeleton; the budget ends a walk over links
    // that loop.
    std::uint32_t budget = limit + 1;
    if ((flags & 2) != 0)
    {
        while (node >= 0 && budget-- > 0)
        {
            if (static_cast<std::uint32_t>(node) >= limit || node == stop)
                return false;
            if (motion_track_queries_cpp::TestNode(player, id, node, from, to))
                return true;
            node = skeleton->nodes[node].firstChild;
        }
        return false;
    }
    constexpr int kStackDepth = 256;
    std::int32_t stack[kStackDepth];
    int top = 0;
    stack[top++] = node;
    while (top > 0 && budget > 0)
    {
        const std::int32_t n = stack[--top];
        if (n < 0 || static_cast<std::uint32_t>(n) >= limit || n == stop)
            continue;
        budget -= 1;
        if (motion_track_queries_cpp::TestNode(player, id, n, from, to))
            return true;
        if (top + 2 > kStackDepth)
            return false;
        stack[top++] = skeleton->nodes[n].nextSibling;
        stack[top++] = skeleton->nodes[n].firstChild;
    }
    return false;
}

bool MotionPlayer_QuerySubtreeKeys(std::int32_t node, std::int32_t flags, std::int32_t stop, MotionPlayer* player,
                                   std::uint32_t id, float from, float to)
{
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr || node < 0 || node > 0xFFFE || node == stop)
        return false;
    if (id == player->cachedMotionId && node == player->cachedNode && flags == player->cachedFlags)
        return player->cachedResult != 0;
    std::int32_t start = node;
    if ((flags & 1) == 0)
    {
        if (static_cast<std::uint32_t>(node) >= skeleton->nodeCount)
            return false;
        start = skeleton->nodes[node].firstChild;
    }
    return MotionPlayer_SubtreeHasKeys(player, id, start, stop, flags, from, to);
}

bool MotionPlayer_HeadHasKeys(MotionPlayer* player, std::int32_t bone, std::uint32_t id)
{
    if (player->skeleton == nullptr)
        return false;
    const std::int32_t node = MotionPlayer_ChannelToNode(player, bone);
    const std::int32_t stop = MotionPlayer_FindNode(player, "_throat_c_n");
    return MotionPlayer_QuerySubtreeKeys(node, 0, stop, player, id, kOpenFrameRange, kOpenFrameRange);
}

bool MotionPlayer_BoneTreeHasKeys(MotionPlayer* player, std::int32_t bone, std::uint32_t id)
{
    return MotionPlayer_QuerySubtreeKeys(MotionPlayer_ChannelToNode(player, bone), 1, -1, player, id, kOpenFrameRange,
                                         kOpenFrameRange);
}
