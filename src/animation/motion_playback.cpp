#include "animation/motion_playback.h"

#include "animation/motion_bank.h"
#include "animation/motion_matrices.h"
#include "animation/motion_player.h"
#include "animation/motion_sampling.h"
#include "animation/motion_set.h"
#include "core/float_math.h"

namespace motion_playback_cpp
{

constexpr float kFadeThreshold = 0.0001f;
constexpr float kTiny = 1.1920929e-07f;

const MotionRecord* Resident(const MotionRecord* record)
{
    return record != nullptr && (record->flags & kMotionFlagResident) != 0 ? record : nullptr;
}

const MotionRecord* FindResident(const MotionPlayer* player, std::uint32_t id)
{
    return Resident(MotionPlayer_FindMotion(player, id));
}

// The selected bank when it is loaded and still has the bone count the player was sized for (a bank
// released and loaded again from another file must not be sampled into buffers of the old size).
MotionBank* SampleableBank(const MotionPlayer* player)
{
    MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr || bank->boneCount != player->boneCount || player->pose.count < player->boneCount ||
        player->targetPose.count < player->boneCount)
        return nullptr;
    return bank;
}

inline float Remainder(float x, float n)
{
    return x - Float_Trunc(x / n) * n;
}

inline float FrameCountOf(const MotionRecord* record)
{
    return record->frameCount != 0 ? static_cast<float>(record->frameCount) : 1.0f;
}

void SampleByMode(MotionPlayer* player, LocalPose* destination)
{
    MotionSet* set = player->motionSet;
    const MotionChannel* c = player->channels;
    switch (player->sampleMode)
    {
    case 0:
        MotionPlayer_SampleMotion(set, player->bankIndex, destination, c[0].motionId, c[0].currentFrame, c[0].mirrored,
                                  player->appearanceScale, player->boneOffsets);
        break;
    case 1:
        MotionPlayer_SampleMotionPair(set, player->bankIndex, destination, c[0].motionId, c[0].currentFrame,
                                      c[1].motionId, c[1].currentFrame, player->pairWeight, c[0].mirrored,
                                      c[1].mirrored, player->appearanceScale, player->boneOffsets);
        break;
    case 2:
    {
        const std::uint32_t ids[4] = {c[0].motionId, c[1].motionId, c[2].motionId, c[3].motionId};
        const float frames[4] = {c[0].currentFrame, c[1].currentFrame, c[2].currentFrame, c[3].currentFrame};
        MotionPlayer_SampleMotionQuad(set, player->bankIndex, destination, ids, frames, player->weight01,
                                      player->weight23, player->pairWeight, c[0].mirrored, player->appearanceScale,
                                      player->boneOffsets);
        break;
    }
    default:
        break;
    }
}

void ApplyOffset(MotionPlayer* player, LocalPose* poses)
{
    const MotionChannel& c = player->channels[0];
    if (c.offsetEnabled == 0 || player->boneCount < 2)
        return;
    poses[1].translation = Vec4_Add(poses[1].translation, c.offsetTranslation);
    poses[1].rotation = Quat_Mul(c.offsetRotation, poses[1].rotation);
}

void SetChannel(MotionChannel* channel, std::uint32_t id, float current, const MotionRecord* record)
{
    channel->motionId = id;
    channel->mirrored = (id >> 16) & 1;
    channel->currentFrame = current;
    channel->frameCount = FrameCountOf(record);
    channel->framesPerSecond = 30.0f;
    channel->active = 1;
}

// The by-time forms treat every motion as a loop of its frame count.
void SetChannelByTime(MotionChannel* channel, std::uint32_t id, float frame, float step, const MotionRecord* record)
{
    SetChannel(channel, id, frame, record);
    const float n = channel->frameCount;
    channel->previousFrame = Remainder(n + frame - step, n);
    channel->olderFrame = Remainder(n + frame - 2.0f * step, n);
}

void SetChannelPlain(MotionChannel* channel, std::uint32_t id, float current, float previous,
                     const MotionRecord* record)
{
    SetChannel(channel, id, current, record);
    channel->previousFrame = previous;
    channel->olderFrame = previous - (current - previous);
}

struct Delta
{
    Vec4 t;
    Quat r;
};

Delta RootDelta(MotionPlayer* player, MotionBank* bank, int channel)
{
    Delta d;
    MotionChannel_RootDelta(player, &d.t, &d.r, bank, &player->channels[channel], 1);
    return d;
}

