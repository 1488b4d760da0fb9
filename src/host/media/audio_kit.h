// The sound side of the media middleware kit: cue sheets of 16-bit PCM cues with per-cue texts,
// loop flags and named controls; a software renderer that mixes into six 48 kHz channels; a player
// manager of 128 players with volume, 3D level, pan, pitch, priority and control values; binders of
// the kit's archives and loose files; named file volumes. Files are written by tools/sound
// (halvane-sound) and the demo builder.
//
//   KitRenderer* r = KitRenderer_Create(48000.0f, 6);
//   KitPlayerManager* m = KitPlayerManager_Create(r, 128);
//   KitCueSheet* sheet = KitCueSheet_Create();
//   if (KitCueSheet_Load(sheet, image, size, &error)) KitPlayerManager_RegisterCueSheet(m, sheet);
//   KitPlayer* p = KitPlayer_Create(m);
//   KitPlayer_SetCueById(p, sheet, 3); KitPlayer_Prepare(p);      // status 2 (playing)
//   KitRenderer_Mix(r, channels, 512);                             // six float buffers, added to
//
// Cue sheet ("HCSB", little-endian): header {magic u32, version u16 = 1, cue count u16, cue table
// offset u32, image size u32}, then cue count records of 40 bytes {cue id u16, flags u16 (1 loops),
// channels u16 (1 or 2), control count u16 (at most 16), sample rate u32 (8000..96000), text offset
// u32, text bytes u32, PCM offset u32, PCM bytes u32, control names offset u32, control names bytes
// u32, reserved u32}; PCM starts on an even offset; a text of 0 bytes is none; control names are control count entries
// {length u8 (1..128), bytes}. Every range is checked against the image.
//
// Kit archive ("HKAR", little-endian): header {magic u32, version u32 = 1, entry count u32 (at most
// 65536), entry table offset u32}, then entries of 80 bytes {name 64 bytes NUL-terminated, offset u64,
// size u64}; every entry inside the file.
//
// Thread contract: the player manager's lock guards its players and the mix (any thread); cue
// sheets are built on the loader's thread and read only once registered; binders and volumes take
// the kit's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kKitCueSheetMagic = 0x42534348u; // "HCSB"
inline constexpr std::uint32_t kKitArchiveMagic = 0x52414B48u;  // "HKAR"
inline constexpr std::uint32_t kKitCueRecordSize = 40;
inline constexpr std::uint32_t kKitCueHeaderSize = 16;
inline constexpr std::uint32_t kKitMaxControls = 16;
inline constexpr std::uint32_t kKitMaxControlName = 128;
inline constexpr std::uint32_t kKitArchiveHeaderSize = 16;
inline constexpr std::uint32_t kKitArchiveEntrySize = 80;
inline constexpr std::uint32_t kKitArchiveMaxEntries = 65536;
inline constexpr int kKitChannels = 6;
inline constexpr std::int32_t kKitStatusStopped = 0;
inline constexpr std::int32_t kKitStatusPreparing = 1;
inline constexpr std::int32_t kKitStatusPlaying = 2;
inline constexpr std::int32_t kKitStatusEnded = 3;
inline constexpr std::int32_t kKitStatusError = 4;
inline constexpr std::int32_t kKitBindComplete = 2;
inline constexpr std::int32_t kKitBindError = 6;

struct KitCue
{
    std::uint16_t id;
    bool loops;
    std::uint16_t channels;
    std::uint32_t sampleRate;
    std::uint32_t frames;
    const std::uint8_t* pcm; // frames x channels little-endian int16 samples inside the sheet's image
    std::string text;        // empty when the cue has none
    bool hasText;
    std::vector<std::string> controls;
};

struct KitCueSheet
{
    std::vector<std::uint8_t> image;
    std::vector<KitCue> cues;
    bool loaded = false;
    void* manager = nullptr; // the player manager it is registered with
};

// Reads a whole cue-sheet image: false with a reason when it is not a sheet this kit can play.
bool KitCueSheet_Parse(const std::uint8_t* image, std::size_t size, std::vector<KitCue>* cues, const char** error);
KitCueSheet* KitCueSheet_Create();
// Copies the image and parses it; false (and no cues) when it is damaged.
bool KitCueSheet_Load(KitCueSheet* sheet, const void* image, std::size_t size, const char** error);
// Stops every player using it (through its manager) and frees it.
void KitCueSheet_Destroy(KitCueSheet* sheet);
// The index of the cue with that id, -1 when none.
int KitCueSheet_FindCue(const KitCueSheet* sheet, std::uint16_t cueId);

// A cue object: the kit's checked handle on one cue of a loaded sheet (null when the id is absent).
struct KitCueObject
{
    const KitCueSheet* sheet;
    int index;
};
KitCueObject* KitCueObject_Create(const KitCueSheet* sheet, std::uint16_t cueId);
void KitCueObject_Release(KitCueObject* cue);
// The scale the kit applies to a control's value (argument: the kit's query selector).
float KitControl_Scale(const char* name, std::int32_t selector);

struct KitRenderer;
struct KitPlayerManager;
struct KitPlayer;

