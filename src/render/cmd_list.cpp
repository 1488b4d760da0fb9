#include "render/cmd_list.h"

#include "platform/draw/draw_buckets.h"
#include "platform/draw/view_records.h"
#include "render/cmd_packets.h"
#include "render/shader_blob.h"
#include "render/vertex_decl.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>
#include <xmmintrin.h>

namespace cmd_list_cpp
{

std::atomic<std::uint32_t> g_dropped{0};

constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

inline constexpr std::uint32_t RoundUp16(std::uint32_t n)
{
    return (n + 15u) & ~15u;
}

// The compared state (CmdList): three requested lanes, the emitted ones a cache line further.
constexpr std::ptrdiff_t kEmittedLanes = 4;
static_assert(offsetof(CmdList, bucketStateRequested) % 64 == 0 &&
                  offsetof(CmdList, bucketStateEmitted) == offsetof(CmdList, bucketStateRequested) + 64,
              "the requested and emitted state are two cache lines");
static_assert(offsetof(CmdList, viewRequested) == offsetof(CmdList, bucketStateRequested) + 8 &&
                  offsetof(CmdList, projectorRequested) == offsetof(CmdList, bucketStateRequested) + 16 &&
                  offsetof(CmdList, lightRequested) == offsetof(CmdList, bucketStateRequested) + 32 &&
                  offsetof(CmdList, maskB) == offsetof(CmdList, valueA) + 6,
              "the requested lanes and the option words");
static_assert(offsetof(CmdList, viewEmitted) == offsetof(CmdList, bucketStateEmitted) + 8 &&
                  offsetof(CmdList, projectorEmitted) == offsetof(CmdList, bucketStateEmitted) + 16 &&
                  offsetof(CmdList, lightEmitted) == offsetof(CmdList, bucketStateEmitted) + 32,
              "the emitted lanes mirror the requested ones");
static_assert(offsetof(CmdPacket_ShaderState, maskB) == offsetof(CmdPacket_ShaderState, valueA) + 6,
              "the shader packet carries the option words in the list's order");

inline __m128i* RequestedLanes(CmdList* list)
{
    return reinterpret_cast<__m128i*>(list->bucketStateRequested);
}

// Whether a seldom-changing request (lanes 0-2) differs from what was emitted.
inline bool SeldomStateChanged(CmdList* list)
{
    const __m128i* r = RequestedLanes(list);
    const __m128i* e = r + kEmittedLanes;
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(r), _mm_load_si128(e)),
                                                     _mm_cmpeq_epi32(_mm_load_si128(r + 1), _mm_load_si128(e + 1))),
                                       _mm_cmpeq_epi32(_mm_load_si128(r + 2), _mm_load_si128(e + 2)));
    return _mm_movemask_epi8(same) != 0xFFFF;
}

// The option words valueA, maskA, valueB, maskB as one word, in the shader packet's order. Read apart
// from the shader word: drawing code stores that word just before the draw, and a load wider than the
// store would wait for it to leave the store buffer.
inline std::uint64_t OptionWords(const CmdList* list)
{
    std::uint64_t words;
    std::memcpy(&words, &list->valueA, sizeof words);
    return words;
}

constexpr std::uint64_t kOptionMasks = 0xFFFF0000FFFF0000ull;

// Whether the shader word differs from the emitted one or an option is forced.
inline bool ShaderWordChanged(const CmdList* list)
{
    return list->shaderRequested != list->shaderEmitted || (OptionWords(list) & kOptionMasks) != 0;
}

void Drop(CmdList* list)
{
    list->dropped = true;
    list->packetEnd = list->packetCursor; // every later carve takes the slow path, which refuses it
}

// The fast carve's limit (CmdList::packetEnd): packets are at least 16 bytes, so while the room below
// it is at most 16 bytes per free entry of the packet array, a carve that fits cannot overrun the array.
inline void LimitPacketEnd(CmdList* list)
{
    std::uint8_t* cursor = list->packetCursor;
    if (list->dropped || cursor == nullptr)
    {
        list->packetEnd = cursor;
        return;
    }
    const std::size_t free = static_cast<std::size_t>(kCmdListMaxPackets - list->packetCount) * 16;
    const auto room = static_cast<std::size_t>(list->packetChunkEnd - cursor);
    list->packetEnd = cursor + (room < free ? room : free);
}

// The declaration a flush uses: the explicit one, else the requested shader-table entry's.
inline VertexDecl* FlushDecl(CmdList* list)
{
    if (list->declExplicit != nullptr)
        return list->declExplicit;
    const std::uint32_t entry = list->shaderRequested & 0xFFFF;
    if (entry == list->declEntry)
        return list->declOfEntry;
    list->declEntry = entry;
    list->declOfEntry = entry < kShaderTableEntries ? VertexShader_DeclOf(static_cast<std::int32_t>(entry)) : nullptr;
    return list->declOfEntry;
}

__attribute__((always_inline)) inline void EmitWorld(CmdList* list, const float* rows)
{
    const __m128 r0 = _mm_loadu_ps(rows), r1 = _mm_loadu_ps(rows + 4), r2 = _mm_loadu_ps(rows + 8);
    float* cache = list->worldCache;
    // Compared as bits, as the cache's unknown marker is a NaN pattern.
    const __m128i same = _mm_and_si128(
        _mm_and_si128(
            _mm_cmpeq_epi32(_mm_castps_si128(r0), _mm_load_si128(reinterpret_cast<const __m128i*>(cache))),
            _mm_cmpeq_epi32(_mm_castps_si128(r1), _mm_load_si128(reinterpret_cast<const __m128i*>(cache + 4)))),
        _mm_cmpeq_epi32(_mm_castps_si128(r2), _mm_load_si128(reinterpret_cast<const __m128i*>(cache + 8))));
    if (_mm_movemask_epi8(same) == 0xFFFF)
        return;
    _mm_store_ps(cache, r0);
    _mm_store_ps(cache + 4, r1);
    _mm_store_ps(cache + 8, r2);
    auto* p = static_cast<CmdPacket_World*>(CmdList_CarvePacket(list, sizeof(CmdPacket_World), &kCmdKind_World));
    if (p != nullptr)
    {
        _mm_store_ps(p->rows, r0);
        _mm_store_ps(p->rows + 4, r1);
        _mm_store_ps(p->rows + 8, r2);
    }
}

// Copies a draw's vertices or indices, or pushed constants, into the frame block (16-byte aligned).
// Most carry a few hundred bytes, where a library call costs more than the copy; longer data goes to memcpy.
constexpr std::uint32_t kInlineCopyBytes = 512;

__attribute__((always_inline)) inline void CopySmall(std::uint8_t* destination, const void* source, std::uint32_t bytes)
{
    const auto* from = static_cast<const std::uint8_t*>(source);
    std::size_t i = 0;
    for (const std::size_t pairs = bytes & ~31u; i < pairs; i += 32)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i + 16), b);
    }
    // The rest by its bits, so a size known to be a multiple of 8 leaves one test.
    if ((bytes & 16) != 0)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        i += 16;
    }
    for (std::uint32_t piece = 8; piece != 0; piece >>= 1)
    {
        if ((bytes & piece) != 0)
        {
            std::memcpy(destination + i, from + i, piece);
            i += piece;
        }
    }
}

