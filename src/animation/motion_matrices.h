// Bone and node matrices of a motion player, and the way back from node matrices to local poses.
//
//   MotionPlayer_BuildBoneMatrices(player->boneMatrices, n, player->parents.data, player->pose.data);
//   MotionPlayer_PlaceInWorld(player, &world, 1);           // node matrices, undriven nodes from rest
//   MotionPlayer_SetPoseFromMatrices(player, &world, nodes); // and back to local poses
//   MotionPlayer_BonesToLocal(player, set); ... MotionPlayer_BonesToModel(player, set);
//
// Row-vector convention (mat44.h): a child's matrix is its local matrix times its parent's. Products
// here read rows 0..2 of the left matrix as directions and its row 3 as a point (its w lanes are not
// read). Inverses are rigid (Mat44_InverseRigid). The node forms read the bound skeleton and do
// nothing without one. Nothing is allocated.
// Thread contract: the player's owner only.
#pragma once

#include "animation/local_pose.h"
#include "core/mat44.h"

#include <cstdint>

struct MotionPlayer;

// dst = a * b in the affine form above; dst may be a or b.
inline void MotionMatrix_Multiply(Mat44* dst, const Mat44* a, const Mat44* b)
{
    const __m128 b0 = Vec4_Load(b->r[0]);
    const __m128 b1 = Vec4_Load(b->r[1]);
    const __m128 b2 = Vec4_Load(b->r[2]);
    const __m128 b3 = Vec4_Load(b->r[3]);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
    {
        const __m128 ai = Vec4_Load(a->r[i]);
        __m128 r = _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(0, 0, 0, 0)), b0);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(1, 1, 1, 1)), b1));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(2, 2, 2, 2)), b2));
        rows[i] = r;
    }
    rows[3] = _mm_add_ps(rows[3], b3);
    for (int i = 0; i < 4; ++i)
        _mm_store_ps(&dst->r[i].x, rows[i]);
}

// The rigid matrix of a local pose: the rotation rows of q, row 3 (t.x, t.y, t.z, 1).
void MotionMatrix_FromPose(Mat44* out, const LocalPose* pose);

// block[0] = identity; block[i + 1] = local(pose i) * block[parents[i] + 1]. Parents come before children.
void MotionPlayer_BuildBoneMatrices(Mat44* block, std::uint32_t count, const std::int16_t* parents,
                                    const LocalPose* poses);
// rootMatrix = world; the driven nodes from the bone matrices and the world (only for a skeleton with
// inverse bind matrices); with the flag, the undriven nodes from their rest pose under their parent.
std::int32_t MotionPlayer_PlaceInWorld(MotionPlayer* player, const Mat44* world, std::int32_t withRestNodes);
// Every mapped bone placed so that bank bone 0 lands on `target`; 0 without bone matrices.
std::int32_t MotionPlayer_PlaceBonesAt(const Mat44* target, MotionPlayer* player, Mat44* nodes,
                                       const std::int16_t* boneToNode);
void MotionPlayer_GetNodeRestMatrix(Mat44* out, std::int32_t node, const MotionPlayer* player);

// Set conversions between parent-relative and model space (bone sets: boneCount entries, bone i at i;
// node sets: nodeCount entries).
void MotionPlayer_BonesToModel(const MotionPlayer* player, Mat44* set);
void MotionPlayer_BonesToLocal(const MotionPlayer* player, Mat44* set);
void MotionPlayer_NodesToModel(const MotionPlayer* player, Mat44* set);
void MotionPlayer_NodesToLocal(Mat44* set, const MotionPlayer* player);

// The pose of every bank bone that drives a node from world-space node matrices (nothing without a
// usable bank).
void MotionPlayer_SetPoseFromMatrices(MotionPlayer* player, const Mat44* world, const Mat44* nodes);
// One bone's local pose from the player's own node matrices; (0, 0, 1, 0) and the identity for a bone
// out of range, unmapped, or without a usable bank.
void MotionPlayer_GetBoneLocalPose(const MotionPlayer* player, LocalPose* out, std::int32_t bone);
