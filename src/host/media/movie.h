// The movie kit of the media middleware: logo and story movies in the kit's own container, opened by
// path, decoded on the player's clock and handed out frame by frame as RGBA pixels for the caller to
// draw. Files are written by tools/movie (halvane-movie) and the demo builder.
//
//   MovieSystem_Acquire();                                   // first use starts the kit
//   MoviePlayer* p = MoviePlayer_Create("/game/movie/logo.sfd", 1280, 720);
//   if (p != nullptr && p->valid) ... else the file is missing or damaged (p->error says why)
//   MoviePlayer_Update(p, dt);          // state 0 opening -> 1 prepared
//   MoviePlayer_Start(p);               // 2 playing, until the last frame has shown: 3 finished
//   const std::uint8_t* rgba = MoviePlayer_Frame(p, &width, &height);
//   MoviePlayer_Destroy(p);
//   MovieSystem_Release();                                   // the last use finalises the kit
//
// The container ("HMOV", little-endian): a 32-byte header {magic "HMOV", version u16 = 1, header size
// u16 = 32, width u16, height u16, frame count u32, frames per second u32, pixel format u32 (4 = RGBA8),
// data offset u32, audio offset u32 (0: no sound)}, then frame count frames of width x height x 4 bytes
// from the data offset. The sound track, at an even audio offset: {magic "HAUD", channels u16 (1 or 2),
// reserved u16, sample rate u32 (8000..96000), frame count u32}, then the 16-bit PCM frames. While an
// audio output is set (the sound manager sets its player manager), a playing movie's track is mixed
// with the game's sound. The header is checked against the file (sizes 1..2048, 1..100000 frames at 1..240 per second,
// every frame inside the file) before any frame is read.
// Thread contract: main thread (players and the kit's use count are not locked).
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

struct KitPlayerManager;
struct KitPlayer;
struct KitCueSheet;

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
// The pixels of frame `index` (RGBA8, width x height) inside a checked image; null outside.
const std::uint8_t* Movie_FramePixels(const std::uint8_t* image, std::size_t size, const MovieHeader& header,
                                      std::uint32_t index);

enum MoviePlayerState : std::int32_t
{
    kMovieOpening = 0,
    kMoviePrepared = 1,
    kMoviePlaying = 2,
    kMovieFinished = 3,
};

struct MoviePlayer
{
    std::int32_t state;
    std::int32_t valid;                    // non-zero when the file opened and its header is sound
    const char* error;                     // why it is not valid (static text)
    std::uint32_t frameWidth, frameHeight; // the frame the caller draws into
    MovieHeader header;
    std::uint8_t* image;
    std::size_t imageSize;
    double playedSeconds;
    std::uint32_t currentFrame;
    KitCueSheet* audioTrack; // the sound track as a one-cue sheet, while it plays
    KitPlayer* audioPlayer;
    float volume; // linear, 1.0 full
};

// The player manager that movie sound tracks play on (null: movies are silent).
void MovieSystem_SetAudioOutput(KitPlayerManager* manager);
KitPlayerManager* MovieSystem_AudioOutput();
// The linear volume of the movie's sound (applied at once while it plays).
void MoviePlayer_SetVolume(MoviePlayer* player, float volume);

// Raises the kit's use count; the first use starts it.
void MovieSystem_Acquire();
// Lowers the use count (not below 0); at 0 the kit is finalised.
void MovieSystem_Release();
std::int32_t MovieSystem_UseCount();
bool MovieSystem_Started();

// A player for the file; null only when memory runs out. An unreadable or damaged file gives a player
// whose `valid` is 0 (it never prepares).
MoviePlayer* MoviePlayer_Create(const char* path, std::uint32_t frameWidth, std::uint32_t frameHeight);
void MoviePlayer_Destroy(MoviePlayer* player);
// Decoding: opening becomes prepared; while playing the clock advances by `seconds` and the player
// finishes once every frame has had its time.
void MoviePlayer_Update(MoviePlayer* player, float seconds);
std::int32_t MoviePlayer_State(const MoviePlayer* player);
// From prepared: playing from the first frame.
void MoviePlayer_Start(MoviePlayer* player);
// Playing or prepared: finished.
void MoviePlayer_Stop(MoviePlayer* player);
// The current frame's pixels (RGBA8) and size; null while no frame can be shown.
const std::uint8_t* MoviePlayer_Frame(const MoviePlayer* player, std::uint32_t* width, std::uint32_t* height);
