// One motion as the motion set knows it, and its track table: which track of the motion's image is
// track i, in the most compact of three forms.
//
//   MotionRecord_AllocTrackTable(record, image, imageSize, n, firstTrackOffset);   // while loading
//   record->trackTable->offsets()[i] = ...;                                         // plain form
//   MotionRecord_CompactTrackTable(record);                                         // once complete
//   MotionTrackView t = MotionRecord_GetTrack(3, record);     // bounded by the image, any form
//   MotionRecord_RelocateTracks(record, newImage - oldImage); // the image moved
//
// A table holds offsets from the start of the image the tracks lie in, and that image's address and
// size: a track is handed to the decoders as a view that ends with the image, and moving the image
// moves one address whatever the form. Offsets of the compact forms count 2-byte units from track 0
// (tracks lie back to back at even distances).
//
// Thread contract: tables are built and relocated under the motion set's lock in the loading phase;
// GetTrack is read-only and lock-free from any thread outside that phase.
#pragma once

#include "animation/motion_track.h"

#include <cstdint>

// Record flags.
inline constexpr std::uint16_t kMotionFlagLoop = 0x0001;
inline constexpr std::uint16_t kMotionFlagMirrorToggle = 0x0002;
inline constexpr std::uint16_t kMotionFlagResident = 0x0004;
inline constexpr std::uint16_t kMotionFlagTableBlocked = 0x0008; // with bit 4: the blocked form
inline constexpr std::uint16_t kMotionFlagTableCompact = 0x0010; // clear: the plain form
inline constexpr std::uint16_t kMotionFlagAttributes = 0xFF00;   // the id's bits from the flag table
static_assert((kMotionFlagTableBlocked | kMotionFlagTableCompact) == 0x18 &&
                  ((kMotionFlagLoop | kMotionFlagMirrorToggle | kMotionFlagResident | 0x18) & kMotionFlagAttributes) ==
                      0,
              "the table form and the attribute bits do not overlap the state bits");

// Tracks per block of the blocked form; 65 words per block.
inline constexpr std::uint32_t kTrackBlockSize = 64;
inline constexpr std::uint32_t kTrackBlockWords = kTrackBlockSize + 1;
// The farthest distance (in 2-byte units) a compact form stores.
inline constexpr std::uint32_t kTrackBlockReach = 0xFFFE;

struct MotionTrackTable
{
    const std::uint8_t* image; // the image the tracks lie in
    std::uint32_t imageSize;
    std::uint32_t base; // compact forms: the offset of track 0

    // Plain: trackCount 32-bit offsets. 16-bit: one u16 per track. Blocked: 65 u16 per 64 tracks.
    std::uint32_t* offsets() { return reinterpret_cast<std::uint32_t*>(this + 1); }
    const std::uint32_t* offsets() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
    const std::uint16_t* words() const { return reinterpret_cast<const std::uint16_t*>(this + 1); }
    std::uint16_t* words() { return reinterpret_cast<std::uint16_t*>(this + 1); }
};
static_assert(sizeof(MotionTrackTable) == 16, "the offsets follow a 16-byte head");

struct MotionRecord
{
    MotionTrackTable* trackTable; // owned; null when not resident
    std::uint16_t nameDistance;   // first track minus the "HED1" name (offsets in the image; 0: none)
    std::int16_t rootOffset[3];   // trunc(200 x value): the loop displacement, read back x 0.005
    std::int16_t rootRotation[3]; // Euler X, Y, Z in 16-bit angle units
    std::uint16_t trackCount;
    std::uint16_t flags;
    std::uint16_t frameCount; // at 30 frames per second
};

// The track's bytes to the end of its image. A plain table answers entry 0 for an index at or past
// the track count (as the motion players expect); the compact forms and a record without a table
// answer an empty view, which decodes to 0.0 or the identity.
MotionTrackView MotionRecord_GetTrack(std::uint32_t index, const MotionRecord* record);
// Tracks first .. first + count - 1 into `out`, each as MotionRecord_GetTrack gives it (a bone's group
// of tracks in one call).
void MotionRecord_GetTracks(const MotionRecord* record, std::uint32_t first, std::uint32_t count, MotionTrackView* out);

// Frees the old table, sets the count and makes a plain table of `count` offsets, the first one
// stored. False (the record without a table) when the current heap cannot give the block.
bool MotionRecord_AllocTrackTable(MotionRecord* record, const std::uint8_t* image, std::uint32_t imageSize,
                                  std::uint32_t count, std::uint32_t firstOffset);
// Replaces the plain table by the blocked form, the 16-bit form or an exact plain copy, whichever
// fits first; a table it cannot shrink (odd distances, no memory) stays as it is.
void MotionRecord_CompactTrackTable(MotionRecord* record);
// Frees the old table and sets the most compact table for `count` tracks that lie back to back from
// offsets[0] (ascending, at even distances, as the loader fixes them up): the count and the form,
// as MotionRecord_AllocTrackTable and MotionRecord_CompactTrackTable would leave them. False (the
// record without a table) when the current heap cannot give the block.
bool MotionRecord_SetBackToBackTracks(MotionRecord* record, const std::uint8_t* image, std::uint32_t imageSize,
                                      const std::uint32_t* offsets, std::uint32_t count);
// The tracks' image moved by `delta` bytes.
void MotionRecord_RelocateTracks(MotionRecord* record, std::intptr_t delta);

// Every field zero, the table freed (Init: nothing to free).
void MotionRecord_Init(MotionRecord* record);
void MotionRecord_Reset(MotionRecord* record);
// Frees the table and zeroes every field but the attribute bits of the flags.
void MotionRecord_ResetKeepFlags(MotionRecord* record);
