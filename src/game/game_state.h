// GameState: the one game-wide state of the program: the flag banks, the party and the character
// slots, the start points, the entity-layout lists and zone groups, the layout-state store, the time
// count, the flood record and the small words that gameplay asks about (in game, player control).
//
//   BootStep_GameState();                               // boot step of service slot 36
//   GameState* state = GameState_Get();                 // null before the step and after shutdown
//   ... phase 38 waits for "global_flags.gfl", then runs the layout update (38) and unload (39)
//   if (Entity* pc = GameState_GetLocalPlayerEntity(state)) ...
//   GameFlags_Set(state, id);                           // game_flags.h
//
// The parts of the state live with their operations: game_flags.h (the banks), game_party.h (party,
// slots, start points), layout_lists.h (layout lists and groups), layout_state_store.h (the 128 KB
// store), time_count.h, player_limits.h, flood.h and entity_checks.h.
//
// Thread contract: the main thread and the phase workers. `flagLock` guards the two banks,
// `characterLock` the start points, slots and party, `layoutLock` the layout groups and lists; no path
// holds two of them at once. `inGame`, `playerControl`, `poseMode` and the party read without a lock
// are plain words written by the main thread. Construction, boot and destruction: main thread.
#pragma once

#include "core/intrusive_tree.h"
#include "core/lock.h"
#include "core/name_key.h"
#include "core/service_base.h"
#include "core/weak_ref.h"
#include "game/global_flag_file.h"

#include <cstdint>

class Entity;
class EntityLayoutRequest;
class StartPoint;
struct SaveStream;
struct TaskNode;

inline constexpr int kServiceSlotGameState = 36;
inline constexpr const char* kGlobalFlagFile = "global_flags.gfl";

inline constexpr int kGameFlagCategories = 64;
inline constexpr int kGameFlagWordsPerCategory = 8;
inline constexpr int kGameFlagBankWords = kGameFlagCategories * kGameFlagWordsPerCategory;
inline constexpr int kCharacterSlotCount = 16;
inline constexpr int kStartPointCapacity = 256;
inline constexpr int kPartyEntryCount = 6;
inline constexpr int kGuestCount = 4;
inline constexpr int kLayoutGroupCount = 6;
inline constexpr int kLayoutGroupCapacity = 128;
inline constexpr int kLayoutListCount = 9;
inline constexpr int kPuddleHitCapacity = 128;
inline constexpr int kReservedBulletCount = 16;
inline constexpr int kEntityCheckCapacity = 20;
inline constexpr std::uint32_t kReservedBulletBase = 0x00FE0000u;
inline constexpr std::uint32_t kNoPartyCharacter = 0xFFFF;
inline constexpr std::uint32_t kDefaultPlayerCharacter = 106;
inline constexpr std::int32_t kNoSlot = -1;

// The state buffer: the layout-state store, then the outgoing and the incoming play save block.
inline constexpr std::uint32_t kStateBufferSize = 0xC0000;
inline constexpr std::uint32_t kLayoutStoreSize = 0x20000;
inline constexpr std::uint32_t kSaveBlockOutOffset = 0x20000;
inline constexpr std::uint32_t kSaveBlockInOffset = 0x60000;
inline constexpr std::uint32_t kCheckpointStateSize = 73784;
inline constexpr std::uint32_t kStateVersionWritten = 0x10004;
static_assert(kCheckpointStateSize == 23 * 3208, "23 chapter snapshots of 3208 bytes");
static_assert(kLayoutStoreSize <= kSaveBlockOutOffset && kSaveBlockInOffset < kStateBufferSize,
              "the store and the two save blocks do not overlap");

// IsReady answers.
inline constexpr std::int32_t kGameStateReady = 0;
inline constexpr std::int32_t kGameStatePending = 1;
inline constexpr std::int32_t kGameStateFailed = 2;

// The twelve words of the state stream: six party ids, four guest ids, the time-count limit and
// elapsed time.
inline constexpr int kGameStateStreamWords = 12;

struct PartyEntry
{
    std::uint32_t characterId;
    std::int32_t slot;
};

struct LayoutGroup
{
    NameKey key; // all zero: the group is free
    EntityLayoutRequest** requests;
    std::uint32_t count;
};

struct LayoutList
{
    EntityLayoutRequest* first;
    EntityLayoutRequest* last;
    std::uint32_t count;
};

struct EntityCheck
{
    float start; // game clock
    std::uint32_t entityId;
};

class GameState : public ServiceBase
{
public:
    GameState();           // GameState_Construct
    ~GameState() override; // GameState_Destroy

    // 2 without a flag request, 1 while it is pending, 0 once loaded, 2 when it ended unloaded.
    std::int32_t GetLoadState() override;
    // The twelve words of the state stream (`stream` is a SaveStream).
    void SaveState(void* stream, std::int32_t argument) override;
    void LoadState(void* stream, std::int32_t argument) override;

