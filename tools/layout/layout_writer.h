// Writer of 2D layout files ("SURB", "2d/<kind>.sbb") in either byte order: the writer side of
// ui/layout/surb_layout.h, used by tests, fuzz seeds, benchmarks and the demo builder.
//
//   LayoutSpec spec;
//   spec.rects = {{0, 0, 0.5f, 0.5f}};
//   spec.textureCount = 1;
//   LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
//   element.patterns = {{/*id=*/1, /*length=*/30}};
//   LayoutNodeSpec& root = element.roots.emplace_back(LayoutNode_Plain(/*id=*/1, 64, 32, 1));
//   root.tracks[0][kSurbTrackTranslateX] = LayoutTrack_Keys({LayoutKey_Linear(0, 0.0f, 2.0f)}, 30);
//   std::vector<std::uint8_t> file = LayoutWriter_Build(spec, /*bigEndian=*/true);
//
// Colours (corner, tint and the colour tracks' constants and blend keys) are written as their four
// bytes in both byte orders; every other multi-byte field follows the writer's order. Nodes come in
// id order along each sibling chain as the runtime's id search expects; the writer does not reorder.
// Thread contract: pure functions.
#pragma once

#include "ui/layout/surb_layout.h"

#include <array>
#include <cstdint>
#include <vector>

struct LayoutKeySpec
{
    std::uint16_t frame = 0;
    std::uint8_t kind = 8;            // 8 value, 12 linear, 16 blend, 24 cubic; others are written as 8
    std::vector<std::uint32_t> words; // the words after the head (raw bits; colours as host words)
};

struct LayoutTrackSpec
{
    std::uint16_t flags = kSurbTrackConstant | kSurbTrackUnchanging;
    std::uint16_t length = 0;
    std::uint16_t loopLength = 0;
    std::uint32_t constant = 0; // raw bits of the constant value
    std::vector<LayoutKeySpec> keys;
};

struct LayoutGridCellSpec
{
    std::uint16_t image = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t flags = 0;
    std::uint32_t tint = 0xFFFFFFFFu;
    std::array<std::uint32_t, 4> corners = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

struct LayoutTextStyleSpec
{
    std::uint16_t alignment = 0xFFFF;
    std::uint8_t glyphWidth = 0;
    std::uint8_t glyphHeight = 0;
    std::uint16_t lineSpacing = 0xFFFF;
    std::uint16_t variant = 0xFFFF;
};

using LayoutTrackSet = std::array<LayoutTrackSpec, kSurbTracksPerSet>;

struct LayoutNodeSpec
{
    std::uint32_t id = 0;
    std::uint16_t flags = 0;
    std::uint8_t drawLag = 0;
    std::int8_t anchor = -1;
    std::uint16_t baseWidth = 0;
    std::uint16_t baseHeight = 0;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    // Grid nodes (flag 0x100): rows x columns of the nine cells used (three per row).
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::array<LayoutGridCellSpec, kSurbGridCells> cells{};
    bool hasTextStyle = false; // plain nodes only: written in the slot after the last pattern
    LayoutTextStyleSpec textStyle;
    std::vector<LayoutTrackSet> tracks; // one set per pattern of the element
    std::vector<LayoutNodeSpec> children;
};

struct LayoutPatternSpec
{
    std::uint8_t id = 0;
    std::uint16_t length = 0; // frames
};

struct LayoutElementSpec
{
    std::vector<LayoutPatternSpec> patterns;
    std::uint32_t drawRecordCount = 0; // 0: one per node and text style of the element
    std::vector<LayoutNodeSpec> roots; // the top-level sibling chain
};

struct LayoutPartSpec
{
    std::vector<LayoutElementSpec> elements;
    std::vector<std::array<std::uint32_t, 9>> anchors;
};

struct LayoutGroupSpec
{
    std::array<std::vector<std::array<std::uint32_t, 3>>, 4> lists; // entries {u32, u16, u16}
};

struct LayoutSpec
{
    std::vector<LayoutPartSpec> parts;
    std::vector<SurbImageRect> rects;
    std::uint16_t textureCount = 0;
    std::uint16_t canvasWidth = 0;
    std::uint16_t canvasHeight = 0;
    std::uint32_t word28 = 0;
    bool hasGroups = false;
    std::vector<LayoutGroupSpec> groups;
};

// The default track set: translation, rotation 0; scale 1; width and height the base size; white
// corners and colour; second colour 0xFF000000; image id `image`; draw flags 0.
LayoutTrackSet LayoutTrack_DefaultSet(std::uint16_t width, std::uint16_t height, std::uint32_t image);
// A plain node with `patterns` default track sets.
LayoutNodeSpec LayoutNode_Plain(std::uint32_t id, std::uint16_t width, std::uint16_t height, std::size_t patterns,
                                std::uint32_t image = kSurbNoImage);
LayoutTrackSpec LayoutTrack_Float(float value);
LayoutTrackSpec LayoutTrack_Word(std::uint32_t value);
LayoutTrackSpec LayoutTrack_Keys(std::vector<LayoutKeySpec> keys, std::uint16_t length, bool loops = false);
LayoutKeySpec LayoutKey_Value(std::uint16_t frame, float value);
LayoutKeySpec LayoutKey_Word(std::uint16_t frame, std::uint32_t value);
LayoutKeySpec LayoutKey_Linear(std::uint16_t frame, float value, float slope);
LayoutKeySpec LayoutKey_Blend(std::uint16_t frame, std::uint32_t a, float inverseDuration, std::uint32_t b);
LayoutKeySpec LayoutKey_BlendFloat(std::uint16_t frame, float a, float inverseDuration, float b);
LayoutKeySpec LayoutKey_Cubic(std::uint16_t frame, float value, float inverseDuration, float c3, float c2, float c1);

std::vector<std::uint8_t> LayoutWriter_Build(const LayoutSpec& spec, bool bigEndian);
