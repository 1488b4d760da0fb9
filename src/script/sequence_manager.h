// The sequence system: the service of slot 10 that runs the game's story as Lua scripts. It mounts
// the script archives, loads the six system scripts and every sequence's scripts as compiled chunks,
// calls the Lua entry functions ("sys_loop" every frame in phase 2, "sys_seq_start" when a sequence
// starts, ...), owns the game-flow step made from the current request code, and keeps the state the
// Lua libraries read and write: chunk lists, start points, cutscenes, messages, the fade, the loading
// icon and the movie.
//
//   BootStep_SequenceManager();                    // start-up, after BootStep_LuaHost (slot 9)
//   SequenceManager* m = SequenceManager_Get();    // null before its boot step
//   m->GetLoadState();                             // 1 loading, 2 a system script failed, 0 ready
//   Sequence_RequestFlow(m, "-seq_start \"act01\" 1", 1);
//   Sequence_Update(m);                            // every frame, main thread (the scene "sequence")
//
// The Lua entry functions and their arguments: "sys_loop" (); "sys_seq_start" (name, number >= 1,
// extra values) -> true when started; "sys_seq_end" (); "sys_seq_pause" (true); "sys_seq_act_load",
// "sys_seq_load_start_point" (sequence name); "sys_act_start", "sys_act_is_active", "sys_act_stop"
// (act chunk name). A failing entry function is reported in context 0's last message and counts as
// not done; the game goes on.
//
// Services that are not part of this program yet (the event-scene manager, the movie player, the
// HUD's message window) are reached through SequenceServiceHooks; a null hook is a missing service:
// cutscenes then never get an event scene and movies never start, and the scripts see exactly that.
//
// Thread contract: the frame job runs "sys_loop" in phase 2 on a worker or the main thread; everything
// else runs on the main thread. The lists are guarded by the manager's recursive mutex, Lua calls by
// the script context's lock; lock order: manager lock, then the context's.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "core/service_base.h"
#include "core/vec4.h"
#include "script/restart_snapshot.h"

#include <climits>
#include <cstdint>
#include <mutex>

struct ScriptContext;
struct ScriptFileRecord;
struct ScriptValueList;
struct TaskNode;
class FileRequest;
class FlowStep;
class PadListener;

inline constexpr int kSequenceSystemChunkCapacity = 8;
inline constexpr int kSequenceChunkCapacity = 512;
inline constexpr int kSequenceDaoChunkCapacity = 512;
inline constexpr int kSequenceChunkDisplayBytes = 64;
inline constexpr int kSequenceStartPointCapacity = 128;
inline constexpr int kSequenceSubPointCapacity = 16;
inline constexpr int kSequenceCutsceneCapacity = 64;
inline constexpr int kSequencePlayMatrixCapacity = 32;
inline constexpr int kSequenceMacroCapacity = 32;
inline constexpr int kSequenceAiGoalCapacity = 8;
inline constexpr int kSequenceActArchiveCapacity = 16;
inline constexpr int kSequenceCommandBytes = 512;
inline constexpr int kSequenceNameBytes = 260;
inline constexpr int kSequenceMessagePages = 8;
inline constexpr int kSequenceMessageTextBytes = 512;
inline constexpr std::int32_t kSequenceNoRequest = INT_MAX;
inline constexpr std::uint32_t kGameFlagAlways = 0x7FFFFFFF;
inline constexpr std::int32_t kSequenceLoopPhase = 2;
inline constexpr std::int32_t kSequenceSystemStartPhase = 38;
inline constexpr std::int32_t kActIndexUnknown = 6;

// The six system scripts, requested as "lua/sys/%s.lua" with the keep flag, in this order.
inline constexpr const char* kSequenceSystemScripts[] = {"seq_system",  "seq_script",   "seq_dao",
                                                         "seq_oneshot", "seq_minigame", "seq_resource"};
inline constexpr int kSequenceSystemScriptCount = 6;

// ---- services of other subsystems ----

