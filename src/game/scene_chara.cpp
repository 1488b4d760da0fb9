#include "game/scene_chara.h"

#include "core/quat.h"
#include "entity/automata.h"
#include "entity/messenger.h"
#include "entity/register/module_getters.h"
#include "game/chara_links.h"
#include "game/chara_modes.h"
#include "game/game_links.h"

#include <cmath>
#include <cstring>

namespace scene_chara_cpp
{

constexpr float kTwoPi = 6.28318530717959f;

// The class byte of a character.
constexpr std::int32_t kPlayer = 0;
constexpr std::int32_t kRobot = 1;
constexpr std::int32_t kSquad = 2;
constexpr std::int32_t kWalker = 3;
constexpr std::int32_t kRobotToo = 4;
constexpr std::int32_t kNone = 255;

std::int32_t ClassOf(Entity* character)
{
    const Automata* a = Automata_From(character);
    return a != nullptr ? a->category : kNone;
}

bool IsRobot(std::int32_t c)
{
    return c == kRobot || c == kRobotToo;
}

bool IsWalker(std::int32_t c)
{
    return c == kPlayer || c == kSquad || c == kWalker;
}

bool Bit(Messenger* m, int n)
{
    return Messenger_TestBit(m, n);
}

void Set(Messenger* m, int n, bool on)
{
    Messenger_SetBit(n, m, on ? 1 : 0);
}

void SendMessage(Messenger* m, std::int32_t id, std::int32_t a, std::int32_t b)
{
    m->PushRecord(id, a, b);
}

bool SceneNameHas(const char* part)
{
    const GameStateLinks& links = GameStateLinks_Get();
    const char* name = links.currentSceneName != nullptr ? links.currentSceneName() : nullptr;
    return name != nullptr && std::strstr(name, part) != nullptr;
}

bool SceneCurrent()
{
    const GameStateLinks& links = GameStateLinks_Get();
    return links.currentSceneName != nullptr && links.currentSceneName() != nullptr;
}

Quat YawQuat(float angle)
{
    return Quat{0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f)};
}

Vec4 TransformPoint(const Vec4& point, const Mat44& m)
{
    return Vec4_Transform(Vec4{point.x, point.y, point.z, 1.0f}, &m);
}

// Walkers with a blackboard ask for a ground snap while the scene holds them; no-snap withdraws it.
void GroundSnap(Entity* character, Messenger* m, bool noSnap)
{
    if (m == nullptr || !IsWalker(ClassOf(character)))
        return;
    if (noSnap)
    {
        Set(m, 212, false);
        return;
    }
    if (Bit(m, 9))
    {
        Set(m, 212, true);
        Messenger_SetFloat(m, 68, 0.0f);
        Messenger_SetFloat(m, 69, character->position.y);
    }
}

} // namespace scene_chara_cpp

float SceneChara_WrapAngle(float x)
{
    float f = std::fabs(x) / scene_chara_cpp::kTwoPi;
    f -= std::floor(f);
    if (f > 0.5f)
        f -= 1.0f;
    const float wrapped = f * scene_chara_cpp::kTwoPi;
    return x < 0.0f ? -wrapped : wrapped;
}

Quat SceneChara_QuatOfMatrix(const Mat44& m)
{
    // Row i is the image of axis i; the column form has those rows as its columns.
    const Vec4& r0 = m.r[0];
    const Vec4& r1 = m.r[1];
    const Vec4& r2 = m.r[2];
    const float trace = r0.x + r1.y + r2.z;
    Quat q;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quat{(r1.z - r2.y) / s, (r2.x - r0.z) / s, (r0.y - r1.x) / s, 0.25f * s};
    }
    else if (r0.x > r1.y && r0.x > r2.z)
    {
        const float s = std::sqrt(1.0f + r0.x - r1.y - r2.z) * 2.0f;
        q = Quat{0.25f * s, (r1.x + r0.y) / s, (r2.x + r0.z) / s, (r1.z - r2.y) / s};
    }
    else if (r1.y > r2.z)
    {
        const float s = std::sqrt(1.0f + r1.y - r0.x - r2.z) * 2.0f;
        q = Quat{(r1.x + r0.y) / s, 0.25f * s, (r2.y + r1.z) / s, (r2.x - r0.z) / s};
    }
    else
    {
        const float s = std::sqrt(1.0f + r2.z - r0.x - r1.y) * 2.0f;
        q = Quat{(r2.x + r0.z) / s, (r2.y + r1.z) / s, 0.25f * s, (r0.y - r1.x) / s};
    }
    return Quat_Normalize(q);
}

