#include "animation/quat_rows.h"

#include "core/float_math.h"

#include <cmath>

namespace quat_rows_cpp
{

// 0.5 / sqrt(r) from the hardware estimate refined by one Newton step, as every rotation conversion
// of the program computes it.
inline float HalfReciprocalSqrt(float r)
{
    const float y0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(r)));
    return 0.25f * y0 * (3.0f - r * y0 * y0);
}

inline Vec4 ScaledOrZero(Vec4 v, float squaredLength, Vec4 fallback)
{
    if (squaredLength <= 1.1920929e-07f)
        return fallback;
    return Vec4_Scale(v, 1.0f / std::sqrt(squaredLength));
}

} // namespace quat_rows_cpp

Quat Quat_FromRotationRows(const Mat44* m)
{
    const float m00 = m->r[0].x, m01 = m->r[0].y, m02 = m->r[0].z;
    const float m10 = m->r[1].x, m11 = m->r[1].y, m12 = m->r[1].z;
    const float m20 = m->r[2].x, m21 = m->r[2].y, m22 = m->r[2].z;
    const float t = m00 + m11 + m22;
    float rho;
    Quat q;
    if (t >= 0.0f)
    {
        rho = t + 1.0f;
        q = Quat{m12 - m21, m20 - m02, m01 - m10, rho};
    }
    else
    {
        int axis;
        if (m00 >= m11)
            axis = m00 >= m22 ? 0 : 2;
        else
            axis = m11 >= m22 ? 1 : 2;
        if (axis == 0)
        {
            rho = 2.0f * m00 - (t - 1.0f);
            q = Quat{rho, m01 + m10, m20 + m02, m12 - m21};
        }
        else if (axis == 1)
        {
            rho = 2.0f * m11 - (t - 1.0f);
            q = Quat{m10 + m01, rho, m21 + m12, m20 - m02};
        }
        else
        {
            rho = 2.0f * m22 - (t - 1.0f);
            q = Quat{m02 + m20, m21 + m12, rho, m01 - m10};
        }
    }
    // Degenerate rows (a zero or not-a-number pivot) give the zero quaternion instead of infinities.
    if (!(rho > 0.0f) || !std::isfinite(rho))
        return Quat{0.0f, 0.0f, 0.0f, 0.0f};
    return Vec4_Scale(q, quat_rows_cpp::HalfReciprocalSqrt(rho));
}

void Quat_ToRotationRows(Quat q, Mat44* m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m->r[0] = Vec4{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
    m->r[1] = Vec4{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f};
    m->r[2] = Vec4{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
}

Quat Quat_ShortestArc(Vec4 a, Vec4 b, Vec4 h)
{
    const float c = 1.0f + Vec4_Dot3(a, b);
    if (c >= 1.52587890625e-05f)
    {
        const float s = std::sqrt(2.0f * c);
        const Vec4 axis = Vec4_Scale(Vec4_Cross3(a, b), 1.0f / s);
        return Quat_Normalize(Quat{axis.x, axis.y, axis.z, 0.5f * s});
    }
    const Vec4 ha = Vec4_Cross3(h, a);
    const Vec4 u = quat_rows_cpp::ScaledOrZero(ha, Vec4_Dot3(ha, ha), Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 au = Vec4_Cross3(a, u);
    const Vec4 v = quat_rows_cpp::ScaledOrZero(au, Vec4_Dot3(au, au), Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    return Quat{v.x, v.y, v.z, 0.0f};
}
