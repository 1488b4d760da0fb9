#include "animation/matrix_set_blend.h"

#include "animation/motion_matrices.h"
#include "animation/motion_player.h"
#include "animation/motion_track.h"
#include "animation/quat_rows.h"

#include <cmath>

namespace matrix_set_blend_cpp
{

inline Vec4 Lerp4(Vec4 a, Vec4 b, float w)
{
    return Vec4_Add(a, Vec4_Scale(Vec4_Sub(b, a), w));
}

inline Vec4 Unit3(Vec4 v)
{
    const float length = std::sqrt(Vec4_Dot3(v, v));
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

// The node an entry addresses, or -1 (a negative bone, a bone past boneToNode, or an unmapped bone).
std::int32_t EntryNode(const MotionPlayer* player, const BoneBlendEntry& entry)
{
    if (static_cast<std::uint32_t>(entry.bone) >= player->boneToNode.count)
        return -1;
    const std::int32_t node = player->boneToNode.data[entry.bone];
    return node >= 0 && static_cast<std::uint32_t>(node) < player->nodeCount ? node : -1;
}

inline float Smoothstep(float w)
{
    return (3.0f - 2.0f * w) * w * w;
}

inline float Scaled(float w, float scale, float base)
{
    return ((1.0f - w) * base + w) * scale;
}

// Rows 0..2 toward `to` by the rotation weight; row 3's x, y, z by the translation weight and its w
// lane by the rotation weight.
void BlendEntry(Mat44* out, const Mat44* from, const Mat44* to, float rotationWeight, float translationWeight)
{
    const Vec4 t0 = from->r[3], t1 = to->r[3];
    Mat44_LerpOrthonormal(out, from, to, rotationWeight);
    out->r[3] = Vec4{t0.x + translationWeight * (t1.x - t0.x), t0.y + translationWeight * (t1.y - t0.y),
                     t0.z + translationWeight * (t1.z - t0.z), t0.w + rotationWeight * (t1.w - t0.w)};
}

} // namespace matrix_set_blend_cpp

void Mat44_LerpOrthonormal(Mat44* out, const Mat44* a, const Mat44* b, float w)
{
    Vec4 rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r] = matrix_set_blend_cpp::Lerp4(a->r[r], b->r[r], w);
    const Vec4 c0{rows[0].x, rows[1].x, rows[2].x, 0.0f};
    const Vec4 c1{rows[0].y, rows[1].y, rows[2].y, 0.0f};
    const Vec4 b0 = matrix_set_blend_cpp::Unit3(c0);
    const Vec4 b2 = matrix_set_blend_cpp::Unit3(Vec4_Cross3(b0, c1));
    const Vec4 b1 = matrix_set_blend_cpp::Unit3(Vec4_Cross3(b2, b0));
    out->r[0] = Vec4{b0.x, b1.x, b2.x, rows[0].w};
    out->r[1] = Vec4{b0.y, b1.y, b2.y, rows[1].w};
    out->r[2] = Vec4{b0.z, b1.z, b2.z, rows[2].w};
}

void MotionPlayer_BlendBoneMatrices(Mat44* a, const MotionPlayer* player, Mat44* b, float w)
{
    MotionPlayer_BonesToLocal(player, a);
    MotionPlayer_BonesToLocal(player, b);
    for (std::uint32_t i = 0; i < player->boneCount; ++i)
        matrix_set_blend_cpp::BlendEntry(&a[i], &a[i], &b[i], w, w);
    MotionPlayer_BonesToModel(player, a);
    MotionPlayer_BonesToModel(player, b);
}

void MotionPlayer_BlendNodesTransformed(Mat44* a, const Mat44* m1, const MotionPlayer* player, Mat44* p, Mat44* b,
                                        float w, const Mat44* m2)
{
    if (player->skeleton == nullptr)
        return;
    const std::uint32_t n = player->nodeCount;
    if (a != b)
        for (std::uint32_t i = 0; i < n; ++i)
            MotionMatrix_Multiply(&a[i], &b[i], m1);
    MotionPlayer_NodesToLocal(p, player);
    MotionPlayer_NodesToLocal(a, player);
    for (std::uint32_t i = 0; i < n; ++i)
        matrix_set_blend_cpp::BlendEntry(&p[i], &p[i], &a[i], w, w);
    MotionPlayer_NodesToModel(player, p);
    for (std::uint32_t i = 0; i < n; ++i)
        MotionMatrix_Multiply(&p[i], &p[i], m2);
}