__attribute__((always_inline)) inline void CopyIntoPacket(std::uint8_t* destination, const void* source,
                                                          std::uint32_t bytes)
{
    if (bytes > kInlineCopyBytes)
        std::memcpy(destination, source, bytes);
    else
        CopySmall(destination, source, bytes);
}

// Constant bytes from the list's chunk without a call while it has room; else the general carve.
__attribute__((always_inline)) inline void* CarveConstantsInline(CmdList* list, std::uint32_t rounded)
{
    std::uint8_t* p = list->constantCursor;
    // No chunk yet means a null cursor and end: no room, so the size test covers it.
    if (list->dropped || static_cast<std::size_t>(list->constantEnd - p) < rounded)
        return CmdList_CarveConstants(list, rounded);
    list->constantCursor = p + rounded;
    return p;
}

__attribute__((always_inline)) inline void PushUpload(CmdList* list, std::uint8_t bank, std::uint32_t first,
                                                      const void* source, std::uint32_t registers)
{
    if (list->uploadCount >= kCmdListMaxUploads || registers == 0 || registers > 255 || source == nullptr)
    {
        if (list->uploadCount >= kCmdListMaxUploads)
            Drop(list);
        return;
    }
    auto* data = static_cast<std::uint8_t*>(CarveConstantsInline(list, registers * 16));
    if (data == nullptr)
        return;
    // Registers one vector each: a few per push, where a library call or a string move costs more.
    const auto* from = static_cast<const std::uint8_t*>(source);
    for (std::uint32_t i = 0; i < registers; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(data + i * 16),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 16)));
    list->uploads[list->uploadCount++] =
        CmdUpload{bank, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(registers), 0,
                  reinterpret_cast<const Vec4*>(data)};
}

void PushBones(std::uint32_t count, CmdList* list, const float* palette, const std::uint8_t* indices,
               std::uint32_t first)
{
    if (count == 0 || palette == nullptr || indices == nullptr || count * 3 > 255)
        return;
    auto* data = static_cast<float*>(CmdList_CarveConstants(list, count * 48));
    if (data == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(data + i * 12, palette + static_cast<std::size_t>(indices[i]) * 12, 48);
    if (list->uploadCount >= kCmdListMaxUploads)
    {
        Drop(list);
        return;
    }
    list->uploads[list->uploadCount++] =
        CmdUpload{0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(count * 3), 0,
                  reinterpret_cast<const Vec4*>(data)};
    list->boneFlag = 1;
    // The palette overwrites the world registers: the next transform must be sent again.
    std::memset(list->worldCache, 0xFF, 2 * sizeof(float));
}

void Transpose(Mat44* out, const Mat44* m)
{
    const float* f = &m->r[0].x;
    float* o = &out->r[0].x;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            o[i * 4 + j] = f[j * 4 + i];
}

constexpr std::uint32_t kFirstChunk = 512;
constexpr std::uint32_t kLargestFirstChunk = 16384;
constexpr std::uint32_t kLargestChunk = 65536;

// The first chunk of a frame for a list that used `used` bytes of a region in its last frame: the
// power of two that holds them, up to 16 KB, so a list recording as much as before claims few chunks,
// while one that records little this frame leaves at most 16 KB unused; later chunks double up to 64 KB.
inline std::uint32_t FirstChunkFor(std::uint32_t used)
{
    std::uint32_t chunk = kFirstChunk;
    while (chunk < used && chunk < kLargestFirstChunk)
        chunk *= 2;
    return chunk;
}

// Bytes the list used of a region in its chunks' frame: claimed less the unused tail of the last one.
inline std::uint32_t UsedOfRegion(const CmdList* list, FramePacketBufferId region, const std::uint8_t* cursor,
                                  const std::uint8_t* end)
{
    const std::uint32_t claimed = list->chunkClaimed[region];
    return cursor != nullptr ? claimed - static_cast<std::uint32_t>(end - cursor) : claimed;
}

// Forgets chunks of an earlier frame (the block was rewound since): checked at Begin, since no frame
// starts while a list records.
void CheckChunks(CmdList* list)
{
    const std::uint32_t generation = FramePackets_Generation();
    if (list->chunkGeneration == generation)
        return;
    list->chunkGeneration = generation;
    list->chunkSize[kPacketBufferA] =
        FirstChunkFor(UsedOfRegion(list, kPacketBufferA, list->packetCursor, list->packetChunkEnd));
    list->chunkSize[kPacketBufferB] =
        FirstChunkFor(UsedOfRegion(list, kPacketBufferB, list->constantCursor, list->constantEnd));
    list->chunkClaimed[kPacketBufferA] = list->chunkClaimed[kPacketBufferB] = 0;
    list->packetCursor = list->packetEnd = list->packetChunkEnd = nullptr;
    list->constantCursor = list->constantEnd = nullptr;
}

// A new chunk of a region for a carve of `rounded` bytes, which it returns; the bytes the list used
// of the chunk it leaves join its carved count. Where the region cannot give a whole chunk, the carve
// alone is claimed, so a list is only dropped when its packet itself no longer fits.
__attribute__((noinline)) void* CarveChunk(CmdList* list, FramePacketBufferId region, std::uint32_t rounded,
                                           std::uint8_t** cursor, std::uint8_t** end, std::uint8_t** mark)
{
    std::uint32_t& next = list->chunkSize[region];
    std::uint32_t chunk = rounded > next ? rounded : next;
    const bool top = (list->allocFlags & kCmdListCarveTop) != 0;
    auto* claimed =
        static_cast<std::uint8_t*>(top ? FramePackets_ClaimTop(region, chunk) : FramePackets_Claim(region, chunk));
    if (claimed == nullptr && chunk > rounded)
    {
        chunk = rounded;
        claimed =
            static_cast<std::uint8_t*>(top ? FramePackets_ClaimTop(region, chunk) : FramePackets_Claim(region, chunk));
    }
    if (claimed == nullptr)
        return nullptr;
    if (*cursor != nullptr)
        list->carvedBytes += static_cast<std::uint32_t>(*cursor - *mark);
    list->chunkClaimed[region] += chunk;
    *mark = claimed;
    *end = claimed + chunk;
    if (next < kLargestChunk)
        next *= 2;
    *cursor = claimed + rounded;
    return claimed;
}

// Bytes from the list's chunk of a region; a new chunk when it is used up. Chunks grow while a list
// keeps recording, so short lists leave little unused.
inline void* CarveFrom(CmdList* list, FramePacketBufferId region, std::uint32_t rounded, std::uint8_t** cursor,
                       std::uint8_t** end, std::uint8_t** mark)
{
    std::uint8_t* p = *cursor;
    if (p == nullptr || static_cast<std::size_t>(*end - p) < rounded)
        return CarveChunk(list, region, rounded, cursor, end, mark);
    *cursor = p + rounded;
    return p;
}

inline std::int32_t LastIndex(const CmdList* list)
{
    return list->dropped ? -1 : static_cast<std::int32_t>(list->packetCount) - 1;
}

float ViewDepth(int view, Vec4 p)
{
    const ViewRecord* record = View_Record(view);
    if (record == nullptr)
        return 0.0f;
    const Mat44& m = record->view;
    return p.x * m.r[0].z + p.y * m.r[1].z + p.z * m.r[2].z + m.r[3].z;
}

} // namespace cmd_list_cpp

