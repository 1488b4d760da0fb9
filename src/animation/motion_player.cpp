#include "animation/motion_player.h"

#include "animation/motion_bank.h"
#include "animation/motion_manager.h"
#include "animation/motion_set.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/name_key.h"
#include "render/model_skeleton.h"

#include <cstring>
#include <initializer_list>

namespace motion_player_cpp
{

constexpr Mat44 kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

template <typename T>
void FreeTyped(T** block)
{
    Mem_Free(*block);
    *block = nullptr;
}

// Exactly n elements in use (the block may be larger: arrays never give memory back).
template <typename T>
bool SizeTo(Array<T>* array, std::uint32_t n)
{
    if (!Array_Resize(array, n))
        return false;
    array->count = n;
    return true;
}

// The name key of a bank bone's name: the name-key rule on at most 30 bytes, as model node names are
// keyed.
void BoneNameKey(const char* name, NameKey* out)
{
    NameKey_FromString(name != nullptr ? name : "", out);
}

} // namespace motion_player_cpp

void MotionChannel_Clear(MotionChannel* channel)
{
    channel->offsetTranslation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    channel->offsetRotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    channel->active = 0;
    channel->motionId = kNoMotionId;
    channel->mirrored = 0;
    channel->reverse = 0;
    channel->currentFrame = 0.0f;
    channel->frameCount = 1.0f;
    channel->framesPerSecond = 30.0f;
    channel->previousFrame = 0.0f;
    channel->olderFrame = 0.0f;
    channel->offsetEnabled = 0;
}

void MotionChannel_Init(MotionChannel* channel)
{
    MotionChannel_Clear(channel);
}

void MotionChannel_Copy(MotionChannel* destination, const MotionChannel* source)
{
    std::memcpy(static_cast<void*>(destination), source, sizeof(MotionChannel));
}

void MotionPlayer_Construct(MotionPlayer* player)
{
    std::memset(static_cast<void*>(player), 0, sizeof(MotionPlayer));
    for (MotionChannel& channel : player->channels)
        MotionChannel_Init(&channel);
    MotionPlayer_Reset(player);
}

void MotionPlayer_Reset(MotionPlayer* player)
{
    PoseArray_Release(&player->pose);
    PoseArray_Release(&player->targetPose);
    motion_player_cpp::FreeTyped(&player->nodeMatrices);
    motion_player_cpp::FreeTyped(&player->boneMatrices);
    motion_player_cpp::FreeTyped(&player->constraintBits);
    motion_player_cpp::FreeTyped(&player->boneOffsets);
    player->motionSet = nullptr;
    player->skeleton = nullptr;
    player->nodeCount = 0;
    player->bound = 0;
    player->frameDelta = 0.0f;
    player->rootMotionTranslation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    player->rootMotionRotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    Array_Release(&player->parents);
    Array_Release(&player->boneToNode);
    Array_Release(&player->nodeToBone);
    Array_Release(&player->extraConstraints);
    player->appearanceScale = 1.0f;
    player->speed = 1.0f;
    player->helperParamA = 2;
    player->helperParamB = 2;
    player->bankIndex = -1;
    player->restartPending = 1;
    player->boneCount = 0;
    player->sampleMode = 0;
    player->pairWeight = 0.0f;
    player->weight01 = 0.0f;
    player->weight23 = 0.0f;
    player->hasPose = 0;
    player->blending = 0;
    player->blendDuration = 0.0f;
    player->blendRemaining = 0.0f;
    player->blendStep = 0.0f;
    player->blendRootMotion = 0;
    player->smoothBlend = 0;
    player->blendStarted = 0;
    player->wrapped = 0;
    player->loopCount = 0;
    player->blendStartRootTranslation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    player->blendStartRootRotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    player->blendStartFrameDelta = 1.0f;
    for (MotionChannel& channel : player->channels)
        MotionChannel_Clear(&channel);
    player->cachedMotionId = kNoMotionId;
    player->cachedNode = -1;
    player->cachedFlags = 0;
    player->cachedResult = 0;
}

void MotionPlayer_Destruct(MotionPlayer* player)
{
    // The reset releases every block and array exactly once.
    MotionPlayer_Reset(player);
}

void MotionPlayer_DeletingDestruct(MotionPlayer* player, std::uint32_t flags)
{
    MotionPlayer_Destruct(player);
    if ((flags & 1) != 0)
        Mem_Free(player);
}

std::int32_t MotionPlayer_Bind(MotionSet* set, MotionPlayer* player, const ModelSkeleton* skeleton)
{
    if (set == nullptr || set->active == 0)
        return 0;
    MotionPlayer_Reset(player);
    player->motionSet = set;
    player->skeleton = skeleton;
    player->rootMatrix = motion_player_cpp::kIdentity;
    MotionPlayer_AllocateBuffers(player);
    MotionPlayer_LoadParentTable(player);
    return 1;
}