void SceneChara_BeginControl(Entity* character)
{
    const CharaLinks& links = CharaLinks_Get();
    const std::int32_t c = scene_chara_cpp::ClassOf(character);
    Messenger* m = Entity_GetMessenger(character);
    if (m != nullptr)
    {
        scene_chara_cpp::Set(m, 9, true);
        scene_chara_cpp::Set(m, 17, true);
    }
    if (c == scene_chara_cpp::kPlayer)
    {
        if (m != nullptr)
        {
            scene_chara_cpp::Set(m, 218, false);
            scene_chara_cpp::Set(m, 220, false);
            if (scene_chara_cpp::Bit(m, 58))
            {
                static constexpr int kCoverBits[] = {58,  151, 137, 136, 139, 138, 141, 140, 142, 57,  182, 146,
                                                     147, 148, 149, 150, 34,  154, 155, 178, 32,  145, 152, 153};
                for (int bit : kCoverBits)
                    scene_chara_cpp::Set(m, bit, false);
                Messenger_SetFloat(m, 45, 2.0f);
                Messenger_SetFloat(m, 2, 0.0f);
            }
        }
        if (links.playerCoreBeginScene != nullptr)
            links.playerCoreBeginScene(character);
        std::uint32_t playing = 0;
        const bool hasMotion = links.currentMotion != nullptr && links.currentMotion(character, &playing);
        if (links.enterScenePose != nullptr)
            links.enterScenePose(character, hasMotion ? playing : 0);
    }
    else if (c == scene_chara_cpp::kSquad)
    {
        if (m != nullptr)
        {
            scene_chara_cpp::Set(m, 211, scene_chara_cpp::Bit(m, 58));
            scene_chara_cpp::Set(m, 218, false);
            scene_chara_cpp::Set(m, 220, false);
        }
        if (links.coreBeginScene != nullptr)
            links.coreBeginScene(character);
    }
    else if (scene_chara_cpp::IsRobot(c) && links.coreBeginScene != nullptr)
        links.coreBeginScene(character);
    if ((c == scene_chara_cpp::kPlayer || c == scene_chara_cpp::kSquad) && links.syncScene != nullptr)
        links.syncScene(character, true);
}

void SceneChara_EndControl(Entity* character, std::int32_t settle)
{
    const CharaLinks& links = CharaLinks_Get();
    const std::int32_t c = scene_chara_cpp::ClassOf(character);
    Messenger* m = Entity_GetMessenger(character);
    if (m != nullptr)
    {
        for (int bit : {9, 17, 215, 216, 217})
            scene_chara_cpp::Set(m, bit, false);
        Messenger_SetFloat(m, 70, 0.0f);
        Messenger_SetInt(0, m, 47);
    }
    if (c == scene_chara_cpp::kPlayer)
    {
        if (settle != 0)
            SceneChara_Settle(character);
        if (links.inScenePose != nullptr && links.inScenePose(character))
        {
            if (links.leaveScenePose != nullptr)
                links.leaveScenePose(character);
            if (m != nullptr)
            {
                scene_chara_cpp::SendMessage(m, 28, 0, 0);
                scene_chara_cpp::Set(m, 58, scene_chara_cpp::Bit(m, 211));
            }
        }
        if (m != nullptr)
        {
            scene_chara_cpp::Set(m, 75, false);
            scene_chara_cpp::Set(m, 251, true);
            const std::int32_t posture = Messenger_GetInt(m, 30);
            if (posture == 2 || posture == 3)
                scene_chara_cpp::Set(m, 134, true);
        }
    }
    else if (c == scene_chara_cpp::kSquad)
    {
        if (settle != 0)
            SceneChara_Settle(character);
        const bool handed = m != nullptr && scene_chara_cpp::Bit(m, 3);
        if (handed)
        {
            scene_chara_cpp::SendMessage(m, 27, 0xFFFF, 0);
            scene_chara_cpp::SendMessage(m, 28, 0, 0);
        }
        if (links.npcCoreState != nullptr && links.npcCoreState(character) == 1 && links.coreEndScene != nullptr)
            links.coreEndScene(character);
        if (handed)
        {
            scene_chara_cpp::Set(m, 58, scene_chara_cpp::Bit(m, 211));
            scene_chara_cpp::Set(m, 75, false);
            scene_chara_cpp::Set(m, 251, true);
        }
        if (m != nullptr)
        {
            const std::int32_t posture = Messenger_GetInt(m, 30);
            if (posture == 2 || posture == 3)
                scene_chara_cpp::Set(m, 134, true);
        }
    }
    if ((c == scene_chara_cpp::kPlayer || c == scene_chara_cpp::kSquad) && links.syncScene != nullptr)
        links.syncScene(character, false);
    if (scene_chara_cpp::IsRobot(c) && links.coreEndScene != nullptr)
        links.coreEndScene(character);
}

