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

#include "core/float_math.h"
#include "core/vec4.h"

#include <cmath>
#include <cstdint>

inline Quat Quat_Identity()
{
    return Quat{0.0f, 0.0f, 0.0f, 1.0f};
}

// a (x) b: the rotation b followed by a.
Quat Quat_Mul(Quat a, Quat b);

// q divided by its four-component length. Inline: pose sampling and blending normalise per bone and
// key pair, and passing a quaternion through a call costs as much as the arithmetic.
inline Quat Quat_Normalize(Quat q)
{
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quat{q.x / len, q.y / len, q.z / len, q.w / len};
}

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
namespace quat_slerp
{

// acos on [0, 1] as sqrt(1 - x) times a degree-7 polynomial (absolute error below 2e-8), and sine on
// [0, pi/2] by its odd series to x^11 (error below 6e-8); both lanes of a slerp's weights at once.
inline float ArcCosUnit(float x)
{
    // Estrin's scheme: the same polynomial in four dependent steps instead of eight.
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float a = 1.5707963050f - 0.2145988016f * x;
    const float b = 0.0889789874f - 0.0501743046f * x;
    const float c = 0.0308918810f - 0.0170881256f * x;
    const float d = 0.0066700901f - 0.0012624911f * x;
    return Float_Sqrt(1.0f - x) * ((a + b * x2) + (c + d * x2) * x4);
}

inline __m128 SineQuarterTurn(__m128 x)
{
    // x + x^3 (s3 + s5 y + s7 y^2 + s9 y^3 + s11 y^4) with y = x^2, by Estrin's scheme.
    const __m128 y = _mm_mul_ps(x, x);
    const __m128 y2 = _mm_mul_ps(y, y);
    const __m128 low = _mm_add_ps(_mm_set1_ps(-1.6666667e-1f), _mm_mul_ps(_mm_set1_ps(8.3333333e-3f), y));
    const __m128 mid = _mm_add_ps(_mm_set1_ps(-1.9841270e-4f), _mm_mul_ps(_mm_set1_ps(2.7557319e-6f), y));
    const __m128 high = _mm_mul_ps(_mm_set1_ps(-2.5052108e-8f), y2);
    const __m128 p = _mm_add_ps(low, _mm_mul_ps(_mm_add_ps(mid, high), y2));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(p, y), x));
}

} // namespace quat_slerp

// Inline: the samplers call it per bone and key pair, and passing quaternions by value to a call
// costs more than the arithmetic.
inline Quat Quat_Slerp(Quat q0, Quat q1, float t)
{
    __m128 a = Vec4_Load(q0);
    __m128 b = Vec4_Load(q1);
    float dot = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    float abs = Float_Abs(dot);
    __m128 weights;
    if (abs < 0.9999847412109375f)
    {
        float s = Float_Sqrt(1.0f - abs * abs);
        if (t >= 0.0f && t <= 1.0f)
        {
            // theta = atan2(s, abs) = acos(abs) lies in (0, pi/2], so both angles do too.
            // 1 / s is divided out while the polynomials run, not after them.
            const float inverse = 1.0f / s;
            float theta = quat_slerp::ArcCosUnit(abs);
            __m128 angles = _mm_mul_ps(_mm_setr_ps(1.0f - t, t, 0.0f, 0.0f), _mm_set1_ps(theta));
            weights = _mm_mul_ps(quat_slerp::SineQuarterTurn(angles), _mm_set1_ps(inverse));
        }
        else
        {
            float theta = std::atan2(s, abs);
            weights = _mm_setr_ps(std::sin((1.0f - t) * theta) / s, std::sin(t * theta) / s, 0.0f, 0.0f);
        }
    }
    else
        weights = _mm_setr_ps(1.0f - t, t, 0.0f, 0.0f);
    // Shortest arc: the second weight takes the sign of the dot product.
    if (dot < 0.0f)
        weights = _mm_xor_ps(weights, _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f));
    __m128 w0 = _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 w1 = _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1));
    return Vec4_FromM128(_mm_add_ps(_mm_mul_ps(w0, a), _mm_mul_ps(w1, b)));
}
