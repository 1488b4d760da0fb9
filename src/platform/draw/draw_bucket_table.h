// The 22 draw buckets in submission order: what each holds, which view it draws under, the render
// states its entries draw with and whether it is drawn while the game is paused.
//
//   const DrawBucketSpec& b = DrawBucketTable[kBucket2d];    // "2d": drawn while paused
//   DrawBuckets_SetPasses(kBucketShadowMap0, &ShadowMap0_Begin, &ShadowMap0_End);   // render passes
//
// Drawing is recorded during phase 37 into the buckets and submitted in this order during phase 38
// (platform/draw/draw_buckets.h). Thread contract: constants; the pass table is set at start-up.
#pragma once

#include <cstdint>

inline constexpr int kDrawBucketCount = 22;
inline constexpr int kBucketShadowMap0 = 0;
inline constexpr int kBucketShadowMap1 = 1;
inline constexpr int kBucketParticleBlend = 13;
inline constexpr int kBucketComposite = 14;
inline constexpr int kBucketParticleAlways = 16;
inline constexpr int kBucket2dEffect = 18;
inline constexpr int kBucket2d = 20;
inline constexpr int kBucketDisplay = 21;

struct DrawBucketSpec
{
    const char* name;
    std::uint32_t capacity;  // entries reserved in the frame's entry block
    std::uint32_t stateWord; // render states applied between begin and the entries (DrawBucket_StateRecord)
    std::uint32_t enabled;
    std::int32_t view; // view record the bucket draws under (0 main camera .. 3 shadow map 1)
    std::uint32_t drawWhilePaused;
};

inline constexpr DrawBucketSpec DrawBucketTable[kDrawBucketCount] = {
    {"shadowmap0", 3072, 0, 1, 2, 0},
    {"shadowmap1", 3072, 0, 1, 3, 0},
    {"pre_opaque", 4096, 0, 1, 0, 0},
    {"pre_punchthrough", 3072, 0, 1, 0, 0},
    {"opaque", 4096, 0, 1, 0, 0},
    {"punchthrough", 4096, 0, 1, 0, 0},
    {"render_texture_opaque", 4096, 0, 1, 1, 0},
    {"render_texture_blend", 2048, 0x10100, 1, 1, 0},
    {"render_texture_additive", 1024, 0x20100, 1, 1, 0},
    {"render_texture_draw", 1024, 0, 1, 0, 0},
    {"blend", 4096, 0x10100, 1, 0, 0},
    {"refraction", 2048, 0x100, 1, 0, 0},
    {"additive", 4096, 0x20100, 1, 0, 0},
    {"particle_blend", 8192, 0x90100, 1, 0, 0},
    {"composite", 0, 0x302, 1, 0, 0},
    {"velocity", 4096, 0, 1, 0, 0},
    {"particle_always", 4096, 0x302, 1, 0, 0},
    {"particle_after_depth_effect", 1024, 0x302, 1, 0, 0},
    {"2d_effect", 1024, 0x1010302, 1, 0, 0},
    {"ui_3d", 1024, 0, 1, 0, 0},
    {"2d", 1024, 0x1010302, 1, 0, 1},
    {"display", 16, 0x302, 1, 0, 1},
};

// The render states a state word packs: one row of each render-state block table, low byte first.
struct DrawBucketStateRecord
{
    std::uint8_t cull;      // 0 clockwise, 1 counter-clockwise, 2 none
    std::uint8_t depth;     // 0 test and write, 1 test only, 3 neither
    std::uint8_t blend;     // 0 off, 1 alpha, 2 additive, 9 separate alpha
    std::uint8_t alphaTest; // 0 off, 1 greater than the reference
    std::uint8_t alphaRef;  // 1 in every bucket
};
constexpr DrawBucketStateRecord DrawBucket_StateRecord(std::uint32_t stateWord)
{
    return {static_cast<std::uint8_t>(stateWord & 0xFF), static_cast<std::uint8_t>((stateWord >> 8) & 0xFF),
            static_cast<std::uint8_t>((stateWord >> 16) & 0xFF), static_cast<std::uint8_t>(stateWord >> 24), 1};
}
static_assert(DrawBucket_StateRecord(0x1010302).cull == 2 && DrawBucket_StateRecord(0x1010302).depth == 3 &&
                  DrawBucket_StateRecord(0x1010302).blend == 1 && DrawBucket_StateRecord(0x1010302).alphaTest == 1,
              "\"2d\": no culling, no depth, alpha blending, alpha test");

inline constexpr std::uint32_t kDrawBucketEntryBlockEntries = 65536; // one 512 KB block of 8-byte entries

constexpr std::uint32_t DrawBucketTable_TotalCapacity()
{
    std::uint32_t total = 0;
    for (const DrawBucketSpec& spec : DrawBucketTable)
    {
        total += spec.capacity;
    }
    return total;
}
static_assert(DrawBucketTable_TotalCapacity() == 60432, "the buckets' capacities");
static_assert(DrawBucketTable_TotalCapacity() <= kDrawBucketEntryBlockEntries, "the buckets fit the entry block");

// Begin receives the low byte of the mode word; end takes nothing. Either may be null.
using DrawBucketBeginFn = void (*)(std::uint8_t modeByte);
using DrawBucketEndFn = void (*)();
struct DrawBucketPasses
{
    DrawBucketBeginFn begin = nullptr;
    DrawBucketEndFn end = nullptr;
};
// The render passes of a bucket; false for a bucket index outside 0..21.
bool DrawBuckets_SetPasses(int bucket, DrawBucketBeginFn begin, DrawBucketEndFn end);
const DrawBucketPasses& DrawBuckets_Passes(int bucket);
