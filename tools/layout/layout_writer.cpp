#include "layout_writer.h"

#include "block_writer.h"

#include <cstring>

namespace layout_writer_cpp
{

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A colour goes out as its four bytes whatever the byte order.
void PatchColor(BlockWriter& w, std::size_t at, std::uint32_t color)
{
    for (int i = 0; i < 4; ++i)
        w.PatchByte(at + i, static_cast<std::uint8_t>(color >> (8 * i)));
}

std::size_t ColorWord(BlockWriter& w, std::uint32_t color)
{
    const std::size_t at = w.Zeros(4);
    PatchColor(w, at, color);
    return at;
}

std::uint32_t CountRecords(const std::vector<LayoutNodeSpec>& nodes)
{
    std::uint32_t count = 0;
    for (const LayoutNodeSpec& node : nodes)
        count += 1 + (node.hasTextStyle ? 1 : 0) + CountRecords(node.children);
    return count;
}

class NodeWriter
{
public:
    NodeWriter(BlockWriter& w, std::size_t patterns) : w_(w), patterns_(patterns) {}

    // Writes the chain with every subtree; the offset of its first node (0 for an empty chain).
    std::uint32_t Chain(const std::vector<LayoutNodeSpec>& nodes)
    {
        std::uint32_t first = 0;
        std::size_t previousSibling = 0;
        for (const LayoutNodeSpec& node : nodes)
        {
            const auto at = static_cast<std::uint32_t>(Node(node));
            if (first == 0)
                first = at;
            else
                w_.PatchU32(previousSibling, at);
            previousSibling = at + 4;
        }
        return first;
    }

private:
    std::size_t Node(const LayoutNodeSpec& node)
    {
        const bool grid = (node.flags & kSurbNodeGrid) != 0;
        const std::size_t at = w_.Align(4);
        w_.U32(0);
        w_.U32(0);
        w_.U32(node.id);
        w_.U16(node.flags);
        w_.U8(node.drawLag);
        w_.U8(static_cast<std::uint8_t>(node.anchor));
        w_.U16(node.baseWidth);
        w_.U16(node.baseHeight);
        w_.F32(node.pivotX);
        w_.F32(node.pivotY);
        if (grid)
        {
            w_.U16(node.rows);
            w_.U16(node.columns);
            for (const LayoutGridCellSpec& cell : node.cells)
            {
                w_.U16(cell.image);
                w_.U16(cell.width);
                w_.U16(cell.height);
                w_.U16(cell.flags);
                ColorWord(w_, cell.tint);
                for (std::uint32_t corner : cell.corners)
                    ColorWord(w_, corner);
            }
        }
        else
        {
            w_.U16(node.hasTextStyle ? static_cast<std::uint16_t>(patterns_) : 0);
            w_.U16(0);
        }
        std::vector<std::pair<std::size_t, const LayoutTrackSpec*>> keyed;
        for (std::size_t p = 0; p < patterns_; ++p)
            for (std::uint32_t t = 0; t < kSurbTracksPerSet; ++t)
            {
                static const LayoutTrackSpec kEmpty = LayoutTrack_Word(0);
                const LayoutTrackSpec& track = p < node.tracks.size() ? node.tracks[p][t] : kEmpty;
                const std::size_t trackAt = Track(track, t);
                if ((track.flags & kSurbTrackConstant) == 0)
                    keyed.emplace_back(trackAt, &track);
            }
        if (!grid && node.hasTextStyle)
        {
            const std::size_t style = w_.U16(node.textStyle.alignment);
            w_.U8(node.textStyle.glyphWidth);
            w_.U8(node.textStyle.glyphHeight);
            w_.U16(node.textStyle.lineSpacing);
            w_.U16(node.textStyle.variant);
            w_.Zeros(kSurbTrackSetBytes - (w_.Size() - style));
        }
        for (std::size_t i = 0; i < keyed.size(); ++i)
        {
            const std::size_t trackAt = keyed[i].first;
            const auto index = static_cast<std::uint32_t>((trackAt - at - (grid ? kSurbGridTracksAt : 0x20)) %
                                                          kSurbTrackSetBytes / 16);
            w_.PatchU32(trackAt + 8, static_cast<std::uint32_t>(Keys(*keyed[i].second, index)));
        }
        const std::uint32_t child = Chain(node.children);
        w_.PatchU32(at, child);
        return at;
    }

    std::size_t Track(const LayoutTrackSpec& track, std::uint32_t index)
    {
        const bool constant = (track.flags & kSurbTrackConstant) != 0;
        const std::size_t at = w_.U16(track.flags);
        w_.U16(track.length);
        w_.U16(constant ? 0 : static_cast<std::uint16_t>(track.keys.size()));
        w_.U16(track.loopLength);
        if (constant && SurbTrack_IsColor(index))
            ColorWord(w_, track.constant);
        else
            w_.U32(constant ? track.constant : 0);
        w_.F32(track.length != 0 ? 1.0f / static_cast<float>(track.length) : 0.0f);
        return at;
    }

