// Pattern sets: the named key-frame tracks of a pattern file ("MPT0": "HED0" value and track count,
// "KEY0" names, "TRK2" tracks), kept by the motion set and evaluated by time. The facial expression
// data and the authored scenes hand their images over; the tracks stay inside the caller's image,
// which is converted in place and must outlive the set.
//
//   std::int32_t slot = MotionSet_AddPatternSet(set, image, size);   // -1: refused (reported)
//   float v = MotionSet_EvaluatePatternTrack(slot, 2, Vec4{1.0f}, set); // track 2 at 1 s
//   MotionSet_RemovePatternSetAt(set, slot);
//
// Thread contract: adding and removing under the set's lock; evaluation reads only.
#pragma once

#include "animation/motion_track.h"
#include "core/vec4.h"

#include <cstdint>

struct MotionSet;

struct PatternTrackSet
{
    const std::uint8_t* key;       // the pattern image
    std::uint32_t* trackAddresses; // owned: offsets of the tracks in the image
    const char** trackNames;       // owned: zero-terminated names in the image, null when unnamed
    std::int32_t trackCount;
    std::uint16_t patternValue;
    std::uint32_t imageSize; // the end of "MPT0": what a track may read
};

// A set over the image with copies of the n track offsets and names; null without memory.
PatternTrackSet* PatternTrackSet_Init(const std::uint8_t* image, std::uint32_t imageSize, std::uint16_t value,
                                      std::int32_t n, const std::uint32_t* tracks, const char* const* names);
void PatternTrackSet_Delete(PatternTrackSet* set);
// Track i of a set (an empty view past the count).
MotionTrackView PatternTrackSet_GetTrack(const PatternTrackSet* set, std::int32_t index);

// Reads the pattern image (its "MPT0" must end inside `size`), converts its tracks and keeps the set
// in the first free slot; the slot, or -1 for an image that lies (reported).
std::int32_t MotionSet_AddPatternSet(MotionSet* set, std::uint8_t* image, std::int32_t size);
// Destroys every set of that image and frees its slot; key null is ignored.
void MotionSet_RemovePatternSet(MotionSet* set, const std::uint8_t* key);
void MotionSet_RemovePatternSetAt(MotionSet* set, std::int32_t slot);
// The value of track i of the set in a slot at `time` seconds (its first lane), 0 when the slot, set
// or track is missing.
float MotionSet_EvaluatePatternTrack(std::int32_t slot, std::int32_t track, Vec4 time, MotionSet* set);
