// The boot splash: the tables by region, the images' timing and brightness ramp with their two
// sprites, movies that play to their end or finish at once when they cannot be opened, and empty
// entries that are skipped.
#include "app/boot_splash.h"
#include "core/heap.h"
#include "game/launcher_config.h"
#include "host/media/movie.h"
#include "platform/frame/frame_time.h"
#include "render/sprite_queue.h"
#include "support/kit_movie_clock.h"
#include "support/temp_home.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace boot_splash_test
{

class BootSplashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        FrameTime_Clear();
        Sprites_Create();
        Sprites_Reset();
    }
    void TearDown() override
    {
        Splash_Destroy(&items_);
        Sprites_Free();
        FrameTime_Clear();
        BootMoviePlaying = false;
        // The movie player reads the volume from the configuration, which lives in these heaps.
        LauncherConfig_Destroy();
        Mem_ShutdownHeaps();
    }
    static void Advance(std::uint32_t ticks, float seconds = 0.0f)
    {
        FrameTime& ft = FrameTime_Mutable();
        ft.totalTicks += ticks;
        ft.dt = seconds;
        KitMovieTestClock::now += seconds;
    }
    std::vector<const SpriteRecord*> Sprites()
    {
        std::vector<const SpriteRecord*> out;
        for (const SpriteRecord* r = Sprites_Head(); r != nullptr; r = r->next)
            out.push_back(r);
        return out;
    }
    std::string WriteMovie(std::uint32_t frames, std::uint32_t fps)
    {
        std::vector<std::uint8_t> file(kMovieHeaderSize + 4u * 2u * 4u * frames);
        const std::uint32_t words[] = {
            kMovieMagic,     kMovieVersion | (kMovieHeaderSize << 16), 4 | (2u << 16), frames, fps, kMoviePixelRgba8,
            kMovieHeaderSize};
        std::memcpy(file.data(), words, sizeof words);
        const std::string path = home_.Path() + "/logo.sfd";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        return path;
    }
    KitMovieTestClock clock_; // the movie kit runs on it here, advanced with the frame time
    Array<SplashItem*> items_{};
    TempHome home_;
};

