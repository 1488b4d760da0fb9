// Layout instances: one live copy of an element of a loaded layout, playing one pattern at a time
// with its own frame time, speed, colour, fades and flags, evaluated every frame into 128-byte draw
// records and drawn into the "2d" (or, with slot flag bit 5, "2d_effect") order.
//
//   LayoutInstance* i = LayoutInstance_Create(manager, UiResourceSet_GetPart(slot, 0), 2);
//   ModelPattern_Select(i, /*pattern id=*/5, PatternFlag_StopAtEnd);    // 0 changed, 1 same, E_FAIL
//   ModelPattern_QueueNext(i, 6, PatternFlag_None);                     // when 5 ends
//   ... the layout manager's frame job updates and draws every active instance
//   LayoutInstance_Destroy(i);
//
// The node evaluation here is the least form of the node runtime: it walks the file's node tree
// directly each frame with a 2D draw state (origin, two axes, colour, hidden word, second colour),
// so rotations about X and Y and the anchor points of parents are not applied.
// Thread contract: main thread (the frame job runs the updates one after another).
#pragma once

#include "core/result.h"
#include "ui/layout/layout_manager.h"
#include "ui/layout/surb_layout.h"

#include <cstdint>

inline constexpr std::uint32_t PatternFlag_None = 0;
inline constexpr std::uint32_t PatternFlag_KeepTime = 0x1;
inline constexpr std::uint32_t PatternFlag_Paused = 0x2;
inline constexpr std::uint32_t PatternFlag_ByIndex = 0x4;
inline constexpr std::uint32_t PatternFlag_KeepSpeed = 0x8;
inline constexpr std::uint32_t PatternFlag_StopAtEnd = 0x10;
inline constexpr std::uint32_t PatternFlag_ResetTransform = 0x20;
inline constexpr std::uint32_t PatternFlag_AlwaysEvaluate = 0x40;

inline constexpr std::uint16_t LayoutInstanceFlag_Active = 0x1;
inline constexpr std::uint16_t LayoutInstanceFlag_Paused = 0x2;
inline constexpr std::uint16_t LayoutInstanceFlag_StopAtEnd = 0x4;
inline constexpr std::uint16_t LayoutInstanceFlag_NextQueued = 0x8;
inline constexpr std::uint16_t LayoutInstanceFlag_AtEnd = 0x10;
inline constexpr std::uint16_t LayoutInstanceFlag_OverrideAll = 0x20;
inline constexpr std::uint16_t LayoutInstanceFlag_LoopTracks = 0x200;
inline constexpr std::uint16_t LayoutInstanceFlag_AlwaysEvaluate = 0x400;
inline constexpr std::uint16_t LayoutInstanceFlag_FadeIn = 0x800;
inline constexpr std::uint16_t LayoutInstanceFlag_FadeOut = 0x1000;
inline constexpr std::uint16_t LayoutInstanceFlag_Blink = 0x2000;

inline constexpr std::uint16_t LayoutInstanceState_Attached = 0x1;
inline constexpr std::uint16_t LayoutInstanceState_Suppressed = 0x2;
inline constexpr std::uint16_t LayoutInstanceState_Hidden = 0x4;

inline constexpr float kLayoutMaxFrameTime = 5184000.0f; // 48 hours of frames
inline constexpr float kLayoutFadeRate = 3.3333333f;     // alpha per second: 0.3 s a fade
inline constexpr std::uint32_t kLayoutBucket2d = 20;
inline constexpr std::uint32_t kLayoutBucket2dEffect = 18;

// The inherited state of a node: origin, the two axes (scaled), colour, hidden word, second colour.
struct LayoutDrawState
{
    float origin[2];
    float axisX[2];
    float axisY[2];
    std::uint32_t color;
    std::uint32_t hidden;
    std::uint32_t secondColor;
};
LayoutDrawState LayoutDrawState_Identity();

// A frame's draw record (sprites only in this form: texts reach the screen through the font queue).
struct LayoutDrawRecord
{
    std::uint32_t kind; // 1 sprite
    std::uint32_t unused[3];
    float corners[4][4];       // x, y, z, w: top-left, top-right, bottom-left, bottom-right
    std::uint32_t colors[4];   // at 80
    std::uint32_t secondColor; // at 96
    std::uint16_t drawSequence;
    std::uint16_t nodeFlags;
    std::int32_t texture;        // at 104
    float rect[4];               // at 108
    std::uint32_t spriteCounter; // at 124
};
static_assert(sizeof(LayoutDrawRecord) == 128, "draw records are 128 bytes");

inline constexpr std::uint32_t kLayoutNodeFrozen = 0x10000;
inline constexpr std::uint32_t kLayoutNodeHidden = 0x20000;
inline constexpr std::uint32_t kLayoutNodeText = 0x4000000;
inline constexpr std::uint32_t kLayoutNodeCarryState = 0x8000000;
inline constexpr std::uint32_t kLayoutNodeCarryColor = 0x10000000;
inline constexpr int kLayoutNodeOverrides = 16;
inline constexpr int kLayoutAttachments = 40;

// What the instance's owner set on one node: hidden, frozen at a frame, a text, carried instances.
struct LayoutNodeOverride
{
    std::uint32_t nodeId;
    std::uint32_t bits;
    float frozenFrame;
    const char* text;         // Shift-JIS with markup (the caller keeps it alive)
    const char16_t* wideText; // or UTF-16
    std::int32_t entry;       // node position table index, -1 none
};

struct LayoutAttachment
{
    struct LayoutInstance* other;
    std::uint32_t nodeId;
};

