// The movie kit of the media middleware: logo and story movies in the kit's own container. A movie
// handle lives in a work area its owner allocates; it is given a file, decodes on the kit's clock
// and hands out frames (RGBA8 rows) one at a time; its sound track plays on the kit's player manager.
// Files are written by tools/movie (halvane-movie) and the demo builder.
//
//   MovieSystem_Acquire();                                   // a user of the kit (boot, sequences)
//   KitMovieLib_Init(59.94f);                                // the first handle's owner
//   KitMovieConfig config{1, nullptr, 1280, 720, 5, 1};
//   void* work = malloc(KitMovie_WorkSize(&config));
//   KitMovie* m = KitMovie_Create(work, size, &config);
//   KitMovie_Pause(m, true);
//   KitMovie_StartFile(m, "movie/logo.sfd", &error);         // status 1, then 2 once the header is decoded
//   KitMovie_Pause(m, false);                                // the clock runs; the sound starts
//   KitMovieFrame frame; if (KitMovie_GetFrame(m, &frame)) { ...copy rows...; KitMovie_ReleaseFrame(m); }
//   KitMovie_Status(m);                                      // 3 once every frame has had its time
//   KitMovie_Destroy(m); free(work); KitMovieLib_Finalize(); MovieSystem_Release();
//
// Statuses: 0 stopped, 1 preparing, 2 playing (also while paused), 3 ended, 4 decoder error (a file
// that cannot be read or checked, or a frame that can no longer be read: the owner restarts it).
// Frames are read from the file as they are shown, so a movie never sits in memory whole.
//
// The container ("HMOV", little-endian): a 32-byte header {magic "HMOV", version u16 = 1, header size
// u16 = 32, width u16, height u16, frame count u32, frames per second u32, pixel format u32 (4 = RGBA8),
// data offset u32, audio offset u32 (0: no sound)}, then frame count frames of width x height x 4 bytes
// from the data offset. The sound track, at an even audio offset: {magic "HAUD", channels u16 (1 or 2),
// reserved u16, sample rate u32 (8000..96000), frame count u32}, then the 16-bit PCM frames. While an
// audio output is set (the sound manager sets its player manager), a playing movie's track is mixed
// with the game's sound. The header is checked against the file (sizes 1..2048, 1..100000 frames at 1..240 per second,
// every frame inside the file) before any frame is read.
// Thread contract: main thread (handles, the library count and the kit's use count are not locked).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kMovieMagic = 0x564F4D48u; // "HMOV"
inline constexpr std::uint16_t kMovieVersion = 1;
inline constexpr std::uint16_t kMovieHeaderSize = 32;
inline constexpr std::uint32_t kMoviePixelRgba8 = 4;
inline constexpr std::uint32_t kMovieMaxSide = 2048;
inline constexpr std::uint32_t kMovieMaxFrames = 100000;
inline constexpr std::uint32_t kMovieMaxRate = 240;
inline constexpr std::uint32_t kMovieAudioMagic = 0x44554148u; // "HAUD"
inline constexpr std::uint32_t kMovieAudioHeaderSize = 16;

struct MovieHeader
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frameCount;
    std::uint32_t framesPerSecond;
    std::uint32_t dataOffset;
    std::uint64_t frameBytes;
    std::uint32_t audioOffset; // 0: no sound track
    std::uint16_t audioChannels;
    std::uint32_t audioRate;
    std::uint32_t audioFrames;
};

// Reads and checks the header of a whole file image. False, with a reason, when the image is not a
// movie this kit can play.
bool Movie_ReadHeader(const std::uint8_t* image, std::size_t size, MovieHeader* out, const char** error);
// The same over a file of `size` bytes read through `read` (true when `bytes` bytes at `offset` were
// read into `out`), so a file is checked without being read whole.
using MovieReadFn = bool (*)(void* context, std::uint64_t offset, void* out, std::size_t bytes);
bool Movie_ReadHeaderFrom(MovieReadFn read, void* context, std::uint64_t size, MovieHeader* out, const char** error);
// The pixels of frame `index` (RGBA8, width x height) inside a checked image; null outside.
const std::uint8_t* Movie_FramePixels(const std::uint8_t* image, std::size_t size, const MovieHeader& header,
                                      std::uint32_t index);