std::int32_t MotionPlayer_BindAndSelectBank(const ModelSkeleton* skeleton, MotionPlayer* player, MotionSet* set,
                                            std::int32_t bankIndex)
{
    std::int32_t result = MotionPlayer_Bind(set, player, skeleton);
    if (result != 0)
        result = MotionPlayer_SelectBank(player, bankIndex);
    if (player->parents.count == 0)
        MotionPlayer_LoadParentTable(player);
    return result;
}

std::int32_t MotionPlayer_BindToManagerSet(MotionPlayer* player, const ModelSkeleton* skeleton, std::int32_t bankIndex)
{
    MotionManager* manager = MotionManager_Get();
    return MotionPlayer_BindAndSelectBank(skeleton, player, manager != nullptr ? &manager->motionSet : nullptr,
                                          bankIndex);
}

MotionBank* MotionPlayer_Bank(const MotionPlayer* player)
{
    MotionSet* set = player->motionSet;
    if (set == nullptr || player->bankIndex < 0 || static_cast<std::uint32_t>(player->bankIndex) >= set->banks.count)
        return nullptr;
    MotionBank* bank = set->banks.data[player->bankIndex];
    return bank != nullptr && bank->loaded != 0 ? bank : nullptr;
}

std::int32_t MotionPlayer_SelectBank(MotionPlayer* player, std::int32_t bankIndex)
{
    MotionSet* set = player->motionSet;
    if (set == nullptr || set->active == 0)
        return 0;
    if (bankIndex < 0 || static_cast<std::uint32_t>(bankIndex) >= set->banks.count)
        return 1;
    const MotionBank* bank = set->banks.data[bankIndex];
    if (bank == nullptr || bank->loaded == 0)
        return 1;
    if (bank->boneCount > 0x7FFF || (player->skeleton != nullptr && player->skeleton->nodeCount > 0x7FFF))
    {
        Diag_Print("MotionPlayer_SelectBank: bank %d or its skeleton has more than 32767 bones or nodes\n", bankIndex);
        return 1;
    }
    player->bankIndex = bankIndex;
    player->boneCount = bank->boneCount;
    player->nodeCount = player->skeleton != nullptr ? player->skeleton->nodeCount : player->boneCount;
    const bool ok = MotionPlayer_AllocateBuffers(player) && MotionPlayer_LoadParentTable(player) &&
                    MotionPlayer_MapBones(player, player->skeleton) &&
                    MotionPlayer_InitMatrices(player, player->skeleton);
    if (!ok)
    {
        // A player half sized for the new bank would read past its buffers: start over unbound.
        Diag_Print("MotionPlayer_SelectBank: out of memory sizing the player for bank %d; the player is reset\n",
                   bankIndex);
        MotionPlayer_Reset(player);
        return 0;
    }
    player->restartPending = 1;
    player->bound = 1;
    return 1;
}

bool MotionPlayer_AllocateBuffers(MotionPlayer* player)
{
    if (!motion_player_cpp::SizeTo(&player->pose, player->boneCount) ||
        !motion_player_cpp::SizeTo(&player->targetPose, player->boneCount))
        return false;
    PoseArray_Fill(&player->pose, &kLocalPoseIdentity);
    PoseArray_Fill(&player->targetPose, &kLocalPoseIdentity);
    motion_player_cpp::FreeTyped(&player->nodeMatrices);
    motion_player_cpp::FreeTyped(&player->boneMatrices);
    motion_player_cpp::FreeTyped(&player->constraintBits);
    if (player->nodeCount != 0)
    {
        player->nodeMatrices =
            static_cast<Mat44*>(Mem_AllocAligned(std::size_t{player->nodeCount} * sizeof(Mat44), 16));
        if (player->nodeMatrices == nullptr)
            return false;
    }
    if (player->boneCount != 0)
    {
        player->boneMatrices =
            static_cast<Mat44*>(Mem_AllocAligned((std::size_t{player->boneCount} + 1) * sizeof(Mat44), 16));
        if (player->boneMatrices == nullptr)
            return false;
    }
    if (const MotionBank* bank = MotionPlayer_Bank(player))
    {
        const std::uint32_t words = (bank->constraints.count + 15) / 16;
        if (words != 0)
        {
            player->constraintBits = static_cast<std::uint16_t*>(Mem_Alloc(words * sizeof(std::uint16_t)));
            if (player->constraintBits == nullptr)
                return false;
            std::memset(player->constraintBits, 0, words * sizeof(std::uint16_t));
        }
    }
    return true;
}

