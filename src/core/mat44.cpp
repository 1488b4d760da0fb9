#include "core/mat44.h"

#include "core/float_math.h"

namespace
{

inline __m128 Splat(__m128 v, int lane)
{
    switch (lane)
    {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

void Zero(Mat44* m)
{
    for (Vec4& row : m->r)
        _mm_store_ps(&row.x, _mm_setzero_ps());
}

} // namespace

void Mat44_SetIdentity(Mat44* m)
{
    _mm_store_ps(&m->r[0].x, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
    _mm_store_ps(&m->r[1].x, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
    _mm_store_ps(&m->r[2].x, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
    _mm_store_ps(&m->r[3].x, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}

void Mat44_Copy3Rows(Mat44* dst, const Mat44* src)
{
    for (int i = 0; i < 3; ++i)
        _mm_store_ps(&dst->r[i].x, Vec4_Load(src->r[i]));
}

float* Vec3Array_TransformPoints(float* out, int count, const float* in, const Mat44* m)
{
    for (int i = 0; i < count; ++i, in += 3, out += 3)
    {
        const float x = in[0], y = in[1], z = in[2];
        out[0] = x * m->r[0].x + y * m->r[1].x + z * m->r[2].x + m->r[3].x;
        out[1] = x * m->r[0].y + y * m->r[1].y + z * m->r[2].y + m->r[3].y;
        out[2] = x * m->r[0].z + y * m->r[1].z + z * m->r[2].z + m->r[3].z;
    }
    return out;
}

void Vec3_RotateByMatrix(float* point, const Mat44* m)
{
    const float x = point[0], y = point[1], z = point[2];
    point[0] = x * m->r[0].x + y * m->r[1].x + z * m->r[2].x;
    point[1] = x * m->r[0].y + y * m->r[1].y + z * m->r[2].y;
    point[2] = x * m->r[0].z + y * m->r[1].z + z * m->r[2].z;
}

void Vec3_TransformPoint(float* point, const Mat44* m)
{
    Vec3Array_TransformPoints(point, 1, point, m);
}

Vec4 Vec4_Transform(Vec4 v, const Mat44* m)
{
    __m128 p = Vec4_Load(v);
    __m128 r = _mm_mul_ps(Splat(p, 0), Vec4_Load(m->r[0]));
    r = _mm_add_ps(r, _mm_mul_ps(Splat(p, 1), Vec4_Load(m->r[1])));
    r = _mm_add_ps(r, _mm_mul_ps(Splat(p, 2), Vec4_Load(m->r[2])));
    r = _mm_add_ps(r, _mm_mul_ps(Splat(p, 3), Vec4_Load(m->r[3])));
    return Vec4_FromM128(r);
}

void Mat44_RotateByQuat(Mat44* dst, const Mat44* src, Quat q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float rot[3][3] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)},
    };
    __m128 s0 = Vec4_Load(src->r[0]);
    __m128 s1 = Vec4_Load(src->r[1]);
    __m128 s2 = Vec4_Load(src->r[2]);
    __m128 rows[3];
    for (int i = 0; i < 3; ++i)
    {
        __m128 r = _mm_mul_ps(_mm_set1_ps(rot[i][0]), s0);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(rot[i][1]), s1));
        rows[i] = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(rot[i][2]), s2));
    }
    for (int i = 0; i < 3; ++i)
        _mm_store_ps(&dst->r[i].x, rows[i]);
    _mm_store_ps(&dst->r[3].x, Vec4_Load(src->r[3]));
}

void Mat44_RotateX(Mat44* dst, const Mat44* src, float s, float c)
{
    __m128 vs = _mm_set1_ps(s);
    __m128 vc = _mm_set1_ps(c);
    __m128 r1 = Vec4_Load(src->r[1]);
    __m128 r2 = Vec4_Load(src->r[2]);
    __m128 n1 = _mm_add_ps(_mm_mul_ps(vc, r1), _mm_mul_ps(vs, r2));
    __m128 n2 = _mm_sub_ps(_mm_mul_ps(vc, r2), _mm_mul_ps(vs, r1));
    if (dst != src)
    {
        _mm_store_ps(&dst->r[0].x, Vec4_Load(src->r[0]));
        _mm_store_ps(&dst->r[3].x, Vec4_Load(src->r[3]));
    }
    _mm_store_ps(&dst->r[1].x, n1);
    _mm_store_ps(&dst->r[2].x, n2);
}

void Mat44_InverseRigid(Mat44* dst, const Mat44* src)
{
    Vec4 r0 = src->r[0], r1 = src->r[1], r2 = src->r[2], t = src->r[3];
    dst->r[0] = Vec4{r0.x, r1.x, r2.x, 0.0f};
    dst->r[1] = Vec4{r0.y, r1.y, r2.y, 0.0f};
    dst->r[2] = Vec4{r0.z, r1.z, r2.z, 0.0f};
    dst->r[3] = Vec4{-Vec4_Dot3(t, r0), -Vec4_Dot3(t, r1), -Vec4_Dot3(t, r2), t.w};
}