void* CmdList_CarvePacketSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    if (list->dropped)
        return nullptr;
    if (list->packetCount >= kCmdListMaxPackets)
    {
        cmd_list_cpp::Drop(list);
        return nullptr;
    }
    // The fast limit may have refused a carve the chunk still has room for: only its real end counts here.
    void* p = cmd_list_cpp::CarveFrom(list, kPacketBufferA, cmd_list_cpp::RoundUp16(size), &list->packetCursor,
                                      &list->packetChunkEnd, &list->packetMark);
    if (p == nullptr)
    {
        cmd_list_cpp::Drop(list);
        return nullptr;
    }
    auto* packet = static_cast<RenderPacket*>(p);
    packet->kind = kind;
    list->packets[list->packetCount++] = packet;
    cmd_list_cpp::LimitPacketEnd(list);
    return p;
}

void* CmdList_CarveConstants(CmdList* list, std::uint32_t size)
{
    if (list->dropped)
        return nullptr;
    void* p = cmd_list_cpp::CarveFrom(list, kPacketBufferB, cmd_list_cpp::RoundUp16(size), &list->constantCursor,
                                      &list->constantEnd, &list->constantMark);
    if (p == nullptr)
        cmd_list_cpp::Drop(list);
    return p;
}

void CmdList_Begin(CmdList* list, std::uint32_t bucket, std::uint32_t key)
{
    list->bucket = bucket;
    list->dropped = false;
    list->declEntry = 0xFFFFFFFFu; // the shader table may have changed since the list's last use
    cmd_list_cpp::CheckChunks(list);
    list->carvedBytes = 0;
    list->packetMark = list->packetCursor;
    list->constantMark = list->constantCursor;
    std::memset(list->textureEmitted, 0xFF, sizeof list->textureEmitted);
    std::memset(list->textureRequested, 0xFF, sizeof list->textureRequested);
    list->shaderEmitted = cmd_list_cpp::kUnknown;
    list->shaderRequested = cmd_list_cpp::kUnknown;
    std::memset(list->lightCache, 0xFF, sizeof list->lightCache);
    std::memset(list->extraCache, 0xFF, sizeof list->extraCache);
    std::memset(list->worldCache, 0xFF, 2 * sizeof(float));
    list->viewEmitted[0] = std::nanf("");
    list->viewEmitted[1] = std::nanf("");
    list->projectorEmitted[0] = list->projectorEmitted[1] = cmd_list_cpp::kUnknown;
    list->lightEmitted[0] = list->lightEmitted[1] = reinterpret_cast<const ViewLightRecord*>(~std::uintptr_t{0});
    list->dirtyStages = 0;
    list->declEmitted = nullptr;
    list->declExplicit = nullptr;
    list->maskA = list->maskB = 0;
    list->requestedPad[0] = list->requestedPad[1] = list->emittedPad[0] = list->emittedPad[1] = 0;
    list->packetCount = 0;
    cmd_list_cpp::LimitPacketEnd(list);
    list->uploadCount = 0;
    list->uploadFlags = 0;
    list->boneFlag = 0;
    list->shapeWords[0] = list->shapeWords[1] = 0;
    list->groupWords[0] = list->groupWords[1] = 0;
    list->groupFloats[0] = 1.0f;
    list->groupFloats[1] = 8.0f;
    list->pairWords[0] = list->pairWords[1] = -1;
    const std::uint32_t state =
        bucket < static_cast<std::uint32_t>(kDrawBucketCount) ? DrawBucketTable[bucket].stateWord : 0;
    list->bucketStateEmitted[0] = list->bucketStateRequested[0] = state;
    list->bucketStateEmitted[1] = list->bucketStateRequested[1] = 1;
    list->sortKey = (key & 0xFFFFC000u) | (list->tag & 0x3FFFu);
    list->projectorRequested[0] = list->projectorRequested[1] = 0;
    const ViewRecord* view = bucket < static_cast<std::uint32_t>(kDrawBucketCount)
                                 ? DrawBucket_ViewRecord(static_cast<int>(bucket))
                                 : nullptr;
    for (int i = 0; i < 2; ++i)
    {
        const auto* light = view != nullptr ? static_cast<const ViewLightRecord*>(view->subRecords[i]) : nullptr;
        list->lightRequested[i] = light != nullptr && light->enabled != 0 ? light : nullptr;
    }
    const float f = view != nullptr ? view->projectionScale : 0.0f;
    list->viewRequested[0] = list->viewRequested[1] = f;
    list->maskB |= 0x3F1u;
    list->valueB &= static_cast<std::uint16_t>(~0x3F1u);
}

void CmdList_RequestOptions(CmdList* list, std::uint32_t maskA, std::uint32_t valueA, std::uint32_t maskB,
                            std::uint32_t valueB)
{
    // The booleans are 16 bits wide: higher bits name none.
    list->maskA = static_cast<std::uint16_t>(list->maskA | maskA);
    list->valueA = static_cast<std::uint16_t>((list->valueA & ~maskA) | (valueA & maskA));
    list->maskB = static_cast<std::uint16_t>(list->maskB | maskB);
    list->valueB = static_cast<std::uint16_t>((list->valueB & ~maskB) | (valueB & maskB));
}

