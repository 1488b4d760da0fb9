// Render command lists and the occlusion grid.
//   cmdlist_record: every benchmark thread records eight 100-draw lists of varied state (four textures,
//                   three shaders, each draw's own transform, constants every tenth draw) and posts them,
//                   against memcpy of the same packet and constant bytes per list: a physical limit,
//                   hence cmdlist_record_vs_copy. Both sides meet at the same two barriers per
//                   iteration, between which one thread rewinds the frame's packet block.
//   occlusion_test: OcclusionBuffer_TestRect over the whole 256 x 112 grid of an occluded object (every
//                   element is read), against memcpy of the grid's 114,688 bytes: occlusion_test_vs_copy.
#include "core/heap.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"
#include "render/cmd_list.h"
#include "render/occlusion_buffer.h"

#include <barrier>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kThreads = 8;
constexpr int kDraws = 100;
constexpr int kBucket = 4;        // "opaque"
constexpr int kListsPerRound = 8; // per thread between two frame starts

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

// The objects' transforms, as drawing code finds them in its objects: three rows each.
const float (*Transforms())[12]
{
    static const auto table = []
    {
        static float rows[kDraws][12];
        for (int d = 0; d < kDraws; ++d)
        {
            const float r[12] = {1, 0, 0, static_cast<float>(d), 0, 1, 0, 0, 0, 0, 1, static_cast<float>(d % 7)};
            std::memcpy(rows[d], r, sizeof r);
        }
        return rows;
    }();
    return table;
}

void RecordList(CmdList* list, std::uint32_t tag)
{
    static const Vertex triangle[3] = {{0, 0, 0, ~0u, 0, 0}, {0, 1, 0, ~0u, 0, 1}, {1, 1, 0, ~0u, 1, 1}};
    static const Vec4 constants[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const float(*transforms)[12] = Transforms(); // the objects' table, built before timing
    list->tag = tag;
    CmdList_Begin(list, kBucket, tag << 14);
    for (int d = 0; d < kDraws; ++d)
    {
        CmdList_RequestTexture(list, 0, static_cast<std::uint16_t>(d & 3));
        list->shaderRequested = static_cast<std::uint32_t>(0x2000 + d % 3) << 16 | 8192u;
        CmdList_SetDrawState(list, transforms[d]);
        if (d % 10 == 0)
            CmdList_PushConstantsBank1(list, 80, constants, 4);
        CmdList_DrawUserTriangles(list, triangle, 3);
    }
    CmdList_PushState(list);
}

std::uint32_t BytesOfOneList()
{
    Setup();
    DrawBuckets_QueueSorts();
    auto list = std::make_unique<CmdList>();
    RecordList(list.get(), 1);
    const std::uint32_t bytes = list->carvedBytes; // what the list wrote, without its chunks' unused tails
    DrawBuckets_QueueSorts();
    return bytes;
}

std::barrier<>& Barrier()
{
    static std::barrier<> barrier(kThreads);
    return barrier;
}

void CmdListRecordOurs(benchmark::State& state)
{
    if (!Setup())
    {
        state.SkipWithError("no frame packet block");
        return;
    }
    auto list = std::make_unique<CmdList>();
    Transforms();
    for (auto _ : state)
    {
        Barrier().arrive_and_wait();
        if (state.thread_index() == 0)
            DrawBuckets_QueueSorts(); // the frame start: packets rewound, buckets emptied
        Barrier().arrive_and_wait();
        for (int i = 0; i < kListsPerRound; ++i)
            RecordList(list.get(), static_cast<std::uint32_t>(state.thread_index() * kListsPerRound + i));
    }
    if (state.thread_index() == 0 && DrawBucket_State(kBucket)->count.load() != kThreads * kListsPerRound)
        state.SkipWithError("a list was not posted");
}

void CmdListRecordCopy(benchmark::State& state)
{
    static const std::uint32_t bytes = BytesOfOneList();
    std::vector<std::uint8_t> source(bytes, 7);
    std::vector<std::uint8_t> destination(bytes);
    for (auto _ : state)
    {
        Barrier().arrive_and_wait();
        Barrier().arrive_and_wait();
        for (int i = 0; i < kListsPerRound; ++i)
        {
            std::memcpy(destination.data(), source.data(), bytes);
            benchmark::DoNotOptimize(destination.data());
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(CmdListRecordOurs)->Name("cmdlist_record/ours")->Threads(kThreads)->UseRealTime();
BENCHMARK(CmdListRecordCopy)->Name("cmdlist_record/ref_copy")->Threads(kThreads)->UseRealTime();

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
