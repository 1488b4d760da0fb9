// Draw buckets over a running worker set: the table and its storage, the sort jobs of phase 38, the
// submission order with its skips, views and passes, refused entries, and the frame packet buffers.
#include "core/runtime_fixture.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/render_contexts.h"
#include "platform/draw/render_frame.h"
#include "platform/draw/view_records.h"
#include "platform/frame/mode_word.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Everything the submission did, in order: "begin 4 m0", "state 4", "exec 17", "end 4", "view 2".
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

int g_currentBucket = -1;

template <int B>
void RecordBegin(std::uint8_t modeByte)
{
    g_currentBucket = B;
    Events().push_back("begin " + std::to_string(B) + " m" + std::to_string(modeByte));
}

template <int B>
void RecordEnd()
{
    Events().push_back("end " + std::to_string(B));
}

template <std::size_t... I>
void InstallPasses(std::index_sequence<I...>)
{
    (DrawBuckets_SetPasses(static_cast<int>(I), &RecordBegin<static_cast<int>(I)>, &RecordEnd<static_cast<int>(I)>),
     ...);
}

// A packet that logs its id when executed.
struct IdPacket : RenderPacket
{
    std::uint32_t id;
    std::uint32_t key;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>>& Executed() // {key, id}
{
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> executed;
    return executed;
}

void ExecuteId(const RenderPacket* packet)
{
    const auto* p = static_cast<const IdPacket*>(packet);
    Executed().push_back({p->key, p->id});
    Events().push_back("exec " + std::to_string(p->id));
}

constexpr RenderPacketKind kIdKind{&ExecuteId};

std::uint32_t MakePacket(std::uint32_t id, std::uint32_t key, FramePacketBufferId buffer = kPacketBufferA)
{
    void* block = FramePackets_Claim(buffer, sizeof(IdPacket));
    EXPECT_NE(block, nullptr);
    auto* packet = new (block) IdPacket{};
    packet->kind = &kIdKind;
    packet->id = id;
    packet->key = key;
    return FramePackets_CommandOf(packet);
}

void RecordView(int view)
{
    Events().push_back("view " + std::to_string(view));
}

void RecordState(int, std::uint32_t word)
{
    Events().push_back("state " + std::to_string(word));
}

class DrawBucketsTest : public WorkersTest
{
protected:
    void SetUp() override
    {
        WorkersTest::SetUp();
        ModeWord_Store(0);
        Events().clear();
        Executed().clear();
        InstallPasses(std::make_index_sequence<kDrawBucketCount>{});
        DrawSubmitHooks hooks;
        hooks.bindView = &RecordView;
        hooks.applyState = &RecordState;
        DrawBuckets_SetSubmitHooks(hooks);
        ASSERT_EQ(RenderFrame_Init(), S_OK);
    }
    void TearDown() override
    {
        RenderFrame_Shutdown();
        RenderFrame_SetHooks({});
        DrawBuckets_SetSubmitHooks({});
        for (int b = 0; b < kDrawBucketCount; ++b)
        {
            DrawBuckets_SetPasses(b, nullptr, nullptr);
        }
        ModeWord_Store(0);
        WorkersTest::TearDown();
    }

    // The frame start as the frame loop does it; entries are recorded afterwards, then 37 and 38 run.
    static void BeginFrame()
    {
        Phases_Reset();
        DrawBuckets_QueueSorts();
    }
    static void SubmitFrame()
    {
        Phases_RunDrawPrepare();
        Phases_RunDraw();
    }