namespace cmd_list_cpp
{

// The flush's steps, in emission order; a plan names the ones that emit a packet.
enum FlushStep : std::uint32_t
{
    kStepBucket = 1u << 0,
    kStepShader = 1u << 1,
    kStepView = 1u << 2,
    kStepLight = 1u << 3,
    kStepProjector = 1u << 4,
    kStepTextures = 1u << 5,
    kStepUploads = 1u << 6,
};

struct FlushPlan
{
    std::uint32_t steps;
    std::uint32_t bytes; // the state packets' rounded sizes together
    VertexDecl* decl;
};

// Two adjacent 32-bit fields as one word, so a pair is compared in one step (as bits: the unknown
// markers are NaN patterns).
inline std::uint64_t PairBits(const void* pair)
{
    std::uint64_t bits;
    std::memcpy(&bits, pair, sizeof bits);
    return bits;
}

// The 16 stage bits counted without a call (no population-count instruction is assumed); one dirty
// stage, the common case, needs no counting.
inline std::uint32_t CountStages(std::uint32_t bits)
{
    std::uint32_t n = bits & 0xFFFF;
    if ((n & (n - 1)) == 0)
        return n != 0 ? 1 : 0;
    n = n - ((n >> 1) & 0x5555);
    n = (n & 0x3333) + ((n >> 2) & 0x3333);
    n = (n + (n >> 4)) & 0x0F0F;
    return (n + (n >> 8)) & 0x1F;
}

constexpr std::uint32_t TextureStagesSize(std::uint32_t stages)
{
    return static_cast<std::uint32_t>(offsetof(CmdPacket_TextureStages, pairs)) + stages * sizeof(CmdStagePair);
}

constexpr std::uint32_t UploadsSize(std::uint32_t uploads)
{
    return static_cast<std::uint32_t>(offsetof(CmdPacket_Uploads, entries)) + uploads * sizeof(CmdUpload);
}

// The declaration the shader step compares: an unchanged entry keeps the one emitted before.
inline VertexDecl* PlannedDecl(CmdList* list)
{
    if (list->shaderRequested == list->shaderEmitted && list->declExplicit == nullptr && list->declEmitted != nullptr)
        return list->declEmitted;
    return FlushDecl(list);
}

inline bool ShaderChanged(const CmdList* list, const VertexDecl* decl)
{
    return ShaderWordChanged(list) || decl != list->declEmitted;
}

// Which state packets the next draw needs and their bytes; changes nothing but the declaration cache.
FlushPlan PlanFlush(CmdList* list)
{
    FlushPlan plan{0, 0, PlannedDecl(list)};
    const auto add = [&plan](std::uint32_t step, std::uint32_t size)
    {
        plan.steps |= step;
        plan.bytes += RoundUp16(size);
    };
    if (PairBits(list->bucketStateRequested) != PairBits(list->bucketStateEmitted))
        add(kStepBucket, sizeof(CmdPacket_BucketState));
    if (ShaderChanged(list, plan.decl))
        add(kStepShader, sizeof(CmdPacket_ShaderState));
    if (PairBits(list->viewRequested) != PairBits(list->viewEmitted))
        add(kStepView, sizeof(CmdPacket_ViewConstant));
    if (list->lightRequested[0] != list->lightEmitted[0] || list->lightRequested[1] != list->lightEmitted[1])
        add(kStepLight, sizeof(CmdPacket_LightPair));
    if (PairBits(list->projectorRequested) != PairBits(list->projectorEmitted))
        add(kStepProjector, sizeof(CmdPacket_ProjectorPair));
    if (list->dirtyStages != 0)
        add(kStepTextures, TextureStagesSize(CountStages(list->dirtyStages)));
    if (list->uploadCount != 0)
        add(kStepUploads, UploadsSize(list->uploadCount));
    return plan;
}

// Carves a plan's packets from bytes already taken from the list's chunk: no test per packet.
struct ReservedCarver
{
    std::uint8_t* at;
    RenderPacket** slot;

