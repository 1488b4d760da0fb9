// Quaternions {x, y, z, w} (w the scalar part) and the rotation builders.
//
//   Quat q = Quat_FromEulerAngle16(roll, pitch, yaw);   // about Z, then X, then Y
//   Vec4 world = Quat_RotateVector(local, q);           // q * v * conj(q), w 0
//   Vec4 back = Quat_InverseRotateVector(world, q);
//   Quat mid = Quat_Slerp(a, b, 0.5f);                  // shortest arc, not renormalised
//
// Rotations are applied as q * v * conj(q) with the Hamilton product; a rotation by angle a about
// the unit axis n is (n sin(a/2), cos(a/2)). a (x) b = Quat_Mul(a, b) applies b first.
// Thread contract: pure functions.
#pragma once

#include "core/vec4.h"

#include <cstdint>

inline Quat Quat_Identity()
{
    return Quat{0.0f, 0.0f, 0.0f, 1.0f};
}

// a (x) b: the rotation b followed by a.
Quat Quat_Mul(Quat a, Quat b);

// q divided by its four-component length.
Quat Quat_Normalize(Quat q);

// q * (v.xyz, 0) * conj(q); w 0. q is not normalised first: a non-unit q also scales by |q|^2.
Vec4 Quat_RotateVector(Vec4 v, Quat q);

// conj(q) * (v.xyz, 0) * q; w 0.
Vec4 Quat_InverseRotateVector(Vec4 v, Quat q);

// Radians about Z (roll), X (pitch) and Y (yaw): qY(yaw) * qX(pitch) * qZ(roll); a vector turns
// about Z first, then X, then Y.
Quat Quat_FromEuler(float roll, float pitch, float yaw);

// The same from 16-bit angles; each half angle is (angle >> 1) units, and a zero half angle uses
// sine 0 and cosine 1 exactly (so angles 0 and 1 give the identity).
Quat Quat_FromEulerAngle16(std::int32_t roll, std::int32_t pitch, std::int32_t yaw);

// Three angles in radians about X, Y and Z, as rotation records store them.
struct RotationAngles
{
    float x, y, z;
};

// The unit Quat of Rx(x) * Ry(y) * Rz(z) (a vector turns about X, then Y, then Z), built through
// the rotation matrix; null angles give the identity.
void Mat44_FromAngles(Quat* out, const RotationAngles* angles);

// Spherical interpolation from q0 toward q1 by t along the shortest arc; linear weights once the
// two are within 2^-16 of parallel. The result is not renormalised.
Quat Quat_Slerp(Quat q0, Quat q1, float t);
