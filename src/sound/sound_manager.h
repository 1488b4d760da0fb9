// The sound manager: the one object through which the game makes sound. Any thread fills a 32-byte
// SoundRequest and pushes it (sound/sound_request.h has the builders); once per frame, in phase 38
// (also while paused), the manager's update copies the queue, runs every request against its 128 cue
// sheets and 96 voices, steps the voices in 3D and hands them to the audio kit, whose mix the
// output device plays (sound/audio_backend.h).
//
//   BootStep_SoundManager();                                 // "boot_1st": slot 4
//   SoundManager_LoadBanks(SoundManager_Get(), "EN");        // "boot": SoundManager_MountArchives
//   SoundManager_LoadDefinitions(SoundManager_Get());        // "boot": SoundManager_LoadSoundDef
//   ... the boot waits for GetLoadState() == 0 (SoundManager_IsNotReady)
//   SoundRequest r{}; r.a[0] = cue; r.type = 0; SoundManager_PushRequest(SoundManager_Get(), r);
//
// What the manager needs of the stage, the camera, the player and the sequence system reaches it
// through SoundWorldLinks, which those owners set; without a link the manager behaves as if the
// object did not exist.
//
// Thread contract: PushRequest, AllocVoiceHandle and the queries of sound_request.h from any thread
// (each takes one of the manager's recursive locks); everything else runs in the update (phase 38)
// or on the main thread at boot and shutdown.
#pragma once

#include "core/lock.h"
#include "core/service_base.h"
#include "core/vec4.h"

#include <atomic>
#include <cstdint>

class FileRequest;
class SoundDefRequest;
class CueSheetRequest;
struct KitPlayer;
struct KitCueObject;
struct KitBinder;
struct SoundSubRecord;
struct SoundDefEntry;
class AudioBackend;
class KitFileLayer;

inline constexpr int kServiceSlotSound = 4;
inline constexpr int kSoundTaskPhase = 38;
inline constexpr int kSoundRequestCapacity = 4096;
inline constexpr int kCueSheetSlots = 128;
inline constexpr int kVoiceSlots = 96;
inline constexpr int kSoundListNodes = 128;
inline constexpr int kSoundCategories = 12;
inline constexpr int kSoundControlNames = 15;
inline constexpr int kCueTextBuffer = 2048;
inline constexpr int kSoundScratchThreads = 16;
inline constexpr std::int32_t kNoVoice = -1;
inline constexpr std::int32_t kNoCue = -1;

enum SoundRequestType : std::uint8_t
{
    kSoundPlay2D = 0,
    kSoundPlay3D = 1,
    kSoundStartReserved2D = 2,
    kSoundStartReserved3D = 3,
    kSoundPlay2DWhenLoadedNoHandle = 4,
    kSoundPlay2DWhenLoaded = 5,
    kSoundPlayWhenLoadedNoHandle = 6,
    kSoundPlayWhenLoaded = 7,
    kSoundPrepare = 8,
    kSoundResume = 9,
    kSoundStop = 10,
    kSoundStopCategory4 = 11,
    kSoundVolumeRamp = 12,
    kSoundSetPosition = 13,
    kSoundLoadSheet = 14,
    kSoundReleaseSheet = 15,
    kSoundForceSheetOut = 16,
    kSoundSetPositionRatio = 17,
    kSoundFreeze = 18,
    kSoundPauseOne = 19,
    kSoundPauseAll = 20,
    kSoundSetPriority = 21,
    kSoundSetPriorityOffset = 22,
    kSoundSetControl = 23,
    kSoundSetDistances = 24,
};

struct SoundRequest
{
    std::uint32_t a[6]; // int32, float or VoiceHandle by type (SoundRequest_SetFloat / _Float)
    std::uint8_t unused[7];
    std::uint8_t type;
};
static_assert(sizeof(SoundRequest) == 32, "sound requests are 32 bytes");

std::uint32_t SoundRequest_FloatBits(float value);
float SoundRequest_Float(std::uint32_t bits);

// A linear ramp counted in sound updates.
struct Fader
{
    float target;
    std::int32_t steps;
    float step;
    float current;
};
// steps -= 1; at 0 the current value is the target exactly, else current += step. Steps 0: nothing.
// True when this step finished the ramp.
bool Fader_Step(Fader* fader);
// Target over n steps; n = 0 sets the value at once.
void Fader_Program(Fader* fader, float target, std::int32_t steps);