    void* Take(CmdList*, std::uint32_t size, const RenderPacketKind* kind)
    {
        std::uint8_t* p = at;
        at += RoundUp16(size);
        auto* packet = reinterpret_cast<RenderPacket*>(p);
        packet->kind = kind;
        *slot++ = packet;
        return p;
    }
};

// Carves packet by packet, each with its own limits: where the chunk is nearly used up or the list
// nears a limit, the packets that still fit are recorded before the list is dropped.
struct SingleCarver
{
    void* Take(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
    {
        return CmdList_CarvePacket(list, size, kind);
    }
};

// The two packets of most draws, written where a carver put them; the emitted values follow.
inline void FillShaderState(CmdList* list, CmdPacket_ShaderState* p, VertexDecl* decl)
{
    const std::uint32_t word = list->shaderRequested;
    const std::uint64_t options = OptionWords(list);
    if (p != nullptr)
    {
        p->shaderWord = word;
        std::memcpy(&p->valueA, &options, sizeof options);
        p->decl = decl;
    }
    list->shaderEmitted = word;
    const std::uint64_t cleared = options & ~kOptionMasks;
    std::memcpy(&list->valueA, &cleared, sizeof cleared);
    list->declEmitted = decl;
}

inline void FillTextureStages(CmdList* list, CmdPacket_TextureStages* p)
{
    const std::uint32_t dirty = list->dirtyStages;
    if (p != nullptr && (dirty & (dirty - 1)) == 0)
    {
        // One stage, as between most draws.
        const auto i = static_cast<std::uint32_t>(__builtin_ctz(dirty));
        const std::uint16_t handle = list->textureRequested[i];
        list->textureEmitted[i] = handle;
        p->pairs[0] = CmdStagePair{handle, static_cast<std::uint16_t>(i)};
        p->count = 1;
        list->dirtyStages = 0;
        return;
    }
    std::uint32_t k = 0;
    for (std::uint32_t bits = dirty; bits != 0; bits &= bits - 1)
    {
        const auto i = static_cast<std::uint32_t>(__builtin_ctz(bits));
        const std::uint16_t handle = list->textureRequested[i];
        list->textureEmitted[i] = handle;
        if (p != nullptr)
            p->pairs[k++] = CmdStagePair{handle, static_cast<std::uint16_t>(i)};
    }
    if (p != nullptr)
        p->count = k;
    list->dirtyStages = 0;
}

inline void FillUploads(CmdList* list, CmdPacket_Uploads* p)
{
    const std::uint32_t count = list->uploadCount;
    if (p != nullptr)
    {
        p->count = static_cast<std::uint16_t>(count);
        p->boneFlag = static_cast<std::uint16_t>(list->boneFlag);
        p->flags = list->uploadFlags;
        for (std::uint32_t i = 0; i < count; ++i)
            p->entries[i] = list->uploads[i];
    }
    list->uploadCount = 0;
    list->uploadFlags = 0;
    list->boneFlag = 0;
}

// Emits a plan's packets in step order; every emitted value becomes the requested one, whether the
// packet was carved or the list is dropped.
template <typename Carver>
void RunFlush(CmdList* list, const FlushPlan& plan, Carver& carver)
{
    const std::uint32_t steps = plan.steps;
    if ((steps & kStepBucket) != 0)
    {
        if (auto* p = static_cast<CmdPacket_BucketState*>(
                carver.Take(list, sizeof(CmdPacket_BucketState), &kCmdKind_BucketState)))
        {
            p->words[0] = list->bucketStateRequested[0];
            p->words[1] = list->bucketStateRequested[1];
        }
        list->bucketStateEmitted[0] = list->bucketStateRequested[0];
        list->bucketStateEmitted[1] = list->bucketStateRequested[1];
    }
    if ((steps & kStepShader) != 0)
        FillShaderState(list,
                        static_cast<CmdPacket_ShaderState*>(
                            carver.Take(list, sizeof(CmdPacket_ShaderState), &kCmdKind_ShaderState)),
                        plan.decl);
    if ((steps & kStepView) != 0)
    {
        if (auto* p = static_cast<CmdPacket_ViewConstant*>(
                carver.Take(list, sizeof(CmdPacket_ViewConstant), &kCmdKind_ViewConstant)))
        {
            p->a = list->viewRequested[0];
            p->b = list->viewRequested[1];
        }
        list->viewEmitted[0] = list->viewRequested[0];
        list->viewEmitted[1] = list->viewRequested[1];
    }
    if ((steps & kStepLight) != 0)
    {
        if (auto* p =
                static_cast<CmdPacket_LightPair*>(carver.Take(list, sizeof(CmdPacket_LightPair), &kCmdKind_LightPair)))
        {
            for (int i = 0; i < 2; ++i)
            {
                const ViewLightRecord* light = list->lightRequested[i];
                p->records[i] = CmdLightPairEntry{};
                if (light == list->lightEmitted[i])
                {
                    p->state[i] = 0;
                }
                else if (light != nullptr)
                {
                    p->state[i] = 1;
                    p->records[i].handle = light->handle;
                    p->records[i].direction = {light->direction.x, light->direction.y, light->direction.z,
                                               light->intensity};
                }
                else
                {
                    p->state[i] = 2;
                }
            }
        }
        list->lightEmitted[0] = list->lightRequested[0];
        list->lightEmitted[1] = list->lightRequested[1];
    }
    if ((steps & kStepProjector) != 0)
    {
        if (auto* p = static_cast<CmdPacket_ProjectorPair*>(
                carver.Take(list, sizeof(CmdPacket_ProjectorPair), &kCmdKind_ProjectorPair)))
        {
            p->changeBits = (list->projectorRequested[0] != list->projectorEmitted[0] ? 0xFFFFu : 0u) |
                            (list->projectorRequested[1] != list->projectorEmitted[1] ? 0xFFFF0000u : 0u);
            p->handles[0] = list->projectorRequested[0];
            p->handles[1] = list->projectorRequested[1];
        }
        list->projectorEmitted[0] = list->projectorRequested[0];
        list->projectorEmitted[1] = list->projectorRequested[1];
    }
    if ((steps & kStepTextures) != 0)
        FillTextureStages(list, static_cast<CmdPacket_TextureStages*>(carver.Take(
                                    list, TextureStagesSize(CountStages(list->dirtyStages)), &kCmdKind_TextureStages)));
    if ((steps & kStepUploads) != 0)
        FillUploads(list, static_cast<CmdPacket_Uploads*>(
                              carver.Take(list, UploadsSize(list->uploadCount), &kCmdKind_Uploads)));
}

// The flush and, with a kind, one packet after it, for any state: in one carve when the room below the
// fast limit holds them all (the limit also keeps the packet array from overrunning, as every packet
// takes at least 16 bytes), else packet by packet as far as they go.
__attribute__((noinline)) void* FlushAndCarveAny(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    const FlushPlan plan = PlanFlush(list);
    std::uint8_t* cursor = list->packetCursor;
    const std::uint32_t bytes = plan.bytes + (kind != nullptr ? RoundUp16(size) : 0u);
    if (static_cast<std::size_t>(list->packetEnd - cursor) < bytes)
    {
        SingleCarver carver;
        RunFlush(list, plan, carver);
        return kind != nullptr ? CmdList_CarvePacket(list, size, kind) : nullptr;
    }
    ReservedCarver carver{cursor, list->packets + list->packetCount};
    RunFlush(list, plan, carver);
    void* packet = kind != nullptr ? carver.Take(list, size, kind) : nullptr;
    list->packetCursor = carver.at;
    list->packetCount = static_cast<std::uint32_t>(carver.slot - list->packets);
    return packet;
}

// Draws write about four cache lines of packets each into chunk memory that another thread may have
// written in an earlier frame. Claiming those lines for writing a few draws ahead lets the draws' stores
// leave the store buffer without waiting for each line in turn. Only lines inside the list's own chunk:
// one past it may belong to another recorder. (PREFETCHW runs as a no-op on processors without it.)
constexpr std::ptrdiff_t kPrefetchAhead = 1024;
constexpr std::ptrdiff_t kPrefetchSpan = 256; // about a draw's packets

__attribute__((always_inline)) inline void PrefetchChunkAhead(const CmdList* list, const std::uint8_t* at)
{
    const std::uint8_t* ahead = at + kPrefetchAhead;
    if (list->packetChunkEnd - ahead < kPrefetchSpan)
        return;
    asm volatile("prefetchw %0" ::"m"(*ahead));
    asm volatile("prefetchw %0" ::"m"(*(ahead + 64)));
    asm volatile("prefetchw %0" ::"m"(*(ahead + 128)));
    asm volatile("prefetchw %0" ::"m"(*(ahead + 192)));
}

// The most bytes the state packets of the common path take besides uploads: a shader packet and a
// texture packet of every stage.
constexpr std::uint32_t kCommonStateBytes =
    RoundUp16(sizeof(CmdPacket_ShaderState)) + RoundUp16(TextureStagesSize(kCmdListStages));

// The draws' own path: what drawing code changes between draws is the shader, the textures and now
// and then the constants, so those packets and the draw's are written here from one carve with
// everything in registers. It is taken when nothing else changed, no new shader-table entry needs its
// declaration looked up and the fast limit leaves room for the most the packets can take; else it
// returns null with nothing changed, and the general way writes the same packets. `drawBytes` is
// rounded to 16. The inlined form (kWide false) takes at most one dirty texture stage, the case between
// most draws, with or without pushed constants, and makes no call.
template <bool kWide>
__attribute__((always_inline)) inline RenderPacket* TryCarveCommon(CmdList* list, std::uint32_t drawBytes,
                                                                   const RenderPacketKind* kind)
{
    const std::uint32_t dirty = list->dirtyStages;
    const std::uint32_t uploads = list->uploadCount;
    if (SeldomStateChanged(list) || (!kWide && (dirty & (dirty - 1)) != 0))
        return nullptr;
    // The declaration as PlannedDecl chooses it, the look-up of a new entry left to the general way.
    // The shader word is read and compared once, for the declaration and the shader step.
    const std::uint32_t word = list->shaderRequested;
    const bool sameWord = word == list->shaderEmitted;
    VertexDecl* decl = list->declExplicit;
    if (decl == nullptr)
    {
        if (sameWord && list->declEmitted != nullptr)
            decl = list->declEmitted;
        else if ((word & 0xFFFF) == list->declEntry)
            decl = list->declOfEntry;
        else
            return nullptr;
    }
    // The room test counts an uploads packet's size whether or not one follows: one step fewer, and a
    // draw at a chunk's end that it sends the general way records the same packets.
    static_assert(offsetof(CmdPacket_Uploads, entries) % 16 == 0 && sizeof(CmdUpload) == 16,
                  "an uploads packet's size is a multiple of 16 bytes");
    const std::uint32_t uploadRoom = UploadsSize(uploads);
    std::uint8_t* at = list->packetCursor;
    if (static_cast<std::size_t>(list->packetEnd - at) < kCommonStateBytes + uploadRoom + drawBytes)
        return nullptr;
    PrefetchChunkAhead(list, at);
    std::uint32_t count = list->packetCount;
    if (!sameWord || (OptionWords(list) & kOptionMasks) != 0 || decl != list->declEmitted)
    {
        auto* p = reinterpret_cast<CmdPacket_ShaderState*>(at);
        p->head.kind = &kCmdKind_ShaderState;
        list->packets[count++] = &p->head;
        at += RoundUp16(sizeof(CmdPacket_ShaderState));
        FillShaderState(list, p, decl);
    }
    if (dirty != 0)
    {
        auto* p = reinterpret_cast<CmdPacket_TextureStages*>(at);
        p->head.kind = &kCmdKind_TextureStages;
        list->packets[count++] = &p->head;
        if (!kWide || (dirty & (dirty - 1)) == 0)
        {
            // One stage: the count and the pair as one word.
            const auto stage = static_cast<std::uint32_t>(__builtin_ctz(dirty));
            const std::uint16_t handle = list->textureRequested[stage];
            list->textureEmitted[stage] = handle;
            list->dirtyStages = 0;
            const std::uint64_t word = 1u | std::uint64_t{handle} << 32 | std::uint64_t{stage} << 48;
            std::memcpy(&p->count, &word, sizeof word);
            at += RoundUp16(TextureStagesSize(1));
        }
        else
        {
            at += RoundUp16(TextureStagesSize(CountStages(dirty)));
            FillTextureStages(list, p);
        }
    }
    if (uploads != 0)
    {
        auto* p = reinterpret_cast<CmdPacket_Uploads*>(at);
        p->head.kind = &kCmdKind_Uploads;
        list->packets[count++] = &p->head;
        at += uploadRoom;
        FillUploads(list, p);
    }
    auto* packet = reinterpret_cast<RenderPacket*>(at);
    packet->kind = kind;
    list->packets[count++] = packet;
    list->packetCursor = at + drawBytes;
    list->packetCount = count;
    return packet;
}

// A draw's flush and carve when the inlined path was not taken: the common path with uploads or
// several texture stages, else (a state packet beyond the common ones, a declaration to look up, or
// more room than the fast limit leaves) the general way.
__attribute__((always_inline)) inline void* FlushAndCarveWide(CmdList* list, std::uint32_t size,
                                                              const RenderPacketKind* kind)
{
    if (RenderPacket* p = TryCarveCommon<true>(list, RoundUp16(size), kind))
        return p;
    return FlushAndCarveAny(list, size, kind);
}

__attribute__((noinline)) void* FlushAndCarveDrawSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    return FlushAndCarveWide(list, size, kind);
}

// A draw's flush and carve, inlined into each draw.
__attribute__((always_inline)) inline void* FlushAndCarveDraw(CmdList* list, std::uint32_t size,
                                                              const RenderPacketKind* kind)
{
    if (RenderPacket* p = TryCarveCommon<false>(list, RoundUp16(size), kind)) [[likely]]
        return p;
    return FlushAndCarveDrawSlow(list, size, kind);
}

} // namespace cmd_list_cpp

