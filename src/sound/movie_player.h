// The movie player: one movie of the media kit, its decoded frames uploaded into the player's
// texture and drawn as a full-screen or centred quad, its sound track played by the kit at the
// configured volume. The boot splash and the sequence manager's movie functions own players; while
// the sequence manager holds one, every game voice is silent.
//
//   MovieSystem_Acquire();                                  // the owner's use of the kit
//   MoviePlayer* p = MoviePlayer_Create("movie/logo.sfd", 1280, 720);
//   if (!MoviePlayer_IsValid(p)) ...                         // no work area, or the kit refused the file
//   ... every frame: MoviePlayer_Update(p); MoviePlayer_StartWhenReady(p); MoviePlayer_Draw(p, nullptr);
//   if (p->state == kMoviePlayerStopped) ...                 // ended, stopped or faded out
//   MoviePlayer_Destroy(p); MovieSystem_Release();
//
// States: 0 starting, 1 ready, 2 playing, 3 stopped. A decoder error (kit status 4) stops the movie
// and restarts it from its file: state 0 with a start pending, so it plays again once ready.
// Our kit decodes to one RGBA plane, so the player keeps one colour texture of the source size (the
// frame's rows are copied into its top-left corner and the quad samples the frame's part of it).
// Thread contract: main thread only (frame updates and draw-list building).
#pragma once

#include <cstddef>
#include <cstdint>

struct KitMovie;
struct CmdList;

// Player flags.
inline constexpr std::uint32_t kMoviePaused = 0x1;
inline constexpr std::uint32_t kMovieResumeBlocked = 0x2;
inline constexpr std::uint32_t kMovieFadingOut = 0x4;
inline constexpr std::uint32_t kMovieRestartPending = 0x10;
inline constexpr std::uint32_t kMovieExternalTexture = 0x20;
inline constexpr std::uint32_t kMovieAtOrigin = 0x40;
inline constexpr std::uint32_t kMovieLoop = 0x80;
inline constexpr std::uint32_t kMovieFitScreen = 0x100;
inline constexpr std::uint32_t kMovieNoNewFrame = 0x200;

enum MoviePlayerState : std::int32_t
{
    kMoviePlayerStarting = 0,
    kMoviePlayerReady = 1,
    kMoviePlayerPlaying = 2,
    kMoviePlayerStopped = 3,
};

// The frame rate the kit's movie library starts with.
inline constexpr float kMovieLibraryFrameRate = 59.94f;
// A 1280-wide source is drawn this wide (the 16:9 picture inside the 1280 frame).
inline constexpr float kMovieWideDrawWidth = 1152.0f;
inline constexpr std::uint32_t kMovieBlack = 0xFF000000u;

struct MoviePlayer
{
    void* work; // the kit's work area (null: construction failed, the player does nothing)
    KitMovie* movie;
    std::int32_t textures[3]; // [0] the frame's colour texture; or one external texture (flag 0x20)
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    float drawWidth;
    float drawHeight;
    std::uint32_t flags;
    std::int32_t fadeLength;
    std::int32_t fadeCounter;
    float fadeLevel;
    std::int32_t state;
    std::int32_t status; // the kit's status, copied each update
    char fileName[260];
    float lockMs;   // milliseconds locking the texture
    float decodeMs; // decoding and copying
    float updateMs; // the whole last update
    std::int32_t skipFrames;
    float volume;
    std::uint32_t frameCount; // frames copied since construction
    std::int32_t frameWidth;  // the last copied frame's size
    std::int32_t frameHeight;
};

// The screen the player fits and centres on: the back buffer's size (1280 x 720 until a device
// exists). Tests may set it; 0 restores the device's.
void MoviePlayer_SetScreenSize(std::int32_t width, std::int32_t height);
void MoviePlayer_ScreenSize(std::int32_t* width, std::int32_t* height);

// Null only when the record itself cannot be allocated. Width and height 0 take the screen's.
MoviePlayer* MoviePlayer_Create(const char* fileName, float width, float height);
void MoviePlayer_Construct(MoviePlayer* player, const char* fileName, float width, float height);
void MoviePlayer_Destroy(MoviePlayer* player);
// True when the player has its kit handle (a work area, and the kit accepted the file).
bool MoviePlayer_IsValid(const MoviePlayer* player);

void MoviePlayer_Update(MoviePlayer* player);
bool MoviePlayer_IsReady(MoviePlayer* player);
// Starts when ready: 1, else 0.
std::int32_t MoviePlayer_StartWhenReady(MoviePlayer* player);
void MoviePlayer_Start(MoviePlayer* player);
void MoviePlayer_Pause(MoviePlayer* player, bool pause);
// Only while playing: 1, else 0.
std::int32_t MoviePlayer_Stop(MoviePlayer* player);
void MoviePlayer_SetVolume(MoviePlayer* player, float volume);
// Starts a fade-out over `updates` updates (the movie stops at its end).
void MoviePlayer_FadeOut(MoviePlayer* player, std::int32_t updates);

// Where the quad lands: top-left corner and size in screen pixels.
struct MovieQuad
{
    float x, y, width, height;
    std::uint32_t colour;
    std::int32_t texture; // -1: the black quad
    float u1, v1;         // the frame's part of the texture
};
// The quad MoviePlayer_Draw queues.
MovieQuad MoviePlayer_Quad(const MoviePlayer* player);
// Queues the frame (playing, no frame to skip) or a black quad of the draw size in the 2D pass.
// The command list, when given, is the one the caller opened for the 2D bucket; the quad goes
// through the screen sprite queue either way.
void MoviePlayer_Draw(MoviePlayer* player, CmdList* list);