// Voice flags.
inline constexpr std::uint32_t kVoicePositioned = 0x1;
inline constexpr std::uint32_t kVoiceDoppler = 0x2;
inline constexpr std::uint32_t kVoiceCategory3 = 0x4;
inline constexpr std::uint32_t kVoiceWideDistances = 0x8;
inline constexpr std::uint32_t kVoicePrepared = 0x10;
inline constexpr std::uint32_t kVoiceLoops = 0x40;
inline constexpr std::uint32_t kVoiceRatioByCaller = 0x80;
inline constexpr std::uint32_t kVoiceReserved = 0x100;
inline constexpr std::uint32_t kVoiceFrozen = 0x200;
inline constexpr std::uint32_t kVoiceNoPause = 0x400;
inline constexpr std::uint32_t kVoiceNoDistance = 0x800;
inline constexpr std::uint32_t kVoiceNoPan = 0x1000;
inline constexpr std::uint32_t kVoiceWaitsForSheet = 0x2000;
inline constexpr std::uint32_t kVoiceStartedAfterWait = 0x4000;
inline constexpr std::uint32_t kVoiceFinished = 0x8000;
inline constexpr std::uint32_t kVoiceOneShotScale = 0x10000;
inline constexpr std::uint32_t kVoiceSpeech = 0x20000;
inline constexpr std::uint32_t kVoiceIgnoresFade = 0x40000;

// Control names of a cue, by bit of a control mask.
inline constexpr int kControlDistance = 0;
inline constexpr int kControlInterior = 4;
inline constexpr int kControlDoppler = 5;
extern const char* const kSoundControlName[kSoundControlNames];

struct SoundListLinks
{
    std::int32_t previous = -1;
    std::int32_t next = -1;
};

// A list of pool slots by index: {head, tail, count}.
struct SoundSlotList
{
    std::int32_t head = -1;
    std::int32_t tail = -1;
    std::int32_t count = 0;
};

struct CueDistance
{
    std::int32_t cueNumber;
    float nearDistance;
    float farDistance;
};

struct CueControlUse
{
    std::uint16_t cueNumber;
    std::uint16_t mask;
};

struct CueSheet
{
    SoundListLinks links;
    std::int32_t state = 0; // 0 free, 1 loading, 2 loaded, 3 failed
    CueSheetRequest* request = nullptr;
    std::int32_t sheetId = 0;
    std::int32_t referenceCount = 0;
    CueControlUse* controlUse = nullptr; // one item per cue at most
    std::int32_t controlUseCount = 0;
    std::uint16_t cueCount = 0;
    KitBinder* cpkBinder = nullptr;
    std::int32_t cpkBindId = 0;
    KitCueObject** cueObjects = nullptr;
    CueDistance* distances = nullptr;
    std::uint16_t distanceCount = 0;
    std::uint8_t hasCpk = 0;
    std::uint8_t voiceSheet = 0;
    std::uint8_t localised = 0;
    std::uint8_t speech = 0;
};

struct Voice
{
    SoundListLinks links;
    Vec4 position{};
    Vec4 previousPosition{};
    Fader volume{0, 0, 0, 1.0f};
    Fader stop{0, 0, 0, 1.0f};
    Fader pause{0, 0, 0, 1.0f};
    Fader occlusion{0, 0, 0, 1.0f};
    KitPlayer* player = nullptr;
    std::uint32_t flags = 0;
    std::uint8_t slot = 0;
    std::int32_t handle = kNoVoice;
    std::int32_t cueId = kNoCue;
    std::uint32_t controlMask = 0;
    float nearDistance = 7.0f;
    float farDistance = 30.0f;
    std::uint16_t updatesSinceStart = 0xFFFF;
    std::uint16_t pauseCount = 0;
    float appliedGain = 0.0f;
    float appliedPan = 0.0f;
    float dopplerCents = 0.0f;
    float listenerDistance = 0.0f;
    SoundSubRecord* categoryItem = nullptr;
    float oneShotScale = 0.0f;
    std::int32_t priorityBase = 0;
    std::int32_t priorityOffset = 0;
};

struct SoundEntityNode
{
    SoundListLinks links;
    void* entity = nullptr;
};

// What the manager reads of other subsystems; each owner sets its part (null: the object is absent).
class Entity;

