#include "sound/movie_player.h"

#include "core/heap.h"
#include "game/launcher_config.h"
#include "host/media/audio_kit.h"
#include "host/media/movie.h"
#include "render/device/device.h"
#include "render/device/texture_object.h"
#include "render/sprite_queue.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "sound/sound_volume.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace movie_player_cpp
{

// Players alive: the kit's movie library starts with the first and ends with the last.
std::int32_t g_libraryUsers = 0;
std::int32_t g_screenWidth = 0;
std::int32_t g_screenHeight = 0;
constexpr std::uint16_t kMovieSpriteLayer = 0x8000;

using Clock = std::chrono::steady_clock;

float Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<float, std::milli>(to - from).count();
}

void KitCallback(void*, std::int32_t)
{
    // Decoder errors are seen through the movie's status at the next update.
}

void ReleaseTextures(MoviePlayer* player)
{
    const int count = (player->flags & kMovieExternalTexture) != 0 ? 1 : 3;
    for (int i = 0; i < count; ++i)
    {
        if (player->textures[i] >= 0)
            RenderResource_Release(player->textures[i]);
        player->textures[i] = -1;
    }
}

// The volume of the user configuration (percent), 1.0 when there is none.
float ConfiguredVolume()
{
    const LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr || config->loaded == nullptr)
        return 1.0f;
    return static_cast<float>(config->config.volume) * 0.01f;
}

// Copies the frame's rows into the colour texture (A8R8G8B8 texels are B, G, R, A in memory).
void CopyFrame(MoviePlayer* player, const KitMovieFrame& frame)
{
    TextureRecord* record = TextureSlot_Record(player->textures[0]);
    if (record == nullptr || record->textureInUse == nullptr)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    auto* texels = static_cast<std::uint8_t*>(Texture_LockLevel0(record->textureInUse, 0, &width, &height, &pitch));
    if (texels == nullptr)
        return;
    const std::int32_t rows = frame.height < height ? frame.height : height;
    const std::int32_t columns = frame.width < width ? frame.width : width;
    for (std::int32_t y = 0; y < rows; ++y)
    {
        const std::uint8_t* from = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch;
        std::uint8_t* to = texels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::int32_t x = 0; x < columns; ++x)
        {
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
    Texture_UnlockLevel0(record->textureInUse);
    player->frameWidth = columns;
    player->frameHeight = rows;
}

void StopKit(MoviePlayer* player)
{
    KitMovie_Stop(player->movie);
}

// The movie from its file again, held paused until it is started.
void RestartFromFile(MoviePlayer* player)
{
    KitMovie_Pause(player->movie, true);
    KitMovie_StartFile(player->movie, player->fileName, nullptr);
}

} // namespace movie_player_cpp

void MoviePlayer_SetScreenSize(std::int32_t width, std::int32_t height)
{
    movie_player_cpp::g_screenWidth = width;
    movie_player_cpp::g_screenHeight = height;
}

void MoviePlayer_ScreenSize(std::int32_t* width, std::int32_t* height)
{
    std::int32_t w = movie_player_cpp::g_screenWidth;
    std::int32_t h = movie_player_cpp::g_screenHeight;
    if (w <= 0 || h <= 0)
    {
        const DeviceGlobals& device = Device_Globals();
        w = device.device != nullptr ? static_cast<std::int32_t>(device.presentParams.BackBufferWidth) : 0;
        h = device.device != nullptr ? static_cast<std::int32_t>(device.presentParams.BackBufferHeight) : 0;
        if (w <= 0 || h <= 0)
        {
            w = 1280;
            h = 720;
        }
    }
    *width = w;
    *height = h;
}

