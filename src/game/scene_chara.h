// Authored-scene character control: an authored scene takes characters that live in the stage (the
// player, squad members, robots), starts scene motions on them and places them every frame from the
// scene node's matrix and the motion's root. Everything remembered lives in the character's
// Messenger slots (int 47 the mode, floats 71 and 72 the blend weights, Vec4 40 and 41 the target).
//
//   SceneChara_BeginControl(pc);
//   SceneChara_SetMode(pc, 3);                          // blended placement
//   SceneChara_StartMotion(state, pc, motionId, sceneMatrix);
//   ... every frame: SceneChara_Drive(pc, sceneMatrix, sceneTime);
//   SceneChara_EndControl(pc, 1);                       // keeps the pose it was shown in
//
// Modes: 0 none; 1, 4, 5 scene motion without placement; 2 scene posture; 3 and 6 blended placement
// (root motion, weighted yaw and, in two scenes, weighted height); any other value direct placement.
// The class byte decides the branch: 0 the player, 1 and 4 robots, 2 squad members, 3 other walkers.
// Thread contract: the authored scene's update (main thread); each Messenger access takes its lock.
#pragma once

#include "core/mat44.h"
#include "game/game_state.h"

#include <cstdint>

inline constexpr std::uint32_t kSceneMotionFirstId = 0x100000;
inline constexpr float kSceneBlendThreshold = 1.0f / 65536.0f;

void SceneChara_BeginControl(Entity* character);
void SceneChara_EndControl(Entity* character, std::int32_t settle);
void SceneChara_SetMode(Entity* character, std::int32_t mode);
void SceneChara_ResetMode(Entity* character);
void SceneChara_SetModeParams(Entity* character, std::int32_t a, std::int32_t b);
void SceneChara_SetBlend(Entity* character, float weight, float secondWeight);
void SceneChara_StartMotion(GameState* state, Entity* character, std::uint32_t motionId, const Mat44& scene);
void SceneChara_Drive(Entity* character, const Mat44& scene, float sceneTime);
void SceneChara_Settle(Entity* character);
void Chara_PlaySceneMotion(Entity* character, std::uint32_t motionId);
std::int32_t Chara_IsHandOverReady(Entity* character);
std::int32_t Chara_IsInSceneMotion(Entity* character);

// Angle helpers: x wrapped into (-pi, pi]; the unit quaternion of a rotation matrix's rows 0..2.
float SceneChara_WrapAngle(float x);
Quat SceneChara_QuatOfMatrix(const Mat44& m);