struct LayoutInstance
{
    UiResourceSet* slot;
    LayoutDrawState base;
    const SurbElement* element;
    std::uint32_t patternIndex;
    std::uint16_t flags;
    std::uint16_t groupBits; // bit 0 runs while the UI is paused and ignores the global fade; 1..4 hide groups
    std::uint16_t stateBits;
    std::int16_t textureOverride;
    LayoutPart* part;
    float frameTime;
    float speed;
    std::uint32_t queuedPattern;
    std::uint32_t queuedFlags;
    float alpha;
    std::int32_t priority;
    std::uint32_t drawOrder;
    std::uint32_t color;
    std::uint32_t secondColor;
    void (*updateCallback)(LayoutInstance* instance, std::uint32_t argument);
    std::uint32_t callbackArgument;
    LayoutDrawRecord* records;
    std::uint32_t recordCount;
    std::uint32_t recordCapacity;
    std::uint32_t spriteCounter;
    LayoutInstance* next; // the part's list
    LayoutInstance* prev;
    LayoutNodeOverride nodes[kLayoutNodeOverrides];
    std::uint32_t nodeCount;
    LayoutAttachment attachments[kLayoutAttachments];
};

// Allocates ("2D" heap), constructs and binds an instance to element `element` of a part and links
// it into the part's list; null when the element does not exist or memory runs out.
LayoutInstance* LayoutInstance_Create(SBLayoutManager* manager, LayoutPart* part, std::uint32_t element);
// Unlinks it from its part, frees its records and the instance.
void LayoutInstance_Destroy(LayoutInstance* instance);
// Frees the records and unlinks from the part (the instance memory stays the caller's).
void ModelPattern_Release(LayoutInstance* instance);

HRESULT ModelPattern_Select(LayoutInstance* instance, std::int32_t pattern, std::uint32_t flags);
HRESULT ModelPattern_QueueNext(LayoutInstance* instance, std::int32_t pattern, std::uint32_t flags);
std::int32_t ModelPattern_IdAt(std::uint32_t position, const SurbElement* element);
std::int32_t ModelPattern_IndexOf(const SurbElement* element, std::int32_t id);
void LayoutInstance_Stop(LayoutInstance* instance);
// round(clamp(alpha, 0, 1) * 255) into the base colour's alpha byte.
void LayoutInstance_SetAlpha(LayoutInstance* instance, float alpha);

// One frame: time, pattern end, fades, blink, then the node tree into draw records. `dt` in seconds,
// `seconds` the global time (blink). Returns the final sprite counter.
std::uint32_t LayoutInstance_Update(LayoutInstance* instance, SBLayoutManager* manager, float dt, float seconds,
                                    std::uint32_t spriteCounter);
// Appends a record unless the manager's hide switches drop it; the global fade is applied to sprites.
void LayoutInstance_AddDrawRecord(LayoutInstance* instance, const SBLayoutManager* manager,
                                  const LayoutDrawRecord& record);
// The bucket sort key of an instance: ((draw order & 0xFFFF) | 0x10000) << 14.
std::uint32_t LayoutInstance_SortKey(const LayoutInstance* instance);
// The bucket an instance draws into: 18 "2d_effect" with slot flag bit 5, else 20 "2d".
std::uint32_t LayoutInstance_Bucket(const LayoutInstance* instance);
// The draw sequence of a node: nodes evaluated so far minus its lag, clamped to 0..65535.
std::uint16_t LayoutNode_DrawSequence(std::uint32_t evaluated, std::uint8_t lag);
// Column (or row) sizes of a grid node: fixed cells keep their size, the others share the rest.
void LayoutGrid_Sizes(const SurbGridCell* cells, std::uint32_t rows, std::uint32_t columns, float total,
                      bool horizontal, float* out);
// Submits the frame's sprite records to the sprite queue, then those of the carried instances.
void LayoutInstance_Render(const LayoutInstance* instance);

// Nodes by id (the low 16 bits): the file node, or null.
const SurbNode* LayoutInstance_FindNode(const LayoutInstance* instance, std::uint32_t nodeId);
// The override record of a node (made on first use; null when the node does not exist or all
// sixteen are taken).
LayoutNodeOverride* LayoutInstance_NodeOverride(LayoutInstance* instance, std::uint32_t nodeId);
void LayoutInstance_SetNodeHidden(LayoutInstance* instance, std::uint32_t nodeId, bool hidden);
// frame >= 0 freezes the node there, a negative frame releases it. Null when there is no such node.
const SurbNode* LayoutInstance_SetNodeTime(LayoutInstance* instance, std::uint32_t nodeId, float frame);
// A text drawn on a node every frame (through the font manager's queue); the node position table
// index that names it, or -1.
std::int32_t LayoutInstance_SetNodeText(LayoutInstance* instance, SBLayoutManager* manager, std::uint32_t nodeId,
                                        const char* text);
std::int32_t LayoutInstance_SetNodeWideText(LayoutInstance* instance, SBLayoutManager* manager, std::uint32_t nodeId,
                                            const char16_t* text);
void LayoutInstance_ClearNodeText(std::int32_t index, LayoutInstance* instance, SBLayoutManager* manager);
// Carries `other` on a node: it is updated and drawn with this instance, placed by the node.
const SurbNode* LayoutInstance_AttachObject(LayoutInstance* instance, std::uint32_t nodeId, LayoutInstance* other,
                                            bool copyState, bool copyColor);
void LayoutInstance_DetachObject(LayoutInstance* instance, LayoutInstance* other);