void SceneChara_SetMode(Entity* character, std::int32_t mode)
{
    Messenger* m = Entity_GetMessenger(character);
    if (m == nullptr)
        return;
    if (mode == 2)
    {
        scene_chara_cpp::Set(m, 217, true);
        if (scene_chara_cpp::Bit(m, 223) && Messenger_GetInt(m, 33) == 2)
            scene_chara_cpp::Set(m, 219, true);
    }
    else
        scene_chara_cpp::Set(m, 215, true);
    Messenger_SetInt(mode, m, 47);
}

void SceneChara_ResetMode(Entity* character)
{
    Messenger* m = Entity_GetMessenger(character);
    if (m == nullptr)
        return;
    for (int bit : {215, 216, 217})
        scene_chara_cpp::Set(m, bit, false);
    Messenger_SetInt(0, m, 47);
    Messenger_SetFloat(m, 71, 0.0f);
    Messenger_SetFloat(m, 72, 0.0f);
}

void SceneChara_SetModeParams(Entity* character, std::int32_t a, std::int32_t b)
{
    if (Messenger* m = Entity_GetMessenger(character))
    {
        Messenger_SetInt(a, m, 48);
        Messenger_SetInt(b, m, 49);
    }
}

void SceneChara_SetBlend(Entity* character, float weight, float secondWeight)
{
    Messenger* m = Entity_GetMessenger(character);
    if (m == nullptr || Messenger_GetInt(m, 47) == 6)
        return;
    Messenger_SetFloat(m, 71, weight);
    Messenger_SetFloat(m, 72, secondWeight);
}

void SceneChara_StartMotion(GameState* state, Entity* character, std::uint32_t motionId, const Mat44& scene)
{
    (void)state;
    const CharaLinks& links = CharaLinks_Get();
    Messenger* m = Entity_GetMessenger(character);
    const std::int32_t mode = m != nullptr ? Messenger_GetInt(m, 47) : 0;
    const bool noPlacement = mode == 1 || mode == 4 || mode == 5;
    const bool blended = mode == 3 || mode == 6;
    if (m != nullptr)
    {
        Messenger_SetVec4(m, 40, Vec4{0, 0, 0, 0});
        Messenger_SetVec4(m, 41, Quat_Identity());
    }
    Vec4 offset{};
    Vec4 euler{};
    if (motionId >= kSceneMotionFirstId && links.motionOffset != nullptr &&
        links.motionOffset(character, motionId, &offset, &euler))
    {
        const Quat q0 = Quat_FromEuler(euler.z, euler.x, euler.y);
        const Vec4 startPosition = scene_chara_cpp::TransformPoint(offset, scene);
        const Quat startRotation = Quat_Normalize(Quat_Mul(SceneChara_QuatOfMatrix(scene), q0));
        if (!noPlacement && !blended)
        {
            character->SetPosition(Vec4{startPosition.x, startPosition.y, startPosition.z, 1});
            character->SetRotation(startRotation);
        }
        if (m != nullptr)
        {
            Messenger_SetVec4(m, 40, startPosition);
            Messenger_SetVec4(m, 41, startRotation);
        }
    }
    Chara_PlaySceneMotion(character, motionId);
}

