// Questions about motions of a player's bank that do not disturb what it plays (where is the root or a
// bone at frame x of motion m), and the node services that run after playback: free nodes follow
// their parents, added motions' node tracks are applied by node name, and a pose is imported from node
// matrices (cross-fading while a blend runs).
//
//   Mat44 root;
//   if (MotionPlayer_SampleRootMatrix(player, &root, id, 45.0f)) ...   // root movement 0 -> 45
//   MotionPlayer_SampleNodeMatrix(bone, player, &m, id, 12.0f, 1);      // the bone in model space
//   MotionPlayer_UpdateFreeNodes(player, 1);                            // after MotionPlayer_PlaceInWorld
//
// Queries work on scratch channels on the stack; nothing is allocated. A missing bank or record gives
// 0 (or an identity or zero result).
// Thread contract: the player's owner only.
#pragma once

#include "animation/local_pose.h"
#include "core/mat44.h"

#include <cstdint>

struct MotionPlayer;

void MotionPlayer_SampleRootBonePose(MotionPlayer* player, Mat44* out, std::uint32_t id, float frame);
void MotionPlayer_SampleCurrentRootBonePose(MotionPlayer* player, Mat44* out, float frame);
std::int32_t MotionPlayer_SampleRootMatrix(MotionPlayer* player, Mat44* out, std::uint32_t id, float frame);
std::int32_t MotionPlayer_SampleCurrentRootMatrix(MotionPlayer* player, Mat44* out);
std::int32_t MotionPlayer_SampleRootMatrixAt(MotionPlayer* player, Mat44* out, float frame);
std::int32_t MotionPlayer_SampleChainMatrix(MotionPlayer* player, Mat44* out, const std::int32_t* chain,
                                            std::int32_t length, std::uint32_t id, float frame, std::int32_t withRoot);
std::int32_t MotionPlayer_SampleNodeMatrix(std::int32_t bone, MotionPlayer* player, Mat44* out, std::uint32_t id,
                                           float frame, std::int32_t withRoot);
std::int32_t MotionPlayer_SampleCurrentNodeMatrix(std::int32_t bone, MotionPlayer* player, Mat44* out, float frame);
std::int32_t MotionPlayer_SampleNodeMatrixPair(std::int32_t bone, MotionPlayer* player, Mat44* outA, Mat44* outB,
                                               std::uint32_t id, float frameA, float frameB);
void MotionPlayer_SampleBoneInAncestorSpace(LocalPose* out, MotionPlayer* player, std::int32_t bone, std::uint32_t id,
                                            float frame);
void MotionPlayer_GetMotionVector(MotionPlayer* player, Vec4* out);
void MotionPlayer_GetAddedMotionOffset(MotionPlayer* player, Vec4* out);
void MotionPlayer_GetAddedMotionRotation(MotionPlayer* player, Quat* out);
void MotionPlayer_UpdateFreeNodes(MotionPlayer* player, std::int32_t withNodeTracks);
void MotionPlayer_ApplyAddedNodeTracks(MotionPlayer* player, std::int32_t boneLimit);
void MotionPlayer_SetPoseFromNodeMatrices(MotionPlayer* player, const Mat44* nodes, const Mat44* world,
                                          const std::int16_t* boneToNode);
