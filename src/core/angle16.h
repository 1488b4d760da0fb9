// The 16-bit angle unit: a full turn is 65536 units (90 degrees = 16384), carried in 32-bit ints.
// Yaw is measured about +Y from +Z toward +X (yaw = atan2(x, z)); pitch is the elevation above the
// XZ plane.
//
//   int yaw = Vec_YawAngle16(direction);              // (1, 0, 0) gives 16384
//   Vec4 turned = Vec4_RotateYAngle16(v, yaw + 8192);
//   float s, c; Float_SinCosAngle16(&s, &c, pitch);
//
// Thread contract: pure functions.
#pragma once

#include "core/vec4.h"

#include <bit>
#include <cstdint>

// Units to radians (2 pi / 65536) and radians to units (65536 / 2 pi), exactly these floats.
inline constexpr float kAngle16ToRadians = std::bit_cast<float>(0x38C90FDBu);
inline constexpr float kRadiansToAngle16 = std::bit_cast<float>(0x4622F983u);
static_assert(kAngle16ToRadians > 9.58737e-5f && kAngle16ToRadians < 9.58739e-5f);
static_assert(kRadiansToAngle16 > 10430.37f && kRadiansToAngle16 < 10430.39f);

inline constexpr std::int32_t kAngle16Quarter = 16384;
inline constexpr std::int32_t kAngle16Half = 32768;

// Sine and cosine of a 16-bit angle.
void Float_SinCosAngle16(float* sinOut, float* cosOut, std::int32_t angle16);

// (int)(atan2(v.y, sqrt(v.x^2 + v.z^2)) * 10430.378), truncated toward zero.
std::int32_t Vec_PitchAngle16(Vec4 v);

// (int)(atan2(v.x, v.z) * 10430.378), truncated toward zero; +-pi gives +-32768.
std::int32_t Vec_YawAngle16(Vec4 v);

// The axis rotations of vec4.h with radians = angle16 * 2 pi / 65536.
Vec4 Vec4_RotateXAngle16(Vec4 v, std::int32_t angle16);
Vec4 Vec4_RotateYAngle16(Vec4 v, std::int32_t angle16);
Vec4 Vec4_RotateZAngle16(Vec4 v, std::int32_t angle16);
Vec4 Vec4_RotateAxisAngle16(Vec4 v, Vec4 axis, std::int32_t angle16);
