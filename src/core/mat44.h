// The 4x4 float matrix: four Vec4 rows, 64 bytes, 16-byte aligned.
//
//   Mat44 world;
//   Mat44_SetIdentity(&world);
//   Mat44_RotateByQuat(&world, &world, q);        // prepends a rotation in the local frame
//   world.r[3] = position;                        // row 3 is the translation
//   Mat44 view;
//   Mat44_InverseRigid(&view, &world);            // destination may be the source
//   Vec4 p = Vec4_Transform(point, &world);       // p' = p * M
//
// Row-vector convention: a point transforms as p' = p * M, so rows 0 to 2 are the images of the
// x, y and z axes (w lanes 0) and row 3 is the translation (w normally 1). M = A * B applies A
// first. Unless said otherwise the destination may be a source. Thread contract: pure functions.
#pragma once

#include "core/vec4.h"

struct alignas(16) Mat44
{
    Vec4 r[4];
};
// Matrices sit at 16-byte offsets inside loaded images, so the alignment must stay 16.
static_assert(sizeof(Mat44) == 64 && alignof(Mat44) == 16, "Mat44 is four aligned rows");

void Mat44_SetIdentity(Mat44* m);

// Copies rows 0 to 2; row 3 of dst is unchanged.
void Mat44_Copy3Rows(Mat44* dst, const Mat44* src);

// The w lane of row 3.
inline float Mat44_GetRow3W(const Mat44* m)
{
    return m->r[3].w;
}

// v * M on all four lanes.
Vec4 Vec4_Transform(Vec4 v, const Mat44* m);

// Packed points (three floats, 12 bytes) under the rows of m: p.x row0 + p.y row1 + p.z row2 (+ row3
// for a point). TransformPoints returns the end of the output; in and out may be the same array.
float* Vec3Array_TransformPoints(float* out, int count, const float* in, const Mat44* m);
void Vec3_RotateByMatrix(float* point, const Mat44* m);
void Vec3_TransformPoint(float* point, const Mat44* m);

// dst = a * b (a applied first). Inline: it sits in the innermost loops of skinning and culling.
inline void Mat44_Multiply(Mat44* dst, const Mat44* a, const Mat44* b)
{
    __m128 b0 = Vec4_Load(b->r[0]);
    __m128 b1 = Vec4_Load(b->r[1]);
    __m128 b2 = Vec4_Load(b->r[2]);
    __m128 b3 = Vec4_Load(b->r[3]);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
    {
        __m128 ai = Vec4_Load(a->r[i]);
        __m128 r = _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(0, 0, 0, 0)), b0);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(1, 1, 1, 1)), b1));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(2, 2, 2, 2)), b2));
        rows[i] = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(ai, ai, _MM_SHUFFLE(3, 3, 3, 3)), b3));
    }
    for (int i = 0; i < 4; ++i)
        _mm_store_ps(&dst->r[i].x, rows[i]);
}

// Rows 0 to 2 of dst = R(q) * rows 0 to 2 of src (R the row-vector rotation matrix of q); row 3
// copied. Prepends the rotation in the source frame.
void Mat44_RotateByQuat(Mat44* dst, const Mat44* src, Quat q);

// Prepends a rotation about the local X axis given by its sine and cosine: row 1' = c row1 + s row2,
// row 2' = c row2 - s row1; rows 0 and 3 kept.
void Mat44_RotateX(Mat44* dst, const Mat44* src, float s, float c);

// Inverse of rotation plus translation: the transposed 3x3 (w lanes 0) and
// row 3 = (-(t.r0), -(t.r1), -(t.r2), t.w).
void Mat44_InverseRigid(Mat44* dst, const Mat44* src);

// (-(t.r0), -(t.r1), -(t.r2), 0): the translation part of the rigid inverse (a view's eye point).
Vec4 Mat44_InverseTranslation(const Mat44* m);

// Inverse of a general 3x3 plus translation; writes nothing when the 3x3 determinant is exactly 0.
void Mat44_InverseAffine(Mat44* dst, const Mat44* src);

// Full 4x4 inverse by cofactors, returns dst. No test of the determinant: a singular matrix yields
// infinities and NaNs.
Mat44* Mat44_Inverse(Mat44* dst, const Mat44* src);

// Right-handed world-to-view matrix looking from eye toward target (the view looks along -z).
Mat44* Mat44_LookAt(Mat44* dst, Vec4 eye, Vec4 target, Vec4 up);

// Projections; every element not named is 0. Depth runs from 0 at the near plane.
// Shadow projection: m00 = 2n/w, m11 = 2n/h, m22 = 1/(n-f), m23 = -1, m32 = n/(n-f) (depth 1/f at far).
void Mat44_Perspective(Mat44* dst, float nearZ, float width, float height, float farZ);
// Right-handed, depth 0 at near and 1 at far.
Mat44* Mat44_PerspectiveFov(Mat44* dst, float fovY, float nearZ, float farZ, float aspect);
void Mat44_Ortho(Mat44* dst, float nearZ, float height, float farZ, float aspect);
void Mat44_OrthoOffCenter(Mat44* dst, float left, float right, float bottom, float top, float nearZ, float farZ);
