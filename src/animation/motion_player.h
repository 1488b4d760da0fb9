// The motion player: animates one skeleton with the motions of one bank of the motion set. A motion
// module embeds one, binds it, selects its bank once the bank is resident, then plays (motion_playback.h).
//
//   MotionPlayer player;
//   MotionPlayer_Construct(&player);
//   MotionPlayer_BindAndSelectBank(skeleton, &player, set, 4);   // bank 4's bones mapped onto the nodes
//   Motion_Play(&player, 120, 0.0f, 8.0f);                       // cross-fade over 8 frames
//   MotionPlayer_Tick(&player, dt);                              // sample, root motion, bone matrices
//   MotionPlayer_PlaceInWorld(&player, &world, 1);               // node matrices for drawing
//   MotionPlayer_Destruct(&player);
//
// Bank bones (the bank's skeleton) and model nodes (the drawn skeleton) are matched by name key;
// `boneToNode` and `nodeToBone` translate. Every buffer is sized at bank selection; nothing is
// allocated per frame. Bank bones and nodes are addressed by int16 (at most 32767 of each).
// Thread contract: a player belongs to one character's update and takes no lock; the motion set and the
// bank it reads must stay resident while it is bound (the motion manager's requests keep them).
#pragma once

#include "animation/constraint_record.h"
#include "animation/local_pose.h"
#include "core/grow_array.h"
#include "core/mat44.h"

#include <cstdint>

struct MotionSet;
struct MotionBank;
struct ModelSkeleton;

inline constexpr std::uint32_t kNoMotionId = 0xFFFF;
inline constexpr int kMotionChannelCount = 4;
inline constexpr std::int32_t kMaxBoneChain = 16;

struct alignas(16) MotionChannel
{
    Vec4 offsetTranslation; // added to bank bone 1 while offsetEnabled (channel 0)
    Quat offsetRotation;    // in front of bank bone 1's rotation while offsetEnabled (channel 0)
    std::int32_t active;
    std::uint32_t motionId; // bit 16 the mirrored variant; 0xFFFF none
    std::int32_t mirrored;
    std::int32_t reverse;
    float currentFrame;
    float frameCount; // never 0
    float framesPerSecond;
    float previousFrame;
    float olderFrame;
    std::int32_t offsetEnabled;
};

struct alignas(16) MotionPlayer
{
    MotionChannel channels[kMotionChannelCount];
    Mat44 rootMatrix;
    Vec4 rootMotionTranslation;
    Quat rootMotionRotation;
    Array<std::int16_t> parents;
    Array<std::int16_t> boneToNode;
    Array<std::int16_t> nodeToBone;
    Array<ConstraintRecord> extraConstraints;
    Array<LocalPose> pose;
    Array<LocalPose> targetPose;
    MotionSet* motionSet;
    const ModelSkeleton* skeleton;
    Mat44* boneMatrices; // boneCount + 1; entry 0 the identity parent of root bones
    Mat44* nodeMatrices; // nodeCount
    std::uint16_t* constraintBits;
    float* boneOffsets; // three per bone while bank 0 or 34 is selected
    float frameDelta;
    std::uint32_t nodeCount;
    std::int32_t bound;
    float appearanceScale;
    std::int32_t blendStarted;
    std::int32_t wrapped;
    std::int32_t loopCount;
    std::uint32_t boneCount;
    std::int32_t bankIndex;
    std::int32_t restartPending;
    float speed;
    std::int32_t sampleMode; // 0 one motion, 1 two, 2 four, 3 pose from outside
    float pairWeight;
    float weight01;
    float weight23;
    std::int32_t hasPose;
    std::int32_t blending;
    float blendDuration;
    float blendRemaining;
    float blendStep;
    std::int32_t blendRootMotion;
    std::int32_t smoothBlend;
    Vec4 blendStartRootTranslation;
    Quat blendStartRootRotation;
    float blendStartFrameDelta;
    std::int32_t helperParamA;
    std::int32_t helperParamB;
    std::uint32_t cachedMotionId;
    std::int32_t cachedNode;
    std::int32_t cachedFlags;
    std::int32_t cachedResult;
};

