// Authored-scene character control and the motion and pose modes, with the character modules'
// operations recorded by doubles.
#include "core/quat.h"
#include "entity/messenger.h"
#include "entity/module/module_records.h"
#include "entity/module/motion_base.h"
#include "game/chara_links.h"
#include "game/chara_modes.h"
#include "game/scene_chara.h"
#include "game_state_fixture.h"

#include <cmath>
#include <string>

namespace
{

using gstest::GameStateTest;

struct Calls
{
    std::vector<std::uint32_t> played;
    float frame = 0.0f;
    float setFrame = -1.0f;
    float setTime = -1.0f;
    Quat rootRotation{0, 0, 0, 1};
    float rootSpeed = 1.0f; // the root moves along z by this much per frame
    int released = 0;
    std::int32_t held = -1;
    bool heldRunning = false;
    std::string scene;
};
Calls g_calls;

void LinkCharacterModules()
{
    CharaLinks links;
    links.playSceneMotion = [](Entity*, std::int32_t, std::uint32_t id) { g_calls.played.push_back(id); };
    links.motionOffset = [](Entity*, std::uint32_t id, Vec4* p, Vec4* e)
    {
        if (id < kSceneMotionFirstId || id > kSceneMotionFirstId + 10)
            return false;
        *p = Vec4{1, 0, 0, 1};
        *e = Vec4{0, 0, 0, 0};
        return true;
    };
    links.currentMotion = [](Entity*, std::uint32_t* id)
    {
        *id = kSceneMotionFirstId + 1;
        return true;
    };
    links.motionFrame = [](Entity*) { return g_calls.frame; };
    links.setMotionFrame = [](Entity*, float frame, float time) { g_calls.setFrame = frame, g_calls.setTime = time; };
    links.sampleRoot = [](Entity*, float frame, Mat44* out)
    {
        Mat44_SetIdentity(out);
        Mat44_RotateByQuat(out, out, g_calls.rootRotation);
        out->r[3] = Vec4{0, 0, frame * g_calls.rootSpeed, 1};
    };
    links.heldObject = [](Entity*) { return g_calls.held; };
    links.heldRunning = [](Entity*) { return g_calls.heldRunning; };
    links.releaseHeld = [](Entity*) { ++g_calls.released; };
    CharaLinks_Set(links);
    GameStateLinks scene = GameStateLinks_Get();
    scene.currentSceneName = []
    { return g_calls.scene.empty() ? static_cast<const char*>(nullptr) : g_calls.scene.c_str(); };
    GameStateLinks_Set(scene);
}

class SceneCharaTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        g_calls = Calls{};
        LinkCharacterModules();
        character = MakeCharacter(3, kAutomataNetPlayer); // class 3: a walker without a core;
        messenger = new Messenger;
        ASSERT_EQ(Entity_AttachModule(messenger, character, 19), S_OK);
        ASSERT_EQ(Entity_AttachModule(new MotionBase, character, 3), S_OK);
        Mat44_SetIdentity(&scene);
        scene.r[3] = Vec4{10, 0, 0, 1};
    }
    void TearDown() override
    {
        CharaLinks_Reset();
        GameStateTest::TearDown();
    }

    Automata* character = nullptr;
    Messenger* messenger = nullptr;
    Mat44 scene;
};

TEST_F(SceneCharaTest, ModesWithoutPlacementNeverMoveTheCharacter)
{
    for (std::int32_t mode : {1, 4, 5})
    {
        character->SetPosition(Vec4{0, 0, 0, 1});
        SceneChara_ResetMode(character);
        SceneChara_SetMode(character, mode);
        SceneChara_StartMotion(state, character, kSceneMotionFirstId + 1, scene);
        SceneChara_Drive(character, scene, 3.0f);
        EXPECT_EQ(character->position.x, 0.0f) << mode;
        EXPECT_EQ(character->position.z, 0.0f) << mode;
    }
    SceneChara_ResetMode(character);
    SceneChara_SetMode(character, 7); // direct placement
    SceneChara_StartMotion(state, character, kSceneMotionFirstId + 1, scene);
    EXPECT_FLOAT_EQ(character->position.x, 11.0f) << "the motion's offset in the scene frame";
    SceneChara_Drive(character, scene, 3.0f);
    EXPECT_FLOAT_EQ(character->position.x, 11.0f);
    EXPECT_FLOAT_EQ(character->position.z, 3.0f) << "the root at scene time 3";
    EXPECT_EQ(g_calls.setFrame, 3.0f);
}

