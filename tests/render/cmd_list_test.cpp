// Render command lists: lazy state emission while recording, posting into the draw buckets with their
// limits, sort keys, and execution on a device through the device layer's caches; sprite batches.
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "render/builtin_shaders.h"
#include "render/cmd_list.h"
#include "render/cmd_packets.h"
#include "render/cmd_sprites.h"
#include "render/debug_draw.h"
#include "render/device/direct_constants.h"
#include "render/lifecycle_test_support.h"
#include "render/packet_test_support.h"
#include "render/shader_blob.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <memory>
#include <thread>
#include <vector>

namespace rendertest
{
namespace
{

constexpr int kOpaque = 4;
constexpr int kBlend = 10;

// The kinds of a list's packets, in order.
std::vector<const RenderPacketKind*> Kinds(const CmdList& list)
{
    std::vector<const RenderPacketKind*> kinds;
    for (std::uint32_t i = 0; i < list.packetCount; ++i)
        kinds.push_back(list.packets[i]->kind);
    return kinds;
}

int CountKind(const CmdList& list, const RenderPacketKind* kind)
{
    int n = 0;
    for (const RenderPacketKind* k : Kinds(list))
        n += k == kind ? 1 : 0;
    return n;
}

// The group posted last into a bucket, or null.
const CmdPacket_Group* PostedGroup(int bucket, std::int32_t index)
{
    DrawBucketState* state = DrawBucket_State(bucket);
    if (state == nullptr || index >= state->count.load())
        return nullptr;
    return reinterpret_cast<const CmdPacket_Group*>(FramePackets_Resolve(state->entries[index].command));
}

struct Vertex24
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

class CmdListRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
        list = std::make_unique<CmdList>();
        list->tag = 5;
    }
    void Triangle()
    {
        const Vertex24 v[3] = {};
        CmdList_DrawUserTriangles(list.get(), v, 3);
    }
    std::unique_ptr<CmdList> list;
};

TEST_F(CmdListRecordTest, AListWithoutDrawsPostsNothing)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    CmdList_RequestTexture(list.get(), 0, 7);
    list->shaderRequested = 0x20000000u | 8192;
    CmdList_RequestBucketState(list.get(), 0, 0x10100);
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 0);
    EXPECT_EQ(list->bucket, kCmdListNoBucket);
}

TEST_F(CmdListRecordTest, FirstDrawEmitsEveryStateAndChangedBucketStateIsRestored)
{
    CmdList_Begin(list.get(), kOpaque, 3u << 14);
    CmdList_RequestTexture(list.get(), 2, 9);
    CmdList_RequestBucketState(list.get(), 0, 0x10100); // alpha blending in an opaque bucket
    Triangle();
    const std::vector<const RenderPacketKind*> expected = {
        &kCmdKind_BucketState,   &kCmdKind_ShaderState,   &kCmdKind_ViewConstant, &kCmdKind_LightPair,
        &kCmdKind_ProjectorPair, &kCmdKind_TextureStages, &kCmdKind_UserTriangles};
    EXPECT_EQ(Kinds(*list), expected);
    Triangle(); // nothing changed: the draw alone
    EXPECT_EQ(list->packetCount, expected.size() + 1);
    CmdList_PushState(list.get());

    const CmdPacket_Group* group = PostedGroup(kOpaque, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count, expected.size() + 2);
    const auto* restore = reinterpret_cast<const CmdPacket_BucketState*>(group->packets[group->count - 1]);
    EXPECT_EQ(restore->head.kind, &kCmdKind_BucketState);
    EXPECT_EQ(restore->words[0], DrawBucketTable[kOpaque].stateWord);
    EXPECT_EQ(DrawBucket_State(kOpaque)->entries[0].sortKey, (3u << 14) | 5u) << "the tag fills the low 14 bits";
}

