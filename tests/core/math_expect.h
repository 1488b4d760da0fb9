// Tolerant comparisons of the math types for the core tests (float results are compared with
// tolerances: SSE here, where other builds rounded differently).
#pragma once

#include "core/mat44.h"

#include <gtest/gtest.h>

inline void ExpectNear(Vec4 a, Vec4 b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

inline void ExpectNear(const Mat44& a, const Mat44& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        ExpectNear(a.r[i], b.r[i], tol);
}
