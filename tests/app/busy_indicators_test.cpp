// The busy indicators: request handling and fades over injected time, and the quads they draw.
#include "app/busy_indicators.h"
#include "frame_test_support.h"

#include <algorithm>
#include <cmath>

namespace
{

class BusyIndicatorsTest : public FrameTest
{
protected:
    // One frame of `ms` real time with the frame's step clamped as the frame loop would.
    static void Frame(float ms, bool loading, bool saving)
    {
        TestClock::AdvanceMs(ms);
        FrameTime& ft = FrameTime_Mutable();
        ft.realDt = ms * 0.001f;
        ft.dt = std::min(std::max(ms * 0.001f, 1.0f / 60.0f), 1.0f / 12.0f);
        if (loading)
        {
            BusyIndicator_Request(kBusyLoading);
        }
        if (saving)
        {
            BusyIndicator_Request(kBusySaving);
        }
        BusyIndicators_Update();
    }
};

TEST_F(BusyIndicatorsTest, LoadingAppearsAfterTwoSecondsAndFadesWhenRequestsStop)
{
    for (int i = 0; i < 120; ++i) // 1.92 s
    {
        Frame(16.0f, true, false);
    }
    EXPECT_EQ(BusyIndicators_Get().loading.alpha, 0.0f);
    for (int i = 0; i < 10; ++i)
    {
        Frame(16.0f, true, false);
    }
    EXPECT_GT(BusyIndicators_Get().loading.alpha, 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        Frame(16.0f, true, false);
    }
    EXPECT_FLOAT_EQ(BusyIndicators_Get().loading.alpha, 1.1f) << "held at its upper clamp";
    Frame(100.0f, false, false);
    EXPECT_NEAR(BusyIndicators_Get().loading.alpha, 0.9f, 1e-5f) << "fades at once";

    // An interruption restarts the two seconds only once the fade has reached 0.
    for (int i = 0; i < 10; ++i)
    {
        Frame(100.0f, false, false);
    }
    EXPECT_EQ(BusyIndicators_Get().loading.alpha, 0.0f);
    Frame(16.0f, true, false);
    EXPECT_EQ(BusyIndicators_Get().loading.alpha, 0.0f);
}

TEST_F(BusyIndicatorsTest, SavingFadesInAtOnceAndStaysThreeSeconds)
{
    Frame(16.0f, false, false);
    EXPECT_EQ(BusyIndicators_Get().saving.alpha, 0.0f) << "never requested: nothing shows";
    Frame(16.0f, false, true);
    EXPECT_NEAR(BusyIndicators_Get().saving.alpha, 0.1f, 1e-5f) << "dt x 6";
    for (int i = 0; i < 100; ++i) // 1.6 s without requests: still within the three seconds
    {
        Frame(16.0f, false, false);
    }
    EXPECT_FLOAT_EQ(BusyIndicators_Get().saving.alpha, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        Frame(16.0f, false, false);
    }
    EXPECT_LT(BusyIndicators_Get().saving.alpha, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        Frame(16.0f, false, false);
    }
    EXPECT_EQ(BusyIndicators_Get().saving.alpha, 0.0f);
}

TEST_F(BusyIndicatorsTest, TextTexturesByLanguage)
{
    const std::int32_t expected[][2] = {{2, 3}, {2, 3}, {6, 7}, {4, 5}, {10, 11}, {8, 9}, {2, 3}};
    for (std::int32_t language = 0; language < 7; ++language)
    {
        std::int32_t first = 0;
        std::int32_t second = 0;
        BusyIndicators_TextTextures(language, &first, &second);
        EXPECT_EQ(first, expected[language][0]) << language;
        EXPECT_EQ(second, expected[language][1]) << language;
    }
}

TEST_F(BusyIndicatorsTest, QuadsArePlacedInTheVirtualScreen)
{
    BusyIndicators& busy = BusyIndicators_Get();
    busy.loading.alpha = 1.1f; // drawn at 1
    busy.saving.alpha = 1.0f;
    busy.realTickClock = 210 * 8; // frame 8 mod 6 = 2
    FrameTime_Mutable().realDt = 0.5f;
    BusyQuad quads[kBusyQuadsMax];
    const int n = BusyIndicators_BuildQuads(100.0f, 50.0f, 640.0f, 360.0f, 4, quads);
    ASSERT_EQ(n, 7);
    const std::int32_t textures[] = {10, 11, 12, 15, 14, 13, 18};
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(quads[i].texture, textures[i]) << i;
    }
    // The text: x 120, y = cos(pi/2) x 96 + 640 - 16, 256 x 32, at half scale from (100, 50).
    const BusyQuadVertex* text = quads[0].vertices;
    EXPECT_NEAR(text[0].x, 100.0f + 60.0f, 1e-3f);
    EXPECT_NEAR(text[0].y, 50.0f + 312.0f, 1e-3f);
    EXPECT_NEAR(text[2].x, 100.0f + 188.0f, 1e-3f);
    EXPECT_NEAR(text[2].y, 50.0f + 328.0f, 1e-3f);
    EXPECT_EQ(text[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(text[1].u, 0.0f);
    EXPECT_EQ(text[1].v, 1.0f);
    EXPECT_EQ(text[3].u, 1.0f);
    EXPECT_EQ(text[3].v, 0.0f);
    // The glow pulses with the total time: sin(0) + 1 over 2 is half.
    EXPECT_EQ(quads[1].vertices[0].colour >> 24, 128u);
    // The angles moved by trunc(realDt x -8192), trunc(realDt x 10922), trunc(realDt x -16384).
    EXPECT_EQ(busy.angles[0], -4096);
    EXPECT_EQ(busy.angles[1], 5461);
    EXPECT_EQ(busy.angles[2], -8192);
    // Texture 15 (34 x 34) turned by -8192 (an eighth of a turn) about (128, 640): a corner lies 17
    // x sqrt(2) from the centre on an axis.
    const BusyQuadVertex& corner = quads[3].vertices[0];
    const float dx = (corner.x - 100.0f) * 2.0f - 128.0f;
    const float dy = (corner.y - 50.0f) * 2.0f - 640.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 17.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(std::min(std::abs(dx), std::abs(dy)), 0.0f, 1e-3f);
    // The saving animation: x = cos(pi/2) x 64 + 1104, y 168.
    EXPECT_NEAR(quads[6].vertices[0].x, 100.0f + 552.0f, 1e-3f);
    EXPECT_NEAR(quads[6].vertices[0].y, 50.0f + 84.0f, 1e-3f);

    busy.loading.alpha = 0.0f;
    EXPECT_EQ(BusyIndicators_BuildQuads(0.0f, 0.0f, 1280.0f, 720.0f, 1, quads), 1);
    busy.saving.alpha = 0.0f;
    EXPECT_EQ(BusyIndicators_BuildQuads(0.0f, 0.0f, 1280.0f, 720.0f, 1, quads), 0);
}

TEST_F(BusyIndicatorsTest, DrawHandsEveryQuadToTheDrawer)
{
    static std::vector<std::int32_t> drawn;
    static int begins = 0;
    drawn.clear();
    begins = 0;
    BusyQuadDrawer drawer;
    drawer.begin = [] { ++begins; };
    drawer.drawQuad = [](const BusyQuad& quad) { drawn.push_back(quad.texture); };
    BusyIndicators_SetDrawer(drawer);
    BusyIndicators_Draw(0.0f, 0.0f, 1280.0f, 720.0f);
    EXPECT_EQ(begins, 0) << "nothing to draw while both alphas are 0";
    BusyIndicators_Get().saving.alpha = 0.5f;
    BusyIndicators_Draw(0.0f, 0.0f, 1280.0f, 720.0f);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{16}));
    BusyIndicators_SetDrawer({});
}

