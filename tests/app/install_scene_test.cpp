// The install scene: argument 2 leaves at once, the presenter's states from start to the interactive
// one, start before the mount with the request given back, the page flips (a second Y during a sweep
// ignored, pages 1..13 with the blank page 15 during the flip) and the volume curve.
#include "app/frame_loop.h"
#include "app/install_scene.h"
#include "app/scene.h"
#include "core/heap.h"
#include "core/mat44.h"
#include "platform/input/pad_state.h"
#include "render/model/render_model.h"
#include "resource/file_request.h"

#include <cmath>
#include <gtest/gtest.h>

namespace install_scene_test
{

class InstallSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        Scenes_Reset();
        InstallScene_Register();
        root_ = new ProcessList;
        App_SetRootProcessList(root_);
    }
    void TearDown() override
    {
        Scenes_Reset();
        App_SetRootProcessList(nullptr);
        delete root_;
        Mem_ShutdownHeaps();
    }
    // A presenter already past its loading, in the interactive state.
    static void Interactive(InstallPresenter* p)
    {
        p->state = 5;
        p->nextState = -1;
    }
    static void Frame(InstallPresenter* p, std::uint32_t pressed = 0, float dt = 1.0f / 60.0f)
    {
        PadState pad{};
        pad.pressed = pressed;
        pad.buttons = pressed;
        InstallPresenter_Step(p, dt, dt, &pad);
    }
    ProcessList* root_ = nullptr;
};

TEST_F(InstallSceneTest, ArgumentTwoMakesThePresenterAndLeavesForTheSelectorAtOnce)
{
    App_RequestScene(kSceneGameDataInstall, 2);
    App_SwitchScene();
    auto* scene = static_cast<GameDataInstallScene*>(App_CurrentScene());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->presenter, nullptr);
    EXPECT_EQ(scene->presenter->owner, root_) << "in the root process list";
    EXPECT_EQ(scene->Update(), 0);
    EXPECT_EQ(App_RequestedSceneId(), kSceneSelector);
    EXPECT_EQ(scene->presenter->startFlag, 0) << "argument 2 never starts the presentation";
    Scenes_Reset();
    EXPECT_EQ(root_->first, nullptr) << "the presenter left the root list with its scene";
}

