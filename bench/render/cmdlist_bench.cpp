// Render command lists and the occlusion grid.
//   cmdlist_record: all eight workers record 100-draw lists of varied state, read from the drawn objects
//                   as drawing code does (four textures, three shaders, each object's own transform and
//                   72 bytes of vertices, four constant registers for every tenth), and post them: ten
//                   lists each between two frame starts, as many as the frame's packet region holds for
//                   eight workers. Against it every worker memcpys the same packet and constant bytes, ten
//                   lists' worth into ten list-sized places, as the lists land in memory of their own: a
//                   physical limit, hence cmdlist_record_vs_copy. The frame start (packets rewound,
//                   buckets emptied) runs once per round in the barrier's completion step, and each worker
//                   times only its own span after the barrier (manual time, averaged over the workers), so
//                   neither side pays for the barrier or the wait for the slowest worker. Outputs are
//                   compared once: before timing, a list's packets and constants are gathered field by
//                   field from what it recorded and their sum must be the bytes the list counts as carved;
//                   the copy moves exactly those bytes and afterwards its copies equal them; every list of
//                   the last round posted and carved as many.
//   occlusion_test: OcclusionBuffer_TestRect over the whole 256 x 112 grid of an occluded object (every
//                   element is read), against memcpy of the grid's 114,688 bytes: occlusion_test_vs_copy.
#include "core/heap.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"
#include "render/cmd_list.h"
#include "render/cmd_packets.h"
#include "render/occlusion_buffer.h"

#include <barrier>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kThreads = 8;
constexpr int kDraws = 100;
constexpr int kBucket = 4;         // "opaque"
constexpr int kListsPerRound = 10; // per worker between two frame starts

struct Vertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

bool Setup()
{
    static const bool ready =
        Mem_InitHeaps() == S_OK && FramePackets_Init() == S_OK && DrawBuckets_InitStorage() == S_OK;
    ViewRecords_Init();
    return ready;
}

// What drawing code finds in the objects it draws: the transform's three rows, the material's texture
// and shader word, constants for every tenth, and the object's own vertices (one triangle).
struct DrawObject
{
    float rows[12];
    std::uint32_t shaderWord;
    std::uint16_t texture;
    bool pushesConstants;
    Vertex vertices[3];
    Vec4 constants[4];
};

// The objects, built before timing: four textures, three shaders, each its own transform.
const DrawObject* Objects()
{
    static const auto table = []
    {
        static DrawObject objects[kDraws];
        for (int d = 0; d < kDraws; ++d)
        {
            DrawObject& o = objects[d];
            const float r[12] = {1, 0, 0, static_cast<float>(d), 0, 1, 0, 0, 0, 0, 1, static_cast<float>(d % 7)};
            std::memcpy(o.rows, r, sizeof r);
            o.shaderWord = static_cast<std::uint32_t>(0x2000 + d % 3) << 16 | 8192u;
            o.texture = static_cast<std::uint16_t>(d & 3);
            o.pushesConstants = d % 10 == 0;
            const auto f = static_cast<float>(d);
            o.vertices[0] = {f, 0, 0, ~0u, 0, 0};
            o.vertices[1] = {f, 1, 0, ~0u, 0, 1};
            o.vertices[2] = {f + 1, 1, 0, ~0u, 1, 1};
            for (int i = 0; i < 4; ++i)
                o.constants[i] = {f, static_cast<float>(i), 0, 1};
        }
        return objects;
    }();
    return table;
}

void RecordList(CmdList* list, std::uint32_t tag)
{
    const DrawObject* objects = Objects();
    list->tag = tag;
    CmdList_Begin(list, kBucket, tag << 14);
    for (int d = 0; d < kDraws; ++d)
    {
        const DrawObject& o = objects[d];
        CmdList_RequestTexture(list, 0, o.texture);
        list->shaderRequested = o.shaderWord;
        CmdList_SetDrawState(list, o.rows);
        if (o.pushesConstants)
            CmdList_PushConstantsBank1(list, 80, o.constants, 4);
        CmdList_DrawUserTriangles(list, o.vertices, 3);
    }
    CmdList_PushState(list);
}