    static std::vector<int> BegunBuckets()
    {
        std::vector<int> begun;
        for (const std::string& e : Events())
        {
            if (e.rfind("begin ", 0) == 0)
            {
                begun.push_back(std::stoi(e.substr(6)));
            }
        }
        return begun;
    }
};

TEST_F(DrawBucketsTest, StorageIsCarvedInTableOrder)
{
    const char* names[kDrawBucketCount] = {"shadowmap0",
                                           "shadowmap1",
                                           "pre_opaque",
                                           "pre_punchthrough",
                                           "opaque",
                                           "punchthrough",
                                           "render_texture_opaque",
                                           "render_texture_blend",
                                           "render_texture_additive",
                                           "render_texture_draw",
                                           "blend",
                                           "refraction",
                                           "additive",
                                           "particle_blend",
                                           "composite",
                                           "velocity",
                                           "particle_always",
                                           "particle_after_depth_effect",
                                           "2d_effect",
                                           "ui_3d",
                                           "2d",
                                           "display"};
    const DrawBucketEntry* first = DrawBucket_State(0)->entries;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 128, 0u);
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_STREQ(DrawBucketTable[b].name, names[b]);
        const DrawBucketState* state = DrawBucket_State(b);
        EXPECT_EQ(state->capacity, DrawBucketTable[b].capacity);
        if (b + 1 < kDrawBucketCount)
        {
            EXPECT_EQ(DrawBucket_State(b + 1)->entries, state->entries + state->capacity);
        }
    }
    EXPECT_EQ(DrawBucket_State(kDrawBucketCount), nullptr);
    EXPECT_EQ(DrawBucket_State(-1), nullptr);
}

TEST(DrawBucketTable, StateWordsPackEachBucketsRenderStateRows)
{
    // {cull, depth, blend, alpha test} of every bucket, in table order.
    const std::uint8_t rows[kDrawBucketCount][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 0},
        {0, 1, 2, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}, {0, 1, 9, 0}, {2, 3, 0, 0}, {0, 0, 0, 0},
        {2, 3, 0, 0}, {2, 3, 0, 0}, {2, 3, 1, 1}, {0, 0, 0, 0}, {2, 3, 1, 1}, {2, 3, 0, 0}};
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        const DrawBucketStateRecord r = DrawBucket_StateRecord(DrawBucketTable[b].stateWord);
        EXPECT_EQ(r.cull, rows[b][0]) << DrawBucketTable[b].name;
        EXPECT_EQ(r.depth, rows[b][1]) << DrawBucketTable[b].name;
        EXPECT_EQ(r.blend, rows[b][2]) << DrawBucketTable[b].name;
        EXPECT_EQ(r.alphaTest, rows[b][3]) << DrawBucketTable[b].name;
        EXPECT_EQ(r.alphaRef, 1) << DrawBucketTable[b].name;
    }
}

struct SkipCase
{
    const char* name;
    std::uint32_t mode;
    std::vector<int> drawn;
    std::uint32_t modeAfter;
};

TEST_F(DrawBucketsTest, PausedFrozenAndDisplayOnlyFramesSkipBuckets)
{
    std::vector<int> all(kDrawBucketCount);
    for (int b = 0; b < kDrawBucketCount; ++b)
    {
        all[b] = b;
    }
    const SkipCase cases[] = {
        {"running", 0, all, 0},
        {"paused", kModePaused, {20, 21}, kModePaused},
        {"frozen", kModeFrozen, {20, 21}, kModeFrozen},
        {"display only", kModeDisplayOnly, {21}, kModeDisplayOnly},
        {"request for display only", kModeDisplayOnlyRequest, {21}, kModeDisplayOnly},
        {"paused and display only", kModePaused | kModeDisplayOnlyRequest, {21}, kModePaused | kModeDisplayOnly},
        {"busy frame draws everything", kModeBusyFrame | kModeHalfRate, all, kModeBusyFrame | kModeHalfRate},
    };
    for (const SkipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events().clear();
        ModeWord_Store(c.mode);
        BeginFrame();
        SubmitFrame();
        EXPECT_EQ(BegunBuckets(), c.drawn);
        EXPECT_EQ(ModeWord_Get(), c.modeAfter);
        const std::string firstBegin =
            "begin " + std::to_string(c.drawn.front()) + " m" + std::to_string(c.modeAfter & 0xFF);
        EXPECT_NE(std::find(Events().begin(), Events().end(), firstBegin), Events().end())
            << "begin receives the low byte of the mode word";
    }
}

TEST_F(DrawBucketsTest, ViewsBindWhenTheyChangeAlsoForSkippedBuckets)
{
    for (std::uint32_t mode : {0u, kModePaused})
    {
        SCOPED_TRACE(mode);
        Events().clear();
        ModeWord_Store(mode);
        BeginFrame();
        SubmitFrame();
        std::vector<std::string> views;
        for (const std::string& e : Events())
        {
            if (e.rfind("view ", 0) == 0)
            {
                views.push_back(e);
            }
        }
        EXPECT_EQ(views, (std::vector<std::string>{"view 2", "view 3", "view 0", "view 1", "view 0"}));
    }
}

