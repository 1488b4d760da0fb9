#include "host/media/movie.h"

#include "host/media/audio_kit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

// A movie handle: the open file, its checked header, the decoding clock and the sound track.
struct KitMovie
{
    KitMovieConfig config;
    std::uint8_t* frameBuffer; // one frame of the configured size, inside the work area
    std::FILE* file;
    MovieHeader header;
    std::int32_t status;
    bool paused;
    bool frameHeld;
    bool soundStarted;
    double playedSeconds;
    double lastClock;
    std::uint32_t shownFrames; // frames handed out since the file started
    std::int32_t volumeUnits;
    std::vector<std::uint8_t> soundPcm; // the sound track's PCM, read when the file opens
    KitCueSheet* soundSheet;
    KitPlayer* soundPlayer;
};

namespace movie_cpp
{

std::int32_t g_useCount = 0;
bool g_started = false;
KitPlayerManager* g_audioOutput = nullptr;
bool g_libStarted = false;
float g_libFrameRate = 0.0f;
double (*g_clock)() = nullptr;

std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct MemoryImage
{
    const std::uint8_t* bytes;
    std::size_t size;
};

bool ReadMemory(void* context, std::uint64_t offset, void* out, std::size_t bytes)
{
    const auto* image = static_cast<const MemoryImage*>(context);
    if (offset > image->size || image->size - offset < bytes)
        return false;
    std::memcpy(out, image->bytes + offset, bytes);
    return true;
}

bool ReadFileAt(void* context, std::uint64_t offset, void* out, std::size_t bytes)
{
    auto* file = static_cast<std::FILE*>(context);
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, bytes, file) == bytes;
}

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Now()
{
    return g_clock != nullptr ? g_clock() : MonotonicSeconds();
}

float UnitsToLevel(std::int32_t units)
{
    if (units <= kKitMovieVolumeMin)
        return 0.0f;
    if (units >= 0)
        return 1.0f;
    return std::pow(10.0f, static_cast<float>(units) / 332.2f);
}

void StopSound(KitMovie* movie)
{
    if (movie->soundPlayer != nullptr)
    {
        KitPlayer_Stop(movie->soundPlayer, 1);
        KitPlayer_Release(movie->soundPlayer);
        movie->soundPlayer = nullptr;
    }
    if (movie->soundSheet != nullptr)
    {
        KitCueSheet_Destroy(movie->soundSheet);
        movie->soundSheet = nullptr;
    }
}

// The sound track as a one-cue sheet over the PCM read at open, played from its start.
void StartSound(KitMovie* movie)
{
    StopSound(movie);
    movie->soundStarted = true;
    if (g_audioOutput == nullptr || movie->config.audio == 0 || movie->soundPcm.empty())
        return;
    KitCueSheet* sheet = KitCueSheet_Create();
    if (sheet == nullptr)
        return;
    KitCue cue{};
    cue.id = 0;
    cue.channels = movie->header.audioChannels;
    cue.sampleRate = movie->header.audioRate;
    cue.frames = movie->header.audioFrames;
    cue.pcm = movie->soundPcm.data();
    sheet->cues.push_back(cue);
    sheet->loaded = true;
    KitPlayerManager_RegisterCueSheet(g_audioOutput, sheet);
    movie->soundSheet = sheet;
    movie->soundPlayer = KitPlayer_Create(g_audioOutput);
    if (movie->soundPlayer == nullptr || KitPlayer_SetCueById(movie->soundPlayer, sheet, 0) < 0)
    {
        StopSound(movie);
        return;
    }
    KitPlayer_SetVolume(movie->soundPlayer, UnitsToLevel(movie->volumeUnits));
    KitPlayer_Prepare(movie->soundPlayer);
}

void CloseFile(KitMovie* movie)
{
    StopSound(movie);
    if (movie->file != nullptr)
        std::fclose(movie->file);
    movie->file = nullptr;
    movie->frameHeld = false;
    movie->soundPcm.clear();
}

void Fail(KitMovie* movie)
{
    CloseFile(movie);
    movie->status = kKitMovieError;
    if (movie->config.callback != nullptr)
        movie->config.callback(movie, kKitMovieError);
}