TEST(SplashTable, RegionZeroPlaysFourItemsTheOthersThreeStartingWithTheMovie)
{
    std::uint32_t count = 0;
    const SplashRow* region0 = Splash_Table(0, &count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(region0[0].texture, 28);
    EXPECT_EQ(region0[0].width, 1024);
    EXPECT_EQ(region0[0].height, 512);
    EXPECT_EQ(region0[1].texture, kSplashMovieRow);
    EXPECT_STREQ(Splash_MovieName(region0[1].a), "logo_brel_studio");
    for (std::uint32_t region : {1u, 2u, 3u, 200u})
    {
        const SplashRow* rows = Splash_Table(region, &count);
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(rows[0].texture, kSplashMovieRow);
        EXPECT_STREQ(Splash_MovieName(rows[0].a), "hd_orvo_logo_us1012");
        EXPECT_EQ(rows[1].texture, 25);
        EXPECT_EQ(rows[2].texture, 27);
        EXPECT_EQ(rows[2].b, 3);
    }
}

TEST(SplashBrightness, RampsLinearlyUpHoldsAndDown)
{
    // fade 1 s, hold 2 s: 3000 ticks up, 6000 held, 3000 down.
    EXPECT_EQ(Splash_Brightness(0, 3000, 6000), 0u);
    EXPECT_EQ(Splash_Brightness(1500, 3000, 6000), 127u);
    EXPECT_EQ(Splash_Brightness(3000, 3000, 6000), 255u);
    EXPECT_EQ(Splash_Brightness(9000, 3000, 6000), 255u);
    EXPECT_EQ(Splash_Brightness(10500, 3000, 6000), 127u);
    EXPECT_EQ(Splash_Brightness(12000, 3000, 6000), 0u);
}

TEST_F(BootSplashTest, AnImageLastsTwoFadesAndItsHoldAndQueuesItsBackgroundAndPicture)
{
    Splash_Build(&items_, 0);
    ASSERT_EQ(items_.count, 4u);
    auto* image = static_cast<SplashImage*>(items_.data[0]);
    EXPECT_FLOAT_EQ(image->fade, 1.0f);
    EXPECT_FLOAT_EQ(image->hold, 2.0f);

    EXPECT_EQ(Splash_Step(&items_), 0);
    EXPECT_EQ(image->lastColour, 0xFF000000u);
    const std::vector<const SpriteRecord*> sprites = Sprites();
    ASSERT_EQ(sprites.size(), 2u);
    bool background = false;
    bool picture = false;
    for (const SpriteRecord* r : sprites)
    {
        const std::uint16_t layer = static_cast<std::uint16_t>(r->sortKey >> 16);
        if (layer == kSplashBackgroundSort)
        {
            background = true;
            EXPECT_EQ((r->flags & 0xF), 0u) << "anchored top-left";
            EXPECT_FLOAT_EQ(r->rect[2], 0.0f) << "the top-left texel across the screen";
            EXPECT_FLOAT_EQ(r->rect[3], 0.0f);
        }
        if (layer == kSplashPictureSort)
        {
            picture = true;
            EXPECT_EQ((r->flags & 0xF), 4u) << "anchored at its centre";
            EXPECT_FLOAT_EQ(r->rect[2], 1.0f);
        }
    }
    EXPECT_TRUE(background && picture);

    Advance(1500);
    Splash_Step(&items_);
    EXPECT_EQ(image->lastColour, 0xFF7F7F7Fu);
    Advance(10500); // 12000 = 2 x 3000 + 6000: still the last moment of the fade-out
    Splash_Step(&items_);
    EXPECT_EQ(image->done, 0);
    Advance(1);
    Sprites_Reset();
    Splash_Step(&items_);
    EXPECT_EQ(image->done, 1);
    EXPECT_EQ(image->state, 2);
}

TEST_F(BootSplashTest, AMovieThatCannotBeOpenedFinishesAtOnceAndTheSequenceGoesOn)
{
    Splash_Build(&items_, 1);
    auto* movie = static_cast<SplashMovie*>(items_.data[0]);
    std::snprintf(movie->path, sizeof movie->path, "%s/none.sfd", home_.Path().c_str());
    EXPECT_EQ(Splash_Step(&items_), 0);
    EXPECT_EQ(movie->state, 3);
    EXPECT_FALSE(BootMoviePlaying);
    EXPECT_EQ(MovieSystem_UseCount(), 0);
    EXPECT_EQ(Splash_Step(&items_), 0);
    EXPECT_EQ(movie->done, 1) << "finished at its next step";
    EXPECT_EQ(static_cast<SplashImage*>(items_.data[1])->state, 1) << "the next item started in the same step";
}

TEST_F(BootSplashTest, AMoviePlaysToItsEndWithBootMoviePlayingSetWhileOpen)
{
    Splash_Build(&items_, 1);
    auto* movie = static_cast<SplashMovie*>(items_.data[0]);
    std::snprintf(movie->path, sizeof movie->path, "%s", WriteMovie(3, 10).c_str());
    Splash_Step(&items_); // opens
    EXPECT_TRUE(BootMoviePlaying);
    EXPECT_EQ(movie->state, 1);
    EXPECT_EQ(MovieSystem_UseCount(), 1);
    Splash_Step(&items_); // prepared: starts
    EXPECT_EQ(movie->state, 2);
    int frames = 0;
    while (movie->done == 0 && frames < 100)
    {
        Advance(0, 0.05f);
        Splash_Step(&items_);
        if (movie->done == 0)
        {
            EXPECT_TRUE(BootMoviePlaying);
        }
        ++frames;
    }
    EXPECT_EQ(movie->done, 1);
    EXPECT_EQ(movie->player, nullptr);
    EXPECT_EQ(MovieSystem_UseCount(), 0);
    EXPECT_GE(frames, 6) << "three frames at 10 per second take 0.3 s";
    Splash_Step(&items_);
    EXPECT_FALSE(BootMoviePlaying) << "cleared at the start of every step";
}

TEST_F(BootSplashTest, DeletingAnOpenMovieClosesItAndGivesBackTheKit)
{
    Splash_Build(&items_, 2);
    auto* movie = static_cast<SplashMovie*>(items_.data[0]);
    std::snprintf(movie->path, sizeof movie->path, "%s", WriteMovie(30, 10).c_str());
    Splash_Step(&items_);
    Splash_Step(&items_);
    ASSERT_EQ(movie->state, 2);
    Splash_Destroy(&items_);
    EXPECT_EQ(MovieSystem_UseCount(), 0);
    EXPECT_FALSE(MovieSystem_Started());
}

TEST_F(BootSplashTest, EmptyEntriesAndKilledItemsAreSkippedAndCountAsDone)
{
    Array_SetAt<SplashItem*>(&items_, 0, nullptr, 16, nullptr);
    items_.count = 1;
    EXPECT_EQ(Splash_Step(&items_), 1);
    auto* image = new SplashImage;
    image->fade = 1.0f;
    image->flags |= kProcessKill;
    Array_SetAt<SplashItem*>(&items_, 1, image, 16, nullptr);
    items_.count = 2;
    EXPECT_EQ(Splash_Step(&items_), 1);
    EXPECT_EQ(items_.data[1], nullptr) << "destroyed, never read afterwards";
}

} // namespace boot_splash_test
