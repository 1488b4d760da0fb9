#include "sound/event_sounds.h"

#include "entity/collision_set_manager.h"
#include "physics/collision/collision_tree.h"
#include "physics/collision/geometry.h"
#include "sound/sound_request.h"

#include <cmath>

namespace event_sounds_cpp
{

// The first hit 100 units below the start: the material (low 10 bits of the surface code) and point.
bool ProbeDown(const Vec4& start, std::uint32_t mask, std::uint32_t* material, Vec4* point)
{
    CollisionSetManager* sets = CollisionSetManager_Get();
    const CollisionTree* tree = sets != nullptr ? CollisionSetManager_Tree(sets, 0) : nullptr;
    if (tree == nullptr)
        return false;
    Segment ray{};
    ray.start = Vec4{start.x, start.y, start.z, 0};
    ray.end = Vec4{start.x, start.y - 100.0f, start.z, 0};
    ray.direction = Vec4{0, -100.0f, 0, 0};
    CollisionHit hit;
    CollisionHit_Clear(&hit);
    if (CollisionTree_RayCastClosest(tree, &ray, &hit, static_cast<CollisionTypeMask>(mask)) == 0 ||
        (hit.flags & kHitFlagHit) == 0)
        return false;
    *material = hit.attribute & 0x3FF;
    *point = hit.position;
    return true;
}

void Play(std::int32_t cue, const Vec4& at, float volume)
{
    if (cue != kNoCue)
        Sound_Play(cue, at, volume, 0, nullptr);
}

} // namespace event_sounds_cpp

std::int32_t SoundEvent_StepCue(bool hit, std::uint32_t material, bool variant)
{
    if (!hit)
        return 0x30000D;
    std::int32_t number;
    switch (material)
    {
    case 4:
        number = 0x0F;
        break;
    case 5:
    case 6:
        number = 0x03;
        break;
    case 7:
        number = 0x05;
        break;
    case 9:
    case 10:
        number = 0x1A;
        break;
    case 11:
        return kNoCue;
    case 15:
    case 17:
        number = 0x07;
        break;
    case 20:
        number = 0x1C;
        break;
    case 22:
        number = 0x01;
        break;
    default:
        number = 0x0D;
        break;
    }
    return 0x300000 | (variant ? number - 1 : number);
}

std::int32_t SoundEvent_DropCue(std::uint32_t material)
{
    switch (material)
    {
    case 2:
    case 19:
        return 0x17000C;
    case 5:
    case 21:
    case 25:
        return 0x17000E;
    case 6:
        return 0x17001D;
    case 7:
    case 8:
        return 0x170010;
    case 9:
    case 10:
    case 11:
    case 18:
        return 0x17000F;
    case 12:
    case 22:
        return 0x17000D;
    case 13:
    case 17:
        return 0x170009;
    case 15:
        return 0x17000B;
    case 23:
        return 0x170008;
    case 24:
        return 0x17001E;
    default:
        return material >= 1 && material <= 25 ? 0x17000A : kNoCue;
    }
}

std::int32_t SoundEvent_BulletImpactCue(std::int32_t entityType, std::uint32_t material)
{
    if (entityType == 65)
        return 0x1F0003;
    if (entityType == 66)
        return 0x1E0003;
    if (entityType == 1053)
        return kNoCue;
    switch (material)
    {
    case 2:
    case 4:
    case 16:
    case 24:
        return 0x300028;
    case 5:
    case 6:
    case 21:
    case 25:
        return 0x300016;
    case 7:
    case 8:
        return 0x300018;
    case 9:
    case 10:
    case 11:
    case 18:
        return 0x300017;
    case 12:
    case 23:
        return 0x300015;
    case 13:
    case 15:
    case 17:
        return 0x300027;
    default:
        return 0x300014;
    }
}

float SoundEvent_BodyImpactVolume(float squaredSpeed)
{
    if (!(squaredSpeed > 2.25f))
        return -1.0f;
    const float v = std::sqrt(squaredSpeed / 2.25f - 1.0f);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void Sound_PlayStep(std::int32_t variant, const Vec4& position, float volume)
{
    const Vec4 start{position.x, position.y + 1.0f, position.z, 0};
    std::uint32_t material = 0;
    Vec4 point{};
    const bool hit = event_sounds_cpp::ProbeDown(start, 0x140F, &material, &point);
    event_sounds_cpp::Play(SoundEvent_StepCue(hit, material, variant != 0), hit ? point : start, volume);
}

void Sound_PlaySurfaceDrop(const Vec4& position)
{
    Vec4 start = position;
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    Vec4 followed;
    if (links.cameraFollowedPosition != nullptr && links.cameraFollowedPosition(&followed))
        start = Vec4{followed.x, followed.y + 2.0f, followed.z, 0};
    std::uint32_t material = 0;
    Vec4 point{};
    if (event_sounds_cpp::ProbeDown(start, 0x100, &material, &point))
        event_sounds_cpp::Play(SoundEvent_DropCue(material), point, 1.0f);
}

void Sound_PlayBulletImpact(std::int32_t entityType, std::uint32_t material, const Vec4& position)
{
    event_sounds_cpp::Play(SoundEvent_BulletImpactCue(entityType, material), position, 1.0f);
}

void Sound_PlayBodyImpact(std::uint32_t bodyFlags, const Vec4& velocity, const Vec4& position, std::int32_t cueId)
{
    const Vec4 v = (bodyFlags & 0x1100u) != 0 ? velocity : Vec4{};
    const float volume = SoundEvent_BodyImpactVolume(v.x * v.x + v.y * v.y + v.z * v.z);
    if (volume >= 0.0f)
        event_sounds_cpp::Play(cueId, position, volume);
}