// The draws' own path trusts the seldom state to match what was emitted until a setter flags it: a
// setter between two draws on that path brings its packet before the next draw, once; asked again for
// the value it has, it brings none; a third value brings the packet again.
TEST_F(CmdListRecordTest, SeldomRequestsBetweenDrawsEmitTheirPacketOnce)
{
    static const ViewLightRecord lights[2] = {{1, 0x00FF00FFu, 2.0f, 0, {0, 1, 0, 0}},
                                              {1, 0x0000FF00u, 1.0f, 0, {1, 0, 0, 0}}};
    struct Case
    {
        const char* name;
        void (*request)(CmdList* list, int value); // value 0 or 1: two values, neither the list's first
        const RenderPacketKind* kind;
    };
    const Case cases[] = {
        {"bucket state", [](CmdList* l, int v) { CmdList_RequestBucketState(l, 0, 0x10100u << v); },
         &kCmdKind_BucketState},
        {"alpha reference", [](CmdList* l, int v) { CmdList_RequestBucketState(l, 1, 7u + v); }, &kCmdKind_BucketState},
        {"view", [](CmdList* l, int v) { CmdList_RequestView(l, 1, 3.5f + v); }, &kCmdKind_ViewConstant},
        {"projector", [](CmdList* l, int v) { CmdList_RequestProjector(l, 1, 42u + v); }, &kCmdKind_ProjectorPair},
        {"light", [](CmdList* l, int v) { CmdList_RequestLight(l, 0, &lights[v]); }, &kCmdKind_LightPair},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CmdList_Begin(list.get(), kOpaque, 0);
        list->shaderRequested = 0x20000000u | 8192;
        Triangle();
        Triangle(); // the seldom state is settled: later draws take the draws' own path
        const int before = CountKind(*list, c.kind);
        c.request(list.get(), 0);
        std::uint32_t count = list->packetCount;
        Triangle();
        EXPECT_EQ(CountKind(*list, c.kind), before + 1);
        EXPECT_EQ(list->packets[count]->kind, c.kind) << "the state packet comes before the draw";
        count = list->packetCount;
        Triangle();
        EXPECT_EQ(list->packetCount, count + 1) << "nothing changed: the draw alone";
        c.request(list.get(), 0);
        count = list->packetCount;
        Triangle();
        EXPECT_EQ(list->packetCount, count + 1) << "the request matches what was emitted";
        c.request(list.get(), 1);
        Triangle();
        EXPECT_EQ(CountKind(*list, c.kind), before + 2);
        CmdList_PushState(list.get());
    }
}

TEST_F(CmdListRecordTest, TransformsAreEmittedOnlyWhenTheyChange)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    const float rows[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    CmdList_SetDrawState(list.get(), rows);
    CmdList_SetDrawState(list.get(), rows);
    EXPECT_EQ(CountKind(*list, &kCmdKind_World), 1);

    // The bone palette overwrites the world registers: the same rows are sent again afterwards.
    const float palette[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const std::uint8_t index = 0;
    CmdList_PushBoneMatrices(1, list.get(), palette, &index);
    CmdList_SetDrawState(list.get(), rows);
    EXPECT_EQ(CountKind(*list, &kCmdKind_World), 2);

    CmdList_ResetDrawState(list.get());
    CmdList_ResetDrawState(list.get());
    EXPECT_EQ(CountKind(*list, &kCmdKind_WorldIdentity), 1);

    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[3] = {5, 6, 7, 1};
    CmdList_SetDrawStateFromMatrix(list.get(), &m); // the translation lands in the w components
    EXPECT_EQ(CountKind(*list, &kCmdKind_World), 3);
    CmdList_SetDrawState(list.get(), rows);
    EXPECT_EQ(CountKind(*list, &kCmdKind_World), 3) << "the matrix form gave the same rows";
}

TEST_F(CmdListRecordTest, AChangeInAnyOneValueOfTheTransformEmitsItAgain)
{
    // The draws' path compares the first row before the other two: a change confined to any row or
    // lane must still be sent, and the same rows again must not.
    CmdList_Begin(list.get(), kOpaque, 0);
    float rows[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    CmdList_SetDrawState(list.get(), rows);
    int expected = 1;
    for (int i = 0; i < 12; ++i)
    {
        rows[i] += 0.5f;
        CmdList_SetDrawState(list.get(), rows);
        CmdList_SetDrawState(list.get(), rows);
        ++expected;
        EXPECT_EQ(CountKind(*list, &kCmdKind_World), expected) << "value " << i;
    }
}

TEST_F(CmdListRecordTest, ATextureRequestedBackToItsEmittedHandleEmitsNothing)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    CmdList_RequestTexture(list.get(), 1, 4);
    Triangle();
    CmdList_RequestTexture(list.get(), 1, 8);
    EXPECT_EQ(list->dirtyStages, 2u);
    CmdList_RequestTexture(list.get(), 1, 4);
    EXPECT_EQ(list->dirtyStages, 0u);
    const std::uint32_t before = list->packetCount;
    Triangle();
    EXPECT_EQ(list->packetCount, before + 1);
}

TEST_F(CmdListRecordTest, LightConstantsUploadOnlyTheChangedSpan)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    Vec4 record[8] = {};
    CmdList_PushLightConstants(list.get(), record);
    record[5] = {1, 2, 3, 4};
    record[6] = {1, 2, 3, 4};
    CmdList_PushLightConstants(list.get(), record);
    const auto* p = reinterpret_cast<const CmdPacket_LightConstants*>(list->packets[list->packetCount - 1]);
    EXPECT_EQ(p->vertexCount, 0u);
    EXPECT_EQ(p->firstPixel, 37u);
    EXPECT_EQ(p->pixelCount, 2u);
    CmdList_PushLightConstants(list.get(), record);
    EXPECT_EQ(CountKind(*list, &kCmdKind_LightConstants), 2);
}