struct SoundWorldLinks
{
    // The sequence manager: present, holding a movie player, its freeze word, whether a screen fade
    // covers the screen, and the script screen-fade level (0 clear .. 1 black).
    bool (*sequenceExists)() = nullptr;
    bool (*sequenceHoldsMovie)() = nullptr;
    std::uint32_t (*sequenceFreezeWord)() = nullptr;
    bool (*screenFadeCovering)() = nullptr;
    float (*screenFadeLevel)() = nullptr;
    // The current camera: its position, look-at point and type id; false without a camera.
    bool (*currentCamera)(Vec4* position, Vec4* lookAt, std::int32_t* typeId) = nullptr;
    // The local player's movement in the last frame; false without a player or messenger.
    bool (*playerVelocity)(Vec4* velocity) = nullptr;
    // The position of the object the camera follows; false without one.
    bool (*cameraFollowedPosition)(Vec4* position) = nullptr;
    // The local player's position (for the near boost); false without a player.
    bool (*playerPosition)(Vec4* position) = nullptr;
    // SoundBooth entities: containment of a point (with the booth's priority and preset), whether a
    // segment crosses it, and its attenuation.
    bool (*boothContains)(void* booth, const Vec4& point, std::int32_t* priority, std::int32_t* preset) = nullptr;
    bool (*boothCrossed)(void* booth, const Vec4& from, const Vec4& to) = nullptr;
    float (*boothAttenuation)(void* booth) = nullptr;
    // SEShield entities: whether a segment crosses the shield, and its attenuation.
    bool (*shieldCrossed)(void* shield, const Vec4& from, const Vec4& to) = nullptr;
    float (*shieldAttenuation)(void* shield) = nullptr;
    // The background-music manager's stream pause.
    void (*bgmPauseStreams)(std::int32_t pause) = nullptr;
    // The entities' sound assignment: the cue of sound `index` for the entity (0 when none).
    std::int32_t (*soundAssign)(std::int32_t index, const Entity* entity) = nullptr;
    // Weapons: the packed cue of an event (-1 when none) and the owning character (null when none).
    std::int32_t (*weaponCueId)(std::int32_t event, const Entity* weapon) = nullptr;
    Entity* (*weaponOwner)(const Entity* weapon) = nullptr;
    // A character's EntitySound module plays a cue for its owner; false when it has no such module.
    bool (*entitySoundPlay)(Entity* owner, std::int32_t cueId, const Vec4& position) = nullptr;
    // The attack manager's position test; false when there is no attack manager.
    bool (*attackTest)(const Vec4& position) = nullptr;
};
void SoundManager_SetWorldLinks(const SoundWorldLinks& links);
const SoundWorldLinks& SoundManager_WorldLinks();

class SoundManager final : public ServiceBase
{
public:
    SoundManager();
    // The kit's file binder, the file layer, the backend, the lists and the tasks.
    ~SoundManager() override;
    // SoundManager_IsNotReady.
    std::int32_t GetLoadState() override;
    // SoundManager_Shutdown.
    void Shutdown() override;

    AudioBackend* backend = nullptr;
    Vec4 listenerPosition{};
    Vec4 listenerMovement{};
    Vec4 listenerFront{0, 0, 1.0f, 0};
    Vec4 playerPoint{};
    Vec4 playerVelocity{};
    std::atomic<std::int32_t> playerPresent{0};
    SoundRequest queue[kSoundRequestCapacity];
    // The request count as two halves: the low 32 bits count reserved slots, the high 32 bits the
    // copies finished. A push reserves by one interlocked add and publishes by another; the update
    // takes the batch once both halves agree, so it never reads a half-written request.
    std::atomic<std::uint64_t> requestCount{0};
    std::int32_t handleSerial = 0;
    CueSheet sheets[kCueSheetSlots];
    SoundSlotList activeSheets, freeSheets;
    Voice voices[kVoiceSlots];
    SoundSlotList activeVoices, freeVoices;
    SoundEntityNode shields[kSoundListNodes];
    SoundSlotList activeShields, freeShields;
    SoundEntityNode booths[kSoundListNodes];
    SoundSlotList activeBooths, freeBooths;
    SoundDefRequest* definitions = nullptr;
    FileRequest* effectBank = nullptr;
    KitBinder* streamBinder = nullptr;
    std::int32_t streamBindId = 0;
    KitBinder* aixBinder = nullptr;
    std::int32_t aixBindId = 0;
    RecursiveLock sheetLock, voiceLock, shieldLock, boothLock, requestLock;
    std::int32_t singleInstanceHandle = kNoVoice;
    std::int32_t boothPreset = 255;
    std::atomic<std::int32_t> slowEffect[4] = {};
    std::int32_t mixMode = 0;
    Fader categories[kSoundCategories];
    Fader duck{0, 0, 0, 1.0f};
    std::int32_t duckRequest = 0;
    float masterVolume = 1.0f;
    float category2Send = 0.0f;
    float category4Volume = 1.0f;
    std::int32_t aixVolumeRegistered = 0;