KitRenderer* KitRenderer_Create(float sampleRate, int channels);
void KitRenderer_Release(KitRenderer* renderer);
// Adds `frames` frames of every playing player of the renderer's managers into the six buffers of
// the renderer's channel order (left, right, left surround, right surround, centre, low frequency).
// Returns frames.
int KitRenderer_Mix(KitRenderer* renderer, float* const* channels, int frames);
// The loudspeaker angles (degrees) of left, right, left surround and right surround for the pan.
void KitPan_Setup(float left, float right, float leftSurround, float rightSurround);
// The six channel gains of a mono source at `azimuth` degrees (0 ahead, negative to the left).
void KitPan_Gains(float azimuth, float gains[kKitChannels]);

KitPlayerManager* KitPlayerManager_Create(KitRenderer* renderer, int players);
void KitPlayerManager_Release(KitPlayerManager* manager);
void KitPlayerManager_StopAll(KitPlayerManager* manager);
void KitPlayerManager_RegisterCueSheet(KitPlayerManager* manager, KitCueSheet* sheet);
// Stops the players of the sheet and forgets it.
void KitPlayerManager_UnregisterCueSheet(KitPlayerManager* manager, KitCueSheet* sheet);
// Players playing (status 2) or paused while playing.
int KitPlayerManager_VoicesInUse(KitPlayerManager* manager);

// Null when the manager's players are all made.
KitPlayer* KitPlayer_Create(KitPlayerManager* manager);
void KitPlayer_Release(KitPlayer* player);
// Negative when the cue is not in the sheet or the sheet is not loaded.
int KitPlayer_SetCueById(KitPlayer* player, const KitCueSheet* sheet, std::uint16_t cueId);
int KitPlayer_SetCueObject(KitPlayer* player, const KitCueObject* cue);
bool KitPlayer_CueLoops(const KitPlayer* player);
// Starts the set cue from its first frame (status 2); an error status without a cue.
void KitPlayer_Prepare(KitPlayer* player);
std::int32_t KitPlayer_Status(KitPlayer* player);
void KitPlayer_Stop(KitPlayer* player, std::int32_t mode);
void KitPlayer_Pause(KitPlayer* player, bool pause);
bool KitPlayer_IsPaused(KitPlayer* player);
void KitPlayer_ResetParameters(KitPlayer* player);
void KitPlayer_Reset3D(KitPlayer* player);
void KitPlayer_SetVolume(KitPlayer* player, float volume);
void KitPlayer_Set3DLevel(KitPlayer* player, float first, float second);
void KitPlayer_SetPan(KitPlayer* player, float azimuth, float second);
void KitPlayer_SetPitch(KitPlayer* player, float cents, float second);
void KitPlayer_SetPriority(KitPlayer* player, std::int32_t priority);
void KitPlayer_SetDistancePair(KitPlayer* player, float first, float second);
void KitPlayer_SetSendLevel(KitPlayer* player, int bus, float level, float second);
void KitPlayer_SetPairA(KitPlayer* player, float first, float second);
void KitPlayer_SetPairB(KitPlayer* player, float first, float second);
void KitPlayer_SetChannelLevels(KitPlayer* player, const float first[8], const float second[8]);
// Named control of the current cue (names over 128 bytes are ignored).
void KitPlayer_SetControl(KitPlayer* player, const char* name, float value);
void KitPlayer_ApplyParameters(KitPlayer* player);

// Everything a test may want to see of a player's parameters.
struct KitPlayerView
{
    std::int32_t status;
    bool paused;
    float volume, level3D[2], pan, pitch, distance[2], send[2], pairA[2], pairB[2];
    std::int32_t priority;
    std::uint16_t cueId;
    double position;
    std::vector<std::pair<std::string, float>> controls;
};
KitPlayerView KitPlayer_View(KitPlayer* player);

// Binders: kit archives and loose files bound by path.
struct KitBinder;
KitBinder* KitBinder_Create();
void KitBinder_Destroy(KitBinder* binder);
// Binds a kit archive (read and checked at once); with a parent the name is first looked for inside
// the parent's archives. The bind id (> 0); its status is complete (2) or error (6).
std::int32_t KitBinder_BindArchive(KitBinder* binder, KitBinder* parent, const char* path);
// Binds one file: an entry of the binder's archives or a loose file.
std::int32_t KitBinder_BindFile(KitBinder* binder, const char* path);
std::int32_t KitBinder_Status(std::int32_t bindId);
void KitBinder_Unbind(std::int32_t bindId);
// The size of a path in the binder's archives or on disk; -1 when absent.
std::int64_t KitBinder_FindSize(KitBinder* binder, const char* path);
// Bytes read from `offset` of the path found as KitBinder_FindSize finds it; -1 when absent.
std::int64_t KitBinder_Read(KitBinder* binder, const char* path, std::uint64_t offset, void* buffer,
                            std::uint64_t size);
// Checks a kit archive image: the entries, or false with a reason.
struct KitArchiveEntry
{
    std::string name;
    std::uint64_t offset;
    std::uint64_t size;
};
bool KitArchive_Parse(const std::uint8_t* image, std::size_t size, std::vector<KitArchiveEntry>* entries,
                      const char** error);

// Named file volumes (the movie kit reads its sound through the default one).
bool KitVolume_Add(const char* name, KitBinder* binder);
void KitVolume_SetDefaultName(const char* name);
std::string KitVolume_DefaultName();
KitBinder* KitVolume_Find(const char* name);
void KitVolume_Reset();
