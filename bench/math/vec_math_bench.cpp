// A batch of Mat44 multiplies and Quat slerps with the SSE helpers, against a plain scalar
// implementation of the same arithmetic written here.
#include "core/mat44.h"
#include "core/quat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kBatch = 1024;

struct PlainMat
{
    float m[4][4];
};
struct PlainQuat
{
    float x, y, z, w;
};

void PlainMultiply(PlainMat* out, const PlainMat& a, const PlainMat& b)
{
    PlainMat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

PlainQuat PlainSlerp(const PlainQuat& a, const PlainQuat& b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float abs = std::fabs(dot);
    float w0, w1;
    if (abs < 0.9999847412109375f)
    {
        float s = std::sqrt(1.0f - abs * abs);
        float theta = std::atan2(s, abs);
        w0 = std::sin((1.0f - t) * theta) / s;
        w1 = std::sin(t * theta) / s;
    }
    else
    {
        w0 = 1.0f - t;
        w1 = t;
    }
    if (dot < 0.0f)
        w1 = -w1;
    return {w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w};
}

struct Data
{
    std::vector<Mat44> a, b, out;
    std::vector<Quat> q0, q1, qOut;
    std::vector<PlainMat> pa, pb, pOut;
    std::vector<PlainQuat> p0, p1, pqOut;
};

Data MakeData()
{
    Data d;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    d.a.resize(kBatch);
    d.b.resize(kBatch);
    d.out.resize(kBatch);
    d.pa.resize(kBatch);
    d.pb.resize(kBatch);
    d.pOut.resize(kBatch);
    for (int i = 0; i < kBatch; ++i)
        for (int r = 0; r < 4; ++r)
        {
            float* ra = &d.a[i].r[r].x;
            float* rb = &d.b[i].r[r].x;
            for (int c = 0; c < 4; ++c)
            {
                ra[c] = d.pa[i].m[r][c] = value(random);
                rb[c] = d.pb[i].m[r][c] = value(random);
            }
        }
    for (int i = 0; i < kBatch; ++i)
    {
        Quat a = Quat_Normalize(Quat{value(random), value(random), value(random), value(random)});
        Quat b = Quat_Normalize(Quat{value(random), value(random), value(random), value(random)});
        d.q0.push_back(a);
        d.q1.push_back(b);
        d.p0.push_back({a.x, a.y, a.z, a.w});
        d.p1.push_back({b.x, b.y, b.z, b.w});
    }
    d.qOut.resize(kBatch);
    d.pqOut.resize(kBatch);
    return d;
}

void Ours(benchmark::State& state)
{
    Data d = MakeData();
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            Mat44_Multiply(&d.out[i], &d.a[i], &d.b[i]);
        for (int i = 0; i < kBatch; ++i)
            d.qOut[i] = Quat_Slerp(d.q0[i], d.q1[i], 0.3f);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::DoNotOptimize(d.qOut.data());
    }
}

void Reference(benchmark::State& state)
{
    Data d = MakeData();
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            PlainMultiply(&d.pOut[i], d.pa[i], d.pb[i]);
        for (int i = 0; i < kBatch; ++i)
            d.pqOut[i] = PlainSlerp(d.p0[i], d.p1[i], 0.3f);
        benchmark::DoNotOptimize(d.pOut.data());
        benchmark::DoNotOptimize(d.pqOut.data());
    }
}

}  // namespace

BENCHMARK(Ours)->Name("vec_math/ours");
BENCHMARK(Reference)->Name("vec_math/ref");
