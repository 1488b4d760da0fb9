#include "animation/motion_matrices.h"

#include "animation/motion_bank.h"
#include "animation/motion_player.h"
#include "animation/quat_rows.h"
#include "render/model_skeleton.h"

namespace motion_matrices_cpp
{

constexpr Mat44 kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Parents of the skeleton's nodes: an index not below the node's own means none.
inline bool HasNodeParent(const ModelSkeleton* skeleton, std::uint32_t node, std::uint32_t* parent)
{
    *parent = skeleton->nodes[node].parent;
    return *parent < node;
}

inline void LocalFromWorld(Mat44* out, const Mat44* world, const Mat44* parentWorld)
{
    Mat44 inverse;
    Mat44_InverseRigid(&inverse, parentWorld);
    MotionMatrix_Multiply(out, world, &inverse);
}

inline void PoseFromMatrix(LocalPose* out, const Mat44* local)
{
    out->translation = local->r[3];
    out->rotation = Quat_Normalize(Quat_FromRotationRows(local));
}

// The node count the node forms may touch: both the player's and the skeleton's.
inline std::uint32_t NodeLimit(const MotionPlayer* player)
{
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr)
        return 0;
    return player->nodeCount < skeleton->nodeCount ? player->nodeCount : skeleton->nodeCount;
}

} // namespace motion_matrices_cpp

void MotionMatrix_FromPose(Mat44* out, const LocalPose* pose)
{
    Quat_ToRotationRows(pose->rotation, out);
    out->r[3] = Vec4{pose->translation.x, pose->translation.y, pose->translation.z, 1.0f};
}

void MotionPlayer_BuildBoneMatrices(Mat44* block, std::uint32_t count, const std::int16_t* parents,
                                    const LocalPose* poses)
{
    block[0] = motion_matrices_cpp::kIdentity;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A parent that does not come before its child reads the identity instead of a stale entry.
        std::int32_t parent = parents[i];
        if (parent < -1 || parent >= static_cast<std::int32_t>(i))
            parent = -1;
        const Mat44& q = block[parent + 1];
        const Quat r = poses[i].rotation;
        const float x = r.x, y = r.y, z = r.z, w = r.w;
        const float x2 = x + x, y2 = y + y, z2 = z + z;
        const float xx = x * x2, yy = y * y2, zz = z * z2;
        const float xy = x * y2, xz = x * z2, yz = y * z2;
        const float wx = w * x2, wy = w * y2, wz = w * z2;
        const __m128 q0 = Vec4_Load(q.r[0]);
        const __m128 q1 = Vec4_Load(q.r[1]);
        const __m128 q2 = Vec4_Load(q.r[2]);
        const __m128 q3 = Vec4_Load(q.r[3]);
        const auto row = [&](float a, float b, float c)
        {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a), q0), _mm_mul_ps(_mm_set1_ps(b), q1)),
                              _mm_mul_ps(_mm_set1_ps(c), q2));
        };
        Mat44& out = block[i + 1];
        const Vec4 t = poses[i].translation;
        _mm_store_ps(&out.r[0].x, row(1.0f - (yy + zz), xy + wz, xz - wy));
        _mm_store_ps(&out.r[1].x, row(xy - wz, 1.0f - (xx + zz), yz + wx));
        _mm_store_ps(&out.r[2].x, row(xz + wy, yz - wx, 1.0f - (xx + yy)));
        _mm_store_ps(&out.r[3].x, _mm_add_ps(q3, row(t.x, t.y, t.z)));
    }
}

std::int32_t MotionPlayer_PlaceInWorld(MotionPlayer* player, const Mat44* world, std::int32_t withRestNodes)
{
    player->rootMatrix = *world;
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr || skeleton->inverseBind == nullptr || player->nodeMatrices == nullptr ||
        player->boneMatrices == nullptr)
        return 1;
    const std::uint32_t nodes = motion_matrices_cpp::NodeLimit(player);
    const std::uint32_t bones =
        player->boneCount < player->boneToNode.count ? player->boneCount : player->boneToNode.count;
    for (std::uint32_t i = 0; i < bones; ++i)
    {
        const std::int32_t node = player->boneToNode.data[i];
        if (node >= 0 && static_cast<std::uint32_t>(node) < nodes)
            MotionMatrix_Multiply(&player->nodeMatrices[node], &player->boneMatrices[i + 1], world);
    }
    if (withRestNodes == 0 || player->nodeToBone.count < nodes)
        return 1;
    for (std::uint32_t j = 0; j < nodes; ++j)
    {
        std::uint32_t parent = 0;
        if (player->nodeToBone.data[j] >= 0 || !motion_matrices_cpp::HasNodeParent(skeleton, j, &parent))
            continue;
        Mat44 local;
        Quat_ToRotationRows(skeleton->nodes[j].restRotation, &local);
        const Vec4 t = skeleton->nodes[j].restTranslation;
        local.r[3] = Vec4{t.x, t.y, t.z, 1.0f};
        MotionMatrix_Multiply(&player->nodeMatrices[j], &local, &player->nodeMatrices[parent]);
    }
    return 1;
}

