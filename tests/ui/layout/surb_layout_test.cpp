#include "layout_writer.h"
#include "ui/layout/surb_layout.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Two parts; the first with a grid node, a texted node, keyed tracks of every kind and anchors.
LayoutSpec RichSpec()
{
    LayoutSpec spec;
    spec.rects = {{0.0f, 0.0f, 0.5f, 0.25f}, {0.5f, 0.5f, 1.0f, 1.0f}};
    spec.textureCount = 2;
    spec.canvasWidth = 256;
    spec.canvasHeight = 128;
    spec.word28 = 7;
    spec.hasGroups = true;
    LayoutGroupSpec group;
    group.lists[1] = {{1, 2, 3}, {4, 5, 6}};
    spec.groups = {group};

    LayoutPartSpec& part = spec.parts.emplace_back();
    part.anchors = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    LayoutElementSpec& element = part.elements.emplace_back();
    element.patterns = {{5, 30}, {9, 60}};

    LayoutNodeSpec root = LayoutNode_Plain(1, 64, 32, 2, 0x00010001u);
    root.tracks[0][kSurbTrackTranslateX] =
        LayoutTrack_Keys({LayoutKey_Linear(0, 10.0f, 2.0f), LayoutKey_Value(20, -1.0f)}, 30);
    root.tracks[0][kSurbTrackTranslateY] =
        LayoutTrack_Keys({LayoutKey_Cubic(0, 1.0f, 0.1f, 1.0f, 2.0f, 3.0f)}, 30, true);
    root.tracks[0][kSurbTrackColor] = LayoutTrack_Keys({LayoutKey_Blend(0, 0xFF0000FFu, 0.1f, 0xFFFF0000u)}, 30);
    root.tracks[0][kSurbTrackImage] =
        LayoutTrack_Keys({LayoutKey_Word(0, 0), LayoutKey_Blend(10, 1, 0.1f, 0x00010000u)}, 30);
    root.tracks[1][kSurbTrackCorner0] = LayoutTrack_Word(0x80FF0000u);
    root.tracks[1][kSurbTrackScaleX] = LayoutTrack_Keys({LayoutKey_BlendFloat(0, 1.0f, 0.5f, 3.0f)}, 60);
    root.hasTextStyle = true;
    root.textStyle = {4, 20, 0, 3, 1};

    LayoutNodeSpec grid = LayoutNode_Plain(2, 100, 40, 2);
    grid.flags = kSurbNodeGrid;
    grid.rows = 3;
    grid.columns = 3;
    grid.anchor = 0;
    grid.cells[0] = {1, 10, 10, 3, 0xFF00FF00u, {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u}};
    grid.cells[8] = {0, 20, 20, 3};
    LayoutNodeSpec leaf = LayoutNode_Plain(3, 8, 8, 2);
    leaf.drawLag = 10;
    root.children = {grid, leaf};
    element.roots = {root, LayoutNode_Plain(4, 16, 16, 2)};

    LayoutPartSpec& second = spec.parts.emplace_back();
    LayoutElementSpec& empty = second.elements.emplace_back();
    empty.patterns = {{1, 10}};
    return spec;
}

struct Loaded
{
    std::vector<std::uint8_t> bytes;
    HRESULT result;
    const SurbHeader* header() const { return reinterpret_cast<const SurbHeader*>(bytes.data()); }
};

Loaded Load(std::vector<std::uint8_t> bytes)
{
    Loaded loaded{std::move(bytes), E_FAIL};
    loaded.result = SurbLayout_Check(loaded.bytes.data(), static_cast<std::uint32_t>(loaded.bytes.size()));
    return loaded;
}