TEST_F(CmdListRecordTest, SortKeysClampAndClassBitsDominate)
{
    struct Case
    {
        float z;
        std::uint32_t keyClass;
        std::uint32_t key;
    };
    // The main view starts with the identity: z is the position's own z.
    const Case cases[] = {{0.0f, 0, 32768u << 14},    {-5000.0f, 0, 0},
                          {5000.0f, 0, 65535u << 14}, {1.0f, 1, (0x10000u | 32784u) << 14},
                          {-5000.0f, 3, 0xC0000000u}, {0.03f, 0, 32768u << 14},
                          {0.04f, 0, 32769u << 14},   {5000.0f, 5, ((1u << 16) | 65535u) << 14}};
    for (const Case& c : cases)
        EXPECT_EQ(CmdList_SortKey(0, c.keyClass, {0, 0, c.z, 1}, 0.0f), c.key) << c.z << " class " << c.keyClass;
    EXPECT_GT(CmdList_SortKey(0, 2, {0, 0, -5000, 1}, 0), CmdList_SortKey(0, 1, {0, 0, 5000, 1}, 0));
    EXPECT_EQ(CmdList_SortKeyFarFirst(0, {0, 0, 1, 1}), (0x10000u | 32752u) << 14);
    const Vec4 box[3] = {{0, 0, 0, 1}, {1, 2, 3, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(CmdList_SortKeyBox(0, box), (32768u + 48u) << 14);
}

TEST_F(CmdListRecordTest, CompositeDropsEveryListAndAFullBucketKeepsTheFirst)
{
    CmdList_Begin(list.get(), kBucketComposite, 0);
    Triangle();
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kBucketComposite)->count.load(), 0);

    const std::uint32_t capacity = DrawBucketTable[kBucketDisplay].capacity;
    for (std::uint32_t i = 0; i < capacity + 3; ++i)
    {
        list->tag = i;
        CmdList_Begin(list.get(), kBucketDisplay, 0);
        Triangle();
        CmdList_PushState(list.get());
    }
    DrawBucketState* display = DrawBucket_State(kBucketDisplay);
    ASSERT_EQ(display->count.load(), static_cast<std::int32_t>(capacity));
    for (std::uint32_t i = 0; i < capacity; ++i)
        EXPECT_EQ(display->entries[i].sortKey, i) << "posting order";
}

TEST_F(CmdListRecordTest, ListsPastTheirLimitsAreDropped)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    for (std::uint32_t i = 0; i < kCmdListMaxPackets + 10; ++i)
        Triangle();
    EXPECT_TRUE(list->dropped);
    EXPECT_EQ(list->packetCount, kCmdListMaxPackets);
    const std::uint32_t dropped = CmdList_DroppedCount();
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 0);
    EXPECT_EQ(CmdList_DroppedCount(), dropped + 1);

    CmdList_Begin(list.get(), kOpaque, 0);
    const Vec4 v = {};
    for (std::uint32_t i = 0; i <= kCmdListMaxUploads; ++i)
        CmdList_PushConstantsBank0(list.get(), 40, &v, 1);
    Triangle();
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 0) << "257 uploads between two draws";

    // Lists that fill the packet region: the last ones are dropped, nothing is written past it.
    std::vector<std::uint8_t> big(24 * 0x10000, 0);
    int posted = 0;
    for (int i = 0; i < 400; ++i)
    {
        CmdList_Begin(list.get(), kBlend, 0);
        CmdList_DrawUserTriangles(list.get(), big.data(), 0x10000);
        CmdList_PushState(list.get());
        posted = DrawBucket_State(kBlend)->count.load();
    }
    EXPECT_GT(posted, 0);
    EXPECT_LT(posted, 400);
    EXPECT_LE(FramePackets_UsedBottom(kPacketBufferA), kFramePacketBufferASize);
}