Delta Mix(const Delta& a, const Delta& b, float w)
{
    return Delta{Vec4_Add(a.t, Vec4_Scale(Vec4_Sub(b.t, a.t), w)), Quat_Slerp(a.r, b.r, w)};
}

} // namespace motion_playback_cpp

const MotionRecord* MotionPlayer_FindMotion(const MotionPlayer* player, std::uint32_t id)
{
    if (player->motionSet == nullptr || id == kNoMotionId || static_cast<std::int32_t>(id) < 0)
        return nullptr;
    return MotionSet_FindMotion(player->motionSet, player->bankIndex, static_cast<std::int32_t>(id));
}

const MotionRecord* MotionPlayer_FindCurrentMotion(const MotionPlayer* player)
{
    return MotionPlayer_FindMotion(player, player->channels[0].motionId);
}

std::int32_t MotionRecord_IsLooping(const MotionRecord* record)
{
    return motion_playback_cpp::Resident(record) != nullptr && (record->flags & kMotionFlagLoop) != 0 ? 1 : 0;
}

std::int32_t MotionRecord_TogglesMirror(const MotionRecord* record)
{
    return motion_playback_cpp::Resident(record) != nullptr && (record->flags & kMotionFlagMirrorToggle) != 0 ? 1 : 0;
}

std::int32_t Motion_Play(MotionPlayer* player, std::uint32_t id, float start, float fade)
{
    if (player->motionSet == nullptr)
        return 0;
    if (player->bankIndex != 0 && id == 1)
        id = 0;
    player->loopCount = 0;
    player->blendStarted = 0;
    MotionChannel& c0 = player->channels[0];
    MotionChannel& c1 = player->channels[1];
    if (player->restartPending == 0 && id == c0.motionId)
        return 0;
    if (c0.motionId == kNoMotionId)
        fade = 0.0f;
    c0.olderFrame = c0.previousFrame;
    c0.previousFrame = start;
    c1.olderFrame = c1.previousFrame;
    c1.previousFrame = c1.currentFrame;
    player->restartPending = 0;
    const MotionRecord* record = motion_playback_cpp::FindResident(player, id);
    if (record == nullptr)
        return 0;
    if (fade > motion_playback_cpp::kFadeThreshold)
    {
        const float step = Float_Abs(player->speed);
        player->blending = 1;
        player->blendDuration = fade;
        player->blendStep = step;
        player->blendRemaining = Float_Max(0.0f, fade - step);
        player->blendStartRootTranslation = player->rootMotionTranslation;
        player->blendStartRootRotation = player->rootMotionRotation;
        player->blendStartFrameDelta = player->frameDelta;
        player->blendStarted = 1;
    }
    else
    {
        player->blending = 0;
        player->blendDuration = 0.0f;
        player->blendRemaining = 0.0f;
        player->blendStep = 0.0f;
    }
    if (player->sampleMode != 0)
        return 1;
    motion_playback_cpp::SetChannel(&c0, id, start, record);
    for (int k = 1; k < kMotionChannelCount; ++k)
        player->channels[k].active = 0;
    return 1;
}

std::int32_t Motion_PlayBlended(MotionPlayer* player, std::uint32_t id, float fade)
{
    return Motion_Play(player, id, 0.0f, fade);
}

std::int32_t Motion_Restart(MotionPlayer* player, std::uint32_t id, float start)
{
    player->restartPending = 1;
    player->blending = 0;
    player->blendDuration = 0.0f;
    player->blendRemaining = 0.0f;
    player->blendStep = 0.0f;
    MotionChannel& c0 = player->channels[0];
    c0.currentFrame = start;
    c0.previousFrame = start;
    c0.olderFrame = start;
    return Motion_Play(player, id, start, 0.0f);
}

std::int32_t Motion_RestartFromStart(MotionPlayer* player, std::uint32_t id)
{
    return Motion_Restart(player, id, 0.0f);
}

std::int32_t MotionPlayer_SetupPair(MotionPlayer* player, std::uint32_t id0, float current0, float previous0,
                                    std::uint32_t id1, float current1, float previous1, float pairWeight)
{
    player->restartPending = 0;
    const MotionRecord* r0 = motion_playback_cpp::FindResident(player, id0);
    const MotionRecord* r1 = motion_playback_cpp::FindResident(player, id1);
    if (r0 == nullptr || r1 == nullptr)
        return 0;
    motion_playback_cpp::SetChannelPlain(&player->channels[0], id0, current0, previous0, r0);
    motion_playback_cpp::SetChannelPlain(&player->channels[1], id1, current1, previous1, r1);
    player->pairWeight = pairWeight;
    player->sampleMode = 1;
    player->channels[2].active = 0;
    player->channels[3].active = 0;
    return 1;
}