// Everything a reader sees of a converted layout, as text, to compare the two byte orders.
void DumpChain(const SurbNode* node, std::uint32_t patterns, std::string& out)
{
    for (; node != nullptr; node = node->nextSibling.Get())
    {
        out += "node " + std::to_string(node->id) + " flags " + std::to_string(node->flags) + " lag " +
               std::to_string(node->drawLag) + " anchor " + std::to_string(node->anchor) + " size " +
               std::to_string(node->baseWidth) + "x" + std::to_string(node->baseHeight) + "\n";
        if (const SurbGridCell* cells = SurbNode_GridCells(node))
            for (std::uint32_t c = 0; c < kSurbGridCells; ++c)
                out += " cell " + std::to_string(cells[c].image) + " " + std::to_string(cells[c].width) + " " +
                       std::to_string(cells[c].flags) + " " + std::to_string(cells[c].tint) + " " +
                       std::to_string(cells[c].corners[0]) + "\n";
        if (const SurbTextStyle* style = SurbNode_TextStyle(node))
            out += " style " + std::to_string(style->alignment) + " " + std::to_string(style->glyphWidth) + " " +
                   std::to_string(style->lineSpacing) + " " + std::to_string(style->variant) + "\n";
        for (std::uint32_t p = 0; p < patterns; ++p)
        {
            const SurbTrack* set = SurbNode_TrackSet(node, p);
            for (std::uint32_t t = 0; t < kSurbTracksPerSet; ++t)
                for (float time : {0.0f, 5.5f, 25.0f, 31.0f})
                    out += " " + std::to_string(SurbTrack_SampleWord(&set[t], time, false)) + "/" +
                           std::to_string(SurbTrack_SampleFloat(&set[t], time, false));
        }
        out += "\n";
        DumpChain(node->firstChild.Get(), patterns, out);
    }
}

std::string Dump(const SurbHeader* h)
{
    std::string out = std::to_string(h->partCount) + " " + std::to_string(h->rectCount) + " " +
                      std::to_string(h->textureCount) + " " + std::to_string(h->canvasWidth) + " " +
                      std::to_string(h->canvasHeight) + " " + std::to_string(h->word28) + "\n";
    for (std::uint32_t r = 0; r < h->rectCount; ++r)
        out += std::to_string(h->rects[r].right) + " " + std::to_string(h->rects[r].bottom) + "\n";
    for (std::uint32_t g = 0; g < h->groupCount; ++g)
        for (const SurbGroupList& list : h->groups[g].lists)
            for (std::uint32_t e = 0; e < list.count; ++e)
                out += std::to_string(list.entries[e].word) + " " + std::to_string(list.entries[e].b) + "\n";
    for (std::uint32_t p = 0; p < h->partCount; ++p)
    {
        const SurbPart& part = h->parts[p];
        for (std::uint32_t a = 0; a < part.anchorCount; ++a)
            out += "anchor " + std::to_string(part.anchors[a].words[8]) + "\n";
        for (std::uint32_t e = 0; e < part.elementCount; ++e)
        {
            const SurbElement& element = part.elements[e];
            out += "element " + std::to_string(element.patternCount) + " " + std::to_string(element.drawRecordCount) +
                   " " + std::to_string(element.patternIds[1]) + " " + std::to_string(element.patternLengths[1]) + "\n";
            DumpChain(element.root.Get(), element.patternCount, out);
        }
    }
    return out;
}

TEST(SurbLayoutTest, RefusesAnImageThatIsNotALayout)
{
    std::vector<std::uint8_t> bytes = LayoutWriter_Build(RichSpec(), false);
    bytes[0] = 'X';
    EXPECT_EQ(Load(bytes).result, E_FAIL);
    EXPECT_EQ(SurbLayout_Check(bytes.data(), 16), E_FAIL);
}

TEST(SurbLayoutTest, BothByteOrdersLoadToEqualTables)
{
    Loaded little = Load(LayoutWriter_Build(RichSpec(), false));
    Loaded big = Load(LayoutWriter_Build(RichSpec(), true));
    ASSERT_EQ(little.result, S_OK);
    ASSERT_EQ(big.result, S_OK);
    EXPECT_TRUE(SurbLayout_IsConverted(little.bytes.data()));
    EXPECT_TRUE(SurbLayout_IsConverted(big.bytes.data()));
    EXPECT_NE(big.header()->flags & kSurbConverted, 0u);
    EXPECT_NE(big.header()->flags & kSurbHasGroups, 0u);
    EXPECT_EQ(Dump(little.header()), Dump(big.header()));
    EXPECT_EQ(big.header()->canvasWidth, 256);
    EXPECT_EQ(big.header()->parts[0].elements[0].patternLengths[1], 60);
}

