#include "app/boot_splash.h"

#include "core/heap.h"
#include "host/media/movie.h"
#include "platform/draw/builtin_textures.h"
#include "platform/frame/frame_time.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "render/sprite_queue.h"
#include "sound/movie_player.h"

#include <cstdio>

bool BootMoviePlaying = false;

namespace boot_splash_cpp
{

constexpr const char* kMovieNames[] = {"logo_brel_studio", "hd_orvo_logo_us1012"};
constexpr std::uint32_t kMovieFrameWidth = 1280;
constexpr std::uint32_t kMovieFrameHeight = 720;

constexpr SplashRow kRegion0[] = {
    {28, 1, 2, 1024, 512},
    {kSplashMovieRow, 0, 0, 0, 0},
    {25, 1, 3, 512, 512},
    {27, 1, 3, 512, 512},
};
constexpr SplashRow kRegion1[] = {
    {kSplashMovieRow, 1, 0, 0, 0},
    {25, 1, 3, 512, 512},
    {27, 1, 3, 512, 512},
};
// Every other region code has its own table; its rows are those of region 1.
constexpr SplashRow kRegionOther[] = {
    {kSplashMovieRow, 1, 0, 0, 0},
    {25, 1, 3, 512, 512},
    {27, 1, 3, 512, 512},
};

void Append(Array<SplashItem*>* items, SplashItem* item)
{
    if (Array_SetAt<SplashItem*>(items, items->count, item, 16, nullptr))
        items->count += 1;
    else
        delete item;
}

void QueueImage(const SplashImage& image, std::uint32_t colour)
{
    SpriteTexture background{image.texture, kScreen2DWidth, kScreen2DHeight, {0.0f, 0.0f, 0.0f, 0.0f}};
    SpritePoint corner{0.0f, 0.0f, colour};
    Sprite2D_Queue(&background, &corner, kSplashBackgroundSort, 0);
    SpriteTexture picture{image.texture, image.width, image.height, {0.0f, 0.0f, 1.0f, 1.0f}};
    SpritePoint centre{kScreen2DWidth * 0.5f, kScreen2DHeight * 0.5f, colour};
    Sprite2D_Queue(&picture, &centre, kSplashPictureSort, 4);
}

void CloseMovie(SplashMovie* movie)
{
    MoviePlayer_Destroy(movie->player);
    movie->player = nullptr;
    MovieSystem_Release();
}

} // namespace boot_splash_cpp

const char* Splash_MovieName(std::uint32_t index)
{
    return index < 2 ? boot_splash_cpp::kMovieNames[index] : nullptr;
}

const SplashRow* Splash_Table(std::uint32_t regionCode, std::uint32_t* count)
{
    if (regionCode == 0)
    {
        *count = 4;
        return boot_splash_cpp::kRegion0;
    }
    *count = 3;
    return regionCode == 1 ? boot_splash_cpp::kRegion1 : boot_splash_cpp::kRegionOther;
}

std::uint32_t Splash_Brightness(std::uint32_t elapsed, std::uint32_t fadeTicks, std::uint32_t holdTicks)
{
    if (elapsed < fadeTicks)
        return elapsed * 255u / fadeTicks;
    if (elapsed > fadeTicks + holdTicks)
    {
        const std::uint32_t end = 2u * fadeTicks + holdTicks;
        return elapsed >= end || fadeTicks == 0 ? 0u : (end - elapsed) * 255u / fadeTicks;
    }
    return 255u;
}

void SplashImage::Update(std::uintptr_t)
{
    if (state == 2)
    {
        done = 1;
        return;
    }
    const std::uint32_t now = FrameTime_Get().totalTicks;
    if (state == 0)
    {
        startTick = now;
        state = 1;
        LogWindow_Printf("splash: image %d (%dx%d) fades in\n", builtinIndex, static_cast<int>(width),
                         static_cast<int>(height));
    }
    const std::uint32_t elapsed = now - startTick;
    const auto fadeTicks = static_cast<std::uint32_t>(fade * 3000.0f);
    const auto holdTicks = static_cast<std::uint32_t>(hold * 3000.0f);
    if (elapsed > 2u * fadeTicks + holdTicks)
    {
        state = 2;
        done = 1;
        LogWindow_Printf("splash: image %d done after %u ticks\n", builtinIndex, elapsed);
        return;
    }
    const std::uint32_t k = Splash_Brightness(elapsed, fadeTicks, holdTicks);
    lastColour = 0xFF000000u | k * 0x010101u;
    boot_splash_cpp::QueueImage(*this, lastColour);
}

