// Camera motions (".cmt", magic "CMTP"): tracks of fixed-rate camera keys, attached in place (the
// image is swapped to little-endian when it was stored big-endian) and sampled into a camera pose.
//
//   CameraMotion* motion = Cmtp_Create(image, size);        // null: not a camera motion
//   CameraPose pose;
//   Cmtp_SampleTrack(&pose, motion->tracks[0], timeInKeys);  // eye, target, up, field of view
//   Cmtp_Destroy(motion);                                    // the image stays the caller's
//
// Key forms by the track's flags (version 2): bit 2 look-at (eye, fov, target, roll), bit 1 distance
// and rotation, bit 0 packed (16-bit quaternion), none the rotation form (quaternion, target one unit
// ahead along the camera's +Z). A version-1 file plays every track in the rotation form.
// Thread contract: attach before any sampling, on one thread; sampling only reads.
#pragma once

#include "core/result.h"
#include "core/vec4.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kCmtpHeaderBytes = 32;
inline constexpr std::uint32_t kCmtpTrackEntryBytes = 16;
inline constexpr std::uint32_t kCmtpKeyBytes = 32;
inline constexpr std::uint32_t kCmtpVersion2 = 0x20000;
inline constexpr std::uint32_t kCmtpFormPacked = 1u << 0;
inline constexpr std::uint32_t kCmtpFormDistance = 1u << 1;
inline constexpr std::uint32_t kCmtpFormLookAt = 1u << 2;

struct CmtpTrackEntry
{
    float timeScale;
    std::uint32_t keyCount;
    std::uint32_t keyOffset; // from the start of the file
    std::uint32_t flags;
};
static_assert(sizeof(CmtpTrackEntry) == kCmtpTrackEntryBytes);

struct CameraMotionTrack
{
    const CmtpTrackEntry* entry;
    const std::uint8_t* keys;
    std::uint32_t unused;
};

struct CameraMotion
{
    std::uint8_t* image;
    CameraMotionTrack* tracks; // trackCount records
    std::uint32_t trackCount;
};

struct CameraPose
{
    Vec4 eye;    // w 0
    Vec4 target; // w 0
    Vec4 up;     // w 0
    float fieldOfView;
};

// 0, or E_FAIL for a wrong magic, a header, track table or key range outside the `size` bytes, a track
// without keys or keys off a 16-byte boundary (checked before anything is swapped: the image is then
// unchanged), or a failed allocation.
HRESULT Cmtp_Attach(CameraMotion* motion, std::uint8_t* image, std::size_t size);
// A new motion attached to the image, or null (nothing left allocated).
CameraMotion* Cmtp_Create(std::uint8_t* image, std::size_t size);
void CameraMotion_FreeTracks(CameraMotion* motion);
// Frees the tracks and the object; never the image.
void Cmtp_Destroy(CameraMotion* motion);
// The pose at `time` keys (clamped to 0 .. count - 1, linear between neighbouring keys).
void Cmtp_SampleTrack(CameraPose* out, const CameraMotionTrack& track, float time);