TEST_F(SceneCharaTest, AMotionOutsideTheBankPlacesNothingButStarts)
{
    SceneChara_SetMode(character, 7);
    character->SetPosition(Vec4{5, 5, 5, 1});
    SceneChara_StartMotion(state, character, 0x0FFFFF, scene);
    EXPECT_EQ(character->position.x, 5.0f);
    Vec4 target;
    Messenger_GetVec4(&target, messenger, 40);
    EXPECT_EQ(target.x, 0.0f);
    // A walker of class 3 plays nothing; a robot does.
    EXPECT_TRUE(g_calls.played.empty());
    character->category = kAutomataRobot;
    SceneChara_StartMotion(state, character, 0x0FFFFF, scene);
    EXPECT_EQ(g_calls.played, (std::vector<std::uint32_t>{0x0FFFFF}));
}

TEST_F(SceneCharaTest, BlendedPlacementTurnsByTheWeight)
{
    g_calls.rootRotation = Quat{0, std::sin(0.5f), 0, std::cos(0.5f)}; // yaw 1 radian
    g_calls.frame = 2.0f;
    g_calls.rootSpeed = 0.0f;
    SceneChara_SetMode(character, 3);
    character->SetRotation(Quat_Identity());

    SceneChara_SetBlend(character, 1.0f / 70000.0f, 0.0f);
    SceneChara_Drive(character, scene, 4.0f);
    EXPECT_EQ(character->rotation.y, 0.0f) << "a weight under 1/65536 keeps the rotation";
    EXPECT_EQ(g_calls.setFrame, 2.0f) << "up to 4.0 ahead of the motion's frame the frame stays";
    EXPECT_EQ(g_calls.setTime, 4.0f);

    SceneChara_SetBlend(character, 0.5f, 0.0f);
    SceneChara_Drive(character, scene, 7.0f);
    EXPECT_NEAR(Chara_YawOf(character->rotation), 0.5f, 1e-4f);
    EXPECT_EQ(g_calls.setFrame, 7.0f) << "more than 4.0 ahead: the frame follows the scene";

    SceneChara_SetMode(character, 6);
    SceneChara_SetBlend(character, 0.9f, 0.1f);
    EXPECT_FLOAT_EQ(Messenger_GetFloat(messenger, 71), 0.5f) << "mode 6 keeps its weights";
}

TEST_F(SceneCharaTest, TheGroundSnapOfOneSceneWaitsFiveSeconds)
{
    SceneChara_BeginControl(character);
    SceneChara_SetMode(character, 2);
    g_calls.scene = "ev_s0420_0000b_x";
    SceneChara_Drive(character, scene, 2.0f);
    EXPECT_TRUE(Messenger_TestBit(messenger, 212)) << "early: snapped";
    SceneChara_Drive(character, scene, 6.0f);
    EXPECT_FALSE(Messenger_TestBit(messenger, 212)) << "from 5.0 on the snap is withdrawn";
    Messenger_SetBit(216, messenger, 1);
    SceneChara_Drive(character, scene, 6.0f);
    EXPECT_TRUE(Messenger_TestBit(messenger, 212)) << "bit 216 keeps it early";
    g_calls.scene = "s1790_0404";
    SceneChara_Drive(character, scene, 1.0f);
    EXPECT_TRUE(Messenger_TestBit(messenger, 218));
}

TEST_F(SceneCharaTest, ControlOfASquadMemberKeepsItsCoverBit)
{
    character->category = kAutomataSquadMember;
    Messenger_SetBit(58, messenger, 1);
    Messenger_SetBit(218, messenger, 1);
    SceneChara_BeginControl(character);
    EXPECT_TRUE(Messenger_TestBit(messenger, 9));
    EXPECT_TRUE(Messenger_TestBit(messenger, 17));
    EXPECT_TRUE(Messenger_TestBit(messenger, 211));
    EXPECT_FALSE(Messenger_TestBit(messenger, 218));
    SceneChara_SetMode(character, 4);
    SceneChara_SetModeParams(character, 7, 8);
    EXPECT_EQ(Messenger_GetInt(messenger, 48), 7);
    Messenger_SetBit(58, messenger, 0);
    Messenger_SetBit(3, messenger, 1); // handed over
    Messenger_SetInt(3, messenger, 30);
    SceneChara_EndControl(character, 0);
    EXPECT_FALSE(Messenger_TestBit(messenger, 9));
    EXPECT_FALSE(Messenger_TestBit(messenger, 215));
    EXPECT_EQ(Messenger_GetInt(messenger, 47), 0);
    EXPECT_TRUE(Messenger_TestBit(messenger, 58)) << "the cover bit came back from bit 211";
    EXPECT_TRUE(Messenger_TestBit(messenger, 251));
    EXPECT_TRUE(Messenger_TestBit(messenger, 134));
}