TEST(SurbLayoutTest, ColoursKeepTheirBytesAndTracksSample)
{
    Loaded big = Load(LayoutWriter_Build(RichSpec(), true));
    ASSERT_EQ(big.result, S_OK);
    const SurbElement& element = big.header()->parts[0].elements[0];
    const SurbNode* root = element.root.Get();
    const SurbTrack* set0 = SurbNode_TrackSet(root, 0);
    const SurbTrack* set1 = SurbNode_TrackSet(root, 1);
    EXPECT_EQ(SurbTrack_ConstantWord(&set1[kSurbTrackCorner0]), 0x80FF0000u);
    EXPECT_FLOAT_EQ(SurbTrack_SampleFloat(&set0[kSurbTrackTranslateX], 5.0f, false), 20.0f);
    EXPECT_FLOAT_EQ(SurbTrack_SampleFloat(&set0[kSurbTrackTranslateX], 25.0f, false), -1.0f);
    // The cubic at x = 10 * 0.1 = 1: 1 + 3 + 2 + 1; looping maps 40 back to 10.
    EXPECT_NEAR(SurbTrack_SampleFloat(&set0[kSurbTrackTranslateY], 40.0f, false), 7.0f, 1e-4f);
    EXPECT_NEAR(SurbTrack_SampleFloat(&set1[kSurbTrackScaleX], 1.0f, false), 2.0f, 1e-5f);
    EXPECT_EQ(SurbTrack_SampleColor(&set0[kSurbTrackColor], 0.0f, false), 0xFF0000FFu);
    EXPECT_EQ(SurbTrack_SampleColor(&set0[kSurbTrackColor], 10.0f, false), 0xFFFF0000u);
    EXPECT_EQ(SurbTrack_SampleWord(&set0[kSurbTrackImage], 12.0f, false), 1u);
    const SurbGridCell* cells = SurbNode_GridCells(root->firstChild.Get());
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells[0].tint, 0xFF00FF00u);
    EXPECT_EQ(cells[0].corners[1], 0x55667788u);
    EXPECT_EQ(SurbNode_TextStyle(root->firstChild.Get()), nullptr);
    ASSERT_NE(SurbNode_TextStyle(root), nullptr);
    EXPECT_EQ(SurbNode_TextStyle(root)->alignment, 4);
    EXPECT_EQ(Bits(SurbTrack_SampleFloat(&set1[kSurbTrackWidth], 0.0f, false)), Bits(64.0f));
}