Vec4 Mat44_InverseTranslation(const Mat44* m)
{
    Vec4 t = m->r[3];
    return Vec4{-Vec4_Dot3(t, m->r[0]), -Vec4_Dot3(t, m->r[1]), -Vec4_Dot3(t, m->r[2]), 0.0f};
}

void Mat44_InverseAffine(Mat44* dst, const Mat44* src)
{
    Vec4 a = src->r[0], b = src->r[1], c = src->r[2], t = src->r[3];
    Vec4 bc = Vec4_Cross3(b, c);
    float det = Vec4_Dot3(a, bc);
    if (det == 0.0f)
        return;
    float inv = 1.0f / det;
    Vec4 ca = Vec4_Cross3(c, a);
    Vec4 ab = Vec4_Cross3(a, b);
    // Column j of the inverse is the cross product of the two rows other than j.
    Vec4 i0{bc.x * inv, ca.x * inv, ab.x * inv, 0.0f};
    Vec4 i1{bc.y * inv, ca.y * inv, ab.y * inv, 0.0f};
    Vec4 i2{bc.z * inv, ca.z * inv, ab.z * inv, 0.0f};
    Vec4 moved = Vec4_Add(Vec4_Add(Vec4_Scale(i0, t.x), Vec4_Scale(i1, t.y)), Vec4_Scale(i2, t.z));
    dst->r[0] = i0;
    dst->r[1] = i1;
    dst->r[2] = i2;
    dst->r[3] = Vec4{-moved.x, -moved.y, -moved.z, t.w};
}

Mat44* Mat44_Inverse(Mat44* dst, const Mat44* src)
{
    const float* m = &src->r[0].x;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    float invDet = 1.0f / det;
    float* out = &dst->r[0].x;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] * invDet;
    return dst;
}

Mat44* Mat44_LookAt(Mat44* dst, Vec4 eye, Vec4 target, Vec4 up)
{
    Vec4 z = Vec4_Normalize3(Vec4_Sub(eye, target));
    Vec4 x = Vec4_Normalize3(Vec4_Cross3(Vec4_Normalize3(up), z));
    Vec4 y = Vec4_Normalize3(Vec4_Cross3(z, x));
    dst->r[0] = Vec4{x.x, y.x, z.x, 0.0f};
    dst->r[1] = Vec4{x.y, y.y, z.y, 0.0f};
    dst->r[2] = Vec4{x.z, y.z, z.z, 0.0f};
    dst->r[3] = Vec4{-Vec4_Dot3(x, eye), -Vec4_Dot3(y, eye), -Vec4_Dot3(z, eye), 1.0f};
    return dst;
}

void Mat44_Perspective(Mat44* dst, float nearZ, float width, float height, float farZ)
{
    double n = nearZ;
    double f = farZ;
    Zero(dst);
    dst->r[0].x = static_cast<float>(2.0 * n / width);
    dst->r[1].y = static_cast<float>(2.0 * n / height);
    dst->r[2].z = static_cast<float>(1.0 / (n - f));
    dst->r[2].w = -1.0f;
    dst->r[3].z = static_cast<float>(n / (n - f));
}

Mat44* Mat44_PerspectiveFov(Mat44* dst, float fovY, float nearZ, float farZ, float aspect)
{
    float ys = 1.0f / Float_Tan(fovY * 0.5f);
    float xs = ys / aspect;
    double n = nearZ;
    double f = farZ;
    Zero(dst);
    dst->r[0].x = xs;
    dst->r[1].y = ys;
    dst->r[2].z = static_cast<float>(f / (n - f));
    dst->r[2].w = -1.0f;
    dst->r[3].z = static_cast<float>(n * f / (n - f));
    return dst;
}

void Mat44_Ortho(Mat44* dst, float nearZ, float height, float farZ, float aspect)
{
    float width = height * aspect;
    Zero(dst);
    dst->r[0].x = 2.0f / width;
    dst->r[1].y = 2.0f / height;
    dst->r[2].z = 1.0f / (nearZ - farZ);
    dst->r[3].z = nearZ / (nearZ - farZ);
    dst->r[3].w = 1.0f;
}

void Mat44_OrthoOffCenter(Mat44* dst, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Zero(dst);
    dst->r[0].x = 2.0f / (right - left);
    dst->r[1].y = 2.0f / (top - bottom);
    dst->r[2].z = 1.0f / (nearZ - farZ);
    dst->r[3].x = (left + right) / (left - right);
    dst->r[3].y = (top + bottom) / (bottom - top);
    dst->r[3].z = nearZ / (nearZ - farZ);
    dst->r[3].w = 1.0f;
}
