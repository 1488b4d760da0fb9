#include "sound/event_sounds.h"

#include "entity/collision_set_manager.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "game/game_state.h"
#include "physics/collision/collision_tree.h"
#include "physics/collision/geometry.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "sound/sound_manager.h"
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

void Sound_PlayBulletImpact(std::uint32_t entityId, std::uint32_t material, const Vec4& position)
{
    EntityRegistry* registry = EntityRegistry_Get();
    const Entity* entity = registry != nullptr ? EntityRegistry_Find(registry, entityId) : nullptr;
    event_sounds_cpp::Play(SoundEvent_BulletImpactCue(entity != nullptr ? entity->TypeId() : -1, material), position,
                           1.0f);
}

void Sound_PlayBodyImpact(const PhysicsElement* body, std::int32_t cueId)
{
    if (body == nullptr)
        return;
    Vec4 velocity{};
    Vec4 position{};
    if ((body->kind & kBodyKindRigid) != 0)
    {
        const auto* rigid = static_cast<const RigidBody*>(body);
        velocity = rigid->linearVelocity;
        position = rigid->position;
    }
    else if ((body->kind & kBodyKindPointMass) != 0)
    {
        const auto* point = static_cast<const PointMassBody*>(body);
        velocity = point->linearVelocity;
        position = point->position;
    }
    position.w = 0.0f;
    const float volume =
        SoundEvent_BodyImpactVolume(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    if (volume >= 0.0f)
        event_sounds_cpp::Play(cueId, position, volume);
}

void Sound_UpdateAttackProximity(SoundAttackRecord* record)
{
    if (record == nullptr)
        return;
    EntityRegistry* registry = EntityRegistry_Get();
    const Entity* entity = registry != nullptr ? EntityRegistry_Find(registry, record->entityId) : nullptr;
    const GameState* state = GameState_Get();
    const Entity* player = state != nullptr ? GameState_GetLocalPlayerEntity(state) : nullptr;
    if (entity == nullptr || player == nullptr)
        return;
    if (record->voice != kNoVoice)
    {
        Sound_SetPosition(record->voice, record->position);
        return;
    }
    Vec4 at{};
    Entity_GetPosition(player, &at);
    const float dx = record->position.x - at.x;
    const float dy = record->position.y - at.y;
    const float dz = record->position.z - at.z;
    if (dx * dx + dy * dy + dz * dz > 225.0f)
        return;
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    const std::int32_t cue = links.soundAssign != nullptr ? links.soundAssign(18, entity) : 0;
    if (cue != 0 && cue != kNoCue)
        Sound_Play(cue, record->position, 1.0f, 0, &record->voice);
}

void Sound_PlayEntityEvent(std::int32_t kind, const Vec4& position, const SoundWeaponEvent& weapon)
{
    const SoundWorldLinks& links = SoundManager_WorldLinks();
    std::int32_t cue = links.soundAssign != nullptr ? links.soundAssign(kind, weapon.weapon) : 0;
    if (cue == 0 || cue == kNoCue)
    {
        if (weapon.kindByte == 3 && weapon.variant == 0)
            Sound_PlaySurfaceDrop(position);
        else if (weapon.kindByte == 11 && kind == 13)
            event_sounds_cpp::Play(0x120012, position, 1.0f);
        return;
    }
    if ((weapon.typeId == 196 && kind == 1) || (weapon.typeId == 1835 && kind == 11))
        return;
    if (kind == 11 && links.attackTest != nullptr && links.attackTest(position))
    {
        event_sounds_cpp::Play(0x17001A, position, 1.0f);
        return;
    }
    if ((weapon.flags & kWeaponOwnCue) != 0 && kind == 1 && links.weaponCueId != nullptr)
        cue = links.weaponCueId(kind, weapon.weapon);
    std::int32_t handle = kNoVoice;
    if (kind == 1 && (weapon.variant == 1 || weapon.variant == 2))
    {
        Sound_Play(cue, position, 1.0f, 0, &handle);
        Sound_SetVolume(handle, weapon.variant == 2 ? 0.27f : 0.55f);
        return;
    }
    Entity* owner = links.weaponOwner != nullptr ? links.weaponOwner(weapon.weapon) : nullptr;
    const bool ownerPlays = owner != nullptr && ((kind >= 1 && kind <= 10) || kind == 20) &&
                            links.entitySoundPlay != nullptr && links.entitySoundPlay(owner, cue, position);
    if (!ownerPlays)
        Sound_Play(cue, position, 1.0f, 0, &handle);
    Sound_QueueType21(handle);
    // The player's weapon tail: one at a time, and none inside a sound booth.
    if (kind == 1 && weapon.variant == 0 && (weapon.kindByte <= 5 || weapon.kindByte == 8))
    {
        SoundManager* manager = SoundManager_Get();
        if (manager != nullptr)
        {
            if (manager->singleInstanceHandle != kNoVoice &&
                Sound_GetOwnerStatusGlobal(manager->singleInstanceHandle) == 2)
                Sound_Stop(manager->singleInstanceHandle, 0, 0);
            if (manager->boothPreset == 255)
            {
                std::int32_t tail = kNoVoice;
                Sound_Play2D(0x170006, 0, 0, &tail);
                manager->singleInstanceHandle = tail;
            }
        }
    }
    if (weapon.kindByte == 5)
        event_sounds_cpp::Play(0x17001F, position, 1.0f);
    else if (weapon.typeId != 53 && weapon.typeId != 118 && weapon.typeId != 193 && weapon.typeId != 253 &&
             weapon.typeId != 1518 && weapon.typeId != 1520 && weapon.typeId != 1528)
        Sound_PlaySurfaceDrop(position);
}