// Offsets of the unconverted little-endian file of RichSpec(), read the way the writer laid them out.
struct RichMap
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t U32(std::uint32_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    void Put32(std::uint32_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void Put16(std::uint32_t at, std::uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
    std::uint32_t Part0() const { return U32(0x14); }
    std::uint32_t Element0() const { return U32(Part0()); }
    std::uint32_t Root() const { return U32(Element0()); }
    std::uint32_t Grid() const { return U32(Root()); }
    std::uint32_t RootTrack(std::uint32_t pattern, std::uint32_t t) const
    {
        return Root() + 0x20 + pattern * kSurbTrackSetBytes + t * 16;
    }
};

struct BadCase
{
    const char* name;
    std::function<void(RichMap&)> damage;
};

class SurbLayoutBadTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(SurbLayoutBadTest, IsRefused)
{
    RichMap map{LayoutWriter_Build(RichSpec(), false)};
    ASSERT_EQ(Load(map.bytes).result, S_OK);
    GetParam().damage(map);
    EXPECT_EQ(Load(map.bytes).result, E_FAIL) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, SurbLayoutBadTest,
    testing::Values(BadCase{"cut inside the nodes", [](RichMap& m) { m.bytes.resize(m.Root() + 0x40); }},
                    BadCase{"cut inside the header", [](RichMap& m) { m.bytes.resize(0x50); }},
                    BadCase{"nine parts", [](RichMap& m) { m.Put32(0x20, 9); }},
                    BadCase{"part table past the end",
                            [](RichMap& m) { m.Put32(0x14, static_cast<std::uint32_t>(m.bytes.size()) - 8); }},
                    BadCase{"part table over the header", [](RichMap& m) { m.Put32(0x14, 0x10); }},
                    BadCase{"rectangle count past the end", [](RichMap& m) { m.Put32(0x24, 0x10000000); }},
                    BadCase{"33 patterns", [](RichMap& m) { m.bytes[m.Element0() + 5] = 33; }},
                    BadCase{"element count past the end", [](RichMap& m) { m.bytes[m.Part0() + 0x0C] = 250; }},
                    BadCase{"root past the end",
                            [](RichMap& m) { m.Put32(m.Element0(), static_cast<std::uint32_t>(m.bytes.size())); }},
                    BadCase{"misaligned root", [](RichMap& m) { m.Put32(m.Element0(), m.Root() + 2); }},
                    BadCase{"a child that is its parent", [](RichMap& m) { m.Put32(m.Root(), m.Root()); }},
                    BadCase{"a sibling back to the root", [](RichMap& m) { m.Put32(m.Grid() + 4, m.Root()); }},
                    BadCase{"ten grid cells", [](RichMap& m) { m.Put16(m.Grid() + 0x1C, 4); }},
                    BadCase{"grid cell image past the rectangles", [](RichMap& m) { m.Put16(m.Grid() + 0x20, 2); }},
                    BadCase{"anchor past its table", [](RichMap& m) { m.bytes[m.Grid() + 0x0F] = 1; }},
                    BadCase{"text style over a track set", [](RichMap& m) { m.Put16(m.Root() + 0x1C, 1); }},
                    BadCase{"text style past the image", [](RichMap& m) { m.Put16(m.Root() + 0x1C, 0x7000); }},
                    BadCase{"text style alignment past its table",
                            [](RichMap& m) { m.Put16(m.Root() + 0x20 + 2 * kSurbTrackSetBytes, 9); }},
                    BadCase{"keyed track without keys",
                            [](RichMap& m) { m.Put16(m.RootTrack(0, kSurbTrackTranslateX) + 4, 0); }},
                    BadCase{"key index past the end",
                            [](RichMap& m) { m.Put32(m.RootTrack(0, kSurbTrackTranslateX) + 8, 0x7FFFFFF0); }},
                    BadCase{"key past the end",
                            [](RichMap& m)
                            {
                                const std::uint32_t index = m.U32(m.RootTrack(0, kSurbTrackTranslateX) + 8);
                                m.Put16(index + 2, 0xFFFF);
                            }},
                    BadCase{"two tracks share a key index",
                            [](RichMap& m)
                            {
                                m.Put32(m.RootTrack(0, kSurbTrackTranslateY) + 8,
                                        m.U32(m.RootTrack(0, kSurbTrackTranslateX) + 8));
                                m.Put16(m.RootTrack(0, kSurbTrackTranslateY) + 4, 1);
                            }},
                    BadCase{"constant image past its rectangles",
                            [](RichMap& m) { m.Put32(m.RootTrack(1, kSurbTrackImage) + 8, 0x00000005u); }},
                    BadCase{"constant image past its textures",
                            [](RichMap& m) { m.Put32(m.RootTrack(1, kSurbTrackImage) + 8, 0x00020000u); }},
                    BadCase{"group entries past the end",
                            [](RichMap& m)
                            {
                                const std::uint32_t groups = m.U32(0x30);
                                m.Put16(groups + 8 + 2, 0xFFFF);
                            }}),
    [](const testing::TestParamInfo<BadCase>& info)
    {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(SurbLayoutTest, AnEmptyImageIdAndALayoutWithoutTexturesLoad)
{
    LayoutSpec spec;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{1, 10}};
    // Without textures an image id names nothing, so no id is out of range.
    element.roots = {LayoutNode_Plain(1, 8, 8, 1, 0x12345678u), LayoutNode_Plain(2, 8, 8, 1, kSurbNoImage)};
    Loaded loaded = Load(LayoutWriter_Build(spec, true));
    ASSERT_EQ(loaded.result, S_OK);
    EXPECT_EQ(loaded.header()->textureCount, 0);
    EXPECT_FALSE(loaded.header()->textures);
}

} // namespace