void MotionChannel_Init(MotionChannel* channel);
void MotionChannel_Clear(MotionChannel* channel);
void MotionChannel_Copy(MotionChannel* destination, const MotionChannel* source);

void MotionPlayer_Construct(MotionPlayer* player);
void MotionPlayer_Destruct(MotionPlayer* player);
// Destructs, then frees the player itself when bit 0 of flags is set.
void MotionPlayer_DeletingDestruct(MotionPlayer* player, std::uint32_t flags);
// Back to the unbound state: every block released, the arrays emptied, the settings at their defaults.
void MotionPlayer_Reset(MotionPlayer* player);

// 0 for a null or inactive set (the player unchanged); else reset and bound, 1.
std::int32_t MotionPlayer_Bind(MotionSet* set, MotionPlayer* player, const ModelSkeleton* skeleton);
std::int32_t MotionPlayer_BindAndSelectBank(const ModelSkeleton* skeleton, MotionPlayer* player, MotionSet* set,
                                            std::int32_t bankIndex);
// The same with the motion manager's set (0 without a manager).
std::int32_t MotionPlayer_BindToManagerSet(MotionPlayer* player, const ModelSkeleton* skeleton, std::int32_t bankIndex);
// 0 without an active set; a bad index or a bank not resident yet: 1, the player unchanged (call again
// once it is); else the bank's bones sized, mapped and initialised, 1. A failed allocation resets the
// player (reported) and returns 0.
std::int32_t MotionPlayer_SelectBank(MotionPlayer* player, std::int32_t bankIndex);
bool MotionPlayer_AllocateBuffers(MotionPlayer* player);
bool MotionPlayer_LoadParentTable(MotionPlayer* player);
bool MotionPlayer_MapBones(MotionPlayer* player, const ModelSkeleton* skeleton);
bool MotionPlayer_InitMatrices(MotionPlayer* player, const ModelSkeleton* skeleton);

// The selected bank when it is loaded, else null.
MotionBank* MotionPlayer_Bank(const MotionPlayer* player);

std::int32_t MotionPlayer_FindNode(const MotionPlayer* player, const char* name);
std::int32_t MotionPlayer_ChannelToNode(const MotionPlayer* player, std::int32_t bone);
std::int32_t MotionPlayer_FindBankBone(const MotionPlayer* player, const char* name);
std::int32_t MotionBank_FindBone(const char* name, const MotionBank* bank);
// Node 0's matrix for a node out of range (null without node matrices).
Mat44* MotionPlayer_GetNodeMatrix(std::int32_t node, MotionPlayer* player);
Mat44* MotionPlayer_GetBoneNodeMatrix(MotionPlayer* player, std::int32_t bone);
Mat44* MotionPlayer_GetBoneMatrices(MotionPlayer* player);
// Appends the bone and its ancestors up to a chain root (flag 0x40) or -1 at chain[*count..]; 0 when no
// bank is selected or the chain would pass 16 entries.
std::int32_t MotionPlayer_GetBoneChain(std::int32_t bone, std::int32_t* count, const MotionPlayer* player,
                                       std::int32_t* chain);
void MotionPlayer_GetLocalPose(LocalPose* out, std::int32_t bone, const MotionPlayer* player);
void MotionPlayer_SetLocalPose(std::int32_t bone, const LocalPose* pose, MotionPlayer* player);
void MotionPlayer_CopyPoseByMapping(MotionPlayer* destination, const MotionPlayer* source, const std::int16_t* map);
void MotionPlayer_SetRootMatrix(const Mat44* matrix, MotionPlayer* player);
// Null when the array cannot grow.
ConstraintRecord* MotionPlayer_AddExtraConstraint(MotionPlayer* player, const ConstraintRecord* record);
// Constraint record i of the bank is on for this player.
bool MotionPlayer_ConstraintEnabled(const MotionPlayer* player, std::uint32_t record);
