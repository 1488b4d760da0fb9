// Pose sampling: one, two or four motions of a bank into one local pose per bank bone, a single bone
// of a motion, and the root movement of a channel between two frames.
//
//   MotionPlayer_SampleMotion(set, bank, poses, id, frame, mirrored, scale, offsets);
//   MotionPlayer_SampleMotionPair(set, bank, poses, idA, frameA, idB, frameB, 0.3f, 0, 0, scale, offsets);
//   Vec4 t; Quat r;
//   MotionChannel_RootDelta(player, &t, &r, bank, &player->channels[0], 1);   // this frame's root motion
//
// Per bone the bank's flags choose where translation and rotation come from (tracks, the rest pose or
// the skeleton's offsets); mirrored bones read their partner's tracks and are reflected across x = 0;
// bones flagged 0x40 are stored relative to bone 0's children's space and are brought back to parent
// space. A track index outside the bank's tables or the motion's tracks stops the pose there (the
// later bones keep their previous pose). Nothing is allocated.
// Thread contract: read-only on the set and bank; the caller owns the output.
#pragma once

#include "animation/local_pose.h"
#include "animation/motion_set.h"

#include <cstdint>

struct MotionPlayer;
struct MotionChannel;

// Bank bone flags as the samplers read them.
inline constexpr std::uint32_t kBoneFlagTranslation = 0x1;
inline constexpr std::uint32_t kBoneFlagNoRotation = 0x2; // with 0x1: translation from three scalar tracks
inline constexpr std::uint32_t kBoneFlagStatic = 0xC;
inline constexpr std::uint32_t kBoneFlagAncestorRelative = 0x40;

// The added motion's extra (ids from 0x100000), else null.
AddedMotionExtra* MotionSet_GetAddedExtra(MotionSet* set, std::uint32_t id);
// The added motion's time scale, 1 for every other id.
float MotionSet_TimeScale(MotionSet* set, std::uint32_t id);

void MotionPlayer_SampleMotion(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id, float frame,
                               std::int32_t mirrored, float appearanceScale, const float* boneOffsets);
void MotionPlayer_SampleMotionPair(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id0,
                                   float frame0, std::uint32_t id1, float frame1, float weight, std::int32_t mirrored0,
                                   std::int32_t mirrored1, float appearanceScale, const float* boneOffsets);
void MotionPlayer_SampleMotionQuad(MotionSet* set, std::int32_t bankIndex, LocalPose* out, const std::uint32_t ids[4],
                                   const float frames[4], float weight01, float weight23, float pairWeight,
                                   std::int32_t mirrored, float appearanceScale, const float* boneOffsets);
// One bone, unmirrored, without the ancestor conversion; false (out untouched) without a loaded bank,
// a resident record or valid track indices.
bool MotionPlayer_SampleBone(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id,
                             std::int32_t bone, float frame, float translationScale, const float* boneOffsets);

void MotionBank_RestRotation(Quat* out, std::int32_t bone, const MotionBank* bank);
// The sampled pose of a bone flagged 0x40 in its parent's space, from the poses of its ancestors.
void MotionBank_ToParentSpace(std::int32_t bone, const MotionBank* bank, LocalPose* out, const LocalPose* poses,
                              const LocalPose* sampled);

// The root movement of the channel from its previous to its current frame (identity when the bank or
// record is missing); loop-aware adds one loop displacement across a wrap.
void MotionChannel_RootDelta(const MotionPlayer* player, Vec4* translation, Quat* rotation, MotionBank* bank,
                             const MotionChannel* channel, std::int32_t loopAware);
void MotionPlayer_GetRootMotionDelta(const MotionPlayer* player, Vec4* translation, Quat* rotation, std::uint32_t id,
                                     float from, float to);

// Pose blending shared by the samplers and the playback: translations lerped, rotations by the
// corrected nlerp, normalised; each destination moves toward its source by t.
void MotionPlayer_BlendPoses(const LocalPose* source, std::uint32_t count, LocalPose* destination, float t);