TEST_F(CmdListRecordTest, ADrawsStatePacketsPrecedeItInStepOrderWithTheirValues)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    Triangle(); // the first draw's state
    const std::uint32_t before = list->packetCount;
    const Vec4 constants[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    CmdList_PushConstantsBank1(list.get(), 66, constants, 2);
    CmdList_RequestTexture(list.get(), 5, 12);
    CmdList_RequestTexture(list.get(), 2, 3);
    list->shaderRequested = 0x20000000u | 8192;
    CmdList_RequestOptions(list.get(), 0x20, 0x20, 0, 0);
    Triangle();
    const std::vector<const RenderPacketKind*> all = Kinds(*list);
    const std::vector<const RenderPacketKind*> drawn(all.begin() + before, all.end());
    EXPECT_EQ(drawn, (std::vector<const RenderPacketKind*>{&kCmdKind_ShaderState, &kCmdKind_TextureStages,
                                                           &kCmdKind_Uploads, &kCmdKind_UserTriangles}));
    const auto* shader = reinterpret_cast<const CmdPacket_ShaderState*>(list->packets[before]);
    EXPECT_EQ(shader->shaderWord, 0x20000000u | 8192);
    EXPECT_EQ(shader->maskA, 0x20u);
    EXPECT_EQ(shader->valueA, 0x20u);
    const auto* stages = reinterpret_cast<const CmdPacket_TextureStages*>(list->packets[before + 1]);
    ASSERT_EQ(stages->count, 2u);
    EXPECT_EQ(stages->pairs[0].stage, 2u) << "stages in increasing order";
    EXPECT_EQ(stages->pairs[1].handle, 12u);
    const auto* uploads = reinterpret_cast<const CmdPacket_Uploads*>(list->packets[before + 2]);
    ASSERT_EQ(uploads->count, 1u);
    EXPECT_EQ(uploads->flags, 2u);
    EXPECT_EQ(uploads->entries[0].firstRegister, 2u);
    EXPECT_EQ(uploads->entries[0].data[1].x, 5.0f);
    const auto* draw = reinterpret_cast<const CmdPacket_UserDraw*>(list->packets[before + 3]);
    EXPECT_EQ(draw->vertexCount, 3u);
    EXPECT_EQ(draw->stride, 24u);
    for (std::uint32_t i = before; i + 1 < list->packetCount; ++i)
        EXPECT_LT(list->packets[i], list->packets[i + 1]);
    EXPECT_EQ(list->dirtyStages, 0u);
    EXPECT_EQ(list->uploadCount, 0u);
    EXPECT_EQ(list->maskA, 0u);
}

// Pushed constants before a draw of one dirty texture stage (the draws' inlined path) or of several
// (the wide path): the same packets in step order, each push an entry with its copied registers.
TEST_F(CmdListRecordTest, PushedConstantsTravelInTheUploadsPacketWhateverTheStagesChanged)
{
    struct Case
    {
        std::uint32_t stages;
        std::uint32_t pushes;
    };
    const Case cases[] = {{1, 1}, {1, 3}, {2, 1}, {2, 3}, {0, 2}};
    const Vec4 constants[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stages << " stages, " << c.pushes << " pushes");
        CmdList_Begin(list.get(), kOpaque, 0);
        Triangle();
        const std::uint32_t before = list->packetCount;
        for (std::uint32_t i = 0; i < c.pushes; ++i)
            CmdList_PushConstantsBank1(list.get(), 64 + 4 * i, constants, 1 + i);
        for (std::uint32_t i = 0; i < c.stages; ++i)
            CmdList_RequestTexture(list.get(), 3 * i, static_cast<std::uint16_t>(20 + i));
        Triangle();
        std::vector<const RenderPacketKind*> expected;
        if (c.stages != 0)
            expected.push_back(&kCmdKind_TextureStages);
        expected.push_back(&kCmdKind_Uploads);
        expected.push_back(&kCmdKind_UserTriangles);
        const std::vector<const RenderPacketKind*> all = Kinds(*list);
        EXPECT_EQ(std::vector<const RenderPacketKind*>(all.begin() + before, all.end()), expected);
        const auto* uploads = reinterpret_cast<const CmdPacket_Uploads*>(list->packets[list->packetCount - 2]);
        ASSERT_EQ(uploads->count, c.pushes);
        EXPECT_EQ(uploads->flags, 2u);
        for (std::uint32_t i = 0; i < c.pushes; ++i)
        {
            const CmdUpload& e = uploads->entries[i];
            EXPECT_EQ(e.bank, 1u);
            EXPECT_EQ(e.firstRegister, 4 * i);
            ASSERT_EQ(e.registerCount, 1 + i);
            EXPECT_NE(e.data, constants) << "the registers are copied";
            for (std::uint32_t r = 0; r <= i; ++r)
                EXPECT_EQ(e.data[r].w, constants[r].w);
        }
        if (c.stages != 0)
        {
            EXPECT_EQ(reinterpret_cast<const CmdPacket_TextureStages*>(list->packets[before])->count, c.stages);
        }
        EXPECT_EQ(list->uploadCount, 0u);
        CmdList_PushState(list.get());
    }
}

// A list that recorded much in one frame takes a large first chunk in the next; where the region can
// no longer give it, the packets that still fit are carved alone and the list posts.
TEST_F(CmdListRecordTest, AListWhoseNextChunkNoLongerFitsTheRegionRecordsWhatFits)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    for (int i = 0; i < 700; ++i)
        Triangle();
    CmdList_PushState(list.get());
    ASSERT_EQ(DrawBucket_State(kOpaque)->count.load(), 1);
    ASSERT_GT(list->carvedBytes, 65536u);

    DrawBuckets_QueueSorts(); // the next frame
    ASSERT_NE(FramePackets_Claim(kPacketBufferA, kFramePacketBufferASize - 4096), nullptr);
    CmdList_Begin(list.get(), kOpaque, 0);
    for (int i = 0; i < 4; ++i)
        Triangle();
    EXPECT_FALSE(list->dropped);
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 1);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), kFramePacketBufferASize - 4096 + list->carvedBytes)
        << "only the list's own bytes were claimed";

    // What no longer fits drops the list, as before.
    CmdList_Begin(list.get(), kOpaque, 0);
    for (int i = 0; i < 64; ++i)
        Triangle();
    EXPECT_TRUE(list->dropped);
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 1);
}