// After the frame's lists were submitted (a scene's AfterDraw) the quads go to the immediate drawer,
// never into the recorded list, and the loading icon keeps the angles the frame's draw gave it.
TEST_F(BusyIndicatorsTest, DrawNowUsesTheImmediateDrawerAndLeavesTheIconsAngles)
{
    static int recorded = 0;
    static int immediate = 0;
    recorded = immediate = 0;
    BusyQuadDrawer drawer;
    drawer.begin = [] { ++recorded; };
    drawer.drawQuad = [](const BusyQuad&) { ++recorded; };
    drawer.drawQuadNow = [](const BusyQuad&) { ++immediate; };
    BusyIndicators_SetDrawer(drawer);
    BusyIndicators_Get().loading.alpha = 1.0f;
    FrameTime_Mutable().realDt = 0.1f;
    BusyIndicators_Draw(0.0f, 0.0f, 1280.0f, 720.0f);
    const int fromTheFrame = recorded;
    std::int32_t angles[3];
    std::copy(BusyIndicators_Get().angles, BusyIndicators_Get().angles + 3, angles);
    BusyIndicators_DrawNow(0.0f, 0.0f, 1280.0f, 720.0f);
    EXPECT_EQ(recorded, fromTheFrame) << "nothing recorded after submission";
    EXPECT_EQ(immediate, 6) << "text, glow, icon and its three turning parts";
    EXPECT_TRUE(std::equal(angles, angles + 3, BusyIndicators_Get().angles)) << "the icon turns once a frame";
    BusyQuadDrawer withoutImmediate;
    withoutImmediate.drawQuad = [](const BusyQuad&) { ++recorded; };
    BusyIndicators_SetDrawer(withoutImmediate);
    BusyIndicators_DrawNow(0.0f, 0.0f, 1280.0f, 720.0f);
    EXPECT_EQ(recorded, fromTheFrame) << "no immediate drawer: nothing, rather than a list left open";
    BusyIndicators_SetDrawer({});
}

} // namespace
