// The 16-byte float vector every subsystem uses: positions (w = 1 or 0 by the producer's choice),
// directions (w = 0), colours, plane equations. Handled as one SSE value.
//
//   Vec4 d = Vec4_Sub(target, eye);
//   float len = Vec4_Length3(d);              // three-component operations ignore w
//   Vec4 side = Vec4_Cross3(d, Vec4_FromY(1.0f));
//   __m128 m = Vec4_Load(d);                  // hot loops work on the SSE value directly
//
// Vectors are taken and returned by value; stores go to 16-byte aligned destinations. The
// conventions (row vectors, w lanes, signs) bind every Part that builds transforms; see mat44.h.
// Thread contract: pure functions.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

struct alignas(16) Vec4
{
    float x, y, z, w;
};
static_assert(sizeof(Vec4) == 16 && alignof(Vec4) == 16, "Vec4 is one aligned SSE value");

// A quaternion {x, y, z, w}: w is the scalar part (quat.h).
using Quat = Vec4;

inline __m128 Vec4_Load(const Vec4& v)
{
    return _mm_load_ps(&v.x);
}

inline Vec4 Vec4_FromM128(__m128 m)
{
    Vec4 v;
    _mm_store_ps(&v.x, m);
    return v;
}

inline float Vec4_GetX(Vec4 v)
{
    return v.x;
}
inline float Vec4_GetY(Vec4 v)
{
    return v.y;
}
inline float Vec4_GetZ(Vec4 v)
{
    return v.z;
}
inline float Vec4_GetW(Vec4 v)
{
    return v.w;
}

inline void Vec4_Store(Vec4* dst, Vec4 v)
{
    _mm_store_ps(&dst->x, Vec4_Load(v));
}

inline void Vec4_Set(Vec4* dst, float x, float y, float z, float w)
{
    _mm_store_ps(&dst->x, _mm_setr_ps(x, y, z, w));
}

inline void Vec4_Splat(Vec4* dst, float x)
{
    _mm_store_ps(&dst->x, _mm_set1_ps(x));
}

// (0, y, 0, 0).
inline Vec4 Vec4_FromY(float y)
{
    return Vec4{0.0f, y, 0.0f, 0.0f};
}

// (x, y, 0, 0).
inline void Vec4_Set2(Vec4* dst, float x, float y)
{
    _mm_store_ps(&dst->x, _mm_setr_ps(x, y, 0.0f, 0.0f));
}

// v with lane 0 replaced.
inline Vec4 Vec4_SetX(Vec4 v, float x)
{
    v.x = x;
    return v;
}

// Zeroes a pair of Vec4 (32 bytes): the element constructor of two-vector arrays.
inline void Vec4Pair_Construct(Vec4* pair)
{
    _mm_store_ps(&pair[0].x, _mm_setzero_ps());
    _mm_store_ps(&pair[1].x, _mm_setzero_ps());
}

// Lane-wise arithmetic on all four lanes.
inline Vec4 Vec4_Add(Vec4 a, Vec4 b)
{
    return Vec4_FromM128(_mm_add_ps(Vec4_Load(a), Vec4_Load(b)));
}
inline Vec4 Vec4_Sub(Vec4 a, Vec4 b)
{
    return Vec4_FromM128(_mm_sub_ps(Vec4_Load(a), Vec4_Load(b)));
}
inline Vec4 Vec4_Mul(Vec4 a, Vec4 b)
{
    return Vec4_FromM128(_mm_mul_ps(Vec4_Load(a), Vec4_Load(b)));
}
inline Vec4 Vec4_Scale(Vec4 v, float s)
{
    return Vec4_FromM128(_mm_mul_ps(Vec4_Load(v), _mm_set1_ps(s)));
}

// Three-component operations: x, y, z only; w is ignored (and 0 in results).
inline float Vec4_Dot3(Vec4 a, Vec4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec4 Vec4_Cross3(Vec4 a, Vec4 b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float Vec4_Length3(Vec4 v)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(Vec4_Dot3(v, v))));
}
// v / |v| on x, y, z with w 0; a zero vector gives non-finite lanes, as a division by zero does.
inline Vec4 Vec4_Normalize3(Vec4 v)
{
    float len = Vec4_Length3(v);
    return Vec4{v.x / len, v.y / len, v.z / len, 0.0f};
}

// True when abs(a.i) <= b.i in all four lanes.
inline bool Vec4_AllAbsLessEqual(Vec4 a, Vec4 b)
{
    __m128 absA = _mm_andnot_ps(_mm_set1_ps(-0.0f), Vec4_Load(a));
    return _mm_movemask_ps(_mm_cmple_ps(absA, Vec4_Load(b))) == 0xF;
}

// Splits c along the axis from a to b: with d = b - a and n = d / |d|, returns the part of c along
// the axis, p = n (n . c), and stores d x (c - p) in out. A degenerate axis (d . d at most the
// smallest normal float) stores zero and returns c unchanged.
Vec4 Vec_SplitAlongAxis(Vec4* out, Vec4 a, Vec4 b, Vec4 c);

// Rotations about the axes by radians; the result's w is 0 whatever v's w was.
// About +X: (x, y c - z s, y s + z c, 0).
Vec4 Vec4_RotateX(Vec4 v, float radians);
// About +Y: (x c + z s, y, -x s + z c, 0).
Vec4 Vec4_RotateY(Vec4 v, float radians);
// About +Z: (x c - y s, x s + y c, z, 0).
Vec4 Vec4_RotateZ(Vec4 v, float radians);
// Right-handed rotation about the unit axis: (cos I + sin [a]x + (1 - cos) a a^T) v, w 0.
Vec4 Vec4_RotateAxisAngle(Vec4 v, Vec4 axis, float radians);