// The bytes a packet of the recorded lists takes in the packet region; 0 for a kind they do not record.
std::uint32_t PacketBytes(const RenderPacket* p)
{
    const auto rounded = [](std::size_t n) { return static_cast<std::uint32_t>((n + 15) & ~std::size_t{15}); };
    const RenderPacketKind* k = p->kind;
    if (k == &kCmdKind_BucketState)
        return rounded(sizeof(CmdPacket_BucketState));
    if (k == &kCmdKind_ShaderState)
        return rounded(sizeof(CmdPacket_ShaderState));
    if (k == &kCmdKind_ViewConstant)
        return rounded(sizeof(CmdPacket_ViewConstant));
    if (k == &kCmdKind_LightPair)
        return rounded(sizeof(CmdPacket_LightPair));
    if (k == &kCmdKind_ProjectorPair)
        return rounded(sizeof(CmdPacket_ProjectorPair));
    if (k == &kCmdKind_World)
        return rounded(sizeof(CmdPacket_World));
    if (k == &kCmdKind_TextureStages)
        return rounded(offsetof(CmdPacket_TextureStages, pairs) +
                       reinterpret_cast<const CmdPacket_TextureStages*>(p)->count * sizeof(CmdStagePair));
    if (k == &kCmdKind_Uploads)
        return rounded(offsetof(CmdPacket_Uploads, entries) +
                       reinterpret_cast<const CmdPacket_Uploads*>(p)->count * sizeof(CmdUpload));
    if (k == &kCmdKind_UserTriangles)
    {
        const auto* d = reinterpret_cast<const CmdPacket_UserDraw*>(p);
        return rounded(offsetof(CmdPacket_UserDraw, data) + d->indexBytes + std::size_t{d->vertexCount} * d->stride);
    }
    return 0;
}

// One list's packets and constants, gathered from what it recorded in a frame of its own: the group
// posted into the bucket, each packet it names, the group itself, and the constants the uploads point
// to. Empty when a packet is of an unexpected kind or the sum is not what the list counts as carved.
std::vector<std::uint8_t> BytesOfOneList()
{
    std::vector<std::uint8_t> bytes;
    if (!Setup())
        return bytes;
    DrawBuckets_QueueSorts();
    auto list = std::make_unique<CmdList>();
    Objects();
    RecordList(list.get(), 1);
    DrawBucketState* state = DrawBucket_State(kBucket);
    if (state == nullptr || state->count.load() != 1)
        return bytes;
    const auto* group = reinterpret_cast<const CmdPacket_Group*>(FramePackets_Resolve(state->entries[0].command));
    std::vector<std::uint8_t> constants;
    for (std::uint32_t i = 0; group != nullptr && i < group->count; ++i)
    {
        const RenderPacket* p = group->packets[i];
        const std::uint32_t size = PacketBytes(p);
        if (size == 0)
            return {};
        const auto* from = reinterpret_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), from, from + size);
        if (p->kind == &kCmdKind_Uploads)
        {
            const auto* u = reinterpret_cast<const CmdPacket_Uploads*>(p);
            for (std::uint32_t e = 0; e < u->count; ++e)
            {
                const auto* data = reinterpret_cast<const std::uint8_t*>(u->entries[e].data);
                constants.insert(constants.end(), data, data + std::size_t{u->entries[e].registerCount} * 16);
            }
        }
    }
    if (group == nullptr)
        return {};
    const auto groupBytes = static_cast<std::uint32_t>(
        (offsetof(CmdPacket_Group, packets) + group->count * sizeof(RenderPacket*) + 15) & ~std::size_t{15});
    const auto* from = reinterpret_cast<const std::uint8_t*>(group);
    bytes.insert(bytes.end(), from, from + groupBytes);
    bytes.insert(bytes.end(), constants.begin(), constants.end());
    if (bytes.size() != list->carvedBytes)
        return {};
    DrawBuckets_QueueSorts();
    return bytes;
}

const std::vector<std::uint8_t>& ListBytes()
{
    static const std::vector<std::uint8_t> bytes = BytesOfOneList();
    return bytes;
}

// The frame start between two rounds, run by the last worker to arrive while the others wait.
struct FrameStart
{
    void operator()() const noexcept { DrawBuckets_QueueSorts(); }
};