struct SequenceServiceHooks
{
    // Event-scene manager: create from a path (id, or -1), state 1..12 (0 for an unknown id), release,
    // start, pass a request (1 skip, 2 restart, 3 end), set the prepare flags, or or clear flag bits,
    // the robot slot, the parent, the resource record's bit 1, a placement (1 none, 0 copied).
    std::int32_t (*eventSceneCreate)(const char* path) = nullptr;
    std::int32_t (*eventSceneState)(std::int32_t id) = nullptr;
    void (*eventSceneRelease)(std::int32_t id) = nullptr;
    void (*eventSceneStart)(std::int32_t id) = nullptr;
    void (*eventSceneRequest)(std::int32_t id, std::int32_t request) = nullptr;
    void (*eventSceneSetPrepare)(std::int32_t id, std::uint32_t flags, std::int32_t state) = nullptr;
    void (*eventSceneSetFlags)(std::int32_t id, std::uint32_t bits, bool on) = nullptr;
    void (*eventSceneSetRobot)(std::int32_t id, std::int32_t slot, std::uint32_t entityId) = nullptr;
    void (*eventSceneSetParent)(std::int32_t id, std::int32_t parent, bool setFlag, std::int32_t value) = nullptr;
    bool (*eventSceneIsCutScene)(std::int32_t id) = nullptr;
    std::int32_t (*eventScenePlacement)(std::int32_t id, Vec4* out) = nullptr;
    // Game flags by id (0x7FFFFFFF always counts as set), and a flag's id by name.
    bool (*gameFlagTest)(std::uint32_t flagId) = nullptr;
    std::uint32_t (*gameFlagFind)(const char* name) = nullptr;
    // Movie player: create (null when it cannot), state 1 starting, 2 playing, 3 finished; start,
    // stop, update, pause, delete.
    void* (*movieCreate)(const char* file, std::int32_t width, std::int32_t height) = nullptr;
    std::int32_t (*movieState)(void* player) = nullptr;
    void (*movieStart)(void* player) = nullptr;
    void (*movieStop)(void* player) = nullptr;
    void (*movieUpdate)(void* player) = nullptr;
    void (*moviePause)(void* player, bool pause) = nullptr;
    void (*movieDelete)(void* player) = nullptr;
    // The HUD's message window (kind 10): request 0 shown, 1 open, 2 hidden; the text's lines.
    void (*messageWindow)(std::int32_t request, std::int32_t value, std::int32_t lines) = nullptr;
    // The game state's in-game flag.
    bool (*inGame)() = nullptr;
};
void SequenceServices_Set(const SequenceServiceHooks& hooks);
const SequenceServiceHooks& SequenceServices_Get();

// ---- records ----

struct SequenceCutscene
{
    NameKey key{};
    std::uint32_t flagIds[2] = {kGameFlagAlways, kGameFlagAlways};
    std::int32_t eventScene = -1;
    char path[kSequenceNameBytes] = {};
};

struct SequencePlayMatrix
{
    char name[kNameKeyLength + 1] = {};
    std::uint32_t entityId = 0;
    Vec4 vector{};
};