bool MotionPlayer_LoadParentTable(MotionPlayer* player)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr)
        return true;
    if (!motion_player_cpp::SizeTo(&player->parents, player->boneCount))
        return false;
    for (std::uint32_t i = 0; i < player->boneCount; ++i)
        player->parents.data[i] = bank->parents[i];
    return true;
}

bool MotionPlayer_MapBones(MotionPlayer* player, const ModelSkeleton* skeleton)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr)
        return true;
    if (!motion_player_cpp::SizeTo(&player->boneToNode, player->boneCount) ||
        !motion_player_cpp::SizeTo(&player->nodeToBone, player->nodeCount))
        return false;
    for (std::uint32_t n = 0; n < player->nodeCount; ++n)
        player->nodeToBone.data[n] = -1;
    for (std::uint32_t i = 0; i < player->boneCount; ++i)
    {
        std::int32_t node = -1;
        if (skeleton != nullptr && bank->boneNames != nullptr)
        {
            NameKey key;
            motion_player_cpp::BoneNameKey(bank->boneNames[i], &key);
            node = NameKeyTable_Find(skeleton->nodeNames, &key);
            // A name table that names a node the skeleton does not have maps nothing.
            if (node >= static_cast<std::int32_t>(player->nodeCount))
                node = -1;
        }
        player->boneToNode.data[i] = static_cast<std::int16_t>(node);
        if (node >= 0)
            player->nodeToBone.data[node] = static_cast<std::int16_t>(i);
    }
    const auto mapped = [&](std::int32_t bone)
    { return bone >= 0 && static_cast<std::uint32_t>(bone) < player->boneCount && player->boneToNode.data[bone] >= 0; };
    for (std::uint32_t i = 0; i < bank->constraints.count && player->constraintBits != nullptr; ++i)
    {
        const ConstraintRecord& record = bank->constraints.data[i];
        bool on = record.bone0 >= 1 && mapped(record.bone0);
        for (std::int16_t input : {record.bone1, record.bone2, record.bone3, record.bone4})
            on = on && (input <= 0 || mapped(input));
        const auto bit = static_cast<std::uint16_t>(1u << (i % 16));
        if (on)
            player->constraintBits[i / 16] |= bit;
        else
            player->constraintBits[i / 16] &= static_cast<std::uint16_t>(~bit);
    }
    return true;
}

bool MotionPlayer_InitMatrices(MotionPlayer* player, const ModelSkeleton* skeleton)
{
    for (std::uint32_t n = 0; n < player->nodeCount && player->nodeMatrices != nullptr; ++n)
    {
        Mat44& m = player->nodeMatrices[n];
        m = motion_player_cpp::kIdentity;
        if (skeleton != nullptr && skeleton->restPose != nullptr && n < skeleton->nodeCount)
        {
            const Vec4 t = skeleton->restPose[n].translation;
            m.r[3] = Vec4{t.x, t.y, t.z, 1.0f};
        }
    }
    for (std::uint32_t i = 0; i <= player->boneCount && player->boneMatrices != nullptr; ++i)
        player->boneMatrices[i] = motion_player_cpp::kIdentity;
    motion_player_cpp::FreeTyped(&player->boneOffsets);
    if (player->bankIndex != 0 && player->bankIndex != 34)
        return true;
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr || player->boneCount == 0)
        return true;
    player->boneOffsets = static_cast<float*>(Mem_Alloc(std::size_t{player->boneCount} * 3 * sizeof(float)));
    if (player->boneOffsets == nullptr)
        return false;
    for (std::uint32_t i = 0; i < player->boneCount; ++i)
    {
        float* offset = &player->boneOffsets[3 * i];
        for (int k = 0; k < 3; ++k)
            offset[k] = bank->restOffsets != nullptr ? bank->restOffsets[8 * i + k] * bank->restOffsetScale : 0.0f;
        const std::int32_t node = player->boneToNode.data[i];
        if (skeleton != nullptr && node >= 0 && static_cast<std::uint32_t>(node) < skeleton->nodeCount)
        {
            const Vec4 rest = skeleton->nodes[node].restTranslation;
            offset[0] = rest.x;
            offset[1] = rest.y;
            offset[2] = rest.z;
        }
    }
    return true;
}

std::int32_t MotionPlayer_FindNode(const MotionPlayer* player, const char* name)
{
    if (player->skeleton == nullptr || name == nullptr)
        return -1;
    NameKey key;
    NameKey_FromString(name, &key);
    const std::int32_t node = NameKeyTable_Find(player->skeleton->nodeNames, &key);
    return node < static_cast<std::int32_t>(player->skeleton->nodeCount) ? node : -1;
}

