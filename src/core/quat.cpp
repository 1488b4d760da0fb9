#include "core/quat.h"

#include "core/angle16.h"
#include "core/float_math.h"
#include "core/mat44.h"

#include <cmath>

namespace
{

// Hamilton product a (x) b on SSE lanes:
//   aw * b + ax * (bw, -bz, by, -bx) + ay * (bz, bw, -bx, -by) + az * (-by, bx, bw, -bz)
inline __m128 HamiltonProduct(__m128 a, __m128 b)
{
    const __m128 signX = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const __m128 signY = _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f);
    const __m128 signZ = _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f);
    __m128 ax = _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 ay = _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 az = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2));
    __m128 aw = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 bx = _mm_xor_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3)), signX);
    __m128 by = _mm_xor_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2)), signY);
    __m128 bz = _mm_xor_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)), signZ);
    __m128 r = _mm_mul_ps(aw, b);
    r = _mm_add_ps(r, _mm_mul_ps(ax, bx));
    r = _mm_add_ps(r, _mm_mul_ps(ay, by));
    return _mm_add_ps(r, _mm_mul_ps(az, bz));
}

inline __m128 Conjugate(__m128 q)
{
    return _mm_xor_ps(q, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f));
}

inline __m128 ClearW(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}

// 0.5 / sqrt(s) as the program computes it: the hardware estimate refined by one Newton step.
inline float HalfReciprocalSqrt(float s)
{
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
    return 0.25f * r * (3.0f - s * r * r);
}

Quat EulerHalfAngles(float sr, float cr, float sp, float cp, float sy, float cy)
{
    return Quat{cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy, sr * cp * cy - cr * sp * sy,
                cr * cp * cy + sr * sp * sy};
}

void SinCosHalf16(std::int32_t angle, float* s, float* c)
{
    std::int32_t half = angle >> 1;
    if (half == 0)
    {
        *s = 0.0f;
        *c = 1.0f;
        return;
    }
    Float_SinCos(static_cast<float>(half) * kAngle16ToRadians, s, c);
}

} // namespace

Quat Quat_Mul(Quat a, Quat b)
{
    return Vec4_FromM128(HamiltonProduct(Vec4_Load(a), Vec4_Load(b)));
}

Vec4 Quat_RotateVector(Vec4 v, Quat q)
{
    __m128 qm = Vec4_Load(q);
    __m128 t = HamiltonProduct(qm, ClearW(Vec4_Load(v)));
    return Vec4_FromM128(ClearW(HamiltonProduct(t, Conjugate(qm))));
}

Vec4 Quat_InverseRotateVector(Vec4 v, Quat q)
{
    __m128 qm = Vec4_Load(q);
    __m128 t = HamiltonProduct(Conjugate(qm), ClearW(Vec4_Load(v)));
    return Vec4_FromM128(ClearW(HamiltonProduct(t, qm)));
}

Quat Quat_FromEuler(float roll, float pitch, float yaw)
{
    float sr, cr, sp, cp, sy, cy;
    Float_SinCos(roll * 0.5f, &sr, &cr);
    Float_SinCos(pitch * 0.5f, &sp, &cp);
    Float_SinCos(yaw * 0.5f, &sy, &cy);
    return EulerHalfAngles(sr, cr, sp, cp, sy, cy);
}

Quat Quat_FromEulerAngle16(std::int32_t roll, std::int32_t pitch, std::int32_t yaw)
{
    float sr, cr, sp, cp, sy, cy;
    SinCosHalf16(roll, &sr, &cr);
    SinCosHalf16(pitch, &sp, &cp);
    SinCosHalf16(yaw, &sy, &cy);
    return EulerHalfAngles(sr, cr, sp, cp, sy, cy);
}

void Mat44_FromAngles(Quat* out, const RotationAngles* angles)
{
    if (angles == nullptr)
    {
        *out = Quat_Identity();
        return;
    }
    float sx, cx, sy, cy, sz, cz;
    Float_SinCos(angles->x, &sx, &cx);
    Float_SinCos(angles->y, &sy, &cy);
    Float_SinCos(angles->z, &sz, &cz);

    // Rz, then the Y rotation on rows 0 and 2, then the X rotation on rows 1 and 2.
    Mat44 m;
    m.r[0] = Vec4{cz, sz, 0.0f, 0.0f};
    m.r[1] = Vec4{-sz, cz, 0.0f, 0.0f};
    m.r[2] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    m.r[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 row0 = Vec4_Sub(Vec4_Scale(m.r[0], cy), Vec4_Scale(m.r[2], sy));
    m.r[2] = Vec4_Add(Vec4_Scale(m.r[2], cy), Vec4_Scale(m.r[0], sy));
    m.r[0] = row0;
    Mat44_RotateX(&m, &m, sx, cx);

    float m00 = m.r[0].x, m01 = m.r[0].y, m02 = m.r[0].z;
    float m10 = m.r[1].x, m11 = m.r[1].y, m12 = m.r[1].z;
    float m20 = m.r[2].x, m21 = m.r[2].y, m22 = m.r[2].z;
    float trace = m00 + m11 + m22;
    Quat q;
    float s;
    if (trace >= 0.0f)
    {
        s = trace + 1.0f;
        float k = HalfReciprocalSqrt(s);
        q = Quat{k * (m12 - m21), k * (m20 - m02), k * (m01 - m10), k * s};
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        s = 1.0f + m00 - m11 - m22;
        float k = HalfReciprocalSqrt(s);
        q = Quat{k * s, k * (m01 + m10), k * (m02 + m20), k * (m12 - m21)};
    }
    else if (m11 >= m22)
    {
        s = 1.0f + m11 - m00 - m22;
        float k = HalfReciprocalSqrt(s);
        q = Quat{k * (m01 + m10), k * s, k * (m12 + m21), k * (m20 - m02)};
    }
    else
    {
        s = 1.0f + m22 - m00 - m11;
        float k = HalfReciprocalSqrt(s);
        q = Quat{k * (m02 + m20), k * (m12 + m21), k * s, k * (m01 - m10)};
    }
    if (s == 0.0f)
        q = Quat{0.0f, 0.0f, 0.0f, 0.0f};

    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Only a degenerate (non-rotation) matrix reaches zero length; keep zero rather than NaN.
    *out = len > 0.0f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : q;
}
