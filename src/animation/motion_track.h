// Motion tracks: every animated value of a motion is one self-describing track, a 2-byte header
// {flags, type character} and a body whose layout the type selects. Scalar tracks (types ' ' to '-')
// decode to a float, rotation tracks ('a' to 'm') to a quaternion, through two tables of 256 decoders
// indexed by the type byte.
//
//   MotionDecoders_Init();                              // start-up, once, before any motion is sampled
//   MotionTrackView track{bytes, bytesToEndOfImage};
//   float x = MotionTrack_SampleScalar(track, 12.5f);   // frames: 30 per second
//   Quat q = MotionTrack_SampleRotation(rotationTrack, 12.5f);
//
// Tracks are read as they lie after the motion loader's fix-up (little-endian). A view carries the
// bytes that may be read: every field, array and sample index is checked against it, and a track that
// does not fit decodes like a type without a decoder (0.0, or the identity rotation). Bit 0 of the
// flags byte marks a half-rate track: its frame is halved before the decoder runs.
// Decoding is a pure function of the bytes and the frame: nothing is cached or allocated.
// Thread contract: the tables are filled once on the main thread at start-up; sampling from any thread.
#pragma once

#include "core/quat.h"

#include <cstdint>

// The bytes of one track: from its header to the end of the image that holds it.
struct MotionTrackView
{
    const std::uint8_t* data;
    std::uint32_t size;
};

using ScalarTrackDecoder = float (*)(MotionTrackView track, float frame);
using RotationTrackDecoder = Quat (*)(MotionTrackView track, float frame);

// The two decoder tables (indexed by the type byte).
extern ScalarTrackDecoder ScalarDecoderTable[256];
extern RotationTrackDecoder KeyDecoderTable[256];

// Every entry to the default decoder (0.0), then the twelve scalar types.
void ScalarDecoderTable_Init();
// Every entry to the default decoder (the identity), then 'a' .. 'm' but 'g'.
void KeyDecoderTable_Init();
// The start-up entry: the scalar table, then the rotation table.
void MotionDecoders_Init();
bool MotionDecoders_Ready();

// Halves the frame of a half-rate track, then runs the table's decoder. A view shorter than the
// header decodes to 0.0 / the identity.
// Inline: a pose samples four tracks per bone, and the call in between cost as much as this.
inline float MotionTrack_SampleScalar(MotionTrackView track, float frame)
{
    if (track.data == nullptr || track.size < 2)
        return 0.0f;
    const ScalarTrackDecoder decoder = ScalarDecoderTable[track.data[1]];
    if (decoder == nullptr)
        return 0.0f; // the tables are not filled yet
    return decoder(track, (track.data[0] & 1) != 0 ? frame * 0.5f : frame);
}

inline Quat MotionTrack_SampleRotation(MotionTrackView track, float frame)
{
    if (track.data == nullptr || track.size < 2)
        return Quat_Identity();
    const RotationTrackDecoder decoder = KeyDecoderTable[track.data[1]];
    if (decoder == nullptr)
        return Quat_Identity();
    return decoder(track, (track.data[0] & 1) != 0 ? frame * 0.5f : frame);
}

// Interpolation of per-frame rotation samples: a normalised linear interpolation with the weight
// corrected toward the spherical one, along the shorter arc.
Quat Quat_CorrectedNlerp(Quat q0, Quat q1, float t);
// Rotation about X, then Y, then Z from half angles in radians (qz * qy * qx).
Quat Quat_FromHalfAnglesXYZ(float a, float b, float c);
