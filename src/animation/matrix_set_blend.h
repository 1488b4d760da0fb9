// Blends of whole bone or node matrix sets, all in parent-relative space: both sets are converted
// with the set conversions of motion_matrices.h, blended entry by entry and converted back, so a
// blended child follows its blended parent.
//
//   MotionPlayer_BlendBoneMatrices(mine, player, theirs, 0.3f);          // bone sets, bone i at i
//   BoneBlendEntry arms[] = {{12, 0.5f, 0.8f}, {13, 0.5f, 0.8f}};
//   MotionPlayer_BlendBonesEased(player->nodeMatrices, player, captured, arms, 2);
//   MotionPlayer_BlendNodeMatrices(player, nodes, lying, 0.5f, 0.5f);     // through quaternions
//
// Matrix blends lerp the rotation rows and re-orthonormalise them (Mat44_LerpOrthonormal); the node
// blend slerps unit quaternions. Node sets need a bound skeleton. Nothing is allocated.
// Thread contract: the updating character's thread; writes only the sets given.
#pragma once

#include "core/mat44.h"

#include <cstdint>

struct MotionPlayer;

struct BoneBlendEntry
{
    std::int32_t bone;
    float translationWeight;
    float rotationWeight;
};
static_assert(sizeof(BoneBlendEntry) == 12, "blend entries are 12 bytes");

// Rows 0..2 (all lanes) lerped from a toward b by w and re-orthonormalised (columns 0, 1 kept in
// direction); row 3 of out is left as it was.
void Mat44_LerpOrthonormal(Mat44* out, const Mat44* a, const Mat44* b, float w);

void MotionPlayer_BlendBoneMatrices(Mat44* a, const MotionPlayer* player, Mat44* b, float w);
void MotionPlayer_BlendNodesTransformed(Mat44* a, const Mat44* m1, const MotionPlayer* player, Mat44* p, Mat44* b,
                                        float w, const Mat44* m2);
void MotionPlayer_BlendBonesEased(Mat44* s, const MotionPlayer* player, Mat44* o, const BoneBlendEntry* entries,
                                  std::int32_t count);
void MotionPlayer_BlendBonesScaled(Mat44* s, const MotionPlayer* player, Mat44* o, const BoneBlendEntry* entries,
                                   std::int32_t count, float scale, float base);
void MotionPlayer_BlendBonesTwoStage(const MotionPlayer* player, Mat44* x, Mat44* y, const BoneBlendEntry* entries,
                                     std::int32_t count, float scale, float base);
void MotionPlayer_BlendNodeMatrices(const MotionPlayer* player, Mat44* f, Mat44* l, float rotationWeight,
                                    float translationWeight);