TEST_F(DrawBucketsTest, EntriesAreSubmittedInKeyOrderKeepingEqualKeysInOrder)
{
    BeginFrame();
    // Many equal keys, so that stability shows; two buckets sorted by different workers.
    std::uint32_t x = 12345;
    for (std::uint32_t id = 0; id < 3000; ++id)
    {
        x = x * 1664525u + 1013904223u;
        const std::uint32_t key = (x >> 16) % 64;
        ASSERT_TRUE(DrawBucket_Push(4, key, MakePacket(id, key, id % 2 == 0 ? kPacketBufferA : kPacketBufferB)));
    }
    ASSERT_TRUE(DrawBucket_Push(13, 7, MakePacket(5000, 7)));
    SubmitFrame();
    ASSERT_EQ(Executed().size(), 3001u);
    for (std::size_t i = 1; i < 3000; ++i)
    {
        const auto& previous = Executed()[i - 1];
        const auto& current = Executed()[i];
        ASSERT_TRUE(previous.first < current.first ||
                    (previous.first == current.first && previous.second < current.second))
            << "at " << i;
    }
    EXPECT_EQ(Executed().back().second, 5000u);
    // Passes wrap the entries: begin, the state word, the entries, end.
    const auto begin = std::find(Events().begin(), Events().end(), "begin 13 m0");
    ASSERT_NE(begin, Events().end());
    EXPECT_EQ(*(begin + 1), "state " + std::to_string(0x90100));
    EXPECT_EQ(*(begin + 2), "exec 5000");
    EXPECT_EQ(*(begin + 3), "end 13");
}

TEST_F(DrawBucketsTest, AFullBucketRefusesFurtherEntries)
{
    BeginFrame();
    const std::uint32_t capacity = DrawBucketTable[kBucketDisplay].capacity;
    for (std::uint32_t id = 0; id < capacity; ++id)
    {
        ASSERT_TRUE(DrawBucket_Push(kBucketDisplay, 0, MakePacket(id, 0)));
    }
    EXPECT_FALSE(DrawBucket_Push(kBucketDisplay, 0, MakePacket(999, 0)));
    EXPECT_FALSE(DrawBucket_Push(kDrawBucketCount, 0, 0));
    EXPECT_FALSE(DrawBucket_Push(kBucketComposite, 0, 0)) << "\"composite\" holds no entries";
    SubmitFrame();
    EXPECT_EQ(Executed().size(), capacity);
}

