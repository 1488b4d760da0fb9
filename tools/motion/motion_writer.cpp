#include "motion_writer.h"

#include <cstring>
#include <stdexcept>

namespace motionw
{

ChunkWriter::ChunkWriter(bool fileHeader)
{
    if (fileHeader)
        bytes_.assign(16, 0);
}

ChunkWriter& ChunkWriter::U8(std::uint8_t v)
{
    bytes_.push_back(v);
    return *this;
}

ChunkWriter& ChunkWriter::U16(std::uint16_t v)
{
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

ChunkWriter& ChunkWriter::U32(std::uint32_t v)
{
    U16(static_cast<std::uint16_t>(v >> 16));
    return U16(static_cast<std::uint16_t>(v));
}

ChunkWriter& ChunkWriter::F32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkWriter& ChunkWriter::Blob(const Bytes& bytes)
{
    U16(static_cast<std::uint16_t>(bytes.size()));
    Raw(bytes);
    if (bytes.size() % 2 != 0)
        U8(0);
    return *this;
}

ChunkWriter& ChunkWriter::Name(const std::string& name)
{
    if (name.empty())
        return U16(0);
    Bytes bytes(name.begin(), name.end());
    bytes.push_back(0);
    return Blob(bytes);
}

ChunkWriter& ChunkWriter::Begin(const char* tag, bool pad)
{
    open_.push_back(Open{bytes_.size(), pad});
    for (int i = 0; i < 4; ++i)
        U8(static_cast<std::uint8_t>(tag[i]));
    return U32(0);
}

ChunkWriter& ChunkWriter::End()
{
    if (open_.empty())
        throw std::logic_error("ChunkWriter::End without Begin");
    const Open chunk = open_.back();
    open_.pop_back();
    if (chunk.pad)
    {
        while ((bytes_.size() - chunk.start) % 4 != 0)
            U8(0);
    }
    const auto size = static_cast<std::uint32_t>(bytes_.size() - chunk.start);
    bytes_[chunk.start + 4] = static_cast<std::uint8_t>(size >> 24);
    bytes_[chunk.start + 5] = static_cast<std::uint8_t>(size >> 16);
    bytes_[chunk.start + 6] = static_cast<std::uint8_t>(size >> 8);
    bytes_[chunk.start + 7] = static_cast<std::uint8_t>(size);
    return *this;
}

ChunkWriter& ChunkWriter::Header(const char* tag, std::int32_t size)
{
    for (int i = 0; i < 4; ++i)
        U8(static_cast<std::uint8_t>(tag[i]));
    return U32(static_cast<std::uint32_t>(size));
}

Bytes WriteBank(const BankSpec& bank)
{
    ChunkWriter w;
    w.Begin("MAP1");
    w.Begin("HED0").Name(bank.header).U16(0).End();
    const std::size_t n = bank.parents.size();
    w.Begin("NOD3").U32(static_cast<std::uint32_t>(n)).U32(static_cast<std::uint32_t>(bank.extra.size()));
    for (std::size_t i = 0; i < n; ++i)
        w.U32(i < bank.boneFlags.size() ? bank.boneFlags[i] : 0);
    for (std::int16_t parent : bank.parents)
        w.S16(parent);
    for (std::size_t i = 0; i < n; ++i)
        w.U16(i < bank.trackSlots.size() ? bank.trackSlots[i] : static_cast<std::uint16_t>(i));
    for (std::uint16_t v : bank.extra)
        w.U16(v);
    w.End();
    if (bank.restOffsets)
    {
        w.Begin("NDT0").U32(static_cast<std::uint32_t>(n)).F32(bank.restScale).U32(0).U32(0);
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::array<std::int16_t, 3> o =
                i < bank.offsets.size() ? bank.offsets[i] : std::array<std::int16_t, 3>{};
            const std::array<std::int16_t, 3> a =
                i < bank.restAngles.size() ? bank.restAngles[i] : std::array<std::int16_t, 3>{};
            w.S16(o[0]).S16(o[1]).S16(o[2]).S16(a[0]).S16(a[1]).S16(a[2]);
            for (int k = 0; k < 2; ++k)
                w.U16(0);
        }
        w.End();
    }
    if (bank.mirror != BankSpec::Mirror::None)
    {
        const bool codes = bank.mirror == BankSpec::Mirror::Codes;
        w.Begin(codes ? "MIR0" : "MIR1").U32(static_cast<std::uint32_t>(bank.mirrorBone.size()));
        for (std::size_t i = 0; i < bank.mirrorBone.size(); ++i)
        {
            w.S16(bank.mirrorBone[i]);
            if (codes)
                w.S16(i < bank.mirrorCode.size() ? bank.mirrorCode[i] : 0);
        }
        w.End();
    }
    if (!bank.names.empty())
    {
        w.Begin("RMN0").U32(static_cast<std::uint32_t>(bank.names.size()));
        for (const std::string& name : bank.names)
            w.Name(name);
        w.End();
    }
    if (!bank.constraints.empty())
    {
        w.Begin("OPE0").U32(static_cast<std::uint32_t>(bank.constraints.size())).U32(0);
        for (const ConstraintSpec& c : bank.constraints)
        {
            w.U16(c.type).U16(c.bone0);
            for (std::int16_t input : c.inputs)
                w.S16(input);
            for (int k = 0; k < 10; ++k)
                w.U16(0);
        }
        w.End();
    }
    for (const std::string& tag : bank.openedOnly)
        w.Begin(tag.c_str()).End();
    w.End();
    return w.Take();
}

void WriteMotion(ChunkWriter& w, const MotionSpec& motion)
{
    w.Begin("RAW0");
    w.Begin("HED0").U16(motion.id).U16(0).U16(motion.length).U16(motion.rate).U32(motion.flags).F32(motion.time).End();
    if (!motion.name.empty())
        w.Begin("HED1").Name(motion.name).End();
    for (const std::string& tag : motion.skipped)
        w.Begin(tag.c_str()).U32(0).End();
    const std::array<float, 12>& v = motion.rootValues;
    switch (motion.root)
    {
    case MotionSpec::Root::Prg0:
        w.Begin("PRG0");
        for (int i = 0; i < 8; ++i)
            w.F32(v[i]);
        w.End();
        break;
    case MotionSpec::Root::Prg1:
        w.Begin("PRG1");
        for (float f : v)
            w.F32(f);
        w.End();
        break;
    case MotionSpec::Root::Prg2:
        w.Begin("PRG2");
        for (int i = 0; i < 6; ++i)
            w.F32(v[i]);
        w.End();
        break;
    case MotionSpec::Root::None:
        break;
    }
    if (!motion.nodeTracks.empty())
    {
        w.Begin("EXT0").U16(static_cast<std::uint16_t>(motion.nodeTracks.size()));
        for (const NodeTrackSpec& node : motion.nodeTracks)
        {
            w.Name(node.node).U16(0);
            for (std::int16_t track : node.tracks)
                w.S16(track);
        }
        w.End();
    }
    if (!motion.namedTracks.empty())
    {
        w.Begin("EXP0").U16(static_cast<std::uint16_t>(motion.namedTracks.size()));
        for (const NamedTrackSpec& named : motion.namedTracks)
            w.Name(named.name).U16(0).S16(named.track);
        w.End();
    }
    if (!motion.tracks.empty() || motion.trackChunk)
    {
        w.Begin("TRK2").U32(static_cast<std::uint32_t>(motion.tracks.size()));
        for (const Bytes& track : motion.tracks)
            w.Raw(track);
        w.End();
    }
    w.End();
}

Bytes WriteMotionFile(const std::vector<MotionSpec>& motions, std::optional<std::uint32_t> count,
                      std::optional<std::uint32_t> highestAddedId)
{
    ChunkWriter w;
    w.Begin("MTS0").Name("motion_set").Name("");
    w.U32(count.value_or(static_cast<std::uint32_t>(motions.size())));
    if (highestAddedId)
        w.U32(*highestAddedId);
    w.End();
    for (const MotionSpec& motion : motions)
        WriteMotion(w, motion);
    return w.Take();
}

Bytes WriteRawMotion(const MotionSpec& motion)
{
    ChunkWriter w;
    WriteMotion(w, motion);
    return w.Take();
}

Bytes WritePatternFile(const PatternSpec& pattern)
{
    ChunkWriter w;
    w.Begin("MPT0");
    w.Begin("HED0").U16(0).U16(pattern.value).U16(0).U16(static_cast<std::uint16_t>(pattern.tracks.size()));
    w.U32(0).U32(0).End();
    w.Begin("KEY0");
    for (std::size_t i = 0; i < pattern.tracks.size(); ++i)
        w.Name(i < pattern.names.size() ? pattern.names[i] : std::string());
    w.End();
    w.Begin("TRK2").U32(static_cast<std::uint32_t>(pattern.tracks.size()));
    for (const Bytes& track : pattern.tracks)
        w.Raw(track);
    w.End();
    w.End();
    return w.Take();
}

} // namespace motionw
