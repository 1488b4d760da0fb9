// Playback of a bound motion player: what plays (one motion with a cross-fade, or two or four motions
// sampled together), and the per-frame tick that samples, extracts the root motion, builds the bone
// matrices and moves the cursors.
//
//   Motion_Play(player, id, 0.0f, 6.0f);                 // switch with a 6-frame cross-fade
//   MotionPlayer_SetupPair(player, a, fa, pa, b, fb, pb, 0.25f);   // or a blend, re-issued every frame
//   MotionPlayer_Tick(player, dt);                       // Motion_Update, MotionPlayer_Blend, Motion_Advance
//   if (MotionPlayer_PassedFrame(player, 12.0f)) ...     // event frames describe the last advance
//
// Frames are motion frames (30 per second); a cursor moves by speed x dt x 30 per tick. Records that
// are not resident are absent: Motion_Play returns 0 and a caller that keeps asking starts the motion
// once its bank has loaded. The tick allocates nothing.
// Thread contract: the player's owner only; motion records are read without a lock.
#pragma once

#include "animation/local_pose.h"
#include "animation/motion_record.h"

#include <cstdint>

struct MotionPlayer;
struct MotionChannel;

std::int32_t Motion_Play(MotionPlayer* player, std::uint32_t id, float start, float fade);
std::int32_t Motion_PlayBlended(MotionPlayer* player, std::uint32_t id, float fade);
std::int32_t Motion_Restart(MotionPlayer* player, std::uint32_t id, float start);
std::int32_t Motion_RestartFromStart(MotionPlayer* player, std::uint32_t id);

std::int32_t MotionPlayer_SetupPair(MotionPlayer* player, std::uint32_t id0, float current0, float previous0,
                                    std::uint32_t id1, float current1, float previous1, float pairWeight);
std::int32_t MotionPlayer_SetupPairByTime(MotionPlayer* player, float dt, std::uint32_t id0, float frame0,
                                          std::uint32_t id1, float frame1, float pairWeight);
std::int32_t MotionPlayer_SetupQuad(MotionPlayer* player, std::uint32_t id0, float current0, float previous0,
                                    std::uint32_t id1, float current1, float previous1, float weight01,
                                    std::uint32_t id2, float current2, float previous2, std::uint32_t id3,
                                    float current3, float previous3, float weight23, float pairWeight);
std::int32_t MotionPlayer_SetupQuadByTime(MotionPlayer* player, float dt, std::uint32_t id0, float frame0,
                                          std::uint32_t id1, float frame1, float weight01, std::uint32_t id2,
                                          float frame2, std::uint32_t id3, float frame3, float weight23,
                                          float pairWeight);

std::int32_t Motion_Update(MotionPlayer* player);
std::int32_t MotionPlayer_Blend(MotionPlayer* player);
std::int32_t Motion_Advance(MotionPlayer* player, float dt);
std::int32_t MotionPlayer_Tick(MotionPlayer* player, float dt);
std::int32_t MotionPlayer_TickWithoutUpdate(MotionPlayer* player, float dt);

bool MotionPlayer_PassedFrame(const MotionPlayer* player, float frame);
bool MotionPlayer_ReachedEnd(const MotionPlayer* player);
std::int32_t MotionPlayer_SetFrames(MotionPlayer* player, float previous, float current);
MotionChannel* MotionPlayer_GetChannel(MotionPlayer* player, std::int32_t index);
std::int32_t MotionPlayer_ClearSampleMode(MotionPlayer* player);
std::int32_t MotionPlayer_RequestRestart(MotionPlayer* player);
void MotionPlayer_GetRootMotionTranslation(Vec4* out, const MotionPlayer* player);
void MotionPlayer_GetRootMotionRotation(Quat* out, const MotionPlayer* player);
std::int32_t MotionPlayer_IsCurrentLooping(const MotionPlayer* player);
// The record in the bound set and selected bank (the bank's default when the id is not resident).
const MotionRecord* MotionPlayer_FindMotion(const MotionPlayer* player, std::uint32_t id);
const MotionRecord* MotionPlayer_FindCurrentMotion(const MotionPlayer* player);
// Writes the channels whose effective weight is at least 0.5 into list[0..3]; their number.
std::int32_t MotionPlayer_GetDominantChannels(const MotionChannel** list, const MotionPlayer* player);
std::int32_t MotionRecord_IsLooping(const MotionRecord* record);
std::int32_t MotionRecord_TogglesMirror(const MotionRecord* record);
