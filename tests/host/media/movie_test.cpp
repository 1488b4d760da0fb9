// The media kit's movies: the header is checked against the file before any frame is read, and a
// handle prepares, plays on its clock and ends; a missing, damaged or vanishing file gives status 4.
#include "host/media/movie.h"
#include "movie_writer.h"
#include "support/kit_movie_clock.h"
#include "support/temp_home.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace movie_test
{

// A movie as the writer lays it out: 32-byte header, then frames of width x height x 4 bytes.
std::vector<std::uint8_t> MovieBytes(std::uint32_t width, std::uint32_t height, std::uint32_t frames, std::uint32_t fps)
{
    std::vector<std::uint8_t> file(kMovieHeaderSize + static_cast<std::size_t>(width) * height * 4u * frames);
    const auto put16 = [&](std::size_t at, std::uint32_t v)
    {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v)
    {
        put16(at, v & 0xFFFFu);
        put16(at + 2, v >> 16);
    };
    put32(0, kMovieMagic);
    put16(4, kMovieVersion);
    put16(6, kMovieHeaderSize);
    put16(8, width);
    put16(10, height);
    put32(12, frames);
    put32(16, fps);
    put32(20, kMoviePixelRgba8);
    put32(24, kMovieHeaderSize);
    for (std::uint32_t f = 0; f < frames; ++f)
        file[kMovieHeaderSize + static_cast<std::size_t>(f) * width * height * 4u] = static_cast<std::uint8_t>(f + 1);
    return file;
}

TEST(MovieHeader, ASoundFileReadsAndEveryFrameLiesInside)
{
    const std::vector<std::uint8_t> file = MovieBytes(4, 2, 3, 24);
    MovieHeader header{};
    const char* error = nullptr;
    ASSERT_TRUE(Movie_ReadHeader(file.data(), file.size(), &header, &error)) << error;
    EXPECT_EQ(header.width, 4u);
    EXPECT_EQ(header.frameCount, 3u);
    EXPECT_EQ(header.frameBytes, 32u);
    for (std::uint32_t f = 0; f < 3; ++f)
        EXPECT_EQ(Movie_FramePixels(file.data(), file.size(), header, f)[0], f + 1);
    EXPECT_EQ(Movie_FramePixels(file.data(), file.size(), header, 3), nullptr);
}

TEST(MovieHeader, DamagedHeadersAreRefusedWithAReason)
{
    struct Case
    {
        const char* what;
        std::size_t at; // byte patched (or the size cut when value is ~0)
        std::uint8_t value;
        bool cut;
    };
    const Case cases[] = {
        {"magic", 0, 'X', false},
        {"version", 4, 2, false},
        {"header size", 6, 16, false},
        {"zero width", 8, 0, false},
        {"width past 2048", 9, 0x10, false},
        {"frame count huge", 15, 0x7F, false},
        {"zero rate", 16, 0, false},
        {"pixel format", 20, 3, false},
        {"data offset past the end", 27, 0x40, false},
        {"short header", 20, 0, true},
        {"last frame cut", 80, 0, true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> file = MovieBytes(4, 2, 3, 24);
        if (c.cut)
            file.resize(c.at);
        else
            file[c.at] = c.value;
        MovieHeader header{};
        const char* error = nullptr;
        EXPECT_FALSE(Movie_ReadHeader(file.data(), file.size(), &header, &error)) << c.what;
        EXPECT_NE(error, nullptr) << c.what;
    }
    EXPECT_FALSE(Movie_ReadHeader(nullptr, 0, nullptr, nullptr));
}

class KitMovieTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KitMovieLib_Init(59.94f);
        work_.resize(KitMovie_WorkSize(&config_) + 64);
        movie_ = KitMovie_Create(Aligned(), KitMovie_WorkSize(&config_), &config_);
        ASSERT_NE(movie_, nullptr);
    }
    void TearDown() override
    {
        KitMovie_Destroy(movie_);
        KitMovieLib_Finalize();
    }
    void* Aligned()
    {
        auto at = reinterpret_cast<std::uintptr_t>(work_.data());
        return work_.data() + ((64 - at % 64) % 64);
    }
    std::string Write(const std::vector<std::uint8_t>& bytes, const char* name = "logo.sfd")
    {
        const std::string path = std::string(home_.Path()) + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    // The first byte of the frame handed out now, or -1 when none is.
    int Frame()
    {
        KitMovieFrame frame{};
        if (!KitMovie_GetFrame(movie_, &frame))
            return -1;
        const int first = frame.pixels[0];
        KitMovie_ReleaseFrame(movie_);
        return first;
    }
    KitMovieTestClock clock_;
    KitMovieConfig config_{1, nullptr, 16, 16, 5, 1};
    std::vector<std::uint8_t> work_;
    KitMovie* movie_ = nullptr;
    TempHome home_;
};

TEST_F(KitMovieTest, PreparesPlaysEachFrameOnceOnItsClockAndEnds)
{
    const char* error = nullptr;
    KitMovie_Pause(movie_, true);
    ASSERT_TRUE(KitMovie_StartFile(movie_, Write(MovieBytes(4, 2, 3, 10)).c_str(), &error)) << error;
    EXPECT_EQ(KitMovie_Status(movie_), kKitMoviePlaying) << "the header is decoded at the first query";
    clock_.now = 5.0;
    EXPECT_EQ(Frame(), 1) << "paused: the first frame is there, the clock stands";
    EXPECT_EQ(Frame(), -1) << "handed out once";
    KitMovie_Pause(movie_, false);
    clock_.now = 5.15; // 1.5 frames at 10 per second
    EXPECT_EQ(Frame(), 2);
    clock_.now = 5.35;
    EXPECT_EQ(KitMovie_Status(movie_), kKitMovieEnded);
    EXPECT_EQ(Frame(), -1);
    KitMovie_Stop(movie_);
    EXPECT_EQ(KitMovie_Status(movie_), kKitMovieStopped);
}

TEST_F(KitMovieTest, FilesItCannotPlayAndFramesThatVanishGiveTheErrorStatus)
{
    std::vector<std::uint8_t> cut = MovieBytes(4, 2, 3, 10);
    cut.resize(60);
    const char* error = nullptr;
    for (const std::string& path :
         {std::string(home_.Path()) + "/none.sfd", Write(cut, "cut.sfd"), Write(MovieBytes(32, 2, 1, 10), "wide.sfd")})
    {
        EXPECT_FALSE(KitMovie_StartFile(movie_, path.c_str(), &error)) << path;
        EXPECT_NE(error, nullptr);
        EXPECT_EQ(KitMovie_Status(movie_), kKitMovieError);
    }
    // A file cut after it was checked: the frame read fails and the decoder reports an error.
    const std::string path = Write(MovieBytes(4, 2, 3, 10));
    ASSERT_TRUE(KitMovie_StartFile(movie_, path.c_str(), &error));
    KitMovie_Status(movie_);
    Write(cut);
    EXPECT_EQ(Frame(), -1);
    EXPECT_EQ(KitMovie_Status(movie_), kKitMovieError);
}

TEST(KitMovieCreate, NeedsTheLibraryAndAWorkAreaOfItsSize)
{
    KitMovieConfig config{1, nullptr, 8, 8, 5, 1};
    alignas(64) static std::uint8_t work[4096];
    const std::size_t need = KitMovie_WorkSize(&config);
    ASSERT_LE(need, sizeof work);
    EXPECT_EQ(KitMovie_Create(work, need, &config), nullptr) << "library not started";
    KitMovieLib_Init(59.94f);
    EXPECT_EQ(KitMovie_Create(work, need - 1, &config), nullptr);
    KitMovieConfig zero{1, nullptr, 0, 8, 5, 1};
    EXPECT_EQ(KitMovie_WorkSize(&zero), 0u);
    KitMovie* movie = KitMovie_Create(work, need, &config);
    EXPECT_NE(movie, nullptr);
    KitMovie_Destroy(movie);
    KitMovieLib_Finalize();
}

TEST(MovieSystem, TheLastReleaseFinalisesAndAReleaseAtZeroStaysAtZero)
{
    MovieSystem_Acquire();
    MovieSystem_Acquire();
    EXPECT_TRUE(MovieSystem_Started());
    MovieSystem_Release();
    EXPECT_TRUE(MovieSystem_Started());
    MovieSystem_Release();
    EXPECT_FALSE(MovieSystem_Started());
    MovieSystem_Release();
    EXPECT_EQ(MovieSystem_UseCount(), 0);
}

} // namespace movie_test