std::int32_t MotionPlayer_SetupPairByTime(MotionPlayer* player, float dt, std::uint32_t id0, float frame0,
                                          std::uint32_t id1, float frame1, float pairWeight)
{
    player->restartPending = 0;
    const MotionRecord* r0 = motion_playback_cpp::FindResident(player, id0);
    const MotionRecord* r1 = motion_playback_cpp::FindResident(player, id1);
    if (r0 == nullptr || r1 == nullptr)
        return 0;
    const float step = dt * 30.0f;
    motion_playback_cpp::SetChannelByTime(&player->channels[0], id0, frame0, step, r0);
    motion_playback_cpp::SetChannelByTime(&player->channels[1], id1, frame1, step, r1);
    player->pairWeight = pairWeight;
    player->sampleMode = 1;
    player->channels[2].active = 0;
    player->channels[3].active = 0;
    return 1;
}

std::int32_t MotionPlayer_SetupQuad(MotionPlayer* player, std::uint32_t id0, float current0, float previous0,
                                    std::uint32_t id1, float current1, float previous1, float weight01,
                                    std::uint32_t id2, float current2, float previous2, std::uint32_t id3,
                                    float current3, float previous3, float weight23, float pairWeight)
{
    player->restartPending = 0;
    const std::uint32_t ids[4] = {id0, id1, id2, id3};
    const float current[4] = {current0, current1, current2, current3};
    const float previous[4] = {previous0, previous1, previous2, previous3};
    const MotionRecord* records[4];
    for (int k = 0; k < 4; ++k)
        if ((records[k] = motion_playback_cpp::FindResident(player, ids[k])) == nullptr)
            return 0;
    for (int k = 0; k < 4; ++k)
        motion_playback_cpp::SetChannelPlain(&player->channels[k], ids[k], current[k], previous[k], records[k]);
    player->weight01 = weight01;
    player->weight23 = weight23;
    player->pairWeight = pairWeight;
    player->sampleMode = 2;
    return 1;
}

std::int32_t MotionPlayer_SetupQuadByTime(MotionPlayer* player, float dt, std::uint32_t id0, float frame0,
                                          std::uint32_t id1, float frame1, float weight01, std::uint32_t id2,
                                          float frame2, std::uint32_t id3, float frame3, float weight23,
                                          float pairWeight)
{
    player->restartPending = 0;
    const std::uint32_t ids[4] = {id0, id1, id2, id3};
    const float frames[4] = {frame0, frame1, frame2, frame3};
    const MotionRecord* records[4];
    for (int k = 0; k < 4; ++k)
        if ((records[k] = motion_playback_cpp::FindResident(player, ids[k])) == nullptr)
            return 0;
    const float step = dt * 30.0f;
    for (int k = 0; k < 4; ++k)
        motion_playback_cpp::SetChannelByTime(&player->channels[k], ids[k], frames[k], step, records[k]);
    player->weight01 = weight01;
    player->weight23 = weight23;
    player->pairWeight = pairWeight;
    player->sampleMode = 2;
    return 1;
}

std::int32_t Motion_Update(MotionPlayer* player)
{
    player->restartPending = 0;
    MotionSet* set = player->motionSet;
    if (set == nullptr || player->bankIndex < 0 || static_cast<std::uint32_t>(player->bankIndex) >= set->banks.count ||
        set->banks.data[player->bankIndex] == nullptr)
        return 0;
    MotionChannel& c0 = player->channels[0];
    const MotionRecord* record = motion_playback_cpp::FindResident(player, c0.motionId);
    const float n =
        MotionPlayer_Bank(player) != nullptr && record != nullptr ? motion_playback_cpp::FrameCountOf(record) : 1.0f;
    const bool looping = MotionRecord_IsLooping(record) != 0;
    float f = c0.previousFrame;
    if (f < 0.0f)
    {
        c0.olderFrame = f;
        c0.previousFrame = looping ? n + motion_playback_cpp::Remainder(f, n) : 0.0f;
    }
    else if (f > n)
    {
        c0.olderFrame = f;
        c0.previousFrame = looping ? motion_playback_cpp::Remainder(f, n) : n;
    }
    MotionBank* bank = motion_playback_cpp::SampleableBank(player);
    if (bank == nullptr)
        return 0;
    LocalPose* pose = player->pose.data;
    if (player->blendStarted != 0 && player->boneCount != 0)
    {
        LocalPose root;
        if (MotionPlayer_SampleBone(set, player->bankIndex, &root, c0.motionId, 0,
                                    c0.previousFrame * MotionSet_TimeScale(set, c0.motionId), 1.0f,
                                    player->boneOffsets))
        {
            if (c0.mirrored != 0)
            {
                root.translation.x = -root.translation.x;
                root.rotation = Quat{root.rotation.x, -root.rotation.y, -root.rotation.z, root.rotation.w};
            }
            pose[0] = root;
        }
    }
    if (player->hasPose != 0 && player->blending != 0)
    {
        LocalPose* target = player->targetPose.data;
        motion_playback_cpp::SampleByMode(player, target);
        motion_playback_cpp::ApplyOffset(player, target);
        float u = player->blendDuration > 0.0f ? 1.0f - player->blendRemaining / player->blendDuration : 1.0f;
        if (player->smoothBlend != 0)
            u = (3.0f - 2.0f * u) * u * u;
        MotionPlayer_BlendPoses(target, player->boneCount, pose, u);
    }
    else
    {
        if (player->sampleMode == 3)
        {
            for (std::uint32_t i = 0; i < player->boneCount; ++i)
                pose[i] = player->targetPose.data[i];
        }
        else
            motion_playback_cpp::SampleByMode(player, pose);
        player->hasPose = 1;
        motion_playback_cpp::ApplyOffset(player, pose);
    }
    return 0;
}

