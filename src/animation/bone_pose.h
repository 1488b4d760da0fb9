// A bank bone's local pose from its group of tracks in a motion, and a motion's root displacement.
//
//   LocalPose pose;
//   MotionTrack_SampleBonePose(record, 4 * bone, &pose, frame, 1.0f);   // x, y, z, rotation
//   Vec4 wrap = MotionRecord_GetRootOffset(record);                     // added at each loop
//
// Tracks are found with MotionRecord_GetTrack (bounded by the motion's image) and decoded through
// the decoder tables (the keyed ')' and 'e' forms by the same arithmetic inline, bit for bit alike);
// each track applies its own half-rate flag. Nothing is allocated.
// Thread contract: read-only; any thread outside the loading phase.
#pragma once

#include "animation/local_pose.h"
#include "animation/motion_record.h"

// Translation = (tracks b, b + 1, b + 2, 0) x scale; rotation = track b + 3.
void MotionTrack_SampleBonePose(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame,
                                float translationScale);
// Rotation = track b; the translation is left as it was.
void MotionTrack_SampleBoneRotation(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame);

// The record's root offset x 0.005 (w 0), zero for a null or non-resident record.
Vec4 MotionRecord_GetRootOffset(const MotionRecord* record);
// The record's root rotation (Euler X, Y, Z, applied X first), the identity for a null or
// non-resident record.
Quat MotionRecord_GetRootRotation(const MotionRecord* record);