void CmdList_Flush(CmdList* list)
{
    cmd_list_cpp::FlushAndCarveAny(list, 0, nullptr);
}

void* CmdList_FlushAndCarve(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    return cmd_list_cpp::FlushAndCarveDraw(list, size, kind);
}

void CmdList_PushState(CmdList* list)
{
    const std::uint32_t bucket = list->bucket;
    if (bucket < static_cast<std::uint32_t>(kDrawBucketCount) && list->packetCount != 0)
    {
        // Leave the bucket's render states as they were found.
        const std::uint32_t own = DrawBucketTable[bucket].stateWord;
        if (list->bucketStateEmitted[0] != own || list->bucketStateEmitted[1] != 1)
        {
            if (auto* p = static_cast<CmdPacket_BucketState*>(
                    CmdList_CarvePacket(list, sizeof(CmdPacket_BucketState), &kCmdKind_BucketState)))
            {
                p->words[0] = own;
                p->words[1] = 1;
            }
        }
        auto* group = list->dropped ? nullptr
                                    : static_cast<CmdPacket_Group*>(CmdList_CarvePacket(
                                          list,
                                          static_cast<std::uint32_t>(offsetof(CmdPacket_Group, packets)) +
                                              list->packetCount * static_cast<std::uint32_t>(sizeof(RenderPacket*)),
                                          &kCmdKind_Group));
        if (group != nullptr)
        {
            // Posted before its packet pointers are copied in: the bucket's atomic step waits for this
            // thread's pending stores, and the copy's few kilobytes then need not be among them. Nothing
            // reads a posted group before the frame's recording is over.
            const bool posted = DrawBucket_Push(static_cast<int>(bucket), list->sortKey, FramePackets_CommandOf(group));
            // The group itself was appended last; it holds every packet before it.
            group->count = list->packetCount - 1;
            std::memcpy(group->packets, list->packets, group->count * sizeof(RenderPacket*));
            if (!posted)
                cmd_list_cpp::g_dropped.fetch_add(1, std::memory_order_relaxed);
        }
        else
        {
            cmd_list_cpp::g_dropped.fetch_add(1, std::memory_order_relaxed);
        }
    }
    list->carvedBytes += static_cast<std::uint32_t>((list->packetCursor - list->packetMark) +
                                                    (list->constantCursor - list->constantMark));
    list->packetMark = list->packetCursor;
    list->constantMark = list->constantCursor;
    list->packetCount = 0;
    list->uploadCount = 0;
    list->dropped = false;
    list->bucket = kCmdListNoBucket;
}

void CmdList_SetDrawState(CmdList* list, const float* rows)
{
    cmd_list_cpp::EmitWorld(list, rows);
}

void CmdList_SetDrawStateFromMatrix(CmdList* list, const Mat44* m)
{
    // Packet rows are the columns of the row-vector matrix, so the translation lands in the w
    // components. The transpose stays in registers: rows written to memory one float at a time and read back as
    // vectors would stall on store forwarding.
    __m128 c0 = _mm_loadu_ps(&m->r[0].x), c1 = _mm_loadu_ps(&m->r[1].x);
    __m128 c2 = _mm_loadu_ps(&m->r[2].x), c3 = _mm_loadu_ps(&m->r[3].x);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    alignas(16) float rows[12];
    _mm_store_ps(rows, c0);
    _mm_store_ps(rows + 4, c1);
    _mm_store_ps(rows + 8, c2);
    cmd_list_cpp::EmitWorld(list, rows);
}

void CmdList_SetDrawStateFromObject(CmdList* list)
{
    if (list->drawObject == nullptr)
        return;
    const Mat44* transform = *static_cast<const Mat44* const*>(list->drawObject);
    if (transform != nullptr)
        CmdList_SetDrawStateFromMatrix(list, transform);
}

void CmdList_ResetDrawState(CmdList* list)
{
    static constexpr float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (std::memcmp(list->worldCache, kIdentityRows, sizeof kIdentityRows) == 0)
        return;
    std::memcpy(list->worldCache, kIdentityRows, sizeof kIdentityRows);
    CmdList_CarvePacket(list, sizeof(CmdPacket_WorldIdentity), &kCmdKind_WorldIdentity);
}

void CmdList_SetObjectParams(CmdList* list, const void* block)
{
    if (auto* p = static_cast<CmdPacket_ObjectParams*>(
            CmdList_CarvePacket(list, sizeof(CmdPacket_ObjectParams), &kCmdKind_ObjectParams)))
        std::memcpy(p->block, block, sizeof p->block);
}

void CmdList_SetExtraConstant(const Vec4* record, CmdList* list)
{
    if (std::memcmp(record, list->extraCache, sizeof(Vec4)) == 0)
        return;
    list->extraCache[0] = record[0];
    if (auto* p = static_cast<CmdPacket_Extra*>(CmdList_CarvePacket(list, 32, &kCmdKind_Extra)))
    {
        p->count = 1;
        p->values[0] = record[0];
    }
}

