// The movie player over writer-made movies: its draw size and place by source width, its states
// from starting to stopped on the kit's clock, the configured volume in kit units, the restart from
// the file after a decoder error, looping, and the sound track reaching the mix.
#include "core/heap.h"
#include "game/launcher_config.h"
#include "host/media/audio_kit.h"
#include "host/media/movie.h"
#include "movie_writer.h"
#include "sound/movie_player.h"
#include "sound/sound_volume.h"
#include "support/kit_movie_clock.h"
#include "support/temp_home.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace movie_player_test
{

class MoviePlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        MoviePlayer_SetScreenSize(1280, 720);
        config_ = LauncherConfig_Get();
        ASSERT_NE(config_, nullptr);
        savedVolume_ = config_->config.volume;
    }
    void TearDown() override
    {
        MoviePlayer_Destroy(player_);
        config_->config.volume = savedVolume_;
        MoviePlayer_SetScreenSize(0, 0);
        EXPECT_FALSE(KitMovieLib_Started()) << "the last player ends the movie library";
    }
    // A writer-made movie of `frames` frames at 10 per second (with a one-second tone when asked).
    std::string Write(std::uint32_t frames, bool sound = false, const char* name = "logo.sfd")
    {
        MovieWriterSpec spec{8, 4, 10, {}};
        MovieWriter_LogoFrames(&spec, frames, 0xFF3060C0);
        MovieWriterSound track;
        track.samples = std::vector<std::int16_t>(48000, 16384);
        const std::string path = home_.Path() + "/" + name;
        std::string error;
        EXPECT_TRUE(MovieWriter_WriteFileWithSound(path, spec, sound ? &track : nullptr, &error)) << error;
        return path;
    }
    void Cut(const std::string& path, long size)
    {
        std::vector<char> bytes(static_cast<std::size_t>(size));
        std::FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
        std::fclose(in);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // Updates until the state is reached (at most 10 updates, the clock standing).
    bool UpdateUntil(std::int32_t state)
    {
        for (int i = 0; i < 10 && player_->state != state; ++i)
            MoviePlayer_Update(player_);
        return player_->state == state;
    }

    KitMovieTestClock clock_;
    MoviePlayer* player_ = nullptr;
    LauncherConfig* config_ = nullptr;
    std::int32_t savedVolume_ = 100;
    TempHome home_;
};

TEST_F(MoviePlayerTest, DrawSizeAndPlaceFollowTheSourceWidth)
{
    struct Case
    {
        float width, height;
        float drawWidth, drawHeight, x, y;
        bool fits;
    } cases[] = {
        {1280, 720, 1152, 720, 64, 0, false}, // the 16:9 picture inside a 1280 frame, centred
        {640, 360, 1280, 720, 0, 0, true},    // a 640-wide source fills the screen
        {0, 0, 1152, 720, 64, 0, false},      // 0 takes the screen's size
        {800, 600, 800, 600, 240, 60, false}, // other sizes are drawn as they are, centred
    };
    const std::string path = Write(3);
    for (const Case& c : cases)
    {
        player_ = MoviePlayer_Create(path.c_str(), c.width, c.height);
        ASSERT_TRUE(MoviePlayer_IsValid(player_));
        EXPECT_EQ((player_->flags & kMovieFitScreen) != 0, c.fits) << c.width;
        const MovieQuad quad = MoviePlayer_Quad(player_);
        EXPECT_FLOAT_EQ(quad.width, c.drawWidth) << c.width;
        EXPECT_FLOAT_EQ(quad.height, c.drawHeight) << c.width;
        EXPECT_FLOAT_EQ(quad.x, c.x) << c.width;
        EXPECT_FLOAT_EQ(quad.y, c.y) << c.width;
        EXPECT_EQ(quad.colour, kMovieBlack) << "black until a frame plays";
        MoviePlayer_Destroy(player_);
        player_ = nullptr;
    }
    // A 640-wide source on a 640-wide screen keeps its own size, at the origin.
    MoviePlayer_SetScreenSize(640, 480);
    player_ = MoviePlayer_Create(path.c_str(), 640, 360);
    const MovieQuad quad = MoviePlayer_Quad(player_);
    EXPECT_FLOAT_EQ(quad.width, 640.0f);
    EXPECT_FLOAT_EQ(quad.height, 360.0f);
    EXPECT_FLOAT_EQ(quad.y, 0.0f);
}

