// vec_math_multiply: a batch of Mat44 multiplies with the SSE helpers against Eigen's fixed-size
// 4 x 4 float product (vectorised with SSE on every x86-64 build).
// vec_math_slerp: a batch of Quat slerps (polynomial trigonometry) against Eigen's
// Quaternionf::slerp on the same keys and the same t.
// Both sides read the same matrices and quaternions; before timing their results are compared once,
// the products within float rounding and the slerps within the 2e-6 our slerp promises against the
// trigonometric formula.
#include "core/mat44.h"
#include "core/quat.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int kBatch = 1024;
constexpr float kSlerpTolerance = 2e-6f;
constexpr float kProductTolerance = 1e-5f;
constexpr float kSlerpT = 0.3f;

using EigenMat = Eigen::Matrix4f;
using EigenMats = std::vector<EigenMat, Eigen::aligned_allocator<EigenMat>>;
using EigenQuats = std::vector<Eigen::Quaternionf, Eigen::aligned_allocator<Eigen::Quaternionf>>;

// Our rows are Eigen's columns (Eigen stores column-major), so our a * b is Eigen's b * a on the
// same 64 bytes: the same sixteen dot products of four terms each.
struct Data
{
    std::vector<Mat44> a, b, out;
    std::vector<Quat> q0, q1, qOut;
    EigenMats ea, eb, eOut;
    EigenQuats e0, e1, eqOut;
};

const Data& Input()
{
    static const Data data = []
    {
        Data d;
        std::mt19937 random(99);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        d.a.resize(kBatch);
        d.b.resize(kBatch);
        d.ea.resize(kBatch);
        d.eb.resize(kBatch);
        for (int i = 0; i < kBatch; ++i)
        {
            for (int r = 0; r < 4; ++r)
            {
                float* ra = &d.a[i].r[r].x;
                float* rb = &d.b[i].r[r].x;
                for (int c = 0; c < 4; ++c)
                {
                    ra[c] = value(random);
                    rb[c] = value(random);
                    d.ea[i](c, r) = ra[c];
                    d.eb[i](c, r) = rb[c];
                }
            }
        }
        for (int i = 0; i < kBatch; ++i)
        {
            const Quat a = Quat_Normalize(Quat{value(random), value(random), value(random), value(random)});
            const Quat b = Quat_Normalize(Quat{value(random), value(random), value(random), value(random)});
            d.q0.push_back(a);
            d.q1.push_back(b);
            d.e0.emplace_back(a.w, a.x, a.y, a.z);
            d.e1.emplace_back(b.w, b.x, b.y, b.z);
        }
        d.out.resize(kBatch);
        d.qOut.resize(kBatch);
        d.eOut.resize(kBatch);
        d.eqOut.resize(kBatch);
        return d;
    }();
    return data;
}

void MultiplyOurs(Data& d)
{
    for (int i = 0; i < kBatch; ++i)
        Mat44_Multiply(&d.out[i], &d.a[i], &d.b[i]);
}

void MultiplyEigen(Data& d)
{
    for (int i = 0; i < kBatch; ++i)
        d.eOut[i].noalias() = d.eb[i] * d.ea[i];
}

void SlerpOurs(Data& d)
{
    for (int i = 0; i < kBatch; ++i)
        d.qOut[i] = Quat_Slerp(d.q0[i], d.q1[i], kSlerpT);
}

void SlerpEigen(Data& d)
{
    for (int i = 0; i < kBatch; ++i)
        d.eqOut[i] = d.e0[i].slerp(kSlerpT, d.e1[i]);
}

// Both sides once on the same input; an empty string when they agree.
const char* Disagreement()
{
    static const char* const verdict = []() -> const char*
    {
        Data d = Input();
        MultiplyOurs(d);
        MultiplyEigen(d);
        SlerpOurs(d);
        SlerpEigen(d);
        for (int i = 0; i < kBatch; ++i)
        {
            for (int r = 0; r < 4; ++r)
            {
                const float* row = &d.out[i].r[r].x;
                for (int c = 0; c < 4; ++c)
                    if (std::fabs(row[c] - d.eOut[i](c, r)) > kProductTolerance)
                        return "the products differ";
            }
            const Quat& q = d.qOut[i];
            const Eigen::Quaternionf& e = d.eqOut[i];
            if (std::fabs(q.x - e.x()) > kSlerpTolerance || std::fabs(q.y - e.y()) > kSlerpTolerance ||
                std::fabs(q.z - e.z()) > kSlerpTolerance || std::fabs(q.w - e.w()) > kSlerpTolerance)
                return "the slerps differ by more than 2e-6";
        }
        return "";
    }();
    return verdict;
}

template <void (*Work)(Data&)>
void Run(benchmark::State& state)
{
    if (*Disagreement() != '\0')
    {
        state.SkipWithError(Disagreement());
        return;
    }
    Data d = Input();
    for (auto _ : state)
    {
        Work(d);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::DoNotOptimize(d.qOut.data());
        benchmark::DoNotOptimize(d.eOut.data());
        benchmark::DoNotOptimize(d.eqOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

BENCHMARK(Run<&MultiplyOurs>)->Name("vec_math_multiply/ours");
BENCHMARK(Run<&MultiplyEigen>)->Name("vec_math_multiply/ref");
BENCHMARK(Run<&SlerpOurs>)->Name("vec_math_slerp/ours");
BENCHMARK(Run<&SlerpEigen>)->Name("vec_math_slerp/ref");