void CmdList_SetExtraConstantPair(const Vec4* record, CmdList* list)
{
    if (std::memcmp(record, list->extraCache, 2 * sizeof(Vec4)) == 0)
        return;
    list->extraCache[0] = record[0];
    list->extraCache[1] = record[1];
    if (auto* p = static_cast<CmdPacket_Extra*>(CmdList_CarvePacket(list, sizeof(CmdPacket_Extra), &kCmdKind_Extra)))
    {
        p->count = 2;
        p->values[0] = record[0];
        p->values[1] = record[1];
    }
}

void CmdList_PushLightConstants(CmdList* list, const Vec4* record)
{
    int first[2] = {-1, -1};
    int last[2] = {-1, -1};
    for (int bank = 0; bank < 2; ++bank)
    {
        for (int i = 0; i < 4; ++i)
        {
            const int k = bank * 4 + i;
            if (std::memcmp(&record[k], &list->lightCache[k], sizeof(Vec4)) == 0)
                continue;
            list->lightCache[k] = record[k];
            if (first[bank] < 0)
                first[bank] = i;
            last[bank] = i;
        }
    }
    if (first[0] < 0 && first[1] < 0)
        return;
    if (auto* p = static_cast<CmdPacket_LightConstants*>(
            CmdList_CarvePacket(list, sizeof(CmdPacket_LightConstants), &kCmdKind_LightConstants)))
    {
        p->record = record;
        p->firstVertex = static_cast<std::uint16_t>(first[0] < 0 ? 0 : 36 + first[0]);
        p->vertexCount = static_cast<std::uint16_t>(first[0] < 0 ? 0 : last[0] - first[0] + 1);
        p->firstPixel = static_cast<std::uint16_t>(first[1] < 0 ? 0 : 36 + first[1]);
        p->pixelCount = static_cast<std::uint16_t>(first[1] < 0 ? 0 : last[1] - first[1] + 1);
    }
}

void CmdList_PushConstantsBank0(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_cpp::PushUpload(list, 0, reg - 32, source, count);
}

void CmdList_PushConstantsBank1(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_cpp::PushUpload(list, 1, reg - 64, source, count);
    list->uploadFlags |= 2;
}

void CmdList_PushConstantsHigh(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_cpp::PushUpload(list, 0, (reg + 108) & 0xFF, source, count);
}

void CmdList_PushMatrices(const Mat44* matrices, CmdList* list, std::uint32_t firstRegister, std::uint32_t count)
{
    if (matrices == nullptr || count == 0 || count * 4 > 255)
        return;
    auto* data = static_cast<Mat44*>(CmdList_CarveConstants(list, count * 64));
    if (data == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        cmd_list_cpp::Transpose(&data[i], &matrices[i]);
    if (list->uploadCount >= kCmdListMaxUploads)
    {
        cmd_list_cpp::Drop(list);
        return;
    }
    list->uploads[list->uploadCount++] =
        CmdUpload{0, static_cast<std::uint8_t>(firstRegister), static_cast<std::uint8_t>(count * 4), 0,
                  reinterpret_cast<const Vec4*>(data)};
}

void CmdList_PushBoneMatrices(std::uint32_t count, CmdList* list, const float* palette, const std::uint8_t* indices)
{
    cmd_list_cpp::PushBones(count, list, palette, indices, 104);
}

void CmdList_PushBoneMatricesHigh(std::uint32_t count, CmdList* list, const float* palette, const std::uint8_t* indices)
{
    cmd_list_cpp::PushBones(count, list, palette, indices, 164);
}

namespace cmd_list_cpp
{

// A user-memory draw's counts: passed in two registers.
struct UserDrawShape
{
    std::uint32_t vertexCount;
    std::uint32_t stride;
    std::uint32_t indexCount;
};

inline void FillUserDraw(CmdPacket_UserDraw* p, UserDrawShape shape, std::uint32_t indexBytes, const void* vertices,
                         const void* indices, bool small)
{
    p->vertexCount = shape.vertexCount;
    p->stride = shape.stride;
    p->indexCount = shape.indexCount;
    p->indexBytes = indexBytes;
    if (small)
    {
        CopySmall(p->data, indices, shape.indexCount * 2u);
        CopySmall(p->data + indexBytes, vertices, shape.vertexCount * shape.stride);
    }
    else
    {
        CopyIntoPacket(p->data, indices, shape.indexCount * 2u);
        CopyIntoPacket(p->data + indexBytes, vertices, shape.vertexCount * shape.stride);
    }
}

// A user draw of any state and size when the inlined path was not taken: the packet's index, -1 when
// the list is dropped.
__attribute__((noinline)) std::int32_t UserDrawSlow(CmdList* list, const RenderPacketKind* kind, UserDrawShape shape,
                                                    const void* vertices, const void* indices)
{
    const std::uint32_t indexBytes = RoundUp16(shape.indexCount * 2);
    const std::uint32_t size =
        static_cast<std::uint32_t>(offsetof(CmdPacket_UserDraw, data)) + indexBytes + shape.vertexCount * shape.stride;
    auto* p = static_cast<CmdPacket_UserDraw*>(FlushAndCarveWide(list, size, kind));
    if (p == nullptr)
        return -1;
    const std::int32_t index = LastIndex(list);
    FillUserDraw(p, shape, indexBytes, vertices, indices,
                 indexBytes + shape.vertexCount * shape.stride <= kInlineCopyBytes);
    return index;
}

// A user draw, inlined into each: a small one on the common path is written without a call, so the
// draw needs no stack frame; any other goes the slow way as a tail call.
__attribute__((always_inline)) inline std::int32_t
UserDraw(CmdList* list, const RenderPacketKind* kind, UserDrawShape shape, const void* vertices, const void* indices)
{
    const std::uint32_t indexBytes = RoundUp16(shape.indexCount * 2);
    const std::uint32_t vertexBytes = shape.vertexCount * shape.stride;
    if (indexBytes + vertexBytes <= kInlineCopyBytes)
    {
        constexpr auto kHeader = static_cast<std::uint32_t>(offsetof(CmdPacket_UserDraw, data));
        if (auto* p = reinterpret_cast<CmdPacket_UserDraw*>(
                TryCarveCommon<false>(list, kHeader + indexBytes + RoundUp16(vertexBytes), kind)))
        {
            const auto index = static_cast<std::int32_t>(list->packetCount) - 1;
            FillUserDraw(p, shape, indexBytes, vertices, indices, true);
            return index;
        }
    }
    return UserDrawSlow(list, kind, shape, vertices, indices);
}

void DrawBuffer(CmdList* list, const RenderPacketKind* kind, std::initializer_list<std::uint32_t> args)
{
    if (auto* p = static_cast<CmdPacket_DrawBuffer*>(FlushAndCarveDraw(list, sizeof(CmdPacket_DrawBuffer), kind)))
    {
        std::uint32_t i = 0;
        for (std::uint32_t a : args)
            p->args[i++] = a;
    }
}
} // namespace cmd_list_cpp

void CmdList_DrawIndexed(CmdList* list, std::uint32_t primitive, std::uint32_t baseVertex, std::uint32_t minIndex,
                         std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    cmd_list_cpp::DrawBuffer(list, &kCmdKind_DrawIndexed,
                             {primitive, baseVertex, minIndex, vertexCount, startIndex, primitiveCount});
}

void CmdList_DrawIndexedStrip(CmdList* list, std::uint32_t baseVertex, std::uint32_t minIndex,
                              std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    cmd_list_cpp::DrawBuffer(list, &kCmdKind_DrawIndexedStrip,
                             {baseVertex, minIndex, vertexCount, startIndex, primitiveCount});
}

void CmdList_DrawLineList(CmdList* list, std::uint32_t start, std::uint32_t lines)
{
    cmd_list_cpp::DrawBuffer(list, &kCmdKind_DrawLineList, {start, lines, 0});
}

void CmdList_DrawStrip(CmdList* list, std::uint32_t start, std::uint32_t triangles)
{
    cmd_list_cpp::DrawBuffer(list, &kCmdKind_DrawStrip, {start, triangles, 0});
}

void CmdList_DrawUserIndexedStrip(std::uint32_t vertexCount, CmdList* list, const void* vertices,
                                  const std::uint16_t* indices, std::uint32_t indexCount)
{
    if (vertices == nullptr || indices == nullptr || vertexCount > 0xFFFF || indexCount > 0x10000)
        return;
    cmd_list_cpp::UserDraw(list, &kCmdKind_UserIndexedStrip, {vertexCount, 24, indexCount}, vertices, indices);
}

void CmdList_DrawUserMesh(CmdList* list, const std::uint16_t* indices, const void* vertices)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    cmd_list_cpp::UserDraw(list, &kCmdKind_UserIndexedList, {64, 24, 360}, vertices, indices);
}