std::int32_t MotionPlayer_ChannelToNode(const MotionPlayer* player, std::int32_t bone)
{
    if (player->bankIndex == -1 || bone < 0 || static_cast<std::uint32_t>(bone) >= player->boneToNode.count)
        return -1;
    return player->boneToNode.data[bone];
}

std::int32_t MotionBank_FindBone(const char* name, const MotionBank* bank)
{
    if (bank == nullptr || bank->loaded == 0 || bank->boneNames == nullptr || name == nullptr)
        return -1;
    for (std::uint32_t i = 0; i < bank->boneCount; ++i)
        if (bank->boneNames[i] != nullptr && std::strcmp(bank->boneNames[i], name) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t MotionPlayer_FindBankBone(const MotionPlayer* player, const char* name)
{
    return MotionBank_FindBone(name, MotionPlayer_Bank(player));
}

Mat44* MotionPlayer_GetNodeMatrix(std::int32_t node, MotionPlayer* player)
{
    if (player->nodeMatrices == nullptr)
        return nullptr;
    if (node < 0 || static_cast<std::uint32_t>(node) >= player->nodeCount)
        node = 0;
    return &player->nodeMatrices[node];
}

Mat44* MotionPlayer_GetBoneNodeMatrix(MotionPlayer* player, std::int32_t bone)
{
    return MotionPlayer_GetNodeMatrix(MotionPlayer_ChannelToNode(player, bone), player);
}

Mat44* MotionPlayer_GetBoneMatrices(MotionPlayer* player)
{
    return player->boneMatrices != nullptr ? &player->boneMatrices[1] : nullptr;
}

std::int32_t MotionPlayer_GetBoneChain(std::int32_t bone, std::int32_t* count, const MotionPlayer* player,
                                       std::int32_t* chain)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (player->bankIndex == -1 || bank == nullptr || *count < 0)
        return 0;
    if (*count >= kMaxBoneChain)
        return 0;
    chain[(*count)++] = bone;
    std::int32_t current = bone;
    while (current >= 0 && static_cast<std::uint32_t>(current) < player->boneCount &&
           (bank->boneFlags[current] & kBoneFlagChainRoot) == 0)
    {
        if (*count >= kMaxBoneChain)
            return 0;
        current = player->parents.data[current];
        chain[(*count)++] = current;
    }
    return 1;
}

void MotionPlayer_GetLocalPose(LocalPose* out, std::int32_t bone, const MotionPlayer* player)
{
    if (bone < 0 || static_cast<std::uint32_t>(bone) >= player->boneCount ||
        static_cast<std::uint32_t>(bone) >= player->pose.count)
    {
        *out = LocalPose{{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        return;
    }
    *out = player->pose.data[bone];
}

void MotionPlayer_SetLocalPose(std::int32_t bone, const LocalPose* pose, MotionPlayer* player)
{
    if (bone >= 0 && static_cast<std::uint32_t>(bone) < player->boneCount &&
        static_cast<std::uint32_t>(bone) < player->pose.count)
        player->pose.data[bone] = *pose;
}

void MotionPlayer_CopyPoseByMapping(MotionPlayer* destination, const MotionPlayer* source, const std::int16_t* map)
{
    if (destination->bound == 0)
        return;
    const std::int16_t* boneToNode = map != nullptr ? map : source->boneToNode.data;
    if (boneToNode == nullptr)
        return;
    for (std::uint32_t i = 0; i < source->boneCount && i < source->pose.count; ++i)
    {
        const std::int32_t node = boneToNode[i];
        if (node < 0 || static_cast<std::uint32_t>(node) >= destination->nodeToBone.count)
            continue;
        const std::int32_t bone = destination->nodeToBone.data[node];
        if (bone < 0 || static_cast<std::uint32_t>(bone) >= destination->pose.count)
            continue;
        destination->pose.data[bone] = source->pose.data[i];
    }
}

void MotionPlayer_SetRootMatrix(const Mat44* matrix, MotionPlayer* player)
{
    player->rootMatrix = *matrix;
}

ConstraintRecord* MotionPlayer_AddExtraConstraint(MotionPlayer* player, const ConstraintRecord* record)
{
    const std::uint32_t n = player->extraConstraints.count;
    if (!ConstraintArray_Resize(&player->extraConstraints, n + 1))
        return nullptr;
    player->extraConstraints.data[n] = *record;
    return &player->extraConstraints.data[n];
}

bool MotionPlayer_ConstraintEnabled(const MotionPlayer* player, std::uint32_t record)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr || player->constraintBits == nullptr || record >= bank->constraints.count)
        return false;
    return (player->constraintBits[record / 16] & (1u << (record % 16))) != 0;
}