std::int32_t MotionPlayer_Blend(MotionPlayer* player)
{
    if (player->bankIndex == -1)
        return 0;
    MotionBank* bank = MotionPlayer_Bank(player);
    MotionChannel& c0 = player->channels[0];
    player->frameDelta = c0.currentFrame - c0.previousFrame;
    motion_playback_cpp::Delta root{Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Quat_Identity()};
    switch (player->sampleMode)
    {
    case 0:
        root = motion_playback_cpp::RootDelta(player, bank, 0);
        break;
    case 1:
        root = motion_playback_cpp::Mix(motion_playback_cpp::RootDelta(player, bank, 0),
                                        motion_playback_cpp::RootDelta(player, bank, 1), player->pairWeight);
        break;
    case 2:
        root = motion_playback_cpp::Mix(
            motion_playback_cpp::Mix(motion_playback_cpp::RootDelta(player, bank, 0),
                                     motion_playback_cpp::RootDelta(player, bank, 1), player->weight01),
            motion_playback_cpp::Mix(motion_playback_cpp::RootDelta(player, bank, 2),
                                     motion_playback_cpp::RootDelta(player, bank, 3), player->weight23),
            player->pairWeight);
        break;
    default:
        break;
    }
    if (player->blendRootMotion != 0 && player->blendDuration > motion_playback_cpp::kTiny &&
        player->frameDelta > motion_playback_cpp::kTiny && player->blendStartFrameDelta > motion_playback_cpp::kTiny)
    {
        float w =
            (player->blendRemaining / player->blendDuration) * (player->frameDelta / player->blendStartFrameDelta);
        w = Float_Min(Float_Max(w, 0.0f), 1.0f);
        root.t = Vec4_Add(root.t, Vec4_Scale(Vec4_Sub(player->blendStartRootTranslation, root.t), w));
        root.r = Quat_Slerp(root.r, player->blendStartRootRotation, w);
    }
    player->rootMotionTranslation = root.t;
    player->rootMotionRotation = root.r;
    if (player->boneMatrices != nullptr && player->parents.count >= player->boneCount &&
        player->pose.count >= player->boneCount)
        MotionPlayer_BuildBoneMatrices(player->boneMatrices, player->boneCount, player->parents.data,
                                       player->pose.data);
    if (c0.offsetEnabled != 0)
    {
        c0.offsetTranslation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        c0.offsetRotation = Quat_Identity();
    }
    return 1;
}