namespace movie_test
{

TEST(MovieWriter, WhatTheWriterBuildsTheKitReadsFrameForFrame)
{
    MovieWriterSpec spec{8, 4, 12, {}};
    MovieWriter_LogoFrames(&spec, 6, 0xFF3060C0);
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(MovieWriter_Build(spec, &file, &error)) << error;
    MovieHeader header{};
    const char* why = nullptr;
    ASSERT_TRUE(Movie_ReadHeader(file.data(), file.size(), &header, &why)) << why;
    EXPECT_EQ(header.width, 8u);
    EXPECT_EQ(header.height, 4u);
    EXPECT_EQ(header.framesPerSecond, 12u);
    ASSERT_EQ(header.frameCount, 6u);
    for (std::uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(std::memcmp(Movie_FramePixels(file.data(), file.size(), header, f), spec.frames[f].data(), 128), 0);
    // The logo fades out over its last quarter: the last frame is darker than the middle one.
    const std::size_t centre = (2 * 8 + 4) * 4;
    EXPECT_LT(spec.frames[5][centre + 2], spec.frames[3][centre + 2]);
}

TEST(MovieWriter, SpecsTheKitCouldNotPlayAreRefused)
{
    std::vector<std::uint8_t> file;
    std::string error;
    MovieWriterSpec noFrames{8, 4, 12, {}};
    EXPECT_FALSE(MovieWriter_Build(noFrames, &file, &error));
    MovieWriterSpec wrongFrame{8, 4, 12, {std::vector<std::uint8_t>(10)}};
    EXPECT_FALSE(MovieWriter_Build(wrongFrame, &file, &error));
    MovieWriterSpec noRate{8, 4, 0, {std::vector<std::uint8_t>(128)}};
    EXPECT_FALSE(MovieWriter_Build(noRate, &file, &error));
    MovieWriterSpec tooWide{4096, 1, 12, {std::vector<std::uint8_t>(4096 * 4)}};
    EXPECT_FALSE(MovieWriter_Build(tooWide, &file, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace movie_test