TEST_F(DrawBucketsTest, PushesRacingPastTheCapacityTakeEachPlaceOnce)
{
    BeginFrame();
    constexpr std::uint32_t kPushers = 8;
    constexpr std::uint32_t kEach = 200;
    const std::uint32_t capacity = DrawBucketTable[kBucket2dEffect].capacity;
    ASSERT_LT(capacity, kPushers * kEach);
    // The packets first, so that the threads do nothing but push; each key names its packet.
    std::vector<std::uint32_t> commands(kPushers * kEach);
    for (std::uint32_t id = 0; id < commands.size(); ++id)
    {
        commands[id] = MakePacket(id, id);
    }
    std::vector<std::vector<std::uint32_t>> accepted(kPushers);
    std::atomic<std::uint32_t> waiting{kPushers};
    std::vector<std::thread> pushers;
    for (std::uint32_t t = 0; t < kPushers; ++t)
    {
        pushers.emplace_back(
            [&, t]
            {
                waiting.fetch_sub(1);
                while (waiting.load() != 0)
                {
                }
                for (std::uint32_t i = 0; i < kEach; ++i)
                {
                    const std::uint32_t id = t * kEach + i;
                    if (DrawBucket_Push(kBucket2dEffect, id, commands[id]))
                    {
                        accepted[t].push_back(id);
                    }
                }
            });
    }
    for (std::thread& pusher : pushers)
    {
        pusher.join();
    }
    std::set<std::uint32_t> taken;
    for (const std::vector<std::uint32_t>& ids : accepted)
    {
        taken.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(taken.size(), capacity);
    const DrawBucketState* state = DrawBucket_State(kBucket2dEffect);
    ASSERT_EQ(state->count.load(), static_cast<std::int32_t>(capacity)) << "refused pushes leave no count behind";
    std::set<std::uint32_t> placed;
    for (std::uint32_t i = 0; i < capacity; ++i)
    {
        const DrawBucketEntry& e = state->entries[i];
        ASSERT_LT(e.sortKey, commands.size());
        EXPECT_EQ(e.command, commands[e.sortKey]) << "at " << i;
        placed.insert(e.sortKey);
    }
    EXPECT_EQ(placed, taken) << "every accepted push has a place of its own";
    EXPECT_FALSE(DrawBucket_Push(kBucket2dEffect, 0, commands[0]));
    EXPECT_EQ(state->count.load(), static_cast<std::int32_t>(capacity));
    SubmitFrame();
    ASSERT_EQ(Executed().size(), capacity);
    for (std::size_t i = 1; i < Executed().size(); ++i)
    {
        ASSERT_LT(Executed()[i - 1].second, Executed()[i].second) << "at " << i;
    }
}

TEST_F(DrawBucketsTest, EntriesNamingNoPacketAreSkippedAndReported)
{
    DiagCapture diag;
    BeginFrame();
    void* block = FramePackets_Claim(kPacketBufferA, sizeof(IdPacket));
    auto* kindless = new (block) IdPacket{};
    kindless->kind = nullptr;
    DrawBucket_Push(kBucket2d, 1, UINT32_MAX);
    DrawBucket_Push(kBucket2d, 2, 3); // not on a packet boundary
    DrawBucket_Push(kBucket2d, 3, FramePackets_CommandOf(kindless));
    DrawBucket_Push(kBucket2d, 4, MakePacket(42, 4));
    SubmitFrame();
    ASSERT_EQ(Executed().size(), 1u);
    EXPECT_EQ(Executed()[0].second, 42u);
    EXPECT_TRUE(diag.Contains("3 of 4 entries name no packet")) << diag.text();
}

void EmptyJob(void*, std::uint32_t, std::uint64_t) {}

TEST_F(DrawBucketsTest, SortJobsDroppedByALaterResetAreDoneByTheSubmission)
{
    DrawBuckets_QueueSorts();
    Phases_Reset(); // drops the queued sort jobs
    PhaseJob_Add(kPhaseRender, &EmptyJob, nullptr, 0);
    DrawBucket_Push(kBucket2d, 9, MakePacket(2, 9));
    DrawBucket_Push(kBucket2d, 1, MakePacket(1, 1));
    SubmitFrame();
    ASSERT_EQ(Executed().size(), 2u);
    EXPECT_EQ(Executed()[0].second, 1u);
    EXPECT_EQ(Executed()[1].second, 2u);
}

std::vector<int>& CameraJobs()
{
    static std::vector<int> views;
    return views;
}
std::mutex g_cameraMutex;

void CameraJob(void* data, std::uint32_t, std::uint64_t)
{
    std::lock_guard<std::mutex> lock(g_cameraMutex);
    CameraJobs().push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

TEST_F(DrawBucketsTest, FrameResetClearsCachedDepthsAndQueuesTheCameraViews)
{
    RenderFrameHooks hooks;
    hooks.cameraViewJob = &CameraJob;
    RenderFrame_SetHooks(hooks);
    CameraJobs().clear();
    View_Record(3)->cachedDepth = 12.0f;
    Phases_Reset();
    EXPECT_EQ(View_Record(3)->cachedDepth, -FLT_MAX);
    Phases_RunParallel(kPhaseSystemCullingSetup);
    std::sort(CameraJobs().begin(), CameraJobs().end());
    EXPECT_EQ(CameraJobs(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(View_Record(0)->farZ, kViewDefaultFar);
    EXPECT_EQ(View_Record(0)->fovY, kViewDefaultFovY);
    EXPECT_EQ(View_Record(5), nullptr);
    EXPECT_EQ(DrawBucket_ViewRecord(kBucketShadowMap1), View_Record(3));
    EXPECT_EQ(DrawBucket_ViewSubRecord(kBucketShadowMap1, 2), nullptr);
}

std::atomic<int> g_contextMismatches{0};
std::atomic<int> g_contextJobs{0};

void CheckRenderContext(void*, std::uint32_t, std::uint64_t context)
{
    auto* rc = static_cast<RenderContext*>(JobContext_RenderContext(context));
    g_contextJobs.fetch_add(1);
    if (rc == nullptr || rc->threadIndex != JobContext_Worker(context) || rc->capacity != kRenderContextCapacity ||
        rc->drawContext != Workers_DrawContext(rc->threadIndex))
    {
        g_contextMismatches.fetch_add(1);
    }
}

TEST_F(DrawBucketsTest, DrawJobsSeeTheirThreadsRenderContext)
{
    g_contextMismatches = 0;
    g_contextJobs = 0;
    Phases_Reset();
    for (int i = 0; i < 64; ++i)
    {
        PhaseJob_Add(kPhaseDraw, &CheckRenderContext, nullptr, 0);
    }
    Phases_RunDrawPrepare();
    EXPECT_EQ(g_contextJobs.load(), 64);
    EXPECT_EQ(g_contextMismatches.load(), 0);
}

TEST_F(DrawBucketsTest, PacketClaimsStayInsideTheirBufferAndRewind)
{
    FramePacketBuffer* a = FramePackets_Buffer(kPacketBufferA);
    FramePacketBuffer* b = FramePackets_Buffer(kPacketBufferB);
    ASSERT_EQ(b->base, a->base + kFramePacketBufferASize);
    void* p1 = FramePackets_Claim(kPacketBufferA, 1);
    void* p2 = FramePackets_Claim(kPacketBufferA, 17);
    EXPECT_EQ(static_cast<std::uint8_t*>(p2) - static_cast<std::uint8_t*>(p1), 16);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), 48u);
    EXPECT_EQ(a->counter.load(), 2u);
    EXPECT_EQ(FramePackets_Claim(kPacketBufferA, kFramePacketBufferASize), nullptr);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), 48u) << "a refused claim moves nothing";
    EXPECT_EQ(FramePackets_Claim(kPacketBufferA, 0), nullptr);
    void* last = FramePackets_Claim(kPacketBufferB, kFramePacketBufferBSize);
    EXPECT_EQ(last, b->base);
    EXPECT_EQ(FramePackets_Claim(kPacketBufferB, 16), nullptr);

    EXPECT_EQ(FramePackets_CommandOf(p2), 16u);
    EXPECT_EQ(FramePackets_Resolve(16), p2);
    EXPECT_EQ(FramePackets_Resolve(kFramePacketBlockSize - sizeof(RenderPacket)),
              reinterpret_cast<const RenderPacket*>(a->base + kFramePacketBlockSize - sizeof(RenderPacket)));
    EXPECT_EQ(FramePackets_Resolve(kFramePacketBlockSize), nullptr);
    EXPECT_EQ(FramePackets_Resolve(UINT32_MAX), nullptr);
    int outside = 0;
    EXPECT_EQ(FramePackets_CommandOf(&outside), UINT32_MAX);

    DrawBuckets_QueueSorts(); // the frame start rewinds both buffers
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), 0u);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferB), 0u);
    EXPECT_EQ(FramePackets_UsedTop(kPacketBufferA), 0u);
    EXPECT_EQ(a->counter.load(), 0u);
    Phases_RunDraw();
}

TEST_F(DrawBucketsTest, TopClaimsCarveDownwardAndNeverCrossTheBottom)
{
    FramePacketBuffer* a = FramePackets_Buffer(kPacketBufferA);
    void* top = FramePackets_ClaimTop(kPacketBufferA, 20);
    EXPECT_EQ(top, a->end - 32);
    void* below = FramePackets_ClaimTop(kPacketBufferA, 16);
    EXPECT_EQ(below, a->end - 48);
    void* bottom = FramePackets_Claim(kPacketBufferA, kFramePacketBufferASize - 64);
    EXPECT_EQ(bottom, a->base);
    EXPECT_EQ(FramePackets_Claim(kPacketBufferA, 32), nullptr) << "only 16 bytes are left between the ends";
    EXPECT_EQ(FramePackets_ClaimTop(kPacketBufferA, 32), nullptr);
    EXPECT_NE(FramePackets_ClaimTop(kPacketBufferA, 16), nullptr);
    EXPECT_EQ(FramePackets_UsedTop(kPacketBufferA), 64u);
    DrawBuckets_QueueSorts();
    EXPECT_EQ(FramePackets_UsedTop(kPacketBufferA), 0u);
    Phases_RunDraw();
}

} // namespace