TEST_F(InstallSceneTest, AMissingArchiveKeepsTheLoadingStateAndTheRequestIsGivenBack)
{
    InstallPresenter presenter;
    Frame(&presenter);
    EXPECT_EQ(presenter.archive, nullptr) << "nothing before start";
    presenter.startFlag = 1;
    Frame(&presenter);
    ASSERT_NE(presenter.archive, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame(&presenter);
    EXPECT_EQ(presenter.state, 1);
    EXPECT_NE(presenter.archive->Flags() & kRequestFailed, 0u);
    // The destructor releases the request (the leak checker sees it otherwise).
}

TEST_F(InstallSceneTest, StatesRunFromTheWaitThroughTheFadeToTheInteractiveState)
{
    InstallPresenter p;
    p.state = 2;
    p.banner = 1;
    for (int i = 0; i < 160 && p.nextState != 3; ++i)
        Frame(&p);
    ASSERT_EQ(p.nextState, 3) << "after 2.5 s";
    EXPECT_EQ(p.sounds[6].playing, 1);
    EXPECT_EQ(p.sounds[7].playing, 1);
    EXPECT_EQ(p.fade.active, 1);
    EXPECT_FLOAT_EQ(p.fade.duration, 2.0f);
    Frame(&p);
    EXPECT_EQ(p.state, 3);
    // One step into the 2-second fade (the volumes come before the fade advances): factor 1/120.
    EXPECT_EQ(p.sounds[0].volume, static_cast<std::int32_t>(332.2f * std::log10((1.0f / 60.0f) / 2.0f)));
    for (int i = 0; i < 200 && p.state == 3; ++i)
        Frame(&p);
    EXPECT_EQ(p.sounds[5].playing, 1);
    EXPECT_EQ(p.state, 4);
    EXPECT_EQ(p.sounds[0].volume, 0) << "full volume once the fade has ended";
    for (int i = 0; i < 100 && p.state == 4; ++i)
        Frame(&p);
    EXPECT_EQ(p.state, 5);
}

TEST_F(InstallSceneTest, YFlipsToTheNextPageThroughTheBlankPageAndASecondYIsIgnored)
{
    InstallPresenter p;
    Interactive(&p);
    for (int flip = 1; flip <= 14; ++flip)
    {
        Frame(&p, kPadBitY);
        EXPECT_EQ(p.pages.waiting, 0);
        bool blankSeen = false;
        for (int i = 0; i < 60 && p.pages.waiting == 0; ++i)
        {
            Frame(&p, i == 12 ? kPadBitY : 0); // pressed again during the sweep
            blankSeen = blankSeen || p.pages.shown == kInstallBlankPage;
        }
        EXPECT_TRUE(blankSeen) << flip;
        const int expected = flip <= 13 ? flip : 1;
        EXPECT_EQ(p.pages.counter, expected) << "one page per press";
        EXPECT_EQ(p.pages.shown, expected);
        EXPECT_EQ(p.players[0].clip, 0);
        EXPECT_FLOAT_EQ(p.players[0].time, 10.0f);
    }
}

TEST(InstallVolume, SilentAtTheBottomThenLogarithmicUpToZero)
{
    EXPECT_EQ(Install_Volume(0.0f), -960);
    EXPECT_EQ(Install_Volume(0.002f), -960);
    EXPECT_EQ(Install_Volume(0.0021f), -889); // trunc(332.2 x log10 0.0021)
    EXPECT_EQ(Install_Volume(0.5f), static_cast<std::int32_t>(332.2f * std::log10(0.5f)));
    EXPECT_EQ(Install_Volume(1.0f), 0);
    EXPECT_EQ(Install_Volume(4.0f), 0);
    EXPECT_EQ(Install_Volume(std::nanf("")), -960);
}

// A hand of two nodes: the wrist one unit along x, the thumb one unit up from it and turned a quarter
// turn about z (stored rotation all zero at the root: no turn).
struct HandModel
{
    HandModel()
    {
        nodes[0].parent = -1;
        nodes[0].translation = {1.0f, 0.0f, 0.0f, 1.0f};
        nodes[1].parent = 0;
        nodes[1].translation = {0.0f, 1.0f, 0.0f, 1.0f};
        nodes[1].rotation = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
        model.nodes = nodes;
        model.nodeCount = 2;
    }
    RenderModelNode nodes[2]{};
    RenderModel model{};
};

void ExpectRow(const Vec4& row, float x, float y, float z)
{
    EXPECT_NEAR(row.x, x, 1e-5f);
    EXPECT_NEAR(row.y, y, 1e-5f);
    EXPECT_NEAR(row.z, z, 1e-5f);
}

TEST(InstallNodes, ANodeMatrixComposesItsChainFromTheRootAndABrokenChainIsRefused)
{
    HandModel hand;
    Mat44 m;
    ASSERT_TRUE(Install_NodeWorldMatrix(&hand.model, 1, &m));
    ExpectRow(m.r[0], 0.0f, 1.0f, 0.0f); // x turned onto y
    ExpectRow(m.r[1], -1.0f, 0.0f, 0.0f);
    ExpectRow(m.r[3], 1.0f, 1.0f, 0.0f);
    EXPECT_FALSE(Install_NodeWorldMatrix(&hand.model, 2, &m));
    ExpectRow(m.r[3], 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Install_NodeWorldMatrix(nullptr, 0, &m));
    hand.nodes[0].parent = 1; // a loop
    EXPECT_FALSE(Install_NodeWorldMatrix(&hand.model, 1, &m));
    ExpectRow(m.r[0], 1.0f, 0.0f, 0.0f);
}

TEST(InstallNodes, ThePdaSitsAtTheThumbMovedByItsOffsetAndTurnedByTheViewAngles)
{
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    HandModel hand;
    {
        InstallPresenter p;
        p.models[3] = &hand.model;
        p.thumbNode = 1;
        p.pdaOffset[0] = 0.5f;
        Mat44 pda;
        InstallPresenter_PdaMatrix(&p, &pda);
        // The offset is in the thumb's frame: along its x, which points up the room.
        ExpectRow(pda.r[3], 1.0f, 1.5f, 0.0f);
        ExpectRow(pda.r[0], 0.0f, 1.0f, 0.0f);
        // A quarter turn of angle A (16384 units) turns the PDA about its vertical axis.
        p.viewAngles[0] = 16384;
        InstallPresenter_PdaMatrix(&p, &pda);
        ExpectRow(pda.r[1], -1.0f, 0.0f, 0.0f);
        ExpectRow(pda.r[2], 0.0f, 1.0f, 0.0f);
        // Without the thumb node the PDA stays at the room's origin.
        p.thumbNode = -1;
        p.viewAngles[0] = 0;
        InstallPresenter_PdaMatrix(&p, &pda);
        ExpectRow(pda.r[3], 0.5f, 0.0f, 0.0f);
        p.models[3] = nullptr; // not the presenter's to release
    }
    Mem_ShutdownHeaps();
}

} // namespace install_scene_test