    GflbRequest* flagNameRequest = nullptr;
    const GflbBlock* flagNameTable = nullptr; // null until the request has loaded
    RecursiveLock layoutLock;
    std::uint32_t inGame = 0;
    std::uint32_t playerControl = 0;
    std::uint32_t poseMode = 0;
    RecursiveLock flagLock;
    RecursiveLock characterLock;
    std::uint32_t flags[kGameFlagBankWords] = {};
    std::uint32_t flagBackup[kGameFlagBankWords] = {};
    std::uint32_t flagRestorePending = 0;
    WeakRefNode characterSlots[kCharacterSlotCount];
    StartPoint** startPoints = nullptr;
    std::uint32_t startPointCount = 0;
    std::uint32_t* startPointPlaced = nullptr;
    std::uint32_t startPointPlacedCount = 0;
    Entity* slotCharacters[kCharacterSlotCount] = {};
    std::uint32_t layoutSequence = 0;
    LayoutGroup layoutGroups[kLayoutGroupCount] = {};
    LayoutList layoutLists[kLayoutListCount] = {};
    // Flood record.
    std::uint32_t floodActive = 0;
    float floodLevel = 0.0f;
    float floodRate = 0.0f;
    float floodBlendTime = 0.0f;
    float floodTarget = 0.0f;
    float floodMin = -3.4028235e38f;
    float floodMax = 3.4028235e38f;
    bool floodWater = false; // the water object is held
    std::uint32_t puddleHits[kPuddleHitCapacity] = {};
    std::uint32_t puddleHitCount = 0;
    std::uint32_t partyState = 0;
    PartyEntry party[kPartyEntryCount];
    std::int32_t slotStartPointIds[kCharacterSlotCount];
    PartyEntry guests[kGuestCount];
    std::uint32_t unusedWordOne = 1;
    std::uint32_t storedEnemyCount = 1;
    std::int32_t lastKill[2] = {-1, -1};
    std::uint32_t currentCheckPoint = 0;
    TaskNode* milestoneTask = nullptr;
    std::uint32_t milestones = 0;
    // Time count.
    float limit = -1.0f;
    float elapsed = 0.0f;
    std::uint32_t paused = 0;
    std::uint32_t loaded = 0;
    std::uint32_t lastSecond = 0;
    std::uint32_t colourMode = 0;
    TaskNode* timeTask = nullptr;
    std::uint32_t bullets[kReservedBulletCount] = {};
    std::uint32_t bulletCount = 0;
    std::uint32_t playingDaoMessage = 0;
    EntityCheck* entityChecks = nullptr;
    std::uint32_t entityCheckCount = 0;
    std::uint8_t* stateBuffer = nullptr;
    std::uint8_t* stateCursor = nullptr; // null until the store is first reset
    std::uint8_t* saveBlockOut = nullptr;
    std::uint8_t* saveBlockIn = nullptr;
    std::uint32_t readBusy = 0;
    std::uint32_t zeroWord = 0;
    std::uint8_t checkpointState[kCheckpointStateSize] = {};
    RBTreeHeader layoutStateRecords; // LayoutStateRecord by NameKey
    RBTreeHeader classStates;        // ClassStateRecord by character class
    RBTreeHeader singletonStates;    // SingletonStateRecord by boot place
    std::uint32_t stateVersion = 0;
    TaskNode* waitTask = nullptr; // the flag file's wait task while it runs
    bool initialised = false;     // GameState_Init ran (the locks and the request)
    bool flagFailureReported = false;
};

// The state in service slot 36, or null.
GameState* GameState_Get();
// The boot step of slot 36: 1 when the state exists (one more reference), 0 when made, negative when
// it could not be made (the slot stays empty).
std::int32_t BootStep_GameState();

// Second initialisation: frees the locks, requests `path` (the GFLB reader parses it) and registers
// the phase-38 wait task. E_FAIL when the request cannot be made.
HRESULT GameState_Init(GameState* state, const char* path = kGlobalFlagFile);
// The same with a request the caller made (tests hand in a parsed one).
HRESULT GameState_InitWithRequest(GameState* state, GflbRequest* request);
// The wait task's body: once the request has loaded, installs the table and swaps the wait task for
// the steady phase-38 layout update and phase-39 unload. True once installed.
bool GameState_PollFlagFile(GameState* state);

// Queries.
Entity* GameState_GetSlotEntity(const GameState* state, std::int32_t slot);
Entity* GameState_GetLocalPlayerEntity(const GameState* state);
Entity* GameState_GetPartyEntity(const GameState* state, std::int32_t entry);
Entity* GameState_GetGuestEntity(const GameState* state, std::int32_t guest);
std::uint32_t GameState_CountSquad(const GameState* state);
bool GameState_IsPartyAlive(const GameState* state);
bool GameState_HasClassInParty(const GameState* state, std::uint8_t characterClass);
std::int32_t GameState_FirstDeadBullet(const GameState* state);

// The state stream: twelve words at the stream's cursor, and back (which also raises `loaded`).
void GameState_WriteState(const GameState* state, SaveStream* stream);
void GameState_ReadState(GameState* state, SaveStream* stream);

// A character's class: CharaDb_GetClass of its character id (255 for an entity that is no character).
std::uint8_t GameState_ClassOfEntity(const Entity* entity);
