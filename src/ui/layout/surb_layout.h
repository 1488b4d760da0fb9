// The 2D layout file ("SURB", "2d/<kind>.sbb"): parts of elements, each element a tree of nodes
// animated by patterns of nineteen keyframe tracks, and the image rectangles of its textures.
//
//   if (FAILED(SurbLayout_Check(image, size))) { Mem_Free(image); return E_FAIL; }
//   const SurbHeader* layout = static_cast<const SurbHeader*>(image);
//   const SurbElement& element = layout->parts[0].elements[2];
//   const SurbTrack* set = SurbNode_TrackSet(element.root.Get(), element.patternCount, pattern);
//   float x = SurbTrack_SampleFloat(&set[kSurbTrackTranslateX], time, /*loop=*/false);
//
// Files come in either byte order (byte 0x05 non-zero: big-endian). SurbLayout_Check converts the
// image in place, once: multi-byte fields are swapped to host order (colours stay as their four
// bytes), every offset becomes a self-relative RelPtr, and header flags bit 31 marks the image as
// converted. The walk checks every offset, count, link, key and index against the image and its
// tables before anything reads them, and claims each record it converts: a record reached twice (a
// cycle, two links to one node, tables laid over each other) is refused like an offset past the end.
// A refused image is half converted and must be freed.
// Thread contract: the check runs on the loading thread before the image is published; afterwards
// the image is read only, from any thread.
#pragma once

#include "core/rel_ptr.h"
#include "core/result.h"

#include <cstdint>

inline constexpr std::uint32_t kSurbConverted = 0x80000000u;
inline constexpr std::uint32_t kSurbHasGroups = 0x2u;
inline constexpr std::uint32_t kSurbMaxParts = 8;
inline constexpr std::uint32_t kSurbMaxPatterns = 32;
inline constexpr std::uint32_t kSurbTracksPerSet = 19;
inline constexpr std::uint32_t kSurbTrackSetBytes = kSurbTracksPerSet * 16; // 0x130
inline constexpr std::uint32_t kSurbGridCells = 9;
inline constexpr std::uint32_t kSurbNoImage = 0xFFFFFFFFu;

// Node flags.
inline constexpr std::uint16_t kSurbNodeChildrenWhileHiddenA = 0x0002;
inline constexpr std::uint16_t kSurbNodeMultiplyColor = 0x0008;
inline constexpr std::uint16_t kSurbNodeMultiplySecondColor = 0x0010;
inline constexpr std::uint16_t kSurbNodeMergeHidden = 0x0020;
inline constexpr std::uint16_t kSurbNodeNoImageA = 0x0040;
inline constexpr std::uint16_t kSurbNodeNoImageB = 0x0080;
inline constexpr std::uint16_t kSurbNodeGrid = 0x0100;
inline constexpr std::uint16_t kSurbNodeFlipVertical = 0x0200;
inline constexpr std::uint16_t kSurbNodeFlipHorizontal = 0x0400;

// Track flags and the nineteen tracks of a set.
inline constexpr std::uint16_t kSurbTrackConstant = 0x1;
inline constexpr std::uint16_t kSurbTrackLoops = 0x2;
inline constexpr std::uint16_t kSurbTrackUnchanging = 0x10;
enum SurbTrackIndex : std::uint32_t
{
    kSurbTrackTranslateX = 0,
    kSurbTrackTranslateY,
    kSurbTrackTranslateZ,
    kSurbTrackRotateX,
    kSurbTrackRotateY,
    kSurbTrackRotateZ,
    kSurbTrackScaleX,
    kSurbTrackScaleY,
    kSurbTrackScaleZ,
    kSurbTrackWidth,
    kSurbTrackHeight,
    kSurbTrackCorner0,
    kSurbTrackCorner1,
    kSurbTrackCorner2,
    kSurbTrackCorner3,
    kSurbTrackColor,
    kSurbTrackSecondColor,
    kSurbTrackImage,
    kSurbTrackDrawFlags,
};
static_assert(kSurbTrackDrawFlags + 1 == kSurbTracksPerSet, "nineteen tracks a set");
constexpr bool SurbTrack_IsColor(std::uint32_t index)
{
    return index >= kSurbTrackCorner0 && index <= kSurbTrackSecondColor;
}

struct SurbImageRect
{
    float left, top, right, bottom;
};
static_assert(sizeof(SurbImageRect) == 16, "image rectangles are 16 bytes");

struct SurbTextureEntry
{
    std::uint16_t id;
    std::uint8_t unused[2];
};
static_assert(sizeof(SurbTextureEntry) == 4, "texture entries are 4 bytes");

struct SurbGroupEntry
{
    std::uint32_t word;
    std::uint16_t a, b;
};
struct SurbGroupList
{
    std::uint16_t word;
    std::uint16_t count;
    RelPtr<SurbGroupEntry> entries;
};
struct SurbGroup
{
    SurbGroupList lists[4];
};
static_assert(sizeof(SurbGroup) == 32 && sizeof(SurbGroupEntry) == 8, "group records are 32 bytes");

struct SurbAnchor
{
    std::uint32_t words[9];
};
static_assert(sizeof(SurbAnchor) == 36, "anchor records are 36 bytes");

struct SurbKeyIndexEntry
{
    std::uint16_t frame;
    std::uint16_t position; // of the key record, in 4-byte units from the index's start
};

// Every key starts with this head; `kind` is also its size in bytes (8, 12, 16, 24; others read as 8).
struct SurbKeyHead
{
    std::uint16_t frame;
    std::uint8_t kind;
    std::uint8_t unused;
};

