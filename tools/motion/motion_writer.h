// The motion content writer: big-endian tagged chunks, bank files (".mma"), motion files (".mmo"),
// raw motions ("RAW0") and pattern files ("MPT0"), with the stored tracks of track_encoders.h.
//
//   motionw::BankSpec bank;
//   bank.parents = {-1, 0, 1};
//   std::vector<std::uint8_t> mma = motionw::WriteBank(bank);
//   motionw::MotionSpec walk;
//   walk.id = 120;
//   walk.tracks.push_back(motionw::EncodeConstant(0.5f));
//   std::vector<std::uint8_t> mmo = motionw::WriteMotionFile({walk});
//
// Every chunk written is padded to a multiple of 4 bytes, so the tables in it keep their alignment.
// Tests and fuzz seeds that need an image the specs cannot express build it with ChunkWriter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace motionw
{

using Bytes = std::vector<std::uint8_t>;

class ChunkWriter
{
public:
    // Starts with the 16-byte file header (zeros) unless told otherwise.
    explicit ChunkWriter(bool fileHeader = true);

    ChunkWriter& U8(std::uint8_t v);
    ChunkWriter& U16(std::uint16_t v);
    ChunkWriter& S16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    ChunkWriter& U32(std::uint32_t v);
    ChunkWriter& F32(float v);
    ChunkWriter& Raw(const Bytes& bytes);
    // A blob: u16 length, the bytes, a pad byte for an odd length. Names carry their zero byte.
    ChunkWriter& Blob(const Bytes& bytes);
    ChunkWriter& Name(const std::string& name);
    // Opens a chunk (its size patched by End); `pad` rounds the finished chunk up to 4 bytes.
    ChunkWriter& Begin(const char* tag, bool pad = true);
    ChunkWriter& End();
    // A chunk with a stated size and nothing checked, for images that lie.
    ChunkWriter& Header(const char* tag, std::int32_t size);

    std::size_t Size() const { return bytes_.size(); }
    Bytes& Data() { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    struct Open
    {
        std::size_t start;
        bool pad;
    };
    Bytes bytes_;
    std::vector<Open> open_;
};

// One helper-bone constraint record of "OPE0".
struct ConstraintSpec
{
    std::uint16_t type;
    std::uint16_t bone0;
    std::array<std::int16_t, 4> inputs;
};

struct BankSpec
{
    std::string header = "bank";
    std::vector<std::int16_t> parents;     // "NOD3": the bone count is its size
    std::vector<std::uint32_t> boneFlags;  // missing entries are 0
    std::vector<std::uint16_t> extra;      // the m-entry table (each bone's first track, by slot)
    std::vector<std::uint16_t> trackSlots; // per bone: its slot in `extra`; missing entries are the bone index
    bool restOffsets = true;               // "NDT0"
    float restScale = 32767.0f;
    std::vector<std::array<std::int16_t, 3>> offsets;    // missing entries are 0
    std::vector<std::array<std::int16_t, 3>> restAngles; // "NDT0" values 3..5, 16-bit angles; missing are 0
    enum class Mirror
    {
        None,
        Codes, // "MIR0"
        Plain, // "MIR1"
    } mirror = Mirror::None;
    std::vector<std::int16_t> mirrorBone;
    std::vector<std::int16_t> mirrorCode;
    std::vector<std::string> names;          // "RMN0" when not empty
    std::vector<ConstraintSpec> constraints; // "OPE0" when not empty
    std::vector<std::string> openedOnly;     // "ADJ0", "COL0"...: empty chunks after the rest
};

// One node of an added motion's node-track table ("EXT0"): translation tracks x, y, z and rotation.
struct NodeTrackSpec
{
    std::string node;
    std::array<std::int16_t, 4> tracks;
};

// One named scalar track of an added motion ("EXP0").
struct NamedTrackSpec
{
    std::string name;
    std::int16_t track;
};

struct MotionSpec
{
    std::uint16_t id = 0;
    std::uint16_t length = 30; // L, source frames
    std::uint16_t rate = 30;   // R, source frames per second
    std::uint32_t flags = 0;
    float time = 0.0f; // T: a raw motion's time scale is 1 / T
    std::string name;  // "HED1" when not empty
    // "PRG0": offset {x, y, z, w}, rotation {x, y, z, w}; "PRG1": A, B, C, D triples; "PRG2": C, D.
    enum class Root
    {
        None,
        Prg0,
        Prg1,
        Prg2,
    } root = Root::None;
    std::array<float, 12> rootValues{};
    std::vector<Bytes> tracks;               // "TRK2" when not empty
    bool trackChunk = true;                  // a "TRK2" even without tracks
    std::vector<std::string> skipped;        // chunks the loader skips ("CVF0", "EFD0"...), empty
    std::vector<NodeTrackSpec> nodeTracks;   // "EXT0" when not empty (read for raw motions only)
    std::vector<NamedTrackSpec> namedTracks; // "EXP0" when not empty (read for raw motions only)
};

// A bank file.
Bytes WriteBank(const BankSpec& bank);
// One "RAW0" chunk of a motion.
void WriteMotion(ChunkWriter& out, const MotionSpec& motion);
// A motion file: "MTS0" (the motion count, by default the number of motions, and the highest added
// id when given), then one "RAW0" per motion.
Bytes WriteMotionFile(const std::vector<MotionSpec>& motions, std::optional<std::uint32_t> count = std::nullopt,
                      std::optional<std::uint32_t> highestAddedId = std::nullopt);
// A raw motion: the header and a single "RAW0".
Bytes WriteRawMotion(const MotionSpec& motion);

struct PatternSpec
{
    std::uint16_t value = 0;
    std::vector<std::string> names; // an empty name is an unnamed track
    std::vector<Bytes> tracks;
};
Bytes WritePatternFile(const PatternSpec& pattern);

} // namespace motionw
