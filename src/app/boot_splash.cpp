#include "app/boot_splash.h"

#include "core/heap.h"
#include "host/media/movie.h"
#include "platform/draw/builtin_textures.h"
#include "platform/frame/frame_time.h"
#include "platform/log_window.h"
#include "platform/path_key.h"
#include "render/device/texture_object.h"
#include "render/sprite_queue.h"
#include "render/texture_record.h"

#include <cstdio>
#include <vector>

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

// The decoded frame as a texture (A8R8G8B8 texels are B, G, R, A in memory) across the screen.
void DrawMovieFrame(SplashMovie* movie)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* rgba = MoviePlayer_Frame(movie->player, &width, &height);
    if (rgba == nullptr)
        return;
    if (movie->player->currentFrame != movie->frameShown || movie->frameTexture == -1)
    {
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4u);
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i + 0] = rgba[i + 2];
            texels[i + 1] = rgba[i + 1];
            texels[i + 2] = rgba[i + 0];
            texels[i + 3] = rgba[i + 3];
        }
        if (movie->frameTexture != -1)
            RenderResource_Release(movie->frameTexture);
        movie->frameTexture = TextureSlot_CreateWithPixels(-1, 0, width, height, kFormatA8R8G8B8, texels.data());
        movie->frameShown = movie->player->currentFrame;
    }
    if (movie->frameTexture == -1)
        return;
    SpriteTexture frame{movie->frameTexture, kScreen2DWidth, kScreen2DHeight, {0.0f, 0.0f, 1.0f, 1.0f}};
    SpritePoint corner{0.0f, 0.0f, 0xFFFFFFFFu};
    Sprite2D_Queue(&frame, &corner, kSplashPictureSort, 0);
}

void CloseMovie(SplashMovie* movie)
{
    MoviePlayer_Destroy(movie->player);
    movie->player = nullptr;
    MovieSystem_Release();
    if (movie->frameTexture != -1)
        RenderResource_Release(movie->frameTexture);
    movie->frameTexture = -1;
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
        if (MoviePlayer_State(player) == kMoviePlaying)
            MoviePlayer_Stop(player);
        boot_splash_cpp::CloseMovie(this);
    }
    else if (frameTexture != -1)
        RenderResource_Release(frameTexture);
}

void SplashMovie::Update(std::uintptr_t)
{
    ScopedHeap relocatable(kHeapRelocatable);
    std::int32_t playerState = kMovieFinished;
    if (player != nullptr)
    {
        BootMoviePlaying = true;
        MoviePlayer_Update(player, FrameTime_Get().dt);
        playerState = MoviePlayer_State(player);
    }
    switch (state)
    {
    case 0:
        MovieSystem_Acquire();
        player = MoviePlayer_Create(path, boot_splash_cpp::kMovieFrameWidth, boot_splash_cpp::kMovieFrameHeight);
        if (player != nullptr && player->valid != 0)
        {
            BootMoviePlaying = true;
            state = 1;
            LogWindow_Printf("splash: movie \"%s\" opened (%ux%u, %u frames)\n", path, player->header.width,
                             player->header.height, player->header.frameCount);
            break;
        }
        LogWindow_Printf("splash: movie \"%s\" cannot be played (%s), skipped\n", path,
                         player != nullptr ? player->error : "no memory");
        MoviePlayer_Destroy(player);
        player = nullptr;
        MovieSystem_Release();
        state = 3;
        break;
    case 1:
        if (playerState == kMoviePrepared)
        {
            MoviePlayer_Start(player);
            state = 2;
        }
        break;
    case 2:
        if (playerState == kMovieFinished)
        {
            MoviePlayer_Stop(player);
            boot_splash_cpp::CloseMovie(this);
            done = 1;
            state = 3;
            LogWindow_Printf("splash: movie \"%s\" done\n", path);
        }
        break;
    default:
        done = 1;
        break;
    }
    // The frame is drawn while the movie stays open; the frame that closes it draws nothing, so no
    // sprite of this frame names the texture just given back.
    if (player != nullptr)
        boot_splash_cpp::DrawMovieFrame(this);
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
