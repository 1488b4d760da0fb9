// The 2D layout manager: every loaded layout lives in one of 64 slots, asked for by kind (0..150,
// a file "2d/<kind name>.sbb" in "2d.par") and counted per kind; each layout brings its texture
// archive ("<name>.par" with the language suffix). The first request of a kind loads it, the last
// release frees its slot.
//
//   SBLayoutManager* m = SBLayout_Get();
//   SBLayout_RequestKind(m, 23);                          // "yes_no"
//   if (SBLayout_IsKindReady(m, 23)) { UiResourceSet* slot = &m->slots[m->kinds[23].slot]; ... }
//   SBLayout_ReleaseKind(m, 23);
//
// Slot states: idle (0) -> file loading (8) -> attached (2) with textures loading (4) -> ready (1)
// -> idle again at release. The file request's parse (loader thread) only checks and converts the
// image; the main thread attaches it and counts the finished textures in the phase-35 frame job
// (SBLayout_PollLoads), so the slots change on the main thread alone. Texture requests are made on
// the loader thread while the archive is read and published to the slot atomically.
// Thread contract: main thread (and the serial frame job), except the two texture hooks.
#pragma once

#include "core/service_base.h"
#include "ui/layout/surb_layout.h"

#include <cstdint>

class FileRequest;
class LayoutRequest;
class TextureListArchiveRequest;
class TextureRequest;
struct LayoutInstance;

inline constexpr int kServiceSlotLayouts = 17;
inline constexpr int kLayoutKindCount = 151;
inline constexpr int kLayoutSlotCount = 64;
inline constexpr int kLayoutNamedMax = 20;
inline constexpr int kLayoutNodeEntryCount = 512;
inline constexpr int kLayoutInstanceCapacity = 512;
inline constexpr int kLayoutPhaseFrameJob = 35;
inline constexpr int kLayoutPhaseDraw = 37;

inline constexpr std::uint32_t kUiSlotReady = 0x1;
inline constexpr std::uint32_t kUiSlotAttached = 0x2;
inline constexpr std::uint32_t kUiSlotTexturesLoading = 0x4;
inline constexpr std::uint32_t kUiSlotFileLoading = 0x8;
inline constexpr std::uint32_t kUiSlotEffectBucket = 0x20;
// A slot is busy while any of ready, textures loading and file loading is set.
inline constexpr std::uint32_t kUiSlotBusyMask = kUiSlotReady | kUiSlotTexturesLoading | kUiSlotFileLoading;
static_assert(kUiSlotBusyMask == 0xD, "busy slots are tested with 0xD");

// One part of a loaded layout and the instances bound to it.
struct LayoutPart
{
    const SurbPart* record;
    std::int16_t slotIndex;
    std::int16_t partIndex;
    LayoutInstance* head;
    LayoutInstance* tail;
    std::uint32_t count;
};

struct UiResourceSet
{
    std::uint8_t recolour; // the layout's name holds "button_360" or "e3_climb"
    std::uint32_t flags;
    const SurbHeader* image;
    const SurbPart* parts;
    std::uint32_t partCount;
    std::uint32_t word28;
    const SurbImageRect* rects;
    std::uint32_t rectCount;
    const SurbGroup* groups;
    std::uint32_t groupCount;
    const SurbTextureEntry* textureTable;
    std::uint32_t textureCount;
    std::int32_t* textures; // texture-count handles (0 until loaded)
    std::uint16_t canvasWidth;
    std::uint16_t canvasHeight;
    std::int16_t slotIndex;
    std::uint16_t texturesLoaded;
    LayoutPart* partObjects[kSurbMaxParts];
    TextureListArchiveRequest* archive;
    LayoutRequest* file;
    // The texture requests the archive made, by list number (written by the loader thread).
    TextureRequest** textureRequests;
};

struct LayoutKindRecord
{
    std::int32_t slot; // -1 none
    std::int32_t kind;
    std::int32_t references;
};