TEST_F(MoviePlayerTest, StartsWhenReadyPlaysEveryFrameAtTheConfiguredVolumeAndStopsAtTheEnd)
{
    config_->config.volume = 50;
    player_ = MoviePlayer_Create(Write(3).c_str(), 1280, 720);
    ASSERT_TRUE(MoviePlayer_IsValid(player_));
    EXPECT_EQ(player_->state, kMoviePlayerStarting);
    EXPECT_EQ(player_->status, kKitMoviePreparing);
    EXPECT_EQ(MoviePlayer_StartWhenReady(player_), 0);
    MoviePlayer_Update(player_);
    EXPECT_EQ(player_->state, kMoviePlayerReady);
    EXPECT_FLOAT_EQ(player_->volume, 0.5f);
    EXPECT_EQ(MoviePlayer_StartWhenReady(player_), 1);
    EXPECT_EQ(player_->state, kMoviePlayerPlaying);
    EXPECT_EQ(player_->skipFrames, 1);
    MoviePlayer_Update(player_);
    EXPECT_EQ(player_->frameCount, 1u);
    EXPECT_EQ(player_->skipFrames, 0);
    EXPECT_EQ(KitMovie_Volume(player_->movie), Volume_ToKitUnits(0.5f));
    MoviePlayer_Update(player_);
    EXPECT_NE(player_->flags & kMovieNoNewFrame, 0u) << "the clock stood: no new frame";
    for (int i = 0; i < 4; ++i)
    {
        clock_.now += 0.1;
        MoviePlayer_Update(player_);
    }
    EXPECT_EQ(player_->frameCount, 3u);
    EXPECT_EQ(player_->state, kMoviePlayerStopped);
    EXPECT_FLOAT_EQ(player_->fadeLevel, 0.0f);
    EXPECT_EQ(MoviePlayer_Stop(player_), 0) << "only a playing movie stops";
    EXPECT_EQ(MoviePlayer_Quad(player_).colour, kMovieBlack);
}

TEST_F(MoviePlayerTest, PauseHoldsTheClockAndAFadeOutStopsTheMovie)
{
    player_ = MoviePlayer_Create(Write(50).c_str(), 1280, 720);
    MoviePlayer_Update(player_);
    MoviePlayer_Start(player_);
    MoviePlayer_Update(player_);
    MoviePlayer_Pause(player_, true);
    EXPECT_TRUE(KitMovie_IsPaused(player_->movie));
    clock_.now += 1.0;
    MoviePlayer_Update(player_);
    EXPECT_EQ(player_->frameCount, 1u) << "paused: no time passed for the movie";
    MoviePlayer_Pause(player_, false);
    EXPECT_FALSE(KitMovie_IsPaused(player_->movie));
    MoviePlayer_FadeOut(player_, 4);
    MoviePlayer_Update(player_);
    EXPECT_FLOAT_EQ(player_->fadeLevel, 0.75f);
    for (int i = 0; i < 3; ++i)
        MoviePlayer_Update(player_);
    EXPECT_EQ(player_->state, kMoviePlayerStopped);
    EXPECT_EQ(player_->flags & kMovieFadingOut, 0u);
    EXPECT_EQ(KitMovie_Status(player_->movie), kKitMovieStopped);
}