struct SequenceSubPoint
{
    char name[16] = {};
    std::int32_t value = 0;
    std::uint16_t members[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::uint16_t reserves[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::uint32_t flagId = kGameFlagAlways;
};

struct SequenceStartPoint
{
    char name[64] = {};
    char sceneName[64] = {};
    std::uint32_t typeColour = 0xFFFFFFFF;
    std::int32_t memberCount = 0;
    std::uint16_t members[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::uint16_t reserves[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::int32_t subCount = 0;
    SequenceSubPoint* subs[kSequenceSubPointCapacity] = {};
    std::int32_t flags[2] = {};
};

struct SequenceAiGoalOffset
{
    std::uint32_t entityId = 0;
    std::uint32_t targetId = 0;
    Vec4 offset{};
};

struct SequenceCameraPreset
{
    Vec4 position{};
    std::uint32_t followEntity = 0xFFFFFFFF;
    Vec4 followOffset{};
    Vec4 lookAt{};
    std::uint32_t lookEntity = 0xFFFFFFFF;
    Vec4 lookOffset{};
};

struct SequenceMessagePage
{
    std::int32_t textOffset = 0; // into the page text
    std::uint32_t colour = 0xFFFFFFFF;
    std::int32_t startTicks = 0;
    std::uint32_t durationTicks : 20 = 0;
    std::uint32_t lines : 8 = 0;
};

struct SequenceMessage
{
    std::uint32_t lock = 0; // SpinLock
    std::uint32_t number = 0;
    std::uint32_t startTick = 0;
    std::int32_t value = 0;
    std::int32_t pageCount = 0;
    SequenceMessagePage pages[kSequenceMessagePages];
    char text[kSequenceMessageTextBytes] = {};
    bool windowShown = false;
};

struct SequenceFade
{
    std::uint32_t colour = 0; // red | green << 8 | blue << 16
    float level = 0.0f;
    float speed = 0.0f;
    float target = 0.0f;
    std::uint32_t overlayColour = 0;
    float overlayAlpha = 0.0f;
    float previousOverlayAlpha = 0.0f;
};

struct SequenceLoadingIcon
{
    TaskNode* task = nullptr;
    std::int32_t mode = 0; // 1 drawn, 2 counted only
    std::uint64_t startCounter = 0;
    std::uint64_t lastCounter = 0;
    float delay = 0.0f;
    float level = 0.0f;
    float speed = 0.0f;
    std::int32_t drawnFrames = 0; // frames the icon was drawn (its quad is the HUD's to show)
    float lastAlpha = 0.0f;
};

// ---- the manager ----

class SequenceManager : public ServiceBase
{
public:
    SequenceManager();
    ~SequenceManager() override;
    // 0 all system scripts compiled, 1 one still loading, 2 one failed.
    std::int32_t GetLoadState() override;

    ScriptContext* context = nullptr;
    bool started = false;
    NameKey currentKey{};
    SequenceLoadingIcon loadingIcon;
    SequenceFade fade;
    SequenceCameraPreset cameraPreset;
    bool forceLoadMode = false;
    bool forceLoadValue = false;
    SequencePlayMatrix playMatrices[kSequencePlayMatrixCapacity];
    std::int32_t playMatrixCount = 0;
    SequenceMessage message;
    std::int32_t sequenceChunkCount = 0; // the first entries of `chunks`; action chunks follow
    ScriptFileRecord* systemChunks[kSequenceSystemChunkCapacity] = {};
    std::int32_t systemChunkCount = 0;
    char chunkNames[kSequenceChunkCapacity][kSequenceChunkDisplayBytes] = {};
    ScriptFileRecord* chunks[kSequenceChunkCapacity] = {};
    std::int32_t chunkCount = 0;
    ScriptFileRecord* daoChunks[kSequenceDaoChunkCapacity] = {};
    std::int32_t daoChunkCount = 0;
    SequenceStartPoint* startPoints[kSequenceStartPointCapacity] = {};
    std::int32_t startPointCount = 0;
    SequenceCutscene cutscenes[kSequenceCutsceneCapacity];
    std::int32_t cutsceneCount = 0;
    bool cutscenePending = false;
    SequenceAiGoalOffset aiGoals[kSequenceAiGoalCapacity];
    std::int32_t aiGoalCount = 0;
    std::recursive_mutex lock;
    char modeCommand[kSequenceCommandBytes] = {};
    FlowStep* step = nullptr;
    std::int32_t currentCode = kSequenceNoRequest;
    std::int32_t pendingCode = kSequenceNoRequest;
    PadListener* padListener = nullptr;
    void* moviePlayer = nullptr;
    std::int32_t movieFlags = 0; // bit 0 paused by the game pause, bit 1 by request
    std::int32_t movieUsers = 0;
    char currentName[kSequenceNameBytes] = {};
    std::int32_t actIndex = 0;
    char sceneName[kSequenceNameBytes] = {};
    char previousSceneName[kSequenceNameBytes] = {};
    bool deferredSnapshot = false;
    std::int32_t actNumber = 0;
    char macroNames[kSequenceMacroCapacity][kSequenceNameBytes] = {};
    std::int32_t macroCount = 0;
    RestartSnapshot retrySet{};
    bool mountArchives = true;
    FileRequest* baseMounts[4] = {};
    FileRequest* actMounts[kSequenceActArchiveCapacity] = {};
    std::int32_t actMountCount = 0;
    bool markerRequest = false;
    Vec4 marker{};
    bool systemScriptsRun = false;
    bool systemRequestFailed = false;
    std::uint32_t framesLooped = 0;
};

// Slot 10's service: 1 existed, 0 made, < 0 failed (no Lua host in slot 9, no context 0).
std::int32_t BootStep_SequenceManager();
SequenceManager* SequenceManager_Get();
// Construction and initialisation outside the slots (tests): the archives are mounted only when
// `mountArchives` is set. Null when context 0 cannot be had.
SequenceManager* SequenceManager_Create(bool mountArchives);

// ---- sequences ----
HRESULT Sequence_Start(SequenceManager* manager, const char* name, std::int32_t number, const ScriptValueList* extra);
bool Sequence_End(SequenceManager* manager);
HRESULT Sequence_RestartScripts(SequenceManager* manager, std::int32_t mode);
std::int32_t Sequence_ActLoad(SequenceManager* manager, const char* name);
void Sequence_LoadStartPoint(SequenceManager* manager, const char* name);
HRESULT Sequence_ActStart(SequenceManager* manager, const char* name);
bool Sequence_ActIsActive(SequenceManager* manager, const char* name);
void Sequence_ActStop(SequenceManager* manager, const char* name);
std::int32_t Sequence_Pause(SequenceManager* manager);
// Copies at most 511 characters of the command and sets the pending code.
void Sequence_RequestFlow(SequenceManager* manager, const char* command, std::int32_t code);
void Sequence_Update(SequenceManager* manager);
// Selects the sequence's act archives (released first); the act number of the table, 0 when absent.
void Sequence_SelectArchives(SequenceManager* manager, const char* name);
// Runs the system chunks once all are settled; true once they have run.
bool Sequence_RunSystemScripts(SequenceManager* manager);
// The phase-2 frame job's work.
void Sequence_FrameJob(SequenceManager* manager, std::int32_t worker);

// ---- chunk lists ----
ScriptFileRecord* Sequence_FindChunk(SequenceManager* manager, const char* name);
bool Sequence_SequenceChunkAdd(SequenceManager* manager, const char* folder, const char* name, const char* display);
bool Sequence_ActionChunkAdd(SequenceManager* manager, const char* name, const char* folder);
bool Sequence_DaoChunkAdd(SequenceManager* manager, const char* name, const char* folder);
bool Sequence_SequenceChunksReady(SequenceManager* manager);
bool Sequence_ActionChunksReady(SequenceManager* manager);
bool Sequence_DaoChunksReady(SequenceManager* manager);
bool Sequence_ChunkReady(SequenceManager* manager, const char* name);
void Sequence_ActionChunkClear(SequenceManager* manager);
void Sequence_SequenceChunkClear(SequenceManager* manager);
void Sequence_DaoChunkClear(SequenceManager* manager);
void Sequence_DaoChunkRemove(SequenceManager* manager, const char* name);
// Sequence.LoadChunk: 1 when a listed chunk of that name ran, 0 otherwise.
std::int32_t Sequence_LoadChunk(SequenceManager* manager, const char* name);

// ---- state accessors ----
void Sequence_SetForceLoadMode(SequenceManager* manager, bool mode, bool value);
// Force-load mode, with bit 0 added while the loading icon is active.
std::uint32_t Sequence_Busy(SequenceManager* manager);
bool Sequence_LoadingIconActive(const SequenceManager* manager);
void Sequence_SetCurrentName(SequenceManager* manager, const char* name);
bool Sequence_IsCurrentCode(SequenceManager* manager);

// ---- cutscenes, start points, placement ----
void Sequence_LoadAuth(SequenceManager* manager, const char* path, std::uint32_t flag0, std::uint32_t flag1);
void Sequence_UnloadAuth(SequenceManager* manager, const char* name);
void Sequence_StartAuth(SequenceManager* manager, const char* name);
std::uint32_t Sequence_PrepareFlags(std::int32_t mode);
void Sequence_ReadyStartAuth(SequenceManager* manager, const char* name, std::int32_t mode);
std::int32_t Sequence_IsReadyStartAuth(SequenceManager* manager, const char* name);
std::int32_t Sequence_IsAuthReady(SequenceManager* manager, const char* name);
std::int32_t Sequence_IsAuthFinished(SequenceManager* manager, const char* name);
std::int32_t Sequence_IsAuthReleased(SequenceManager* manager, const char* name);
void Sequence_AuthRequest(SequenceManager* manager, const char* name, std::int32_t request);
void Sequence_SetAuthPlayFlag(SequenceManager* manager, const char* name, std::uint32_t bits, bool on);
void Sequence_SetAuthRobotUid(SequenceManager* manager, const char* name, std::int32_t slot, std::uint32_t entityId);
void Sequence_SetAuthParentAndPath(SequenceManager* manager, const char* child, const char* parent, bool setFlag,
                                   std::int32_t value);
bool Sequence_IsAuthCutScene(SequenceManager* manager, const char* name);
std::int32_t Sequence_PlayingCutscene(SequenceManager* manager);
std::int32_t Sequence_AuthPlacement(SequenceManager* manager, const NameKey& key, Vec4* out);
void Sequence_CutsceneJob(SequenceManager* manager);
void Sequence_SetAuthPlayMatrix(SequenceManager* manager, const char* name, std::int32_t entityId, const Vec4& vector);
bool Sequence_IsSetAuthPlayMatrix(SequenceManager* manager, const char* name);
std::uint32_t Sequence_StartPointColour(const char* name);
bool Sequence_StartPointAdd(SequenceManager* manager, const char* name, const char* sceneName,
                            const std::uint16_t members[6], const std::uint16_t reserves[5], std::int32_t count,
                            std::int32_t flag0, std::int32_t flag1);
bool Sequence_SubStartPointAdd(SequenceManager* manager, const char* sceneName, const char* subName, std::int32_t value,
                               const std::uint16_t members[6], const std::uint16_t reserves[5], std::uint32_t flagId);
void Sequence_StartPointClear(SequenceManager* manager);
std::int32_t Sequence_CurrentStartPoint(SequenceManager* manager);
bool Sequence_SubPointEnabled(const SequenceSubPoint* sub);
void Sequence_SetMacroName(SequenceManager* manager, const char* name);
void Sequence_DeleteMacroName(SequenceManager* manager, const char* name);
bool Sequence_AddAiGoalOffset(SequenceManager* manager, std::uint32_t entityId, std::uint32_t targetId,
                              const Vec4& offset);
// Phase 12 (posted by the frame job when offsets were added): each entity takes its target's rotation
// and the target's position plus the offset turned by that rotation; the list is emptied.
void Sequence_AiGoalJob(SequenceManager* manager);

// ---- presentation ----
std::uint32_t Sequence_ShowMessage(SequenceManager* manager, const char* text, std::int32_t value, std::uint32_t colour,
                                   float minimumSeconds, float pageSeconds);
// The same with the start tick given (the frame tick counter otherwise).
std::uint32_t Sequence_ShowMessageAt(SequenceManager* manager, const char* text, std::int32_t value,
                                     std::uint32_t colour, float minimumSeconds, float pageSeconds,
                                     std::uint32_t nowTick);
bool Sequence_IsMessageDone(SequenceManager* manager, std::uint32_t number);
// The page shown `elapsed` ticks after the message start and its alpha (0..255); -1 when none.
std::int32_t Sequence_MessagePageAt(SequenceManager* manager, std::uint32_t elapsed, std::int32_t* alpha);
void Sequence_ClearMessage(SequenceManager* manager);
void Sequence_SetFade(SequenceManager* manager, float red, float green, float blue, float speed);
void Sequence_SetFadeAuthLast(SequenceManager* manager);
bool Sequence_FadeDone(const SequenceManager* manager);
void Sequence_SetOverlay(SequenceManager* manager, std::uint32_t colour, float alpha);
// One fade step of `seconds`; returns the colour written (r, g, b, a in 0..1).
Vec4 Sequence_FadeStep(SequenceManager* manager, float seconds);
// Phase 36: the fade step into the renderer's fade colour, and the message job when pages exist.
void Sequence_FadeJob(SequenceManager* manager);
void Sequence_SetNowLoading(SequenceManager* manager, std::int32_t mode, float delay);
// One loading-icon step at `nowCounter` (counter ticks); returns the alpha drawn (0 when nothing drawn).
float Sequence_LoadingIconStep(SequenceManager* manager, std::uint64_t nowCounter);
bool Sequence_MoviePlay(SequenceManager* manager, const char* file);
void Sequence_MovieStop(SequenceManager* manager);
bool Sequence_IsMovieFinish(const SequenceManager* manager);
void Sequence_MovieStep(SequenceManager* manager);