// Lists recorded on a thread in one frame carve the same memory in the next, on that thread, while
// lists of another thread recorded in between land elsewhere.
TEST_F(CmdListRecordTest, ListsRecordedAgainOnTheirThreadCarveTheMemoryTheyHeld)
{
    const auto record = [](CmdList* l, int draws)
    {
        const Vertex24 v[3] = {};
        const Vec4 c[2] = {};
        CmdList_Begin(l, kOpaque, 0);
        for (int i = 0; i < draws; ++i)
        {
            CmdList_RequestTexture(l, 0, static_cast<std::uint16_t>(i & 3));
            if (i % 10 == 0)
                CmdList_PushConstantsBank1(l, 80, c, 2);
            CmdList_DrawUserTriangles(l, v, 3);
        }
        const auto* first = reinterpret_cast<const std::uint8_t*>(l->packets[0]);
        CmdList_PushState(l);
        return first;
    };
    const auto other = std::make_unique<CmdList>();
    std::vector<const std::uint8_t*> before;
    // The first frame's chunks grow from the smallest; from the second on a list asks for the same.
    for (int frame = 0; frame < 4; ++frame)
    {
        std::vector<const std::uint8_t*> firsts;
        for (int n = 0; n < 4; ++n)
            firsts.push_back(record(list.get(), 300));
        std::thread([&record, &other] { record(other.get(), 300); }).join();
        EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 5);
        if (frame > 1)
        {
            EXPECT_EQ(firsts, before) << "frame " << frame;
            EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), 0u) << "no new memory in frame " << frame;
            EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferB), 0u);
        }
        before = firsts;
        DrawBuckets_QueueSorts();
    }
}

TEST_F(CmdListRecordTest, ADrawThatCrossesThePacketLimitKeepsWhatFitsAndDropsTheList)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    Triangle();
    while (list->packetCount < kCmdListMaxPackets - 2)
        Triangle();
    ASSERT_FALSE(list->dropped);
    list->shaderRequested = 0x20000000u | 8193;
    CmdList_RequestTexture(list.get(), 0, 4);
    Triangle(); // shader, texture and draw packets: only two fit
    EXPECT_TRUE(list->dropped);
    EXPECT_EQ(list->packetCount, kCmdListMaxPackets);
    EXPECT_EQ(list->packets[kCmdListMaxPackets - 1]->kind, &kCmdKind_TextureStages);
    EXPECT_EQ(CmdList_DrawUserTriangles(list.get(), nullptr, 3), -1);
    const Vertex24 v[3] = {};
    EXPECT_EQ(CmdList_DrawUserTriangles(list.get(), v, 3), -1) << "a dropped list records nothing";
    EXPECT_EQ(list->packetCount, kCmdListMaxPackets);
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 0);

    // The same list begun again records and posts normally.
    CmdList_Begin(list.get(), kOpaque, 0);
    Triangle();
    CmdList_PushState(list.get());
    EXPECT_EQ(DrawBucket_State(kOpaque)->count.load(), 1);
    EXPECT_GT(list->carvedBytes, 0u);
}

TEST_F(CmdListRecordTest, TopListsCarveFromTheRegionsEnd)
{
    list->allocFlags = kCmdListCarveTop;
    CmdList_Begin(list.get(), kOpaque, 0);
    const Vec4 v = {};
    CmdList_PushConstantsBank1(list.get(), 70, &v, 1);
    Triangle();
    CmdList_PushState(list.get());
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferA), 0u);
    EXPECT_GT(FramePackets_UsedTop(kPacketBufferA), 0u);
    EXPECT_GT(FramePackets_UsedTop(kPacketBufferB), 0u);
    EXPECT_EQ(FramePackets_UsedBottom(kPacketBufferB), 0u);
    list->allocFlags = 0;
}

// ---- execution on a device ----

class CmdListDeviceTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
        Device_SetRenderTarget(0, 0);
        list = std::make_unique<CmdList>();
        list->tag = 0;
    }
    void Submit(int bucket)
    {
        DrawBucketState* state = DrawBucket_State(bucket);
        StartCallLog(device);
        DrawBucket_Submit(state->entries, state->count.load());
    }
    std::vector<D3D9LoggedCall> Log(D3D9Call call) { return LoggedCalls(device, call); }
    void RecordQuad(std::uint16_t texture)
    {
        CmdList_Begin(list.get(), kBlend, 0);
        CmdList_RequestTexture(list.get(), 0, texture);
        list->shaderRequested = static_cast<std::uint32_t>(kBuiltinPsTextureColour) << 16 | kBuiltinVs2D;
        list->declExplicit = VertexDecl_Shared(kVertexFormat2D);
        const Vertex24 v[4] = {
            {0, 0, 0.5f, ~0u, 0, 0}, {0, 8, 0.5f, ~0u, 0, 1}, {8, 8, 0.5f, ~0u, 1, 1}, {8, 0, 0.5f, ~0u, 1, 0}};
        CmdList_PushRawPacket(list.get(), v, sizeof(Vertex24));
        CmdList_PushState(list.get());
    }
    std::unique_ptr<CmdList> list;
};