inline constexpr std::int32_t kKitMovieStopped = 0;
inline constexpr std::int32_t kKitMoviePreparing = 1;
inline constexpr std::int32_t kKitMoviePlaying = 2;
inline constexpr std::int32_t kKitMovieEnded = 3;
inline constexpr std::int32_t kKitMovieError = 4;
// Kit volume units at or below this are silence.
inline constexpr std::int32_t kKitMovieVolumeMin = -960;

using KitMovieCallback = void (*)(void* context, std::int32_t event);

// A handle's configuration: the largest frame it decodes and its buffering.
struct KitMovieConfig
{
    std::int32_t mode;
    KitMovieCallback callback; // told of errors (event = the status); may be null
    std::int32_t width;
    std::int32_t height;
    std::int32_t buffers;
    std::int32_t audio; // non-zero: play the sound track
};

// One decoded frame, valid until KitMovie_ReleaseFrame.
struct KitMovieFrame
{
    const std::uint8_t* pixels; // RGBA8 rows
    std::int32_t width;
    std::int32_t height;
    std::int32_t pitch; // bytes from one row to the next
    std::uint32_t index;
};

struct KitMovie;
struct KitPlayerManager;

// The movie library: the first Init starts it with the display's frame rate; Finalize ends it.
void KitMovieLib_Init(float frameRate);
void KitMovieLib_Finalize();
bool KitMovieLib_Started();
float KitMovieLib_FrameRate();
// The kit's clock in seconds (monotonic by default; tests set their own, null restores it).
void KitMovieLib_SetClock(double (*clock)());

// The player manager that movie sound tracks play on (null: movies are silent).
void MovieSystem_SetAudioOutput(KitPlayerManager* manager);
KitPlayerManager* MovieSystem_AudioOutput();

// Bytes of work area a handle of the configuration needs (its record and one frame).
std::size_t KitMovie_WorkSize(const KitMovieConfig* config);
// A handle built inside `work`; null when the library is not started, the configuration is bad or
// the area is smaller than KitMovie_WorkSize. Status stopped.
KitMovie* KitMovie_Create(void* work, std::size_t size, const KitMovieConfig* config);
// Stops the movie and closes its file; the work area stays the owner's.
void KitMovie_Destroy(KitMovie* movie);
// Opens and checks the file and starts preparing it (status 1), from the first frame. False, with
// status 4 and a reason, when the file cannot be read, is not a movie or is larger than the handle.
bool KitMovie_StartFile(KitMovie* movie, const char* path, const char** error);
// Stops decoding and the sound; closes the file (status 0).
void KitMovie_Stop(KitMovie* movie);
void KitMovie_Pause(KitMovie* movie, bool pause);
bool KitMovie_IsPaused(const KitMovie* movie);
// Runs the kit's clock and gives the status.
std::int32_t KitMovie_Status(KitMovie* movie);
// The sound track's volume in kit units (0 full, kKitMovieVolumeMin and below silent).
void KitMovie_SetVolume(KitMovie* movie, std::int32_t units);
std::int32_t KitMovie_Volume(const KitMovie* movie);
// The frame due on the kit's clock when it is one not handed out yet; false otherwise (and when
// not playing). A frame that cannot be read sets status 4.
bool KitMovie_GetFrame(KitMovie* movie, KitMovieFrame* frame);
void KitMovie_ReleaseFrame(KitMovie* movie);
// The open file's header (null when none is open).
const MovieHeader* KitMovie_Header(const KitMovie* movie);
// The player of the sound track while it plays (tests look at it), else null.
struct KitPlayer;
KitPlayer* KitMovie_SoundPlayer(const KitMovie* movie);

// The users of the movie kit (boot scenes, sequences): the first Acquire starts it, the last
// Release ends it; a Release at 0 stays at 0.
void MovieSystem_Acquire();
void MovieSystem_Release();
std::int32_t MovieSystem_UseCount();
bool MovieSystem_Started();