void MotionPlayer_BlendBonesEased(Mat44* s, const MotionPlayer* player, Mat44* o, const BoneBlendEntry* entries,
                                  std::int32_t count)
{
    if (player->skeleton == nullptr)
        return;
    MotionPlayer_NodesToLocal(s, player);
    MotionPlayer_NodesToLocal(o, player);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const BoneBlendEntry& entry = entries[k];
        const std::int32_t node = matrix_set_blend_cpp::EntryNode(player, entry);
        if (node < 0 || (entry.translationWeight < 0.001f && entry.rotationWeight < 0.001f))
            continue;
        matrix_set_blend_cpp::BlendEntry(&s[node], &s[node], &o[node],
                                         matrix_set_blend_cpp::Smoothstep(entry.rotationWeight),
                                         matrix_set_blend_cpp::Smoothstep(entry.translationWeight));
    }
    MotionPlayer_NodesToModel(player, s);
    MotionPlayer_NodesToModel(player, o);
}

void MotionPlayer_BlendBonesScaled(Mat44* s, const MotionPlayer* player, Mat44* o, const BoneBlendEntry* entries,
                                   std::int32_t count, float scale, float base)
{
    if (player->skeleton == nullptr)
        return;
    MotionPlayer_NodesToLocal(s, player);
    MotionPlayer_NodesToLocal(o, player);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const BoneBlendEntry& entry = entries[k];
        const std::int32_t node = matrix_set_blend_cpp::EntryNode(player, entry);
        if (node < 0)
            continue;
        matrix_set_blend_cpp::BlendEntry(&s[node], &s[node], &o[node],
                                         matrix_set_blend_cpp::Scaled(entry.rotationWeight, scale, base),
                                         matrix_set_blend_cpp::Scaled(entry.translationWeight, scale, base));
    }
    MotionPlayer_NodesToModel(player, s);
    MotionPlayer_NodesToModel(player, o);
}

void MotionPlayer_BlendBonesTwoStage(const MotionPlayer* player, Mat44* x, Mat44* y, const BoneBlendEntry* entries,
                                     std::int32_t count, float scale, float base)
{
    if (player->skeleton == nullptr)
        return;
    MotionPlayer_NodesToLocal(x, player);
    MotionPlayer_NodesToLocal(y, player);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const BoneBlendEntry& entry = entries[k];
        const std::int32_t node = matrix_set_blend_cpp::EntryNode(player, entry);
        if (node < 0)
            continue;
        matrix_set_blend_cpp::BlendEntry(&y[node], &x[node], &y[node],
                                         matrix_set_blend_cpp::Scaled(entry.rotationWeight, scale, base),
                                         matrix_set_blend_cpp::Scaled(entry.translationWeight, scale, base));
    }
    MotionPlayer_NodesToModel(player, x);
    MotionPlayer_NodesToModel(player, y);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const BoneBlendEntry& entry = entries[k];
        const std::int32_t node = matrix_set_blend_cpp::EntryNode(player, entry);
        if (node < 0)
            continue;
        const float wt = matrix_set_blend_cpp::Scaled(entry.translationWeight, scale, base);
        matrix_set_blend_cpp::BlendEntry(&x[node], &x[node], &y[node], wt, wt);
    }
}

void MotionPlayer_BlendNodeMatrices(const MotionPlayer* player, Mat44* f, Mat44* l, float rotationWeight,
                                    float translationWeight)
{
    if (player->skeleton == nullptr)
        return;
    MotionPlayer_NodesToLocal(f, player);
    MotionPlayer_NodesToLocal(l, player);
    const std::uint32_t n = player->nodeCount < player->nodeToBone.count ? player->nodeCount : player->nodeToBone.count;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (player->nodeToBone.data[i] < 0)
            continue;
        const Quat qf = Quat_Normalize(Quat_FromRotationRows(&f[i]));
        const Quat ql = Quat_Normalize(Quat_FromRotationRows(&l[i]));
        const Quat q = Quat_Normalize(Quat_CorrectedNlerp(qf, ql, rotationWeight));
        const Vec4 t0 = f[i].r[3], t1 = l[i].r[3];
        Quat_ToRotationRows(q, &f[i]);
        f[i].r[3] = Vec4{t0.x + translationWeight * (t1.x - t0.x), t0.y + translationWeight * (t1.y - t0.y),
                         t0.z + translationWeight * (t1.z - t0.z), 1.0f};
    }
    MotionPlayer_NodesToModel(player, f);
    MotionPlayer_NodesToModel(player, l);
}
