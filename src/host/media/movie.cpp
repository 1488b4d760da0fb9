#include "host/media/movie.h"

#include "host/media/audio_kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace movie_cpp
{

std::int32_t g_useCount = 0;
bool g_started = false;
KitPlayerManager* g_audioOutput = nullptr;

void StopSound(MoviePlayer* player)
{
    if (player->audioPlayer != nullptr)
    {
        KitPlayer_Stop(player->audioPlayer, 1);
        KitPlayer_Release(player->audioPlayer);
        player->audioPlayer = nullptr;
    }
    if (player->audioTrack != nullptr)
    {
        KitCueSheet_Destroy(player->audioTrack);
        player->audioTrack = nullptr;
    }
}

// The sound track as a one-cue sheet over the movie's image, played from its start.
void StartSound(MoviePlayer* player)
{
    StopSound(player);
    if (g_audioOutput == nullptr || player->header.audioOffset == 0)
        return;
    KitCueSheet* track = KitCueSheet_Create();
    KitCue cue{};
    cue.id = 0;
    cue.channels = player->header.audioChannels;
    cue.sampleRate = player->header.audioRate;
    cue.frames = player->header.audioFrames;
    cue.pcm = player->image + player->header.audioOffset + kMovieAudioHeaderSize;
    track->cues.push_back(cue);
    track->loaded = true;
    KitPlayerManager_RegisterCueSheet(g_audioOutput, track);
    player->audioTrack = track;
    player->audioPlayer = KitPlayer_Create(g_audioOutput);
    if (player->audioPlayer == nullptr || KitPlayer_SetCueById(player->audioPlayer, track, 0) < 0)
    {
        StopSound(player);
        return;
    }
    KitPlayer_SetVolume(player->audioPlayer, player->volume);
    KitPlayer_Prepare(player->audioPlayer);
}

std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The whole file, or null (with its size 0) when it cannot be read.
std::uint8_t* ReadFile(const char* path, std::size_t* size)
{
    *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    std::uint8_t* data = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long length = std::ftell(file);
        if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0)
        {
            data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length)));
            if (data != nullptr &&
                std::fread(data, 1, static_cast<std::size_t>(length), file) != static_cast<std::size_t>(length))
            {
                std::free(data);
                data = nullptr;
            }
            if (data != nullptr)
                *size = static_cast<std::size_t>(length);
        }
    }
    std::fclose(file);
    return data;
}

} // namespace movie_cpp

bool Movie_ReadHeader(const std::uint8_t* image, std::size_t size, MovieHeader* out, const char** error)
{
    const char* why = nullptr;
    if (image == nullptr || size < kMovieHeaderSize)
        why = "shorter than a movie header";
    else if (movie_cpp::ReadU32(image) != kMovieMagic)
        why = "not a movie (magic)";
    else if (movie_cpp::ReadU16(image + 4) != kMovieVersion)
        why = "unknown movie version";
    else if (movie_cpp::ReadU16(image + 6) != kMovieHeaderSize)
        why = "unknown header size";
    if (why == nullptr)
    {
        MovieHeader header{};
        header.width = movie_cpp::ReadU16(image + 8);
        header.height = movie_cpp::ReadU16(image + 10);
        header.frameCount = movie_cpp::ReadU32(image + 12);
        header.framesPerSecond = movie_cpp::ReadU32(image + 16);
        const std::uint32_t format = movie_cpp::ReadU32(image + 20);
        header.dataOffset = movie_cpp::ReadU32(image + 24);
        header.frameBytes = static_cast<std::uint64_t>(header.width) * header.height * 4u;
        if (header.width == 0 || header.height == 0 || header.width > kMovieMaxSide || header.height > kMovieMaxSide)
            why = "frame size outside 1..2048";
        else if (header.frameCount == 0 || header.frameCount > kMovieMaxFrames)
            why = "frame count outside 1..100000";
        else if (header.framesPerSecond == 0 || header.framesPerSecond > kMovieMaxRate)
            why = "frame rate outside 1..240";
        else if (format != kMoviePixelRgba8)
            why = "unknown pixel format";
        else if (header.dataOffset < kMovieHeaderSize || header.dataOffset > size)
            why = "frame data outside the file";
        else if (header.frameBytes * header.frameCount > size - header.dataOffset)
            why = "frames run past the end of the file";
        else
        {
            header.audioOffset = movie_cpp::ReadU32(image + 28);
            if (header.audioOffset != 0)
            {
                const std::uint64_t at = header.audioOffset;
                if (at % 2 != 0 || at > size || size - at < kMovieAudioHeaderSize)
                    why = "sound track outside the file";
                else if (movie_cpp::ReadU32(image + at) != kMovieAudioMagic)
                    why = "not a sound track (magic)";
                else
                {
                    header.audioChannels = movie_cpp::ReadU16(image + at + 4);
                    header.audioRate = movie_cpp::ReadU32(image + at + 8);
                    header.audioFrames = movie_cpp::ReadU32(image + at + 12);
                    if (header.audioChannels != 1 && header.audioChannels != 2)
                        why = "sound track with a channel count other than 1 or 2";
                    else if (header.audioRate < 8000 || header.audioRate > 96000)
                        why = "sound track rate outside 8000..96000";
                    else if (static_cast<std::uint64_t>(header.audioFrames) * header.audioChannels * 2 >
                             size - at - kMovieAudioHeaderSize)
                        why = "sound track runs past the end of the file";
                }
            }
            if (why == nullptr && out != nullptr)
                *out = header;
        }
    }
    if (error != nullptr)
        *error = why;
    return why == nullptr;
}