SplashMovie::~SplashMovie()
{
    if (player != nullptr)
    {
        MoviePlayer_Stop(player);
        boot_splash_cpp::CloseMovie(this);
    }
}

void SplashMovie::Update(std::uintptr_t)
{
    ScopedHeap relocatable(kHeapRelocatable);
    std::int32_t playerState = kMoviePlayerStopped;
    if (player != nullptr)
    {
        BootMoviePlaying = true;
        MoviePlayer_Update(player);
        playerState = player->state;
        MoviePlayer_Draw(player, nullptr);
    }
    switch (state)
    {
    case 0:
        MovieSystem_Acquire();
        player = MoviePlayer_Create(path, boot_splash_cpp::kMovieFrameWidth, boot_splash_cpp::kMovieFrameHeight);
        if (MoviePlayer_IsValid(player))
        {
            BootMoviePlaying = true;
            state = 1;
            const MovieHeader* header = KitMovie_Header(player->movie);
            LogWindow_Printf("splash: movie \"%s\" opened (%ux%u, %u frames)\n", path, header->width, header->height,
                             header->frameCount);
            break;
        }
        LogWindow_Printf("splash: movie \"%s\" cannot be played, skipped\n", path);
        MoviePlayer_Destroy(player);
        player = nullptr;
        MovieSystem_Release();
        state = 3;
        break;
    case 1:
        if (playerState == kMoviePlayerReady)
        {
            MoviePlayer_Start(player);
            state = 2;
        }
        break;
    case 2:
        if (playerState == kMoviePlayerStopped)
        {
            MoviePlayer_Stop(player);
            LogWindow_Printf("splash: movie \"%s\" done after %u frames\n", path, player->frameCount);
            boot_splash_cpp::CloseMovie(this);
            done = 1;
            state = 3;
        }
        break;
    default:
        done = 1;
        break;
    }
}

void Splash_Build(Array<SplashItem*>* items, std::uint32_t regionCode)
{
    ScopedHeap relocatable(kHeapRelocatable);
    std::uint32_t count = 0;
    const SplashRow* rows = Splash_Table(regionCode, &count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const SplashRow& row = rows[i];
        if (row.texture == kSplashMovieRow)
        {
            auto* movie = new SplashMovie;
            if (movie != nullptr && Path_BuildFromCurrentDir(movie->path, "movie/%s.sfd", Splash_MovieName(row.a)) < 0)
                movie->path[0] = '\0';
            boot_splash_cpp::Append(items, movie);
            continue;
        }
        auto* image = new SplashImage;
        if (image != nullptr)
        {
            image->texture = BuiltinTexture_Get(row.texture);
            image->builtinIndex = row.texture;
            image->fade = row.a;
            image->hold = row.b;
            image->width = row.width;
            image->height = row.height;
        }
        boot_splash_cpp::Append(items, image);
    }
}

std::int32_t Splash_Step(Array<SplashItem*>* items)
{
    BootMoviePlaying = false;
    for (std::uint32_t i = 0; i < items->count; ++i)
    {
        SplashItem*& item = items->data[i];
        // An entry whose item could not be made has nothing to play: it counts as done.
        if (item == nullptr)
            continue;
        if ((item->flags & kProcessKill) != 0)
        {
            delete item;
            item = nullptr;
            continue;
        }
        item->Update(0);
        if (item->done == 0)
            return 0;
    }
    return 1;
}

void Splash_Destroy(Array<SplashItem*>* items)
{
    for (std::uint32_t i = 0; i < items->count; ++i)
    {
        delete items->data[i];
        items->data[i] = nullptr;
    }
    Array_Release(items);
}