void MoviePlayer_Construct(MoviePlayer* player, const char* fileName, float width, float height)
{
    *player = MoviePlayer{};
    player->textures[0] = player->textures[1] = player->textures[2] = -1;
    player->volume = 1.0f;
    player->state = kMoviePlayerStarting;
    player->status = kKitMoviePreparing;
    player->fadeLevel = 1.0f;
    // The movie's sound is read from the movie file itself, not through the default file volume.
    KitVolume_SetDefaultName("");
    if (fileName != nullptr)
        std::snprintf(player->fileName, sizeof player->fileName, "%s", fileName);

    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    MoviePlayer_ScreenSize(&screenWidth, &screenHeight);
    player->sourceWidth = width != 0.0f ? static_cast<std::int32_t>(std::lround(width)) : screenWidth;
    player->sourceHeight = height != 0.0f ? static_cast<std::int32_t>(std::lround(height)) : screenHeight;
    if (player->sourceWidth == 640)
        player->flags |= kMovieFitScreen;
    if ((player->flags & kMovieFitScreen) != 0 && player->sourceWidth != screenWidth)
    {
        player->drawWidth = static_cast<float>(screenWidth);
        player->drawHeight = static_cast<float>(screenHeight);
    }
    else
    {
        player->drawWidth = player->sourceWidth == 1280 ? kMovieWideDrawWidth : static_cast<float>(player->sourceWidth);
        player->drawHeight = static_cast<float>(player->sourceHeight);
    }

    const KitMovieConfig config{1, movie_player_cpp::KitCallback, player->sourceWidth, player->sourceHeight, 5, 1};
    const std::size_t workSize = KitMovie_WorkSize(&config);
    player->work = workSize != 0 ? Mem_AllocAligned(workSize, 64) : nullptr;
    if (player->work == nullptr)
        return;
    if (movie_player_cpp::g_libraryUsers++ == 0)
        KitMovieLib_Init(kMovieLibraryFrameRate);
    player->movie = KitMovie_Create(player->work, workSize, &config);
    const char* error = nullptr;
    if (player->movie != nullptr)
    {
        KitMovie_Pause(player->movie, true);
        if (!KitMovie_StartFile(player->movie, player->fileName, &error))
        {
            // A file the kit cannot play at all would only restart for ever: the player has no
            // movie, as when its work area could not be had.
            std::fprintf(stderr, "MoviePlayer: \"%s\" cannot be played (%s)\n", player->fileName,
                         error != nullptr ? error : "unknown");
            KitMovie_Destroy(player->movie);
            player->movie = nullptr;
        }
    }
    if (player->movie == nullptr)
    {
        Mem_Free(player->work);
        player->work = nullptr;
        if (--movie_player_cpp::g_libraryUsers == 0)
            KitMovieLib_Finalize();
        KitVolume_SetDefaultName("VOL_AIX");
        return;
    }
    if ((player->flags & kMovieExternalTexture) == 0)
        player->textures[0] =
            TextureSlot_CreateWithPixels(-1, 0, static_cast<std::uint32_t>(player->sourceWidth),
                                         static_cast<std::uint32_t>(player->sourceHeight), kFormatA8R8G8B8, nullptr);
    player->fadeLevel = 1.0f;
    player->state = kMoviePlayerStarting;
}

MoviePlayer* MoviePlayer_Create(const char* fileName, float width, float height)
{
    auto* player = static_cast<MoviePlayer*>(Mem_AllocAligned(sizeof(MoviePlayer), 16));
    if (player == nullptr)
        return nullptr;
    new (player) MoviePlayer{};
    MoviePlayer_Construct(player, fileName, width, height);
    return player;
}

void MoviePlayer_Destroy(MoviePlayer* player)
{
    if (player == nullptr)
        return;
    if (player->work != nullptr)
    {
        movie_player_cpp::StopKit(player);
        movie_player_cpp::ReleaseTextures(player);
        KitMovie_Destroy(player->movie);
        player->movie = nullptr;
        Mem_Free(player->work);
        player->work = nullptr;
        if (--movie_player_cpp::g_libraryUsers == 0)
            KitMovieLib_Finalize();
        KitVolume_SetDefaultName("VOL_AIX");
    }
    Mem_Free(player);
}

