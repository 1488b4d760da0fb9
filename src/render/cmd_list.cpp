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
#include <xmmintrin.h>

namespace cmd_list_cpp
{

std::atomic<std::uint32_t> g_dropped{0};

constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// The compared state (CmdList): the requested lanes and the emitted ones a cache line further.
static_assert(offsetof(CmdList, bucketStateRequested) % 64 == 0 &&
                  offsetof(CmdList, bucketStateEmitted) ==
                      offsetof(CmdList, bucketStateRequested) + 16 * cmd_list_detail::kEmittedLanes,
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

// Whether the shader word differs from the emitted one or an option is forced.
inline bool ShaderWordChanged(const CmdList* list)
{
    return list->shaderRequested != list->shaderEmitted ||
           (cmd_list_detail::OptionWords(list) & cmd_list_detail::kOptionMasks) != 0;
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

// Copies a user draw's vertices or indices into its packet: a few hundred bytes inline, longer data
// by memcpy.
inline void CopyIntoPacket(std::uint8_t* destination, const void* source, std::uint32_t bytes)
{
    if (bytes > cmd_list_detail::kInlineCopyBytes)
        std::memcpy(destination, source, bytes);
    else
        cmd_list_detail::CopySmall(destination, source, bytes);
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
// alone is claimed, so a list is only dropped when its packet itself no longer fits. The chunk may be
// one this thread held in the last frame, of another size than asked.
__attribute__((noinline)) void* CarveChunk(CmdList* list, FramePacketBufferId region, std::uint32_t rounded,
                                           std::uint8_t** cursor, std::uint8_t** end, std::uint8_t** mark)
{
    std::uint32_t& next = list->chunkSize[region];
    const bool top = (list->allocFlags & kCmdListCarveTop) != 0;
    std::uint32_t chunk = 0;
    auto* claimed = static_cast<std::uint8_t*>(
        FramePackets_ClaimChunk(region, top, rounded > next ? rounded : next, rounded, &chunk));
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
    void* p = cmd_list_cpp::CarveFrom(list, kPacketBufferA, cmd_list_detail::RoundUp16(size), &list->packetCursor,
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
    void* p = cmd_list_cpp::CarveFrom(list, kPacketBufferB, cmd_list_detail::RoundUp16(size), &list->constantCursor,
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
    list->seldomChanged = 1; // the emitted view, projectors and lights are unknown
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
        plan.bytes += cmd_list_detail::RoundUp16(size);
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
        add(kStepTextures, cmd_list_detail::TextureStagesSize(cmd_list_detail::CountStages(list->dirtyStages)));
    if (list->uploadCount != 0)
        add(kStepUploads, cmd_list_detail::UploadsSize(list->uploadCount));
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
        at += cmd_list_detail::RoundUp16(size);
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
        cmd_list_detail::FillShaderState(list,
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
    list->seldomChanged = 0; // every seldom request is now the emitted value
    if ((steps & kStepTextures) != 0)
        cmd_list_detail::FillTextureStages(
            list, static_cast<CmdPacket_TextureStages*>(carver.Take(
                      list, cmd_list_detail::TextureStagesSize(cmd_list_detail::CountStages(list->dirtyStages)),
                      &kCmdKind_TextureStages)));
    if ((steps & kStepUploads) != 0)
        cmd_list_detail::FillUploads(
            list, static_cast<CmdPacket_Uploads*>(
                      carver.Take(list, cmd_list_detail::UploadsSize(list->uploadCount), &kCmdKind_Uploads)));
}

// The flush and, with a kind, one packet after it, for any state: in one carve when the room below the
// fast limit holds them all (the limit also keeps the packet array from overrunning, as every packet
// takes at least 16 bytes), else packet by packet as far as they go.
__attribute__((noinline)) void* FlushAndCarveAny(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    const FlushPlan plan = PlanFlush(list);
    std::uint8_t* cursor = list->packetCursor;
    const std::uint32_t bytes = plan.bytes + (kind != nullptr ? cmd_list_detail::RoundUp16(size) : 0u);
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

// A draw's flush and carve when the inlined path was not taken: the common path with several texture
// stages, else (a state packet beyond the common ones, a declaration to look up, or more room than the
// fast limit leaves) the general way.
__attribute__((always_inline)) inline void* FlushAndCarveWide(CmdList* list, std::uint32_t size,
                                                              const RenderPacketKind* kind)
{
    if (RenderPacket* p = cmd_list_detail::TryCarveCommon<true>(list, cmd_list_detail::RoundUp16(size), kind))
        return p;
    return FlushAndCarveAny(list, size, kind);
}

} // namespace cmd_list_cpp

namespace cmd_list_detail
{

void FillTextureStages(CmdList* list, CmdPacket_TextureStages* p)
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

void* FlushAndCarveDrawSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    return cmd_list_cpp::FlushAndCarveWide(list, size, kind);
}

void PushUploadSlow(CmdList* list, std::uint8_t bank, std::uint32_t first, const void* source, std::uint32_t registers)
{
    if (list->uploadCount >= kCmdListMaxUploads || registers == 0 || registers > 255 || source == nullptr)
    {
        if (list->uploadCount >= kCmdListMaxUploads)
            cmd_list_cpp::Drop(list);
        return;
    }
    auto* data = static_cast<std::uint8_t*>(CmdList_CarveConstants(list, registers * 16));
    if (data == nullptr)
        return;
    std::memcpy(data, source, registers * 16);
    list->uploads[list->uploadCount++] =
        CmdUpload{bank, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(registers), 0,
                  reinterpret_cast<const Vec4*>(data)};
}

} // namespace cmd_list_detail

void CmdList_Flush(CmdList* list)
{
    cmd_list_cpp::FlushAndCarveAny(list, 0, nullptr);
}

void* CmdList_FlushAndCarve(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    return cmd_list_detail::FlushAndCarveDraw(list, size, kind);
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
            // The group's lines are claimed for writing first, so that they arrive while the bucket's
            // atomic step waits. Posted before its packet pointers are copied in: that step waits for
            // this thread's pending stores, and the copy's few kilobytes then need not be among them.
            // Nothing reads a posted group before the frame's recording is over.
            const auto groupEnd = reinterpret_cast<std::uintptr_t>(group->packets + list->packetCount - 1);
            for (auto line = reinterpret_cast<std::uintptr_t>(group) + 64; line < groupEnd; line += 64)
                asm volatile("prefetchw (%0)" ::"r"(line));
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
    cmd_list_detail::EmitWorld(list, rows);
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

namespace cmd_list_detail
{

std::int32_t UserDrawSlow(CmdList* list, const RenderPacketKind* kind, UserDrawShape shape, const void* vertices,
                          const void* indices)
{
    const std::uint32_t indexBytes = RoundUp16(shape.indexCount * 2);
    const std::uint32_t vertexBytes = shape.vertexCount * shape.stride;
    const std::uint32_t size =
        static_cast<std::uint32_t>(offsetof(CmdPacket_UserDraw, data)) + indexBytes + vertexBytes;
    auto* p = static_cast<CmdPacket_UserDraw*>(cmd_list_cpp::FlushAndCarveWide(list, size, kind));
    if (p == nullptr)
        return -1;
    const std::int32_t index = cmd_list_cpp::LastIndex(list);
    p->vertexCount = shape.vertexCount;
    p->stride = shape.stride;
    p->indexCount = shape.indexCount;
    p->indexBytes = indexBytes;
    cmd_list_cpp::CopyIntoPacket(p->data, indices, shape.indexCount * 2u);
    cmd_list_cpp::CopyIntoPacket(p->data + indexBytes, vertices, vertexBytes);
    return index;
}

} // namespace cmd_list_detail

namespace cmd_list_cpp
{

// A shape packet of either family after the flush, then what the shape drawing leaves on the device.
template <typename Packet>
void DrawShape(CmdList* list, const RenderPacketKind* kind, const void* shape, const Mat44* transform,
               std::uint32_t segments)
{
    if (shape == nullptr)
        return;
    if (auto* p = static_cast<Packet*>(cmd_list_detail::FlushAndCarveDraw(list, sizeof(Packet), kind)))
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
