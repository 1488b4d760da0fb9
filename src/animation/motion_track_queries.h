// Reads of a motion's data tracks while it plays: integer tracks by index, named tracks of added
// motions (the eight wrinkle-map areas among them), and whether a motion animates a part of the body
// in a frame range (walked over the skeleton below a node).
//
//   std::int32_t v = MotionPlayer_GetTrackValue(player, 12);
//   Vec4 a, b; MotionPlayer_GetPatternSetAreas(player, &a, &b);
//   if (MotionPlayer_HeadHasKeys(player, headBone, id)) ...   // anything animated above the throat
//
// Every missing piece (bank, record, added motion, table, name, skeleton) gives false, zero or the
// identity; a track index outside the motion's tracks is never read.
// Thread contract: read-only (the subtree cache is read, not written).
#pragma once

#include "animation/motion_track.h"
#include "core/vec4.h"

#include <cstdint>

struct MotionPlayer;
struct MotionSet;

// The largest float: an open end of a frame range.
inline constexpr float kOpenFrameRange = 3.4028235e38f;

Vec4 MotionTrack_SampleAny(MotionTrackView track, float frame);
bool MotionTrack_IsAnimated(MotionTrackView track);
bool MotionTrack_ChangesInRange(MotionTrackView track, float from, float to);

std::int32_t MotionPlayer_GetTrackValue(MotionPlayer* player, std::int32_t trackIndex);
Vec4 MotionPlayer_GetNamedTrackValue(MotionPlayer* player, const char* name, float frame);
bool MotionPlayer_HasNamedTrack(MotionPlayer* player, const char* name);
void MotionPlayer_GetPatternSetAreas(MotionPlayer* player, Vec4* a, Vec4* b);
bool MotionPlayer_HasPatternSet(MotionPlayer* player);

bool MotionPlayer_BoneHasKeysInRange(std::int32_t bankIndex, MotionSet* set, std::uint32_t id, std::int32_t bone,
                                     float from, float to);
bool MotionPlayer_NodeHasAddedKeysInRange(MotionPlayer* player, std::uint32_t id, const char* nodeName, float from,
                                          float to);
bool MotionPlayer_SubtreeHasKeys(MotionPlayer* player, std::uint32_t id, std::int32_t node, std::int32_t stop,
                                 std::int32_t flags, float from, float to);
bool MotionPlayer_QuerySubtreeKeys(std::int32_t node, std::int32_t flags, std::int32_t stop, MotionPlayer* player,
                                   std::uint32_t id, float from, float to);
bool MotionPlayer_HeadHasKeys(MotionPlayer* player, std::int32_t bone, std::uint32_t id);
bool MotionPlayer_BoneTreeHasKeys(MotionPlayer* player, std::int32_t bone, std::uint32_t id);