struct SurbTrack
{
    std::uint16_t flags;
    std::uint16_t length;   // frames
    std::uint16_t keyCount; // 0 for a constant track
    std::uint16_t loopLength;
    // A keyed track's key index; a constant track stores its value (float, colour, image id) here.
    RelPtr<SurbKeyIndexEntry> keys;
    float inverseLength;
};
static_assert(sizeof(SurbTrack) == 16, "track records are 16 bytes");

struct SurbGridCell
{
    std::uint16_t image; // rectangle index on texture 0
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t flags; // bit 0 width fixed, bit 1 height fixed
    std::uint32_t tint;
    std::uint32_t corners[4];
};
static_assert(sizeof(SurbGridCell) == 28, "grid cells are 28 bytes");

struct SurbTextStyle
{
    std::uint16_t alignment; // 0..8, 0xFFFF default
    std::uint8_t glyphWidth;
    std::uint8_t glyphHeight;
    std::uint16_t lineSpacing; // 0xFFFF none
    std::uint16_t variant;     // 0..2, 0xFFFF = 0
};

struct SurbNode
{
    RelPtr<SurbNode> firstChild;
    RelPtr<SurbNode> nextSibling;
    std::uint32_t id;
    std::uint16_t flags;
    std::uint8_t drawLag;
    std::int8_t anchor;
    std::uint16_t baseWidth;
    std::uint16_t baseHeight;
    float pivotX;
    float pivotY;
    std::uint16_t textStyleOrRows; // plain node: text style index (0 none); grid node: rows
    std::uint16_t columns;         // grid node
};
static_assert(sizeof(SurbNode) == 0x20, "the node head is 32 bytes");
inline constexpr std::uint32_t kSurbGridTracksAt = 0x20 + kSurbGridCells * sizeof(SurbGridCell);
static_assert(kSurbGridTracksAt == 0x11C, "a grid node's track sets follow its nine cells");

struct SurbElement
{
    RelPtr<SurbNode> root;
    std::uint8_t unused04;
    std::uint8_t patternCount;
    std::uint8_t unused06;
    std::uint8_t currentPattern; // scratch of the node-tree walks
    std::uint32_t drawRecordCount;
    std::uint32_t unused0C[4];
    std::uint32_t boundInstance; // scratch; the file value means nothing
    std::uint32_t unused20[4];
    std::uint8_t patternIds[kSurbMaxPatterns];
    std::uint16_t patternLengths[kSurbMaxPatterns];
};
static_assert(sizeof(SurbElement) == 144, "element records are 144 bytes");

struct SurbPart
{
    RelPtr<SurbElement> elements;
    RelPtr<SurbAnchor> anchors;
    std::uint32_t unused08;
    std::uint8_t elementCount;
    std::uint8_t anchorCount;
    std::uint16_t unused0E;
};
static_assert(sizeof(SurbPart) == 16, "part records are 16 bytes");

struct SurbHeader
{
    char magic[4];
    std::uint32_t orderWord; // byte 0x05 of the file: non-zero = big-endian
    std::uint32_t unused08;
    std::uint32_t unused0C;
    std::uint32_t flags;
    RelPtr<SurbPart> parts;
    RelPtr<SurbImageRect> rects;
    RelPtr<SurbTextureEntry> textures;
    std::uint32_t partCount;
    std::uint32_t rectCount;
    std::uint32_t word28;
    std::uint32_t unused2C;
    RelPtr<SurbGroup> groups;
    std::uint32_t groupCount;
    std::uint32_t unused38[4];
    std::uint8_t unused48[8];
    std::uint16_t unused50;
    std::uint16_t canvasWidth;
    std::uint16_t canvasHeight;
    std::uint16_t textureCount;
};
static_assert(sizeof(SurbHeader) == 0x58, "the layout header is 88 bytes");

// E_FAIL when the image is not a layout ("SURB") or any part of it is out of bounds, out of its
// tables or reached twice; else converts it (see above), sets flags bit 31 and returns 0.
HRESULT SurbLayout_Check(void* image, std::uint32_t size);
// True when the image went through SurbLayout_Check.
bool SurbLayout_IsConverted(const void* image);

// Node reading on a converted image.
inline bool SurbNode_IsGrid(const SurbNode* node)
{
    return (node->flags & kSurbNodeGrid) != 0;
}
// The nineteen tracks of pattern `pattern` (below the element's pattern count).
const SurbTrack* SurbNode_TrackSet(const SurbNode* node, std::uint32_t pattern);
// The text style of a plain node, or null (none, or a grid node).
const SurbTextStyle* SurbNode_TextStyle(const SurbNode* node);
// The nine cells of a grid node (null for a plain node).
const SurbGridCell* SurbNode_GridCells(const SurbNode* node);

// A constant track's stored word (a float's bits, a colour, an image id).
std::uint32_t SurbTrack_ConstantWord(const SurbTrack* track);
// The time mapped into the track: looped when the track or the caller loops, then clamped between
// the first key's frame and the track's length.
float SurbTrack_MapTime(const SurbTrack* track, float time, bool loop);
// The key in force at a (mapped) time: the last index entry whose frame <= floor(time).
const SurbKeyHead* SurbTrack_FindKey(const SurbTrack* track, float time);
// A float track's value at a time (constant value, or the key's formula).
float SurbTrack_SampleFloat(const SurbTrack* track, float time, bool loop);
// A colour track's value at a time (kind 16 keys blend the two colours per channel).
std::uint32_t SurbTrack_SampleColor(const SurbTrack* track, float time, bool loop);
// An image or flag track's word at a time (kind 16: the first id; the blend is the caller's).
std::uint32_t SurbTrack_SampleWord(const SurbTrack* track, float time, bool loop);