TEST_F(MoviePlayerTest, ADecoderErrorRestartsTheMovieFromItsFileAndItPlaysAgain)
{
    const std::string path = Write(20);
    player_ = MoviePlayer_Create(path.c_str(), 1280, 720);
    MoviePlayer_Update(player_);
    MoviePlayer_Start(player_);
    MoviePlayer_Update(player_);
    // The file loses its frames under the decoder: status 4.
    Cut(path, 40);
    clock_.now += 0.5;
    MoviePlayer_Update(player_);
    EXPECT_EQ(player_->state, kMoviePlayerStarting);
    EXPECT_NE(player_->flags & kMovieRestartPending, 0u);
    EXPECT_FLOAT_EQ(player_->fadeLevel, 1.0f);
    // The file is whole again: the restart plays it from its first frame with no one starting it.
    Write(20);
    const std::uint32_t before = player_->frameCount;
    ASSERT_TRUE(UpdateUntil(kMoviePlayerPlaying));
    EXPECT_EQ(player_->flags & kMovieRestartPending, 0u);
    MoviePlayer_Update(player_);
    EXPECT_GT(player_->frameCount, before);
}

TEST_F(MoviePlayerTest, ALoopingMovieRestartsAtItsEndAndIsReadyAgain)
{
    player_ = MoviePlayer_Create(Write(2).c_str(), 1280, 720);
    player_->flags |= kMovieLoop;
    MoviePlayer_Update(player_);
    MoviePlayer_Start(player_);
    clock_.now += 1.0;
    MoviePlayer_Update(player_);
    EXPECT_EQ(player_->state, kMoviePlayerStopped);
    EXPECT_TRUE(MoviePlayer_IsReady(player_)) << "stopped, looping, and the kit plays the file again";
    EXPECT_EQ(MoviePlayer_StartWhenReady(player_), 1);
    EXPECT_EQ(player_->state, kMoviePlayerPlaying);
}

TEST_F(MoviePlayerTest, AFileTheKitCannotPlayLeavesAPlayerThatDoesNothing)
{
    player_ = MoviePlayer_Create((home_.Path() + "/none.sfd").c_str(), 1280, 720);
    ASSERT_NE(player_, nullptr);
    EXPECT_FALSE(MoviePlayer_IsValid(player_));
    MoviePlayer_Update(player_);
    MoviePlayer_Start(player_);
    EXPECT_EQ(player_->state, kMoviePlayerStarting);
    EXPECT_EQ(KitVolume_DefaultName(), "VOL_AIX") << "the default volume name is given back";
}

TEST_F(MoviePlayerTest, TheSoundTrackPlaysOnTheAudioOutputWhileTheMoviePlays)
{
    KitRenderer* renderer = KitRenderer_Create(48000.0f, kKitChannels);
    KitPlayerManager* manager = KitPlayerManager_Create(renderer, 8);
    MovieSystem_SetAudioOutput(manager);
    std::vector<float> buffers(kKitChannels * 512);
    const auto mix = [&]
    {
        std::fill(buffers.begin(), buffers.end(), 0.0f);
        float* channels[kKitChannels];
        for (int c = 0; c < kKitChannels; ++c)
            channels[c] = buffers.data() + c * 512;
        KitRenderer_Mix(renderer, channels, 512);
        return buffers[10];
    };
    player_ = MoviePlayer_Create(Write(20, true).c_str(), 1280, 720);
    MoviePlayer_Update(player_);
    EXPECT_EQ(mix(), 0.0f) << "silent until started";
    MoviePlayer_Start(player_);
    MoviePlayer_Update(player_);
    EXPECT_NEAR(mix(), 0.5f * 0.70710677f, 1e-5f);
    config_->config.volume = 0;
    MoviePlayer_Update(player_);
    EXPECT_EQ(mix(), 0.0f) << "volume 0 is the kit's silence";
    EXPECT_EQ(MoviePlayer_Stop(player_), 1);
    EXPECT_EQ(KitPlayerManager_VoicesInUse(manager), 0);
    MoviePlayer_Destroy(player_);
    player_ = nullptr;
    MovieSystem_SetAudioOutput(nullptr);
    KitPlayerManager_Release(manager);
    KitRenderer_Release(renderer);
}

} // namespace movie_player_test