const std::uint8_t* Movie_FramePixels(const std::uint8_t* image, std::size_t size, const MovieHeader& header,
                                      std::uint32_t index)
{
    if (image == nullptr || index >= header.frameCount)
        return nullptr;
    const std::uint64_t offset = header.dataOffset + header.frameBytes * index;
    if (offset + header.frameBytes > size)
        return nullptr;
    return image + offset;
}

void MovieSystem_Acquire()
{
    if (movie_cpp::g_useCount == 0)
        movie_cpp::g_started = true;
    movie_cpp::g_useCount += 1;
}

void MovieSystem_Release()
{
    if (movie_cpp::g_useCount > 0)
        movie_cpp::g_useCount -= 1;
    if (movie_cpp::g_useCount == 0)
        movie_cpp::g_started = false;
}

std::int32_t MovieSystem_UseCount()
{
    return movie_cpp::g_useCount;
}

bool MovieSystem_Started()
{
    return movie_cpp::g_started;
}

MoviePlayer* MoviePlayer_Create(const char* path, std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    auto* player = new (std::nothrow) MoviePlayer{};
    if (player == nullptr)
        return nullptr;
    player->state = kMovieOpening;
    player->volume = 1.0f;
    player->frameWidth = frameWidth;
    player->frameHeight = frameHeight;
    player->image = path != nullptr ? movie_cpp::ReadFile(path, &player->imageSize) : nullptr;
    if (player->image == nullptr)
    {
        player->error = "the file cannot be read";
        return player;
    }
    if (!Movie_ReadHeader(player->image, player->imageSize, &player->header, &player->error))
    {
        std::free(player->image);
        player->image = nullptr;
        player->imageSize = 0;
        return player;
    }
    player->valid = 1;
    return player;
}

void MoviePlayer_Destroy(MoviePlayer* player)
{
    if (player == nullptr)
        return;
    movie_cpp::StopSound(player);
    std::free(player->image);
    delete player;
}

void MoviePlayer_Update(MoviePlayer* player, float seconds)
{
    if (player == nullptr || player->valid == 0)
        return;
    if (player->state == kMovieOpening)
    {
        player->state = kMoviePrepared;
        return;
    }
    if (player->state != kMoviePlaying)
        return;
    if (seconds > 0.0f)
        player->playedSeconds += seconds;
    const double frame = player->playedSeconds * player->header.framesPerSecond;
    if (frame >= player->header.frameCount)
    {
        player->currentFrame = player->header.frameCount - 1;
        player->state = kMovieFinished;
        movie_cpp::StopSound(player);
        return;
    }
    player->currentFrame = static_cast<std::uint32_t>(frame);
}

std::int32_t MoviePlayer_State(const MoviePlayer* player)
{
    return player != nullptr ? player->state : kMovieFinished;
}

void MoviePlayer_Start(MoviePlayer* player)
{
    if (player == nullptr || player->state != kMoviePrepared)
        return;
    player->state = kMoviePlaying;
    player->playedSeconds = 0.0;
    player->currentFrame = 0;
    movie_cpp::StartSound(player);
}

void MoviePlayer_Stop(MoviePlayer* player)
{
    if (player != nullptr && (player->state == kMoviePrepared || player->state == kMoviePlaying))
    {
        player->state = kMovieFinished;
        movie_cpp::StopSound(player);
    }
}

void MovieSystem_SetAudioOutput(KitPlayerManager* manager)
{
    movie_cpp::g_audioOutput = manager;
}

KitPlayerManager* MovieSystem_AudioOutput()
{
    return movie_cpp::g_audioOutput;
}

void MoviePlayer_SetVolume(MoviePlayer* player, float volume)
{
    if (player == nullptr)
        return;
    player->volume = volume;
    if (player->audioPlayer != nullptr)
        KitPlayer_SetVolume(player->audioPlayer, volume);
}

const std::uint8_t* MoviePlayer_Frame(const MoviePlayer* player, std::uint32_t* width, std::uint32_t* height)
{
    if (player == nullptr || player->valid == 0 || player->state < kMoviePlaying)
        return nullptr;
    if (width != nullptr)
        *width = player->header.width;
    if (height != nullptr)
        *height = player->header.height;
    return Movie_FramePixels(player->image, player->imageSize, player->header, player->currentFrame);
}