TEST_F(CmdListDeviceTest, ListsSharingStateMakeNoRedundantDeviceCall)
{
    RecordQuad(0);
    RecordQuad(0);
    Submit(kBlend);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 2u);
    EXPECT_LE(Calls(D3D9Call_SetTexture), 1u);
    EXPECT_LE(Calls(D3D9Call_SetPixelShader), 1u);
    EXPECT_LE(Calls(D3D9Call_SetVertexShader), 1u);
    EXPECT_LE(Calls(D3D9Call_SetVertexDeclaration), 1u);
    EXPECT_EQ(Frame().redundant[D3D9Call_SetTexture], 0u);
}

TEST_F(CmdListDeviceTest, BonesMakeTheWorldTransformUploadAgain)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    const float rows[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    CmdList_SetDrawState(list.get(), rows);
    const Vertex24 v[3] = {};
    CmdList_DrawUserTriangles(list.get(), v, 3);
    const float palette[12] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0};
    const std::uint8_t index = 0;
    CmdList_PushBoneMatrices(1, list.get(), palette, &index);
    CmdList_DrawUserTriangles(list.get(), v, 3); // uploads the palette
    CmdList_SetDrawState(list.get(), rows);
    CmdList_DrawUserTriangles(list.get(), v, 3);
    CmdList_PushState(list.get());
    Submit(kOpaque);
    int worldUploads = 0;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetVertexShaderConstantF))
        worldUploads += c.a == 104 && c.b == 4 ? 1 : 0;
    EXPECT_EQ(worldUploads, 2) << "VS 104..107 before the palette and again after it";
}

TEST_F(CmdListDeviceTest, OptionBooleansUploadPerGroupOfChangedBits)
{
    struct Case
    {
        std::uint32_t bits;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> uploads; // {first, count}
    };
    const Case cases[] = {
        {1u << 5, {{5, 1}}}, {(1u << 1) | (1u << 3), {{1, 3}}}, {(1u << 2) | (1u << 9), {{2, 1}, {9, 1}}}};
    for (const Case& c : cases)
    {
        ShaderOptions().vertexUploaded = ShaderOptions().vertex;
        ShaderOptions().pixelUploaded = ShaderOptions().pixel;
        ShaderOptions().vertex ^= c.bits;
        StartCallLog(device);
        DeviceState_ApplyOptions();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        for (const D3D9LoggedCall& call : Log(D3D9Call_SetVertexShaderConstantB))
            got.push_back({call.a, call.b});
        EXPECT_EQ(got, c.uploads) << std::hex << c.bits;
    }
}

TEST_F(CmdListDeviceTest, RenderResourceSelectAnswersSelectedCurrentOrNone)
{
    RenderResource_Select(0xFFFF0000u);
    EXPECT_EQ(RenderResource_Select(static_cast<std::uint32_t>(kBuiltinPsCopy) << 16), 0);
    EXPECT_EQ(RenderResource_Select(static_cast<std::uint32_t>(kBuiltinPsCopy) << 16 | 0x1234), 1);
    EXPECT_EQ(RenderResource_Select(0xFFFF0000u), E_FAIL);
    EXPECT_EQ(RenderResource_Select(0xFFFF0000u), 1);
}