std::int32_t Motion_Advance(MotionPlayer* player, float dt)
{
    MotionChannel& c0 = player->channels[0];
    MotionChannel& c1 = player->channels[1];
    c0.olderFrame = c0.previousFrame;
    c0.previousFrame = c0.currentFrame;
    c1.olderFrame = c1.previousFrame;
    c1.previousFrame = c1.currentFrame;
    player->sampleMode = 0;
    player->wrapped = 0;
    const MotionRecord* record = motion_playback_cpp::FindResident(player, c0.motionId);
    if (record == nullptr)
        return 0;
    const float step = player->speed * dt * 30.0f;
    c1.currentFrame += step;
    const float c = c0.currentFrame + step;
    const float n = c0.frameCount > 0.0f ? c0.frameCount : 1.0f;
    const bool looping = (record->flags & kMotionFlagLoop) != 0;
    const bool toggles = (record->flags & kMotionFlagMirrorToggle) != 0;
    if (c >= n)
    {
        if (looping)
        {
            c0.currentFrame = motion_playback_cpp::Remainder(c, n);
            player->loopCount += 1;
            player->wrapped = 1;
        }
        else
        {
            c0.currentFrame = n;
            c0.previousFrame = Float_Min(c0.previousFrame, n);
            c0.olderFrame = c0.previousFrame;
        }
        if (toggles)
            c0.mirrored = c0.mirrored != 0 ? 0 : 1;
    }
    else if (c < 0.0f)
    {
        if (looping)
        {
            c0.currentFrame = n + c;
            player->loopCount -= 1;
            player->wrapped = 1;
        }
        else
            c0.currentFrame = 0.0f;
        if (toggles)
            c0.mirrored = c0.mirrored != 0 ? 0 : 1;
    }
    else
        c0.currentFrame = c;
    if (player->blending != 0)
    {
        player->blendRemaining -= player->blendStep * dt * 30.0f;
        if (!(player->blendRemaining > 0.0f))
        {
            player->blending = 0;
            player->blendDuration = 0.0f;
            player->blendRemaining = 0.0f;
            player->blendStep = 0.0f;
        }
    }
    return 0;
}

std::int32_t MotionPlayer_Tick(MotionPlayer* player, float dt)
{
    if (player->motionSet == nullptr)
        return 0;
    Motion_Update(player);
    MotionPlayer_Blend(player);
    Motion_Advance(player, dt);
    return 1;
}

std::int32_t MotionPlayer_TickWithoutUpdate(MotionPlayer* player, float dt)
{
    if (player->motionSet == nullptr)
        return 0;
    MotionPlayer_Blend(player);
    Motion_Advance(player, dt);
    return 1;
}

bool MotionPlayer_PassedFrame(const MotionPlayer* player, float frame)
{
    const MotionChannel& c0 = player->channels[0];
    return Float_InRangeWrapped(c0.previousFrame, c0.currentFrame, c0.frameCount, frame, 1.1920929e-07f);
}

bool MotionPlayer_ReachedEnd(const MotionPlayer* player)
{
    return MotionPlayer_PassedFrame(player, player->channels[0].frameCount);
}

std::int32_t MotionPlayer_SetFrames(MotionPlayer* player, float previous, float current)
{
    MotionChannel& c0 = player->channels[0];
    if (c0.previousFrame == previous && c0.currentFrame == current)
        return 0;
    c0.olderFrame = 2.0f * previous - current;
    c0.previousFrame = previous;
    c0.currentFrame = current;
    return 1;
}

MotionChannel* MotionPlayer_GetChannel(MotionPlayer* player, std::int32_t index)
{
    return index >= 1 && index <= 3 ? &player->channels[index] : &player->channels[0];
}

std::int32_t MotionPlayer_ClearSampleMode(MotionPlayer* player)
{
    player->sampleMode = 0;
    player->pairWeight = 0.0f;
    return 1;
}

std::int32_t MotionPlayer_RequestRestart(MotionPlayer* player)
{
    player->restartPending = 1;
    return 1;
}

void MotionPlayer_GetRootMotionTranslation(Vec4* out, const MotionPlayer* player)
{
    *out = player->rootMotionTranslation;
}

void MotionPlayer_GetRootMotionRotation(Quat* out, const MotionPlayer* player)
{
    *out = player->rootMotionRotation;
}

std::int32_t MotionPlayer_IsCurrentLooping(const MotionPlayer* player)
{
    return MotionRecord_IsLooping(MotionPlayer_FindCurrentMotion(player));
}

std::int32_t MotionPlayer_GetDominantChannels(const MotionChannel** list, const MotionPlayer* player)
{
    const MotionChannel* c = player->channels;
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int used = 1;
    if (c[2].active != 0)
    {
        const float p = player->pairWeight;
        weights[0] = (1.0f - player->weight01) * (1.0f - p);
        weights[1] = player->weight01 * (1.0f - p);
        weights[2] = (1.0f - player->weight23) * p;
        weights[3] = player->weight23 * p;
        used = 4;
    }
    else if (c[1].active != 0)
    {
        weights[0] = 1.0f - player->pairWeight;
        weights[1] = player->pairWeight;
        used = 2;
    }
    if (used == 1)
    {
        list[0] = &c[0];
        return 1;
    }
    std::int32_t count = 0;
    for (int k = 0; k < used; ++k)
        if (weights[k] >= 0.5f)
            list[count++] = &c[k];
    return count;
}