struct NamedLayout
{
    std::int32_t slot;
    char name[64];
};

struct LayoutNodeEntry
{
    float position[4];
    std::uint32_t color;
    std::uint32_t nodeId;
};

struct TaskNode;

// The resident loading screen: a background layout ("load_back01".."load_back06", picked by the
// load counter) shown from GameLoadingBegin until the loading screen is released.
struct LoadingScreen
{
    std::int32_t active;
    std::int32_t begin;
    std::int32_t background; // -1 before the first loading
    std::int32_t kind;       // the requested layout kind, -1 none
    LayoutInstance* instance;
    TaskNode* task;
    std::uint32_t loads; // loadings begun (picks the background)
};
inline constexpr int kLayoutKindLoadBack01 = 108;
inline constexpr int kLayoutPhaseLoading = 34;

class SBLayoutManager final : public ServiceBase
{
public:
    SBLayoutManager();
    ~SBLayoutManager() override;
    // 0 once "2d.par" is mounted (or failed to: layouts then load loose), else 1.
    std::int32_t GetLoadState() override;

    UiResourceSet* slots = nullptr;
    std::int32_t slotCount = 0;
    std::uint32_t instanceSequence = 0;
    std::uint32_t drawCounter = 0;
    float timeScale = 1.0f;
    LayoutInstance** instances = nullptr;
    std::uint32_t instanceCount = 0;
    LayoutNodeEntry nodeEntries[kLayoutNodeEntryCount] = {};
    std::uint16_t freeNodeEntries[kLayoutNodeEntryCount] = {};
    std::int32_t freeNodeEntryCount = 0;
    std::uint8_t nodeEntryLive[kLayoutNodeEntryCount] = {};
    FileRequest* archive = nullptr;
    std::uint32_t hideAll = 0;
    std::uint32_t uiPaused = 0;
    std::uint32_t groupSwitches[4] = {};
    NamedLayout named[kLayoutNamedMax] = {};
    std::int32_t namedCount = 0;
    LayoutKindRecord kinds[kLayoutKindCount];
    std::int32_t language = 1;     // text language for the texture archives' suffix
    std::uint32_t nodeCounter = 0; // nodes evaluated this frame (the draw sequence of sprites)
    float fadeA = 0.0f;            // the two global fade levels applied to sprites
    float fadeB = 0.0f;
    float frameSeconds = 1.0f / 30.0f; // the step the frame job advances instances by
    float seconds = 0.0f;              // the running time (blink)
    LoadingScreen loading{0, 0, -1, -1, nullptr, nullptr, 0};
};

std::int32_t BootStep_SBLayoutManager();
SBLayoutManager* SBLayout_Get();

// The kind's file name part ("damage" .. "tutorial_pic07_ps3"), or null outside 0..150.
const char* SBLayout_KindName(std::int32_t kind);

// Slot array, instance buffer, the phase-35 frame job and the "2d.par" mount. E_FAIL when the slots
// cannot be allocated.
HRESULT SBLayout_Init(SBLayoutManager* manager);

std::int32_t SBLayout_RequestKind(SBLayoutManager* manager, std::int32_t kind);
void SBLayout_ReleaseKind(SBLayoutManager* manager, std::int32_t kind);
bool SBLayout_IsKindReady(const SBLayoutManager* manager, std::int32_t kind);
// The slot of a kind that has references and a slot, or null.
UiResourceSet* SBLayout_KindSlot(SBLayoutManager* manager, std::int32_t kind);
std::int32_t SBLayout_FindFreeSlot(const SBLayoutManager* manager);
HRESULT SBLayout_LoadSbb(SBLayoutManager* manager, const char* name, std::int32_t slot);
HRESULT SBLayout_LoadSbbPath(SBLayoutManager* manager, const char* path, std::int32_t slot);
// Checks and converts a loaded image, then attaches it to the slot. E_FAIL (image untouched by the
// slot; its owner frees it) for an image that is no layout.
HRESULT SBLayout_AttachSurb(void* image, std::uint32_t size, SBLayoutManager* manager, std::int32_t slot,
                            const char* name);