TEST_F(CmdListDeviceTest, ShapesDrawTheirTessellationAndLeaveTheStateTheListRecords)
{
    CmdList_Begin(list.get(), kOpaque, 0);
    list->shapeA = 0xFF204060u;
    list->shapeB = 1;
    const float rows[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    CmdList_SetDrawState(list.get(), rows);
    CmdList_RequestTexture(list.get(), 0, 9);
    CmdList_RequestTexture(list.get(), 1, 9);
    const DebugCylinder cylinder{{0, 0, 0, 1}, {0, 2, 0, 1}, {0.5f, 0, 0, 0}};
    CmdList_DrawShape(list.get(), &cylinder);
    const auto* shape = reinterpret_cast<const CmdPacket_DrawShape*>(list->packets[list->packetCount - 1]);
    ASSERT_EQ(shape->head.kind, &kCmdKind_DrawShape);
    EXPECT_EQ(shape->colour, 0xFF204060u);
    EXPECT_EQ(shape->shaded, 1u);
    EXPECT_EQ(shape->segments, 8u);
    EXPECT_EQ(shape->transform.r[3].w, 1.0f);
    EXPECT_EQ(shape->shape.radius.x, 0.5f);
    EXPECT_EQ(CountKind(*list, &kCmdKind_TextureStages), 1) << "the flush ran first";
    EXPECT_EQ(list->shaderEmitted, kCmdListShapeShaderWord);
    EXPECT_EQ(list->shaderRequested, kCmdListShapeShaderWord);
    EXPECT_EQ(list->textureEmitted[0], 0u);
    EXPECT_EQ(list->textureRequested[0], 0u);
    EXPECT_EQ(list->textureEmitted[1], 9u);
    EXPECT_EQ(list->dirtyStages, 0u);

    CmdList_SetDrawState(list.get(), rows);
    EXPECT_EQ(CountKind(*list, &kCmdKind_World), 2) << "the shape left the world transform unknown";
    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[3] = {1, 2, 3, 1};
    const Vec4 sphere{0, 0, 0, 1};
    CmdList_DrawShapeWithTransform(list.get(), &sphere, &m);
    CmdList_DrawShapeAt(list.get(), &sphere);
    const auto* at = reinterpret_cast<const CmdPacket_DrawShapeN*>(list->packets[list->packetCount - 1]);
    ASSERT_EQ(at->head.kind, &kCmdKind_DrawShapeN);
    EXPECT_EQ(at->segments, 3u);
    CmdList_PushState(list.get());

    Submit(kOpaque);
    std::vector<std::uint32_t> triangles;
    for (const D3D9LoggedCall& c : Log(D3D9Call_DrawIndexedPrimitiveUP))
    {
        EXPECT_EQ(c.a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
        triangles.push_back(c.b);
    }
    // Cylinder of 8 segments (sides and caps), sphere of 8 (4 rings), sphere of 3 raised to 4 (2 rings).
    EXPECT_EQ(triangles, (std::vector<std::uint32_t>{32, 64, 16}));
    Vec4 colour{};
    device->GetVertexShaderConstantF(32, &colour.x, 1);
    EXPECT_GT(colour.x + colour.y + colour.z, 0.0f) << "the shape colour reached the material registers";
    EXPECT_EQ(Device_SelectedShaderEntry(), kCmdListShapeShaderWord & 0xFFFF);
    EXPECT_EQ(Device_SelectedResource(), kCmdListShapeShaderWord >> 16);
}

TEST(ShaderTextTest, InstructionCountsComeFromTheApproximateLine)
{
    struct Case
    {
        const char* text;
        std::uint32_t count;
    };
    const Case cases[] = {{"ps_2_0\n// approximately 17 instruction slots used\n", 17},
                          {"// approximately 3 instructions used", 3},
                          {"// approximately many instruction slots", 0},
                          {"no count here", 0},
                          {"// approximately -4 instruction slots used", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ShaderText_InstructionCount(c.text, std::strlen(c.text)), c.count) << c.text;
    const char cut[] = "// approximately 12";
    EXPECT_EQ(ShaderText_InstructionCount(cut, 5), 0u) << "the length bounds the text";
    EXPECT_EQ(ShaderText_InstructionCount(nullptr, 0), 0u);
}

TEST_F(CmdListDeviceTest, DirectUploadsReachTheirRegistersAndBonesForgetTheWorld)
{
    const NamedConstant pixelNames[2] = {{200, 2}, {210, 1}};
    const NamedConstant vertexNames[1] = {{230, 3}};
    DirectConstants_SetNameTables(pixelNames, 2, vertexNames, 1);
    const Vec4 data[6] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {0, 0, 0, 1}, {2, 2, 2, 2}};
    StartCallLog(device);
    Device_SetPixelConstantsByName(0, 2, 1, data); // element 1 of two-register elements: 202, four registers
    Device_SetPixelConstantsByName(2, 1, 0, data); // no such name
    Device_SetVertexConstantsByName(0, data);
    Device_SetPixelConstants(220, data, 8); // past the pixel registers: nothing
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pixel;
    for (const D3D9LoggedCall& c : LoggedCalls(device, D3D9Call_SetPixelShaderConstantF))
        pixel.push_back({c.a, c.b});
    EXPECT_EQ(pixel, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{202, 4}}));
    EXPECT_EQ(LoggedCalls(device, D3D9Call_SetVertexShaderConstantF).size(), 1u);

    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[3] = {7, 8, 9, 1};
    Device_SetPixelMatrices(0, &m, 1);
    Vec4 row0{};
    device->GetPixelShaderConstantF(192, &row0.x, 1);
    EXPECT_EQ(row0.w, 7.0f) << "written transposed";

    World_SetIdentity();
    const float palette[2][12] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3}};
    const std::uint8_t indices[2] = {1, 0};
    StartCallLog(device);
    Device_SetBoneMatrices(2, &palette[0][0], indices);
    Vec4 bone{};
    device->GetVertexShaderConstantF(104, &bone.x, 1);
    EXPECT_EQ(bone.x, 2.0f) << "bone 0 is palette entry 1";
    World_SetIdentity();
    EXPECT_EQ(LoggedCalls(device, D3D9Call_SetVertexShaderConstantF).size(), 3u) << "two bones, then the world again";
    DirectConstants_SetNameTables(nullptr, 0, nullptr, 0);
}

