#include "game/chara_modes.h"

#include "core/quat.h"
#include "entity/automata.h"
#include "entity/messenger.h"
#include "entity/module/module_records.h"
#include "entity/register/module_getters.h"
#include "game/chara_links.h"

#include <cmath>
#include <cstring>

namespace chara_modes_cpp
{

constexpr const char* kModeNames[kMotionModeCount] = {
    "NORMAL",    "DIVING",        "SWIMMING",  "PASTING",     "WAITING",       "WIREGUN",        "SLIDING",
    "VAN_CHASE", "TRUCK_CHASE",   "HAMRIDE",   "PUSHING",     "PWCRAFT",       "NACT",           "NACT_SHOOTING",
    "CLING",     "STRANGLE",      "STUMBLE",   "STUMBLE_CDR", "STUMBLE_BRG",   "STUMBLE_TRK",    "CATCHING",
    "FIXEDGUN",  "WHAN_SHOOTING", "CLIMBING",  "VS_YVK",      "OPERATE_CRANE", "OPERATE_CRANE2", "BITTEN",
    "OBORE",     "JUMPING",       "DAM_REACT", "FALLING"};

Entity* OrLocalPlayer(Entity* character)
{
    return character != nullptr ? character : GameState_GetLocalPlayerEntity(GameState_Get());
}

std::int32_t ClassOf(Entity* character)
{
    const Automata* a = Automata_From(character);
    return a != nullptr ? a->category : 255;
}

// The turn that brings the player's up axis back to (0, 1, 0), in front of its rotation: the
// heading stays and the tilt goes.
Quat Upright(const Quat& rotation)
{
    const Vec4 up = Quat_RotateVector(Vec4{0, 1, 0, 0}, rotation);
    const float cosine = up.y; // dot(up, (0, 1, 0)) of unit vectors
    if (1.0f + cosine < 1.0f / 65536.0f)
    {
        // Upside down: a half turn about an axis perpendicular to both (x here).
        return Quat_Normalize(Quat_Mul(Quat{1, 0, 0, 0}, rotation));
    }
    // Shortest arc from up to (0, 1, 0): axis up x (0, 1, 0), half angle from the bisector.
    const Vec4 axis{-up.z, 0, up.x, 0};
    const float w = 1.0f + cosine;
    const Quat arc = Quat_Normalize(Quat{axis.x, axis.y, axis.z, w});
    return Quat_Normalize(Quat_Mul(arc, rotation));
}

} // namespace chara_modes_cpp

void GameState_SetPlayerPoseMode(GameState* state, std::uint32_t mode, std::int32_t upright)
{
    state->poseMode = mode;
    if (mode > 1)
        return;
    Entity* player = GameState_GetLocalPlayerEntity(state);
    if (player == nullptr)
        return;
    if (mode == 0 && upright != 0)
        player->SetRotation(chara_modes_cpp::Upright(player->rotation));
    const CharaLinks& links = CharaLinks_Get();
    if (links.releaseHeld != nullptr)
        links.releaseHeld(player);
}

void Chara_SetMotionMode(Entity* character, std::int32_t mode)
{
    character = chara_modes_cpp::OrLocalPlayer(character);
    if (character == nullptr)
        return;
    const CharaLinks& links = CharaLinks_Get();
    const std::int32_t c = chara_modes_cpp::ClassOf(character);
    if (c == 0)
    {
        if (mode == 0 && links.leaveMotionMode != nullptr)
            links.leaveMotionMode(character);
        else if (mode != 0 && links.enterMotionMode != nullptr)
            links.enterMotionMode(character, mode);
        return;
    }
    if (c != 2)
        return;
    if (Entity_GetCoreNPC(character) != nullptr)
    {
        if (mode == 0 && links.leaveMotionMode != nullptr)
            links.leaveMotionMode(character);
        else if (mode != 0 && links.enterMotionMode != nullptr)
            links.enterMotionMode(character, mode);
    }
    AttackColi* attacks = Entity_GetAttackColi(character);
    if (attacks == nullptr)
        return;
    if (mode == kMotionModeDisablesAttacks)
    {
        for (AttackColliderRecord& collider : attacks->colliders)
            collider.flags |= kColliderDisabled;
        attacks->stateWord |= kAttackColiModeDisabled;
    }
    else if ((attacks->stateWord & kAttackColiModeDisabled) != 0)
    {
        // Colliders disabled for a reason of their own stay disabled.
        for (AttackColliderRecord& collider : attacks->colliders)
        {
            if ((collider.flags & kColliderKeptDisabled) == 0)
                collider.flags &= ~kColliderDisabled;
        }
        attacks->stateWord &= static_cast<std::uint16_t>(~kAttackColiModeDisabled);
    }
}

std::int32_t Chara_IsHoldFinished(Entity* character)
{
    character = chara_modes_cpp::OrLocalPlayer(character);
    const CharaLinks& links = CharaLinks_Get();
    if (character == nullptr || Entity_GetWalkerAppearance(character) == nullptr || links.heldObject == nullptr ||
        links.heldObject(character) < 0)
        return 1;
    return links.heldRunning != nullptr && links.heldRunning(character) ? 0 : 1;
}

std::int32_t Chara_IsHolding(Entity* character, std::int32_t objectId)
{
    character = chara_modes_cpp::OrLocalPlayer(character);
    const std::int32_t c = chara_modes_cpp::ClassOf(character);
    const CharaLinks& links = CharaLinks_Get();
    if (character == nullptr || (c != 0 && c != 2) || Entity_GetWalkerAppearance(character) == nullptr ||
        links.heldObject == nullptr)
        return 0;
    return links.heldObject(character) == objectId ? 1 : 0;
}

std::int32_t Player_IsNavigating()
{
    Messenger* m = Entity_GetMessenger(GameState_GetLocalPlayerEntity(GameState_Get()));
    return m != nullptr && Messenger_TestBit(m, 8) ? 1 : 0;
}

void Player_BeginNavigation(const Vec4& a, const Vec4& b, std::int32_t parameter)
{
    Messenger* m = Entity_GetMessenger(GameState_GetLocalPlayerEntity(GameState_Get()));
    if (m == nullptr)
        return;
    Messenger_SetVec4(m, 20, a);
    Messenger_SetVec4(m, 21, b);
    Messenger_SetInt(parameter, m, 23);
    Messenger_SetBit(8, m, 1);
    Messenger_SetBit(172, m, 0);
    m->PushRecord(33, 0, 0);
}

float Chara_YawOf(const Quat& rotation)
{
    const Vec4 forward = Quat_RotateVector(Vec4{0, 0, 1, 0}, rotation);
    return std::atan2(forward.x, forward.z);
}

std::int32_t MotionMode_FromName(const char* name)
{
    if (name == nullptr)
        return 0;
    for (int mode = 0; mode < kMotionModeCount; ++mode)
    {
        if (std::strcmp(name, chara_modes_cpp::kModeNames[mode]) == 0)
            return mode;
    }
    return 0;
}