void Chara_PlaySceneMotion(Entity* character, std::uint32_t motionId)
{
    const CharaLinks& links = CharaLinks_Get();
    if (Automata* a = Automata_From(character))
        a->stateWord &= ~0x02000000u;
    const std::int32_t c = scene_chara_cpp::ClassOf(character);
    if (c == scene_chara_cpp::kPlayer)
    {
        if (links.enterScenePose != nullptr)
            links.enterScenePose(character, motionId);
        if (links.playSceneMotion != nullptr)
            links.playSceneMotion(character, 0, motionId);
    }
    else if (scene_chara_cpp::IsRobot(c))
    {
        if (links.corePlayMotion != nullptr)
            links.corePlayMotion(character, motionId);
        if (links.playSceneMotion != nullptr)
            links.playSceneMotion(character, -1, motionId);
    }
    else if (c == scene_chara_cpp::kSquad && links.npcCoreState != nullptr && links.npcCoreState(character) >= 0)
    {
        if (links.coreBeginScene != nullptr)
            links.coreBeginScene(character);
        if (Messenger* m = Entity_GetMessenger(character))
        {
            scene_chara_cpp::SendMessage(m, 27, static_cast<std::int32_t>(motionId), 0);
            scene_chara_cpp::Set(m, 3, true);
        }
        if (links.playSceneMotion != nullptr)
            links.playSceneMotion(character, 0, motionId);
    }
}

void SceneChara_Drive(Entity* character, const Mat44& scene, float sceneTime)
{
    const CharaLinks& links = CharaLinks_Get();
    Messenger* m = Entity_GetMessenger(character);
    bool noPlacement = false;
    bool noSnap = false;
    bool heightBlend = false;
    if (m != nullptr)
    {
        const std::int32_t mode = Messenger_GetInt(m, 47);
        noPlacement = mode == 4 || mode == 1 || mode == 5;
        if (scene_chara_cpp::SceneCurrent())
        {
            const bool early = sceneTime < 5.0f || scene_chara_cpp::Bit(m, 215) || scene_chara_cpp::Bit(m, 216);
            if (!early && scene_chara_cpp::SceneNameHas("s0420_0000b"))
                noSnap = true;
            if (scene_chara_cpp::SceneNameHas("s1790_0404"))
                scene_chara_cpp::Set(m, 218, true);
            if (scene_chara_cpp::SceneNameHas("s0080_") || scene_chara_cpp::SceneNameHas("s1650_500"))
                heightBlend = true;
            if (scene_chara_cpp::ClassOf(character) == scene_chara_cpp::kPlayer &&
                scene_chara_cpp::SceneNameHas("s0895"))
                scene_chara_cpp::Set(m, 256, true);
        }
        Messenger_SetVec4(m, 40, scene.r[3]);
        Messenger_SetVec4(m, 41, SceneChara_QuatOfMatrix(scene));
    }
    if (Entity_GetMotion(character) != nullptr && !noPlacement)
    {
        const std::int32_t mode = m != nullptr ? Messenger_GetInt(m, 47) : 0;
        std::uint32_t motion = 0;
        const bool inBank = links.currentMotion != nullptr && links.currentMotion(character, &motion);
        Vec4 p0{};
        Vec4 euler{};
        const bool hasOffset =
            inBank && links.motionOffset != nullptr && links.motionOffset(character, motion, &p0, &euler);
        const Quat q0 = hasOffset ? Quat_FromEuler(euler.z, euler.x, euler.y) : Quat_Identity();
        Mat44 rootNow;
        Mat44_SetIdentity(&rootNow);
        if (mode == 3 || mode == 6)
        {
            const float weight = m != nullptr ? Messenger_GetFloat(m, 71) : 0.0f;
            const float frame = links.motionFrame != nullptr ? links.motionFrame(character) : sceneTime;
            const float kept = sceneTime < frame || sceneTime > frame + 4.0f ? sceneTime : frame;
            if (links.setMotionFrame != nullptr)
                links.setMotionFrame(character, kept, sceneTime);
            if (m != nullptr)
                scene_chara_cpp::Set(m, 17, true);
            if (inBank && links.sampleRoot != nullptr)
            {
                Mat44 rootKept;
                Mat44 keptInverse;
                Mat44 step;
                links.sampleRoot(character, sceneTime, &rootNow);
                links.sampleRoot(character, kept, &rootKept);
                Mat44_InverseRigid(&keptInverse, &rootKept);
                Mat44_Multiply(&step, &rootNow, &keptInverse);
                const Vec4 d{step.r[3].x, step.r[3].y, step.r[3].z, 0};
                Quat rotation = character->rotation;
                if (weight >= kSceneBlendThreshold)
                {
                    const float y = Chara_YawOf(character->rotation);
                    const float target = Chara_YawOf(Quat_Mul(q0, SceneChara_QuatOfMatrix(rootNow)));
                    rotation = scene_chara_cpp::YawQuat(y + weight * SceneChara_WrapAngle(target - y));
                }
                const Vec4 moved = Quat_RotateVector(d, rotation);
                Vec4 position{character->position.x + moved.x, character->position.y + moved.y,
                              character->position.z + moved.z, 1};
                if (heightBlend)
                {
                    const Vec4 goal = scene_chara_cpp::TransformPoint(rootNow.r[3], scene);
                    position.y += (goal.y - position.y) * weight;
                }
                character->SetPosition(position);
                character->SetRotation(rotation);
            }
        }
        else
        {
            if (links.setMotionFrame != nullptr)
                links.setMotionFrame(character, sceneTime, sceneTime);
            if (inBank && links.sampleRoot != nullptr)
            {
                links.sampleRoot(character, sceneTime, &rootNow);
                Mat44 placed;
                Mat44_RotateByQuat(&placed, &scene, q0);
                placed.r[3] = scene_chara_cpp::TransformPoint(p0, scene);
                Mat44 world;
                Mat44_Multiply(&world, &rootNow, &placed);
                character->SetPosition(Vec4{world.r[3].x, world.r[3].y, world.r[3].z, 1});
                character->SetRotation(SceneChara_QuatOfMatrix(world));
                if (m != nullptr)
                {
                    scene_chara_cpp::Set(m, 215, false);
                    scene_chara_cpp::Set(m, 216, false);
                }
            }
            if (links.resetAccessories != nullptr && Entity_GetAcceChara(character) != nullptr)
            {
                Mat44 inverse;
                Mat44_InverseRigid(&inverse, &scene);
                links.resetAccessories(character, inverse);
            }
        }
    }
    scene_chara_cpp::GroundSnap(character, m, noSnap);
}

