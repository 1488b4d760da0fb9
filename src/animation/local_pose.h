// The local pose of one bank bone: a translation (w 0) and a rotation, and the growable array of
// poses the motion players keep per bone.
//
//   PoseArray_Resize(&poses, bank->boneCount);
//   PoseArray_Fill(&poses, &kLocalPoseIdentity);
//   PoseArray_Release(&poses);
//
// Thread contract: the owner serialises access.
#pragma once

#include "core/grow_array.h"
#include "core/vec4.h"

struct alignas(16) LocalPose
{
    Vec4 translation;
    Quat rotation;
};
static_assert(sizeof(LocalPose) == 32 && alignof(LocalPose) == 16, "poses are two aligned vectors");

inline constexpr LocalPose kLocalPoseIdentity = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// Growth by the per-bone tables' rule into 16-byte aligned blocks.
bool PoseArray_Resize(Array<LocalPose>* array, std::uint32_t n);
// Stores the pose into every element in use; returns 0.
int PoseArray_Fill(Array<LocalPose>* array, const LocalPose* pose);
void PoseArray_Release(Array<LocalPose>* array);
