// Encoders of every stored track type, from values (a curve, keys or segments) to the big-endian
// bytes a motion image holds. Quantised forms choose their offset and scale from the values.
//
//   Bytes x = motionw::EncodePerFrame16(samples);                         // '"'
//   Bytes q = motionw::EncodePackedKeyed('e', {0, 10, 30}, {q0, q1, q2}); // keyed packed quaternions
//   Bytes half = motionw::EncodeKeyed(')', keys, values, motionw::kHalfRate);
//
// Frames count 30 per second; a half-rate track's frames are half the motion's.
#pragma once

#include "motion_writer.h"

#include <cstdint>
#include <vector>

namespace motionw
{

inline constexpr std::uint8_t kHalfRate = 0x01;

struct Rotation
{
    float x, y, z, w;
};
struct Euler
{
    float x, y, z; // radians, applied X first
};

// A run of per-frame samples starting at a frame.
struct ScalarSegment
{
    std::uint16_t start;
    std::vector<float> samples;
};
struct RotationSegment
{
    std::uint16_t start;
    std::vector<Rotation> samples;
};

// Stored fields one by one, big-endian; byte arrays padded to even length.
class TrackBuilder
{
public:
    TrackBuilder(char type, std::uint8_t flags);
    TrackBuilder& U16(std::uint16_t v);
    TrackBuilder& S16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    TrackBuilder& U32(std::uint32_t v);
    TrackBuilder& F32(float v);
    TrackBuilder& ByteArray(const std::vector<std::uint8_t>& values);
    TrackBuilder& U16Array(const std::vector<std::uint16_t>& values);
    TrackBuilder& U32Array(const std::vector<std::uint32_t>& values);
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Scalar tracks.
Bytes EncodeConstant(float value, std::uint8_t flags = 0);                            // ' '
Bytes EncodePerFrame8(const std::vector<float>& samples, std::uint8_t flags = 0);     // '!'
Bytes EncodePerFrame16(const std::vector<float>& samples, std::uint8_t flags = 0);    // '"'
Bytes EncodePerFrameFloat(const std::vector<float>& samples, std::uint8_t flags = 0); // '-'
// '#', '$' (8-bit values), '(' and ')' (16-bit); '#' and '(' keep key frames in bytes.
Bytes EncodeKeyed(char type, const std::vector<std::uint16_t>& keys, const std::vector<float>& values,
                  std::uint8_t flags = 0);
// '%', ''' (8-bit samples), '*', ',' (16-bit). Arrays are u16 where a value needs it or `wide` sets
// their layout bit (1 starts, 2 sample indices, 4 lengths).
Bytes EncodeSegmented(char type, const std::vector<ScalarSegment>& segments, std::uint8_t flags = 0,
                      std::uint16_t wide = 0);

// Rotation tracks.
Bytes EncodeEulerAngle16(const std::vector<Euler>& samples, std::uint8_t flags = 0);      // 'a'
Bytes EncodeConstantRotation(Rotation q, std::uint8_t flags = 0);                         // 'b'
Bytes EncodePackedPerFrame(const std::vector<Rotation>& samples, std::uint8_t flags = 0); // 'c'
// 'd' (byte key frames) or 'e' (u16).
Bytes EncodePackedKeyed(char type, const std::vector<std::uint16_t>& keys, const std::vector<Rotation>& values,
                        std::uint8_t flags = 0);
// 'f' or 'h'.
Bytes EncodePackedSegmented(char type, const std::vector<RotationSegment>& segments, std::uint8_t flags = 0,
                            std::uint16_t wide = 0);
// Rotations by angles (radians, within -pi..pi) about one axis: 'i' per frame, 'j'/'k' keyed, 'l'
// segmented.
Bytes EncodeAxisAnglePerFrame(Euler axis, const std::vector<float>& angles, std::uint8_t flags = 0);
Bytes EncodeAxisAngleKeyed(char type, Euler axis, const std::vector<std::uint16_t>& keys,
                           const std::vector<float>& angles, std::uint8_t flags = 0);
Bytes EncodeAxisAngleSegmented(Euler axis, const std::vector<ScalarSegment>& segments, std::uint8_t flags = 0,
                               std::uint16_t wide = 0);
Bytes EncodeEulerRadians(const std::vector<Euler>& samples, std::uint8_t flags = 0); // 'm'
// A track with nothing after its header ('g' and every type without a decoder).
Bytes EncodeHeaderOnly(char type, std::uint8_t flags = 0);

// The rotation of Euler angles (X first, then Y, then Z), as the decoders build it.
Rotation RotationFromEuler(Euler e);
// The rotation by `angle` about a unit axis.
Rotation RotationAboutAxis(Euler axis, float angle);

} // namespace motionw