void SceneChara_Settle(Entity* character)
{
    Messenger* m = Entity_GetMessenger(character);
    if (m == nullptr || !scene_chara_cpp::IsWalker(scene_chara_cpp::ClassOf(character)))
        return;
    const CharaLinks& links = CharaLinks_Get();
    if (links.settlePose != nullptr)
        links.settlePose(character);
    character->SetPosition(character->position);
    scene_chara_cpp::GroundSnap(character, m, scene_chara_cpp::SceneNameHas("s0420_0000b"));
}

std::int32_t Chara_IsHandOverReady(Entity* character)
{
    const CharaLinks& links = CharaLinks_Get();
    const std::int32_t c = scene_chara_cpp::ClassOf(character);
    if (c == scene_chara_cpp::kPlayer)
    {
        Messenger* m = Entity_GetMessenger(character);
        return m == nullptr || scene_chara_cpp::Bit(m, 3) ? 1 : 0;
    }
    if (scene_chara_cpp::IsRobot(c))
        return links.coreReady == nullptr || links.coreReady(character) ? 1 : 0;
    if (c == scene_chara_cpp::kSquad)
    {
        const std::int32_t state = links.npcCoreState != nullptr ? links.npcCoreState(character) : -1;
        return state < 0 || state == 1 ? 1 : 0;
    }
    return 1;
}

std::int32_t Chara_IsInSceneMotion(Entity* character)
{
    if (Chara_IsHandOverReady(character) == 0)
        return 0;
    const CharaLinks& links = CharaLinks_Get();
    const std::int32_t c = scene_chara_cpp::ClassOf(character);
    if (c == scene_chara_cpp::kPlayer)
        return links.inScenePose != nullptr && links.inScenePose(character) && links.sceneMotionDone != nullptr &&
                       !links.sceneMotionDone(character)
                   ? 1
                   : 0;
    if (scene_chara_cpp::IsRobot(c))
        return links.coreInSceneMotion != nullptr && links.coreInSceneMotion(character) ? 1 : 0;
    if (c == scene_chara_cpp::kSquad)
    {
        Messenger* m = Entity_GetMessenger(character);
        return m != nullptr && scene_chara_cpp::Bit(m, 3) && links.motionPlaying != nullptr &&
                       links.motionPlaying(character)
                   ? 1
                   : 0;
    }
    return 0;
}
