// The sea-splash service: the surface record linked once into the sea renderer's list, the splashes
// made when the ship exists and moved with it, and the teardown.
#include "game/sea_splash.h"
#include "game_state_fixture.h"

#include <utility>
#include <vector>

namespace
{

using gstest::GameStateTest;

struct SeaCalls
{
    std::vector<std::uint32_t> created;
    std::vector<std::uint32_t> destroyed;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flags;
    int moves = 0;
    int steps = 0;
    bool active = true;
    SeaSurfaceLink* head = nullptr;
};
SeaCalls g_sea;

class SeaSplashTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        g_sea = SeaCalls{};
        SeaLinks links;
        links.effectCreate = [](const NameKey&, const Mat44&)
        {
            const std::uint32_t handle = 100 + static_cast<std::uint32_t>(g_sea.created.size());
            g_sea.created.push_back(handle);
            return handle;
        };
        links.effectAlive = [](std::uint32_t) { return true; };
        links.effectTranslationW = [](std::uint32_t) { return -1.0f; };
        links.effectSetFlags = [](std::uint32_t h, std::uint32_t bits) { g_sea.flags.push_back({h, bits}); };
        links.effectSetMatrix = [](std::uint32_t, const Mat44&) { ++g_sea.moves; };
        links.effectDestroy = [](std::uint32_t h) { g_sea.destroyed.push_back(h); };
        links.rendererActive = [] { return g_sea.active; };
        links.surfaceList = [] { return &g_sea.head; };
        links.surfaceStep = [](float* phase, float dt) { *phase += 15.0f * dt, ++g_sea.steps; };
        SeaLinks_Set(links);
    }
    void TearDown() override
    {
        SeaLinks_Set(SeaLinks{});
        GameStateTest::TearDown();
    }
};

TEST_F(SeaSplashTest, TheSurfaceRecordIsLinkedOnceAndTheSplashesFollowTheShip)
{
    SeaSplash* splash = SeaSplash_Create();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(SeaSplash_Create(), splash);
    EXPECT_GE(splash->phase, 0.0f);
    EXPECT_LE(splash->phase, 1.0f);
    SeaSurfaceLink other{nullptr, nullptr, nullptr};
    g_sea.head = &other;

    SeaSplash_SetEnabled(splash, 1);
    SeaSplash_SetEnabled(splash, 0);
    SeaSplash_SetEnabled(splash, 1);
    EXPECT_EQ(g_sea.head, &splash->listLink);
    EXPECT_EQ(splash->listLink.next, &other);
    EXPECT_EQ(other.previous, &splash->listLink);
    EXPECT_EQ(g_sea.head->record->strength, 0.4f);

    // No ship yet: no splash, but the surface effect runs while enabled.
    SeaSplash_Attach(splash);
    SeaSplash_Follow(splash, 0.1f);
    EXPECT_TRUE(g_sea.created.empty());
    EXPECT_EQ(g_sea.steps, 1);

    Automata* ship = MakeCharacter(0xFFFF, kAutomataWanderer);
    SeaSplash_SetShip(splash, ship->id);
    SeaSplash_Attach(splash);
    EXPECT_EQ(g_sea.created, (std::vector<std::uint32_t>{100, 101}));
    SeaSplash_Attach(splash);
    EXPECT_EQ(g_sea.created.size(), 2u) << "made once while the ship lives";
    SeaSplash_Follow(splash, 0.1f);
    EXPECT_EQ(g_sea.moves, 2);

    SeaSplash_Release(splash);
    SeaSplash_Release(splash);
    EXPECT_EQ(SeaSplash_Get(), nullptr);
    EXPECT_EQ(g_sea.destroyed, (std::vector<std::uint32_t>{100, 101}));
    EXPECT_EQ(g_sea.head, &other) << "destruction unlinks the record";
    EXPECT_EQ(other.previous, nullptr);
}

} // namespace