    // Not in the original record: the latch that delays leaving mode 2, the overflow diagnostics and
    // the scratch copies of the queue per running thread.
    std::int32_t modeLatch = 0;
    std::atomic<std::int32_t> droppedRequests{0};
    bool missingArchiveLogged = false;
    KitBinder* fileBinder = nullptr;
    KitFileLayer* fileLayer = nullptr;
    SoundRequest* scratch = nullptr; // kSoundScratchThreads x kSoundRequestCapacity
};

std::int32_t BootStep_SoundManager();
// The sound manager of its slot, or null.
SoundManager* SoundManager_Get();
// 0 or E_FAIL.
std::int32_t SoundManager_Init(SoundManager* manager);
// 1 while the definitions or the effect bank are missing or loading, or an archive binding is not
// complete; the first 0 registers "VOL_AIX".
std::int32_t SoundManager_IsNotReady(SoundManager* manager);
void SoundManager_Shutdown(SoundManager* manager);
// Appends a copy; any thread. Past 4096 queued requests the newest are dropped (reported once per
// update).
std::int32_t SoundManager_PushRequest(SoundManager* manager, const SoundRequest& request);
// A reserved voice for the cue or -1 (no free voice, or with check the sheet is not loaded).
std::int32_t SoundManager_AllocVoiceHandle(SoundManager* manager, std::int32_t cueId, std::int32_t check);
// Mounts "sound/se%s.par" and binds the stream and AIX archives; `voiceSuffix` is the language suffix
// tried first.
void SoundManager_MountArchives(SoundManager* manager, const char* voiceSuffix);
void SoundManager_LoadSoundDef(SoundManager* manager);
// The boot scene's names of the two loading stages (the voice language code: "EN", "JP", ...).
void SoundManager_LoadBanks(SoundManager* manager, const char* voiceLanguage);
void SoundManager_LoadDefinitions(SoundManager* manager);
// Stops the output at shutdown (the backend's ready flag).
void SoundManager_StopOutput(SoundManager* manager);
// Searches the six language suffixes starting at the voice language; 1 when a name exists.
int SoundManager_FindLocalizedFile(char* out, std::size_t outSize, const char* pattern);
void SoundManager_SetVoiceLanguage(std::int32_t index);
std::int32_t SoundManager_VoiceLanguage();

void SoundManager_AddSoundBooth(SoundManager* manager, void* booth);
void SoundManager_RemoveSoundBooth(SoundManager* manager, void* booth);
void SoundManager_AddSEShield(SoundManager* manager, void* shield);
void SoundManager_RemoveSEShield(SoundManager* manager, void* shield);

// Sound-definition lookups (binary search by sheet id).
std::int32_t SoundDef_IndexOf(SoundManager* manager, std::int32_t sheetId);
bool SoundDef_IsVoiceSheet(SoundManager* manager, std::int32_t sheetId);
SoundSubRecord* SoundDef_FindCueItem(SoundManager* manager, std::int32_t cueId);
const SoundDefEntry* SoundDef_Entry(SoundManager* manager, std::int32_t sheetId);

// Slot lists over a pool of records with `links`.
template <typename T>
void SoundSlotList_Append(SoundSlotList* list, T* pool, std::int32_t index)
{
    pool[index].links.previous = list->tail;
    pool[index].links.next = -1;
    if (list->tail >= 0)
        pool[list->tail].links.next = index;
    else
        list->head = index;
    list->tail = index;
    ++list->count;
}

template <typename T>
void SoundSlotList_Remove(SoundSlotList* list, T* pool, std::int32_t index)
{
    SoundListLinks& links = pool[index].links;
    if (links.previous >= 0)
        pool[links.previous].links.next = links.next;
    else
        list->head = links.next;
    if (links.next >= 0)
        pool[links.next].links.previous = links.previous;
    else
        list->tail = links.previous;
    links = SoundListLinks{};
    --list->count;
}

// The frame task (phase 38).
void SoundManager_Update(SoundManager* manager, std::uint32_t threadIndex);
void SoundManager_UpdateTask(void* manager, std::uint32_t value, std::uint64_t jobContext);