    std::size_t Keys(const LayoutTrackSpec& track, std::uint32_t index)
    {
        const std::size_t at = w_.Align(4);
        for (std::size_t k = 0; k < track.keys.size(); ++k)
        {
            w_.U16(track.keys[k].frame);
            w_.U16(0);
        }
        for (std::size_t k = 0; k < track.keys.size(); ++k)
        {
            const LayoutKeySpec& key = track.keys[k];
            const std::size_t keyAt = w_.Size();
            w_.PatchU16(at + k * 4 + 2, static_cast<std::uint16_t>((keyAt - at) / 4));
            w_.U16(key.frame);
            const std::uint8_t kind = key.kind == 12 || key.kind == 16 || key.kind == 24 ? key.kind : 8;
            w_.U8(kind);
            w_.U8(0);
            const std::size_t words = (kind - 4u) / 4u;
            for (std::size_t i = 0; i < words; ++i)
            {
                const std::uint32_t word = i < key.words.size() ? key.words[i] : 0;
                // A colour blend keeps both colours as bytes; only its rate follows the byte order.
                if (kind == 16 && SurbTrack_IsColor(index) && i != 1)
                    ColorWord(w_, word);
                else
                    w_.U32(word);
            }
        }
        return at;
    }

    BlockWriter& w_;
    std::size_t patterns_;
};

} // namespace layout_writer_cpp

LayoutTrackSpec LayoutTrack_Word(std::uint32_t value)
{
    LayoutTrackSpec track;
    track.constant = value;
    return track;
}

LayoutTrackSpec LayoutTrack_Float(float value)
{
    return LayoutTrack_Word(layout_writer_cpp::Bits(value));
}

LayoutTrackSpec LayoutTrack_Keys(std::vector<LayoutKeySpec> keys, std::uint16_t length, bool loops)
{
    LayoutTrackSpec track;
    track.flags = loops ? kSurbTrackLoops : 0;
    track.length = length;
    track.keys = std::move(keys);
    return track;
}

LayoutKeySpec LayoutKey_Word(std::uint16_t frame, std::uint32_t value)
{
    return LayoutKeySpec{frame, 8, {value}};
}

LayoutKeySpec LayoutKey_Value(std::uint16_t frame, float value)
{
    return LayoutKey_Word(frame, layout_writer_cpp::Bits(value));
}

LayoutKeySpec LayoutKey_Linear(std::uint16_t frame, float value, float slope)
{
    return LayoutKeySpec{frame, 12, {layout_writer_cpp::Bits(value), layout_writer_cpp::Bits(slope)}};
}

LayoutKeySpec LayoutKey_Blend(std::uint16_t frame, std::uint32_t a, float inverseDuration, std::uint32_t b)
{
    return LayoutKeySpec{frame, 16, {a, layout_writer_cpp::Bits(inverseDuration), b}};
}

LayoutKeySpec LayoutKey_BlendFloat(std::uint16_t frame, float a, float inverseDuration, float b)
{
    return LayoutKey_Blend(frame, layout_writer_cpp::Bits(a), inverseDuration, layout_writer_cpp::Bits(b));
}

LayoutKeySpec LayoutKey_Cubic(std::uint16_t frame, float value, float inverseDuration, float c3, float c2, float c1)
{
    using layout_writer_cpp::Bits;
    return LayoutKeySpec{frame, 24, {Bits(value), Bits(inverseDuration), Bits(c3), Bits(c2), Bits(c1)}};
}

LayoutTrackSet LayoutTrack_DefaultSet(std::uint16_t width, std::uint16_t height, std::uint32_t image)
{
    LayoutTrackSet set;
    for (std::uint32_t t = 0; t < kSurbTracksPerSet; ++t)
        set[t] = LayoutTrack_Float(0.0f);
    for (std::uint32_t t = kSurbTrackScaleX; t <= kSurbTrackScaleZ; ++t)
        set[t] = LayoutTrack_Float(1.0f);
    set[kSurbTrackWidth] = LayoutTrack_Float(static_cast<float>(width));
    set[kSurbTrackHeight] = LayoutTrack_Float(static_cast<float>(height));
    for (std::uint32_t t = kSurbTrackCorner0; t <= kSurbTrackColor; ++t)
        set[t] = LayoutTrack_Word(0xFFFFFFFFu);
    set[kSurbTrackSecondColor] = LayoutTrack_Word(0xFF000000u);
    set[kSurbTrackImage] = LayoutTrack_Word(image);
    set[kSurbTrackDrawFlags] = LayoutTrack_Word(0);
    return set;
}