bool MoviePlayer_IsValid(const MoviePlayer* player)
{
    return player != nullptr && player->movie != nullptr;
}

bool MoviePlayer_IsReady(MoviePlayer* player)
{
    if (player == nullptr || player->movie == nullptr)
        return false;
    if (player->state == kMoviePlayerReady)
        return true;
    return player->state == kMoviePlayerStopped && (player->flags & kMovieLoop) != 0 &&
           KitMovie_Status(player->movie) == kKitMoviePlaying;
}

std::int32_t MoviePlayer_StartWhenReady(MoviePlayer* player)
{
    if (!MoviePlayer_IsReady(player))
        return 0;
    MoviePlayer_Start(player);
    return 1;
}

void MoviePlayer_Start(MoviePlayer* player)
{
    if (player == nullptr || player->movie == nullptr)
        return;
    const bool looping = (player->flags & kMovieLoop) != 0;
    if (player->state != kMoviePlayerReady && !(player->state == kMoviePlayerStopped && looping))
        return;
    if ((player->flags & (kMoviePaused | kMovieResumeBlocked)) == 0)
        KitMovie_Pause(player->movie, false);
    player->flags &= ~(kMovieFadingOut | kMovieRestartPending);
    player->state = kMoviePlayerPlaying;
    player->skipFrames = 1;
}

void MoviePlayer_Pause(MoviePlayer* player, bool pause)
{
    if (player == nullptr || player->movie == nullptr)
        return;
    if (pause)
    {
        if ((player->flags & kMoviePaused) == 0)
        {
            player->flags |= kMoviePaused;
            KitMovie_Pause(player->movie, true);
        }
        return;
    }
    const bool wasPaused = (player->flags & kMoviePaused) != 0;
    if ((player->state == kMoviePlayerPlaying || player->state == kMoviePlayerStopped) &&
        (player->flags & kMovieResumeBlocked) == 0 && wasPaused)
        KitMovie_Pause(player->movie, false);
    player->flags &= ~kMoviePaused;
}

std::int32_t MoviePlayer_Stop(MoviePlayer* player)
{
    if (player == nullptr || player->movie == nullptr || player->state != kMoviePlayerPlaying)
        return 0;
    player->fadeLength = 0;
    player->fadeCounter = 0;
    player->fadeLevel = 1.0f;
    movie_player_cpp::StopKit(player);
    player->state = kMoviePlayerStopped;
    return 1;
}

void MoviePlayer_SetVolume(MoviePlayer* player, float volume)
{
    if (player != nullptr)
        player->volume = volume;
}

void MoviePlayer_FadeOut(MoviePlayer* player, std::int32_t updates)
{
    if (player == nullptr || player->state != kMoviePlayerPlaying || updates <= 0)
        return;
    player->fadeLength = updates;
    player->fadeCounter = updates;
    player->flags |= kMovieFadingOut;
}