// The clock: preparing becomes playing; while playing and not paused the movie time runs, and the
// movie ends once its last frame has had its time.
void RunClock(KitMovie* movie)
{
    const double now = Now();
    if (movie->status == kKitMoviePreparing)
    {
        movie->status = kKitMoviePlaying;
        movie->lastClock = now;
        return;
    }
    if (movie->status != kKitMoviePlaying)
        return;
    if (!movie->paused)
    {
        if (!movie->soundStarted)
            StartSound(movie);
        if (now > movie->lastClock)
            movie->playedSeconds += now - movie->lastClock;
    }
    movie->lastClock = now;
    const double length = static_cast<double>(movie->header.frameCount) / movie->header.framesPerSecond;
    if (movie->playedSeconds >= length && !movie->frameHeld)
    {
        movie->status = kKitMovieEnded;
        StopSound(movie);
    }
}

} // namespace movie_cpp

bool Movie_ReadHeaderFrom(MovieReadFn read, void* context, std::uint64_t size, MovieHeader* out, const char** error)
{
    const char* why = nullptr;
    std::uint8_t image[kMovieHeaderSize];
    if (read == nullptr || size < kMovieHeaderSize || !read(context, 0, image, kMovieHeaderSize))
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
                std::uint8_t track[kMovieAudioHeaderSize];
                if (at % 2 != 0 || at > size || size - at < kMovieAudioHeaderSize ||
                    !read(context, at, track, kMovieAudioHeaderSize))
                    why = "sound track outside the file";
                else if (movie_cpp::ReadU32(track) != kMovieAudioMagic)
                    why = "not a sound track (magic)";
                else
                {
                    header.audioChannels = movie_cpp::ReadU16(track + 4);
                    header.audioRate = movie_cpp::ReadU32(track + 8);
                    header.audioFrames = movie_cpp::ReadU32(track + 12);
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

bool Movie_ReadHeader(const std::uint8_t* image, std::size_t size, MovieHeader* out, const char** error)
{
    if (image == nullptr)
    {
        if (error != nullptr)
            *error = "shorter than a movie header";
        return false;
    }
    movie_cpp::MemoryImage memory{image, size};
    return Movie_ReadHeaderFrom(movie_cpp::ReadMemory, &memory, size, out, error);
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

void KitMovieLib_Init(float frameRate)
{
    movie_cpp::g_libStarted = true;
    movie_cpp::g_libFrameRate = frameRate;
}

void KitMovieLib_Finalize()
{
    movie_cpp::g_libStarted = false;
    movie_cpp::g_libFrameRate = 0.0f;
}

bool KitMovieLib_Started()
{
    return movie_cpp::g_libStarted;
}

float KitMovieLib_FrameRate()
{
    return movie_cpp::g_libFrameRate;
}

void KitMovieLib_SetClock(double (*clock)())
{
    movie_cpp::g_clock = clock;
}

std::size_t KitMovie_WorkSize(const KitMovieConfig* config)
{
    if (config == nullptr || config->width <= 0 || config->height <= 0 ||
        config->width > static_cast<std::int32_t>(kMovieMaxSide) ||
        config->height > static_cast<std::int32_t>(kMovieMaxSide))
        return 0;
    const std::size_t record = (sizeof(KitMovie) + 63) & ~static_cast<std::size_t>(63);
    return record + static_cast<std::size_t>(config->width) * static_cast<std::size_t>(config->height) * 4u;
}

KitMovie* KitMovie_Create(void* work, std::size_t size, const KitMovieConfig* config)
{
    const std::size_t need = KitMovie_WorkSize(config);
    if (!movie_cpp::g_libStarted || work == nullptr || need == 0 || size < need ||
        reinterpret_cast<std::uintptr_t>(work) % alignof(KitMovie) != 0)
        return nullptr;
    auto* movie = new (work) KitMovie{};
    movie->config = *config;
    movie->frameBuffer = static_cast<std::uint8_t*>(work) + ((sizeof(KitMovie) + 63) & ~static_cast<std::size_t>(63));
    movie->status = kKitMovieStopped;
    return movie;
}

void KitMovie_Destroy(KitMovie* movie)
{
    if (movie == nullptr)
        return;
    movie_cpp::CloseFile(movie);
    movie->~KitMovie();
}

bool KitMovie_StartFile(KitMovie* movie, const char* path, const char** error)
{
    if (movie == nullptr)
        return false;
    movie_cpp::CloseFile(movie);
    movie->playedSeconds = 0.0;
    movie->shownFrames = 0;
    movie->soundStarted = false;
    movie->header = MovieHeader{};
    const char* why = nullptr;
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    std::uint64_t size = 0;
    // Unbuffered: frames are large whole reads, and a read must see the file as it is now.
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IONBF, 0);
    if (file == nullptr)
        why = "the file cannot be read";
    else if (fseeko(file, 0, SEEK_END) != 0 || ftello(file) < 0)
        why = "the file cannot be read";
    else
    {
        size = static_cast<std::uint64_t>(ftello(file));
        MovieHeader header{};
        if (!Movie_ReadHeaderFrom(movie_cpp::ReadFileAt, file, size, &header, &why))
        {
        }
        else if (header.width > static_cast<std::uint32_t>(movie->config.width) ||
                 header.height > static_cast<std::uint32_t>(movie->config.height))
            why = "the movie is larger than the handle's frame";
        else
        {
            movie->header = header;
            if (header.audioOffset != 0 && header.audioFrames > 0)
            {
                movie->soundPcm.resize(static_cast<std::size_t>(header.audioFrames) * header.audioChannels * 2u);
                if (!movie_cpp::ReadFileAt(file, header.audioOffset + kMovieAudioHeaderSize, movie->soundPcm.data(),
                                           movie->soundPcm.size()))
                    why = "the sound track cannot be read";
            }
        }
    }
    movie->file = file;
    if (error != nullptr)
        *error = why;
    if (why != nullptr)
    {
        movie_cpp::Fail(movie);
        return false;
    }
    movie->status = kKitMoviePreparing;
    return true;
}

void KitMovie_Stop(KitMovie* movie)
{
    if (movie == nullptr)
        return;
    movie_cpp::CloseFile(movie);
    movie->status = kKitMovieStopped;
}

void KitMovie_Pause(KitMovie* movie, bool pause)
{
    if (movie == nullptr || movie->paused == pause)
        return;
    // The time paused does not count: the clock restarts from now.
    movie->lastClock = movie_cpp::Now();
    movie->paused = pause;
    if (movie->soundPlayer != nullptr)
        KitPlayer_Pause(movie->soundPlayer, pause);
}

bool KitMovie_IsPaused(const KitMovie* movie)
{
    return movie != nullptr && movie->paused;
}

std::int32_t KitMovie_Status(KitMovie* movie)
{
    if (movie == nullptr)
        return kKitMovieStopped;
    movie_cpp::RunClock(movie);
    return movie->status;
}

void KitMovie_SetVolume(KitMovie* movie, std::int32_t units)
{
    if (movie == nullptr)
        return;
    movie->volumeUnits = units;
    if (movie->soundPlayer != nullptr)
        KitPlayer_SetVolume(movie->soundPlayer, movie_cpp::UnitsToLevel(units));
}

std::int32_t KitMovie_Volume(const KitMovie* movie)
{
    return movie != nullptr ? movie->volumeUnits : 0;
}

bool KitMovie_GetFrame(KitMovie* movie, KitMovieFrame* frame)
{
    if (movie == nullptr || frame == nullptr || movie->frameHeld)
        return false;
    movie_cpp::RunClock(movie);
    if (movie->status != kKitMoviePlaying || movie->file == nullptr)
        return false;
    const MovieHeader& header = movie->header;
    double due = movie->playedSeconds * header.framesPerSecond;
    if (due > header.frameCount - 1)
        due = header.frameCount - 1;
    const auto index = static_cast<std::uint32_t>(due);
    // Each frame is handed out once; the first one as soon as the movie plays.
    if (movie->shownFrames > 0 && index < movie->shownFrames)
        return false;
    const std::uint64_t offset = header.dataOffset + header.frameBytes * index;
    if (!movie_cpp::ReadFileAt(movie->file, offset, movie->frameBuffer, static_cast<std::size_t>(header.frameBytes)))
    {
        // The file changed under the decoder: the owner restarts it.
        movie_cpp::Fail(movie);
        return false;
    }
    movie->shownFrames = index + 1;
    movie->frameHeld = true;
    frame->pixels = movie->frameBuffer;
    frame->width = static_cast<std::int32_t>(header.width);
    frame->height = static_cast<std::int32_t>(header.height);
    frame->pitch = static_cast<std::int32_t>(header.width * 4u);
    frame->index = index;
    return true;
}

void KitMovie_ReleaseFrame(KitMovie* movie)
{
    if (movie != nullptr)
        movie->frameHeld = false;
}

const MovieHeader* KitMovie_Header(const KitMovie* movie)
{
    return movie != nullptr && movie->header.frameCount != 0 ? &movie->header : nullptr;
}

KitPlayer* KitMovie_SoundPlayer(const KitMovie* movie)
{
    return movie != nullptr ? movie->soundPlayer : nullptr;
}

void MovieSystem_SetAudioOutput(KitPlayerManager* manager)
{
    movie_cpp::g_audioOutput = manager;
}

KitPlayerManager* MovieSystem_AudioOutput()
{
    return movie_cpp::g_audioOutput;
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