LayoutNodeSpec LayoutNode_Plain(std::uint32_t id, std::uint16_t width, std::uint16_t height, std::size_t patterns,
                                std::uint32_t image)
{
    LayoutNodeSpec node;
    node.id = id;
    node.baseWidth = width;
    node.baseHeight = height;
    node.tracks.assign(patterns, LayoutTrack_DefaultSet(width, height, image));
    return node;
}

std::vector<std::uint8_t> LayoutWriter_Build(const LayoutSpec& spec, bool bigEndian)
{
    BlockWriter w(bigEndian);
    w.Raw("SURB", 4);
    w.U8(0);
    w.U8(bigEndian ? 1 : 0);
    w.U16(0);
    w.Zeros(sizeof(SurbHeader) - 8);
    w.PatchU32(0x10, spec.hasGroups ? kSurbHasGroups : 0);
    w.PatchU32(0x20, static_cast<std::uint32_t>(spec.parts.size()));
    w.PatchU32(0x24, static_cast<std::uint32_t>(spec.rects.size()));
    w.PatchU32(0x28, spec.word28);
    w.PatchU16(0x52, spec.canvasWidth);
    w.PatchU16(0x54, spec.canvasHeight);
    w.PatchU16(0x56, spec.textureCount);

    const std::size_t parts = spec.parts.empty() ? 0 : w.Zeros(spec.parts.size() * sizeof(SurbPart));
    w.PatchU32(0x14, static_cast<std::uint32_t>(parts));
    if (!spec.rects.empty())
    {
        w.PatchU32(0x18, static_cast<std::uint32_t>(w.Size()));
        for (const SurbImageRect& r : spec.rects)
        {
            w.F32(r.left);
            w.F32(r.top);
            w.F32(r.right);
            w.F32(r.bottom);
        }
    }
    if (spec.textureCount != 0)
    {
        w.PatchU32(0x1C, static_cast<std::uint32_t>(w.Size()));
        for (std::uint16_t i = 0; i < spec.textureCount; ++i)
        {
            w.U16(i);
            w.U16(0);
        }
    }
    if (spec.hasGroups)
    {
        w.PatchU32(0x34, static_cast<std::uint32_t>(spec.groups.size()));
        const std::size_t groups = spec.groups.empty() ? 0 : w.Zeros(spec.groups.size() * sizeof(SurbGroup));
        w.PatchU32(0x30, static_cast<std::uint32_t>(groups));
        for (std::size_t g = 0; g < spec.groups.size(); ++g)
            for (std::size_t l = 0; l < 4; ++l)
            {
                const auto& entries = spec.groups[g].lists[l];
                const std::size_t list = groups + g * 32 + l * 8;
                w.PatchU16(list + 2, static_cast<std::uint16_t>(entries.size()));
                if (entries.empty())
                    continue;
                w.PatchU32(list + 4, static_cast<std::uint32_t>(w.Size()));
                for (const auto& e : entries)
                {
                    w.U32(e[0]);
                    w.U16(static_cast<std::uint16_t>(e[1]));
                    w.U16(static_cast<std::uint16_t>(e[2]));
                }
            }
    }
    for (std::size_t p = 0; p < spec.parts.size(); ++p)
    {
        const LayoutPartSpec& part = spec.parts[p];
        const std::size_t record = parts + p * sizeof(SurbPart);
        w.PatchByte(record + 0x0C, static_cast<std::uint8_t>(part.elements.size()));
        w.PatchByte(record + 0x0D, static_cast<std::uint8_t>(part.anchors.size()));
        if (!part.anchors.empty())
        {
            w.PatchU32(record + 4, static_cast<std::uint32_t>(w.Size()));
            for (const auto& anchor : part.anchors)
                for (std::uint32_t word : anchor)
                    w.U32(word);
        }
        if (part.elements.empty())
            continue;
        const std::size_t elements = w.Zeros(part.elements.size() * sizeof(SurbElement));
        w.PatchU32(record, static_cast<std::uint32_t>(elements));
        for (std::size_t e = 0; e < part.elements.size(); ++e)
        {
            const LayoutElementSpec& element = part.elements[e];
            const std::size_t at = elements + e * sizeof(SurbElement);
            w.PatchByte(at + 5, static_cast<std::uint8_t>(element.patterns.size()));
            const std::uint32_t records =
                element.drawRecordCount != 0 ? element.drawRecordCount : layout_writer_cpp::CountRecords(element.roots);
            w.PatchU32(at + 8, records);
            for (std::size_t i = 0; i < element.patterns.size() && i < kSurbMaxPatterns; ++i)
            {
                w.PatchByte(at + 0x30 + i, element.patterns[i].id);
                w.PatchU16(at + 0x50 + i * 2, element.patterns[i].length);
            }
            layout_writer_cpp::NodeWriter nodes(w, element.patterns.size());
            w.PatchU32(at, nodes.Chain(element.roots));
        }
    }
    w.Align(4);
    return w.Take();
}