void MoviePlayer_Update(MoviePlayer* player)
{
    if (player == nullptr || player->movie == nullptr)
        return;
    const auto started = movie_player_cpp::Clock::now();
    player->status = KitMovie_Status(player->movie);
    player->flags &= ~kMovieNoNewFrame;
    player->volume = movie_player_cpp::ConfiguredVolume();

    if (player->state == kMoviePlayerStarting)
    {
        if (player->status == kKitMoviePlaying)
            player->state = kMoviePlayerReady;
        else if (player->status == kKitMovieStopped)
            player->state = kMoviePlayerStopped;
    }
    if (player->state == kMoviePlayerReady && (player->flags & kMovieRestartPending) != 0)
        MoviePlayer_StartWhenReady(player);
    if (player->state == kMoviePlayerPlaying)
    {
        KitMovie_SetVolume(player->movie, Volume_ToKitUnits(player->volume));
        const auto locked = movie_player_cpp::Clock::now();
        player->lockMs = movie_player_cpp::Milliseconds(started, locked);
        KitMovieFrame frame{};
        if (KitMovie_GetFrame(player->movie, &frame))
        {
            player->frameCount += 1;
            if (player->skipFrames > 0)
                player->skipFrames -= 1;
            if ((player->flags & kMovieExternalTexture) == 0)
                movie_player_cpp::CopyFrame(player, frame);
            KitMovie_ReleaseFrame(player->movie);
        }
        else
            player->flags |= kMovieNoNewFrame;
        player->decodeMs = movie_player_cpp::Milliseconds(locked, movie_player_cpp::Clock::now());

        if ((player->flags & kMovieFadingOut) != 0 && !KitMovie_IsPaused(player->movie))
        {
            player->fadeCounter -= 1;
            if (player->fadeCounter <= 0)
            {
                player->flags &= ~kMovieFadingOut;
                player->fadeLevel = 0.0f;
                player->state = kMoviePlayerStopped;
                movie_player_cpp::StopKit(player);
            }
            else
                player->fadeLevel = static_cast<float>(player->fadeCounter) / static_cast<float>(player->fadeLength);
        }
        // A decoder error ends the frame fetch with status 4; the step below restarts the movie.
        player->status = KitMovie_Status(player->movie);
        if (player->status == kKitMovieEnded)
        {
            player->fadeLevel = 0.0f;
            movie_player_cpp::StopKit(player);
            player->flags &= ~kMovieFadingOut;
            player->state = kMoviePlayerStopped;
            if ((player->flags & kMovieLoop) != 0)
                movie_player_cpp::RestartFromFile(player);
        }
    }
    if (player->status == kKitMovieError)
    {
        movie_player_cpp::StopKit(player);
        movie_player_cpp::RestartFromFile(player);
        player->fadeLevel = 1.0f;
        player->flags &= ~(kMoviePaused | kMovieFadingOut);
        player->flags |= kMovieRestartPending;
        player->state = kMoviePlayerStarting;
    }
    player->updateMs = movie_player_cpp::Milliseconds(started, movie_player_cpp::Clock::now());
}

MovieQuad MoviePlayer_Quad(const MoviePlayer* player)
{
    MovieQuad quad{};
    quad.texture = -1;
    quad.colour = kMovieBlack;
    if (player == nullptr)
        return quad;
    quad.width = player->drawWidth;
    quad.height = player->drawHeight;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    MoviePlayer_ScreenSize(&screenWidth, &screenHeight);
    if (player->state == kMoviePlayerPlaying && player->skipFrames == 0 && player->textures[0] >= 0 &&
        player->frameWidth > 0)
    {
        const auto level = static_cast<std::uint32_t>(player->fadeLevel * 255.0f + 0.5f);
        quad.colour = 0xFF000000u | level * 0x010101u;
        quad.texture = player->textures[0];
        quad.u1 = static_cast<float>(player->frameWidth) / static_cast<float>(player->sourceWidth);
        quad.v1 = static_cast<float>(player->frameHeight) / static_cast<float>(player->sourceHeight);
    }
    if ((player->flags & (kMovieAtOrigin | kMovieFitScreen)) == 0)
    {
        quad.x = (static_cast<float>(screenWidth) - quad.width) * 0.5f;
        quad.y = (static_cast<float>(screenHeight) - quad.height) * 0.5f;
    }
    return quad;
}

void MoviePlayer_Draw(MoviePlayer* player, CmdList*)
{
    if (player == nullptr)
        return;
    const MovieQuad quad = MoviePlayer_Quad(player);
    // The black quad samples the white default texture (slot 0) in black.
    SpriteTexture texture{
        quad.texture >= 0 ? quad.texture : 0, quad.width, quad.height, {0.0f, 0.0f, quad.u1, quad.v1}};
    if (quad.texture < 0)
    {
        texture.rect[2] = 1.0f;
        texture.rect[3] = 1.0f;
    }
    SpritePoint corner{quad.x, quad.y, quad.colour};
    Sprite2D_Queue(&texture, &corner, movie_player_cpp::kMovieSpriteLayer, 0);
}
