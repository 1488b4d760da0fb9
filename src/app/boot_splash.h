// The boot splash sequence: the logo images that fade in from black, hold and fade out, and the logo
// movies, played one after another while the scene "boot" loads the services. The items are processes
// kept in the boot scene's pointer array in playing order; Splash_Step runs them each frame and says
// whether every one has finished.
//
//   Array<SplashItem*> items{};
//   Splash_Build(&items, GameOptions_Get().regionCode);   // region 0: four items, others: three
//   ... every frame: bool done = Splash_Step(&items) != 0;   // clears and may set BootMoviePlaying
//   Splash_Destroy(&items);                                 // the boot scene's destructor
//
// Images time themselves on game time (totalTicks, 1/3000 s): fade-in, hold, fade-out, 2 x fade + hold
// in all. A movie item plays "movie/<name>.sfd" through a movie player (sound/movie_player.h),
// drawn each frame; one that cannot be opened finishes at once. An empty entry (an item whose allocation failed) is
// skipped and counts as done. Thread contract: main thread.
#pragma once

#include "core/grow_array.h"
#include "core/process_list.h"

#include <cstdint>

struct MoviePlayer;

// A logo movie is open this frame: the boot scene holds back its loading work, the loader its budget.
extern bool BootMoviePlaying;

inline constexpr std::uint16_t kSplashMovieRow = 0xFFFF;
inline constexpr std::uint16_t kSplashBackgroundSort = 0x8001;
inline constexpr std::uint16_t kSplashPictureSort = 0x8000;
inline constexpr float kScreen2DWidth = 1280.0f;
inline constexpr float kScreen2DHeight = 720.0f;

struct SplashRow
{
    std::uint16_t texture; // built-in texture index, kSplashMovieRow for a movie
    std::uint8_t a;        // image: fade seconds; movie: name index
    std::uint8_t b;        // image: hold seconds
    std::uint16_t width;
    std::uint16_t height;
};
static_assert(sizeof(SplashRow) == 8, "splash rows are 8 bytes");

// The movie names by index: 0 "logo_brel_studio", 1 "hd_orvo_logo_us1012".
const char* Splash_MovieName(std::uint32_t index);
// The rows for a region code (0: four rows; any other: three); `count` receives their number.
const SplashRow* Splash_Table(std::uint32_t regionCode, std::uint32_t* count);

class SplashItem : public Process
{
public:
    std::int32_t done = 0;
    std::int32_t state = 0;
};

class SplashImage final : public SplashItem
{
public:
    void Update(std::uintptr_t argument) override;

    std::uint32_t startTick = 0;
    std::int32_t texture = -1;
    std::int32_t builtinIndex = -1; // the built-in texture's number (the log names it)
    float fade = 0.0f;
    float hold = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::uint32_t lastColour = 0; // the tint queued last (tests and the log read it)
};

class SplashMovie final : public SplashItem
{
public:
    // Closes a movie still open and gives back the kit's use.
    ~SplashMovie() override;
    void Update(std::uintptr_t argument) override;

    MoviePlayer* player = nullptr;
    char path[260] = {};
};

// Appends the region's items (from the heap "RELOCATABLE"); a failed allocation appends an empty entry.
void Splash_Build(Array<SplashItem*>* items, std::uint32_t regionCode);
// Clears BootMoviePlaying, runs each item in order until the first one not done; 1 when all are.
std::int32_t Splash_Step(Array<SplashItem*>* items);
// Deletes every item and frees the array.
void Splash_Destroy(Array<SplashItem*>* items);
// Brightness 0..255 of an image `elapsed` ticks into its run.
std::uint32_t Splash_Brightness(std::uint32_t elapsed, std::uint32_t fadeTicks, std::uint32_t holdTicks);