std::barrier<FrameStart>& Round()
{
    static std::barrier<FrameStart> barrier(kThreads);
    return barrier;
}

using Clock = std::chrono::steady_clock;

void CmdListRecordOurs(benchmark::State& state)
{
    const std::uint32_t bytes = static_cast<std::uint32_t>(ListBytes().size());
    if (!Setup() || bytes == 0)
    {
        state.SkipWithError("no frame packet block, or the gathered list bytes differ from the carved count");
        return;
    }
    auto list = std::make_unique<CmdList>();
    bool sameBytes = true;
    for (auto _ : state)
    {
        Round().arrive_and_wait();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kListsPerRound; ++i)
        {
            RecordList(list.get(), static_cast<std::uint32_t>(state.thread_index() * kListsPerRound + i));
            sameBytes &= list->carvedBytes == bytes;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["list_bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgThreads);
    // The loop's end waits for every worker: the last round is complete here.
    if (!sameBytes)
        state.SkipWithError("a list carved other bytes than the copy moves");
    else if (state.thread_index() == 0 && DrawBucket_State(kBucket)->count.load() != kThreads * kListsPerRound)
        state.SkipWithError("a list was not posted");
}

void CmdListRecordCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t>& source = ListBytes();
    const std::size_t bytes = source.size();
    if (bytes == 0)
    {
        state.SkipWithError("the gathered list bytes differ from the carved count");
        return;
    }
    std::vector<std::uint8_t> destination(bytes * kListsPerRound, 0);
    for (auto _ : state)
    {
        Round().arrive_and_wait();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kListsPerRound; ++i)
        {
            std::memcpy(destination.data() + i * bytes, source.data(), bytes);
            benchmark::DoNotOptimize(destination.data());
        }
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (int i = 0; i < kListsPerRound; ++i)
        if (std::memcmp(destination.data() + i * bytes, source.data(), bytes) != 0)
            state.SkipWithError("a copy differs from the list's bytes");
}

BENCHMARK(CmdListRecordOurs)->Name("cmdlist_record/ours")->Threads(kThreads)->UseManualTime();
BENCHMARK(CmdListRecordCopy)->Name("cmdlist_record/ref_copy")->Threads(kThreads)->UseManualTime();

struct OcclusionFixture
{
    std::unique_ptr<float[]> grids{new float[kOcclusionGridBytes / 4 + 32]};
    OcclusionBuffer buffer{};
    bool ready = false;
    OcclusionFixture()
    {
        if (Mem_InitHeaps() != S_OK)
            return;
        OcclusionBuffer_Clear(&buffer);
        if (FAILED(OcclusionBuffer_Init(1, grids.get(), &buffer)))
            return;
        // Every element nearer than the object: the test reads the whole grid and answers hidden.
        for (std::uint32_t i = 0; i < kOcclusionGridBytes / 4; ++i)
            buffer.grid[i] = 1.0f + static_cast<float>(i % 7) * 0.125f;
        ready = OcclusionBuffer_TestRect(&buffer, {0, 0, 0, 0}, {256, 112, 0.5f, 0}, buffer.grid) == 0;
    }
};

OcclusionFixture& Occlusion()
{
    static OcclusionFixture fixture;
    return fixture;
}

void OcclusionTestOurs(benchmark::State& state)
{
    OcclusionFixture& f = Occlusion();
    if (!f.ready)
    {
        state.SkipWithError("occlusion buffer not ready");
        return;
    }
    for (auto _ : state)
    {
        int visible = OcclusionBuffer_TestRect(&f.buffer, {0, 0, 0, 0}, {256, 112, 0.5f, 0}, f.buffer.grid);
        benchmark::DoNotOptimize(visible);
    }
}

void OcclusionTestCopy(benchmark::State& state)
{
    OcclusionFixture& f = Occlusion();
    std::vector<float> destination(kOcclusionGridBytes / 4);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), f.buffer.grid, kOcclusionGridBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(OcclusionTestOurs)->Name("occlusion_test/ours");
BENCHMARK(OcclusionTestCopy)->Name("occlusion_test/ref_copy");

} // namespace