void CmdList_DrawUserLineStrip(CmdList* list, const void* vertices)
{
    if (vertices == nullptr)
        return;
    cmd_list_cpp::UserDraw(list, &kCmdKind_UserLineStrip, {8, 24, 0}, vertices, nullptr);
}

std::int32_t CmdList_DrawUserLines(CmdList* list, const void* vertices, std::uint32_t n)
{
    if (vertices == nullptr || n == 0 || n > 0x10000)
        return -1;
    return cmd_list_cpp::UserDraw(list, &kCmdKind_UserLines, {n, 16, 0}, vertices, nullptr);
}

std::int32_t CmdList_PushRawPacket(CmdList* list, const void* vertices, std::uint32_t stride)
{
    if (vertices == nullptr || stride == 0 || stride > 256)
        return -1;
    return cmd_list_cpp::UserDraw(list, &kCmdKind_UserQuad, {4, stride, 0}, vertices, nullptr);
}

void CmdList_DrawUserStrip(CmdList* list, const void* vertices)
{
    if (vertices == nullptr)
        return;
    cmd_list_cpp::UserDraw(list, &kCmdKind_UserStrip, {32, 32, 0}, vertices, nullptr);
}

std::int32_t CmdList_DrawUserTriangles(CmdList* list, const void* vertices, std::uint32_t n)
{
    if (vertices == nullptr || n == 0 || n > 0x10000)
        return -1;
    return cmd_list_cpp::UserDraw(list, &kCmdKind_UserTriangles, {n, 24, 0}, vertices, nullptr);
}

namespace cmd_list_cpp
{

// A shape packet of either family after the flush, then what the shape drawing leaves on the device.
template <typename Packet>
void DrawShape(CmdList* list, const RenderPacketKind* kind, const void* shape, const Mat44* transform,
               std::uint32_t segments)
{
    if (shape == nullptr)
        return;
    if (auto* p = static_cast<Packet*>(FlushAndCarveDraw(list, sizeof(Packet), kind)))
    {
        p->colour = list->shapeA;
        p->segments = segments;
        p->shaded = list->shapeB;
        if (transform != nullptr)
            p->transform = *transform;
        else
            Mat44_SetIdentity(&p->transform);
        std::memcpy(&p->shape, shape, sizeof p->shape);
    }
    list->shaderEmitted = list->shaderRequested = kCmdListShapeShaderWord;
    // The primitives set their own declaration: the next shader step sends the table's again.
    list->declEmitted = nullptr;
    list->textureEmitted[0] = list->textureRequested[0] = 0;
    list->dirtyStages &= ~1u;
    list->shapeWords[0] = list->shapeWords[1] = 0;
    std::memset(list->worldCache, 0xFF, 2 * sizeof(float));
}

} // namespace cmd_list_cpp

void CmdList_DrawShape(CmdList* list, const void* shape)
{
    cmd_list_cpp::DrawShape<CmdPacket_DrawShape>(list, &kCmdKind_DrawShape, shape, nullptr, 8);
}

void CmdList_DrawShapeWithTransform(CmdList* list, const void* shape, const Mat44* transform)
{
    cmd_list_cpp::DrawShape<CmdPacket_DrawShapeN>(list, &kCmdKind_DrawShapeN, shape, transform, 8);
}

void CmdList_DrawShapeAt(CmdList* list, const void* shape)
{
    cmd_list_cpp::DrawShape<CmdPacket_DrawShapeN>(list, &kCmdKind_DrawShapeN, shape, nullptr, 3);
}

std::uint32_t CmdList_KeyDepth(float z)
{
    float d = z * 16.0f + 32768.0f;
    if (!(d > 0.0f)) // NaN sorts as the nearest depth
        d = 0.0f;
    if (d > 65535.0f)
        d = 65535.0f;
    return static_cast<std::uint32_t>(std::nearbyint(d));
}

std::uint32_t CmdList_SortKey(int view, std::uint32_t keyClass, Vec4 position, float bias)
{
    const std::uint32_t d = CmdList_KeyDepth(cmd_list_cpp::ViewDepth(view, position) + bias);
    return ((keyClass << 16) | d) << 14;
}

std::uint32_t CmdList_SortKeyFarFirst(int view, Vec4 position)
{
    const std::uint32_t d = CmdList_KeyDepth(-cmd_list_cpp::ViewDepth(view, position));
    return (d | 0x10000u) << 14;
}

std::uint32_t CmdList_SortKeyBox(int view, const Vec4* box)
{
    const ViewRecord* record = View_Record(view);
    if (record == nullptr || box == nullptr)
        return 0;
    const Vec4 c = box[0];
    const Vec4 e = box[1];
    const Vec4 q = box[2];
    // The box's axes in world space, then their view-space z reach.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const Vec4 axes[3] = {{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0},
                          {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0},
                          {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0}};
    const Mat44& m = record->view;
    const float extent[3] = {e.x, e.y, e.z};
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float z = axes[i].x * m.r[0].z + axes[i].y * m.r[1].z + axes[i].z * m.r[2].z;
        reach += std::fabs(extent[i] * z);
    }
    const float v = reach - (c.x * m.r[0].z + c.y * m.r[1].z + c.z * m.r[2].z + m.r[3].z);
    return CmdList_KeyDepth(v) << 14;
}

std::uint32_t CmdList_DroppedCount()
{
    return cmd_list_cpp::g_dropped.load(std::memory_order_relaxed);
}