HRESULT UiResourceSet_Attach(SBLayoutManager* manager, const SurbHeader* image, UiResourceSet* slot, const char* name);
void UiResourceSet_Release(UiResourceSet* slot);
void SBLayout_ReleaseSlot(SBLayoutManager* manager, std::int32_t slot);
bool UiResourceSet_IsBusy(const UiResourceSet* slot);
bool UiResourceSet_IsReady(const UiResourceSet* slot);

// The texture archive of a layout for a language: "<name><suffix>.par" when that file exists (loose
// or in a mounted archive), else "<name>.par". Suffixes: "", "_e", "_g", "_f", "_s", "_i".
void UiResourceSet_TextureArchivePath(const char* name, std::int32_t language, char* out, std::size_t capacity);
void UiResourceSet_LoadTextureArchive(UiResourceSet* slot, const char* path);
// The archive's texture `index` (loader thread): a texture request published to the slot.
void UiResourceSet_LoadTexture(UiResourceSet* slot, std::int32_t index, const char* path);
// Releases the archive request and makes the slot ready.
void UiResourceSet_TexturesDone(UiResourceSet* slot);
// Part `index` of the slot, or null (index past the part count or 8).
LayoutPart* UiResourceSet_GetPart(UiResourceSet* slot, std::uint32_t index);
const SurbElement* UiResourceSet_GetElement(const SurbPart* part, std::uint32_t index);
// The rectangle and texture of an image id: 0xFFFFFFFF gives an empty rectangle and 0; a slot
// without textures gives -1; an id past the tables gives an empty rectangle and 0.
std::int32_t LayoutImage_Lookup(SurbImageRect* out, std::uint32_t imageId, const UiResourceSet* slot);

// Main thread: attaches loaded layouts and makes slots whose textures have all arrived ready.
void SBLayout_PollLoads(SBLayoutManager* manager);
// The phase-35 job body: the loads above, then the frame's instances: every active, unattached,
// unhidden instance of the ready slots, stably sorted by priority, numbered in that order (draw
// order) and updated. At most 512 are collected; the rest wait for a later frame.
void SBLayout_FrameJob(SBLayoutManager* manager);
// The phase-37 task body: the collected instances drawn in draw order.
void SBLayout_DrawJob(SBLayoutManager* manager);

// Named layouts (authored scenes).
bool SBLayout_AddNamedLayout(SBLayoutManager* manager, std::int32_t slot, const char* name);
void SBLayout_RemoveNamedLayout(SBLayoutManager* manager, std::int32_t slot);
void SBLayout_LoadNamedLayouts(SBLayoutManager* manager);
bool SBLayout_AreNamedLayoutsReady(const SBLayoutManager* manager);
void SBLayout_ReleaseNamedLayouts(SBLayoutManager* manager);

// Node position table: an entry for a node id (-1 when all 512 are out), and its release (the id).
std::int32_t SBLayout_AllocNodeEntry(SBLayoutManager* manager, std::uint32_t nodeId);
std::uint32_t SBLayout_ReleaseNodeEntry(SBLayoutManager* manager, std::int32_t index);

// Starts the loading screen unless it is active: background = loads mod 6, its phase-34 task made.
void GameLoadingBegin(SBLayoutManager* manager);
// Phase 34: requests the background's layout, shows its first element once ready; removes its task
// (and gives the layout back) when the screen is no longer active.
void SBLayout_LoadingUpdate(SBLayoutManager* manager);
// Ends the loading screen: its task removed, its instance and layout given back.
void SBLayout_LoadingRelease(SBLayoutManager* manager);

// Group switch 2 (without a manager: false).
bool SBLayout_IsUiHidden(const SBLayoutManager* manager);