// ---- sprite batches ----

class CmdSpriteTest : public CmdListDeviceTest
{
protected:
    void SetUp() override
    {
        CmdListDeviceTest::SetUp();
        block.resize(kSpriteBlockBytes);
    }
    SpriteImage Image(std::uint32_t texture) { return SpriteImage{texture, 0, 16, 16, 0, 0, 1, 1}; }
    void Coloured(std::uint32_t flags, std::uint32_t texture, std::uint32_t layer, float x)
    {
        const SpriteImage image = Image(texture);
        const SpriteCorner c[4] = {{x, 0, 0, ~0u}, {x, 8, 0, ~0u}, {x + 8, 8, 0, ~0u}, {x + 8, 0, 0, ~0u}};
        ASSERT_TRUE(CmdList_PushSprite(flags, list.get(), &image, c, layer));
    }
    std::vector<std::uint8_t> block;
};

TEST_F(CmdSpriteTest, ClosingWithoutNodesMakesNoPacket)
{
    CmdList_Begin(list.get(), kBucket2d, 0);
    CmdList_BeginSprites(list.get(), block.data());
    EXPECT_EQ(CmdList_CloseSprites(list.get()), 0);
    EXPECT_EQ(list->spriteBlock, nullptr);
    EXPECT_EQ(list->packetCount, 0u);
}

TEST_F(CmdSpriteTest, RunsSplitOnBlendAndHigherLayersDrawFirst)
{
    CmdList_Begin(list.get(), kBucket2d, 0);
    CmdList_BeginSprites(list.get(), block.data());
    Coloured(0x80, 2, 1, 0);         // low layer, pushed first, its own texture
    Coloured(0x80 | 0x10, 0, 5, 10); // additive
    Coloured(0x80, 0, 5, 20);        // same layer and texture, alpha: another run
    Coloured(0x80, 0, 5, 30);        // joins the run before it
    EXPECT_EQ(CmdList_CloseSprites(list.get()), -1);
    CmdList_PushState(list.get());
    PixelStageBoundId[0] = -1;
    Submit(kBucket2d);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 3u) << "additive, alpha, then the low layer";
}

TEST_F(CmdSpriteTest, HigherLayersDrawFirstWhateverThePushOrder)
{
    CmdList_Begin(list.get(), kBucket2d, 0);
    CmdList_BeginSprites(list.get(), block.data());
    Coloured(0x80, 1, 1, 0);
    Coloured(0x80, 2, 9, 0);
    Coloured(0x80, 3, 4, 0);
    CmdList_CloseSprites(list.get());
    CmdList_PushState(list.get());
    PixelStageBoundId[0] = -1;
    Submit(kBucket2d);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 3u);
    EXPECT_EQ(PixelStageBoundId[0], 1) << "layer 1 drew last";
}

TEST_F(CmdSpriteTest, OneRunOf193SpritesTakesTwoDeviceCalls)
{
    CmdList_Begin(list.get(), kBucket2d, 0);
    CmdList_BeginSprites(list.get(), block.data());
    for (int i = 0; i < 193; ++i)
        Coloured(0x80, 0, 3, static_cast<float>(i));
    CmdList_CloseSprites(list.get());
    CmdList_PushState(list.get());
    Submit(kBucket2d);
    std::vector<std::uint32_t> triangles;
    for (const D3D9LoggedCall& c : Log(D3D9Call_DrawIndexedPrimitiveUP))
        triangles.push_back(c.b);
    EXPECT_EQ(triangles, (std::vector<std::uint32_t>{384, 2})) << "768 vertices, then 4";
}

TEST_F(CmdSpriteTest, PushesPastTheBlockAndBadTexturesAreRefused)
{
    CmdList_Begin(list.get(), kBucket2d, 0);
    CmdList_BeginSprites(list.get(), block.data());
    const SpriteImage bad = Image(0x4000);
    const SpriteCorner c[4] = {};
    EXPECT_FALSE(CmdList_PushSprite(0x80, list.get(), &bad, c, 1));
    const SpriteImage image = Image(1);
    std::uint32_t accepted = 0;
    while (CmdList_PushSprite(0x80, list.get(), &image, c, 1))
        ++accepted;
    // 112-byte nodes with their corners and 8 closing bytes each, after the 16-byte header.
    EXPECT_EQ(accepted, (kSpriteBlockBytes - 16) / (sizeof(SpriteNode) + 64 + 8));
    EXPECT_EQ(CmdList_CloseSprites(list.get()), -1);
}

} // namespace
} // namespace rendertest