std::int32_t MotionPlayer_PlaceBonesAt(const Mat44* target, MotionPlayer* player, Mat44* nodes,
                                       const std::int16_t* boneToNode)
{
    if (player->boneMatrices == nullptr || player->boneCount == 0)
        return 0;
    const std::int16_t* map = boneToNode != nullptr ? boneToNode : player->boneToNode.data;
    if (map == nullptr)
        return 0;
    Mat44 inverse, t;
    Mat44_InverseRigid(&inverse, &player->boneMatrices[1]);
    MotionMatrix_Multiply(&t, &inverse, target);
    for (std::uint32_t i = 0; i < player->boneCount; ++i)
    {
        const std::int32_t node = map[i];
        if (node >= 0 && static_cast<std::uint32_t>(node) < player->nodeCount)
            MotionMatrix_Multiply(&nodes[node], &player->boneMatrices[i + 1], &t);
    }
    return 1;
}

void MotionPlayer_GetNodeRestMatrix(Mat44* out, std::int32_t node, const MotionPlayer* player)
{
    *out = motion_matrices_cpp::kIdentity;
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr || skeleton->restPose == nullptr || node < 0 ||
        static_cast<std::uint32_t>(node) >= motion_matrices_cpp::NodeLimit(player))
        return;
    const Vec4 t = skeleton->restPose[node].translation;
    out->r[3] = Vec4{t.x, t.y, t.z, 1.0f};
}

void MotionPlayer_BonesToModel(const MotionPlayer* player, Mat44* set)
{
    const std::uint32_t n = player->boneCount < player->parents.count ? player->boneCount : player->parents.count;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::int32_t p = player->parents.data[i];
        if (p >= 0 && static_cast<std::uint32_t>(p) < i)
            MotionMatrix_Multiply(&set[i], &set[i], &set[p]);
    }
}

void MotionPlayer_BonesToLocal(const MotionPlayer* player, Mat44* set)
{
    const std::uint32_t n = player->boneCount < player->parents.count ? player->boneCount : player->parents.count;
    for (std::uint32_t i = n; i-- > 0;)
    {
        const std::int32_t p = player->parents.data[i];
        if (p >= 0 && static_cast<std::uint32_t>(p) < i)
            motion_matrices_cpp::LocalFromWorld(&set[i], &set[i], &set[p]);
    }
}

void MotionPlayer_NodesToModel(const MotionPlayer* player, Mat44* set)
{
    const std::uint32_t n = motion_matrices_cpp::NodeLimit(player);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::uint32_t p = 0;
        if (motion_matrices_cpp::HasNodeParent(player->skeleton, i, &p))
            MotionMatrix_Multiply(&set[i], &set[i], &set[p]);
    }
}

void MotionPlayer_NodesToLocal(Mat44* set, const MotionPlayer* player)
{
    for (std::uint32_t i = motion_matrices_cpp::NodeLimit(player); i-- > 0;)
    {
        std::uint32_t p = 0;
        if (motion_matrices_cpp::HasNodeParent(player->skeleton, i, &p))
            motion_matrices_cpp::LocalFromWorld(&set[i], &set[i], &set[p]);
    }
}

void MotionPlayer_SetPoseFromMatrices(MotionPlayer* player, const Mat44* world, const Mat44* nodes)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr || nodes == nullptr)
        return;
    Mat44 worldInverse;
    Mat44_InverseRigid(&worldInverse, world);
    const std::uint32_t n = player->boneCount;
    if (player->boneToNode.count < n || player->pose.count < n)
        return;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::int32_t node = player->boneToNode.data[i];
        if (node < 0 || static_cast<std::uint32_t>(node) >= player->nodeCount)
            continue;
        const Mat44& m = nodes[node];
        const std::int32_t p = bank->parents[i];
        Mat44 local;
        if (p < 0)
            MotionMatrix_Multiply(&local, &m, &worldInverse);
        else if (static_cast<std::uint32_t>(p) < n && player->boneToNode.data[p] >= 0)
            motion_matrices_cpp::LocalFromWorld(&local, &m, &nodes[player->boneToNode.data[p]]);
        else
            local = m;
        motion_matrices_cpp::PoseFromMatrix(&player->pose.data[i], &local);
    }
}

void MotionPlayer_GetBoneLocalPose(const MotionPlayer* player, LocalPose* out, std::int32_t bone)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    const std::int32_t node = MotionPlayer_ChannelToNode(player, bone);
    if (bank == nullptr || bone < 0 || static_cast<std::uint32_t>(bone) >= player->boneCount || node < 0 ||
        static_cast<std::uint32_t>(node) >= player->nodeCount || player->nodeMatrices == nullptr)
    {
        *out = LocalPose{{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        return;
    }
    const Mat44& m = player->nodeMatrices[node];
    const std::int32_t p = bank->parents[bone];
    Mat44 local;
    if (p < 0)
        motion_matrices_cpp::LocalFromWorld(&local, &m, &player->rootMatrix);
    else
    {
        const std::int32_t parentNode = MotionPlayer_ChannelToNode(player, p);
        if (parentNode >= 0 && static_cast<std::uint32_t>(parentNode) < player->nodeCount)
            motion_matrices_cpp::LocalFromWorld(&local, &m, &player->nodeMatrices[parentNode]);
        else
            local = m;
    }
    motion_matrices_cpp::PoseFromMatrix(out, &local);
}