TEST_F(SceneCharaTest, MotionModeEightDisablesTheAttackColliders)
{
    character->category = kAutomataSquadMember;
    auto* attacks = new AttackColi;
    attacks->colliders.resize(3);
    attacks->colliders[1].flags = kColliderDisabled | kColliderKeptDisabled;
    ASSERT_EQ(Entity_AttachModule(attacks, character, 46), S_OK);
    Chara_SetMotionMode(character, 8);
    for (const AttackColliderRecord& collider : attacks->colliders)
        EXPECT_NE(collider.flags & kColliderDisabled, 0u);
    EXPECT_NE(attacks->stateWord & kAttackColiModeDisabled, 0);
    Chara_SetMotionMode(character, 10);
    EXPECT_EQ(attacks->colliders[0].flags & kColliderDisabled, 0u);
    EXPECT_NE(attacks->colliders[1].flags & kColliderDisabled, 0u) << "disabled for its own reason";
    EXPECT_EQ(attacks->colliders[2].flags & kColliderDisabled, 0u);
    EXPECT_EQ(attacks->stateWord & kAttackColiModeDisabled, 0);
}

TEST_F(SceneCharaTest, PoseModesHeldObjectsAndNavigation)
{
    ASSERT_EQ(Services_RunBootStep(
                  kServiceSlotGameState, [] { return static_cast<ServiceBase*>(new GameState); }, nullptr),
              0);
    GameState* booted = GameState_Get();
    character->category = kAutomataPlayer;
    WeakRef_Set(&booted->characterSlots[0], character);
    const Quat tilted = Quat_Normalize(Quat{0.3f, 0.4f, 0, 0.866f});
    character->SetRotation(tilted);

    GameState_SetPlayerPoseMode(booted, 2, 1);
    EXPECT_EQ(booted->poseMode, 2u);
    EXPECT_EQ(g_calls.released, 0) << "mode 2 only stores the mode";
    EXPECT_EQ(character->rotation.x, tilted.x);

    GameState_SetPlayerPoseMode(booted, 0, 1);
    const Vec4 up = Quat_RotateVector(Vec4{0, 1, 0, 0}, character->rotation);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "upright";
    EXPECT_EQ(g_calls.released, 1);

    EXPECT_EQ(Chara_IsHoldFinished(nullptr), 1) << "holding nothing";
    EXPECT_EQ(Player_IsNavigating(), 0);
    Player_BeginNavigation(Vec4{1, 2, 3, 1}, Vec4{4, 5, 6, 1}, 9);
    EXPECT_EQ(Player_IsNavigating(), 1);
    EXPECT_EQ(Messenger_GetInt(messenger, 23), 9);
    EXPECT_EQ(Services_Release(kServiceSlotGameState), 0);

    EXPECT_EQ(MotionMode_FromName("STUMBLE_TRK"), 19);
    EXPECT_EQ(MotionMode_FromName("stumble_trk"), 0);
    EXPECT_EQ(MotionMode_FromName(nullptr), 0);
}

TEST(SceneCharaMath, WrapAndMatrixQuaternions)
{
    EXPECT_NEAR(SceneChara_WrapAngle(3.5f), 3.5f - 6.2831853f, 1e-5f);
    EXPECT_NEAR(SceneChara_WrapAngle(-3.5f), -3.5f + 6.2831853f, 1e-5f);
    EXPECT_NEAR(SceneChara_WrapAngle(1.0f), 1.0f, 1e-6f);
    for (const Quat& q : {Quat_Normalize(Quat{0.1f, 0.7f, -0.2f, 0.3f}), Quat{0, 1, 0, 0}, Quat{1, 0, 0, 0}})
    {
        Mat44 m;
        Mat44_SetIdentity(&m);
        m.r[0] = Quat_RotateVector(Vec4{1, 0, 0, 0}, q);
        m.r[1] = Quat_RotateVector(Vec4{0, 1, 0, 0}, q);
        m.r[2] = Quat_RotateVector(Vec4{0, 0, 1, 0}, q);
        const Quat back = SceneChara_QuatOfMatrix(m);
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    }
}

} // namespace
