// Instance sets: effects with two-stream declarations only, geometry limits, the instanced draw's
// stream frequencies and stream-1 binding, reference counting of everything a set holds, and the
// instanced-draw packet of the command lists recorded and executed on the device.
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/png_file.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "render/builtin_shaders.h"
#include "render/cmd_instanced.h"
#include "render/cmd_list.h"
#include "render/cmd_packets.h"
#include "render/device/render_state_cache.h"
#include "render/gpu_index_buffer.h"
#include "render/lifecycle_test_support.h"
#include "render/model/gpu_buffer.h"
#include "render/model/instance_set.h"
#include "render/packet_test_support.h"
#include "render/shader_blob.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"
#include "shader_blob_writer.h"

#include <memory>
#include <vector>

namespace rendertest
{
namespace
{

std::uint64_t CodeOf(const char* layout)
{
    std::uint64_t codes[2] = {};
    EXPECT_EQ(VertexFormat_ParseName(layout, codes, 2), 1) << layout;
    return codes[0];
}

class InstanceSetTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetRenderTarget(0, 0); // in a scene, so that draws reach the device
        twoStreams = LoadVertexShader("instancing_test", "GSP3VTX0GSP0VTX1");
        oneStream = LoadVertexShader("one_stream_test", "GSP3VTX0");
        ASSERT_GE(twoStreams, 0);
        ASSERT_GE(oneStream, 0);
        effect = kBuiltinPsColour << 16 | twoStreams;
        quad = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP3VTX0")), 0, 36);
        perInstance = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP0VTX1")), 0, 300);
        ASSERT_NE(quad, nullptr);
        ASSERT_NE(perInstance, nullptr);
    }
    void TearDown() override
    {
        GpuBuffer_Unref(quad);
        GpuBuffer_Unref(perInstance);
        VertexShader_Release(twoStreams);
        VertexShader_Release(oneStream);
        LifecycleTest::TearDown();
    }
    static std::int32_t LoadVertexShader(const char* name, const char* layout)
    {
        ShaderProgramSpec spec;
        spec.name = name;
        spec.vertex = true;
        spec.layout = layout;
        const std::vector<std::uint8_t> blob = ShaderBlob_Vertex(spec);
        return VertexShader_FromBlob(blob.data(), blob.size(), -1);
    }
    // A set of `count` vertices per instance (quads or triangles) reading the 300-instance buffer.
    InstanceSet* MakeSet(std::uint32_t quadFlag, std::uint32_t count)
    {
        InstanceSet* set = InstanceSet_Create(effect);
        EXPECT_NE(set, nullptr);
        EXPECT_EQ(InstanceSet_SetGeometry(set, quadFlag, quad, count), S_OK);
        InstanceSet_SetInstanceData(set, perInstance);
        return set;
    }
    std::vector<D3D9LoggedCall> Log(D3D9Call call) { return LoggedCalls(device, call); }

    std::int32_t twoStreams = -1;
    std::int32_t oneStream = -1;
    std::int32_t effect = -1;
    GpuBuffer* quad = nullptr;
    GpuBuffer* perInstance = nullptr;
};

TEST_F(InstanceSetTest, OnlyAVertexShaderWithTwoStreamsMakesASet)
{
    const std::int32_t live = InstanceSet_LiveCount();
    const std::uint32_t shaderRefs = VertexShader_Get(twoStreams)->first & 0xFFFFFF;
    const std::int32_t refused[] = {kBuiltinPsColour << 16 | 8211, kBuiltinPsColour << 16 | oneStream,
                                    kBuiltinPsColour << 16 | 8000 /* empty slot */, -1};
    for (std::int32_t id : refused)
        EXPECT_EQ(InstanceSet_Create(id), nullptr) << std::hex << id;
    EXPECT_EQ(InstanceSet_LiveCount(), live) << "a refused set leaves the live count where it was";

    InstanceSet* set = InstanceSet_Create(effect);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(InstanceSet_LiveCount(), live + 1);
    EXPECT_EQ(set->refCount, 1);
    EXPECT_EQ(set->effectId, effect);
    EXPECT_EQ(set->decl, VertexShader_DeclOf(twoStreams));
    EXPECT_EQ(set->quadFlag, 0x7FFFFFFFu);
    EXPECT_EQ(VertexShader_Get(twoStreams)->first & 0xFFFFFF, shaderRefs + 1);
    EXPECT_EQ(InstanceSet_Release(set), 0);
    EXPECT_EQ(VertexShader_Get(twoStreams)->first & 0xFFFFFF, shaderRefs);
    EXPECT_EQ(InstanceSet_LiveCount(), live);
}

TEST_F(InstanceSetTest, GeometryOutsideTheSharedIndexLimitsIsRefused)
{
    GpuBuffer* big = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP3VTX0")), 0, 4100);
    ASSERT_NE(big, nullptr);
    struct Case
    {
        std::uint32_t quadFlag;
        std::uint32_t count;
        GpuBuffer* geometry;
        HRESULT expected;
    };
    const Case cases[] = {
        {1, 4, quad, S_OK},
        {1, 4096, big, S_OK},
        {0, 36, quad, S_OK},
        {0, 3072, big, S_OK},
        {1, 4100, big, E_INVALIDARG},
        {1, 6, quad, E_INVALIDARG},
        {0, 3075, big, E_INVALIDARG},
        {0, 4, quad, E_INVALIDARG},
        {0, 0, quad, E_INVALIDARG},
        {0, 39, quad, E_INVALIDARG} /* more than the geometry holds */,
        {1, 4, nullptr, E_INVALIDARG},
    };
    InstanceSet* set = InstanceSet_Create(effect);
    ASSERT_NE(set, nullptr);
    for (const Case& c : cases)
    {
        EXPECT_EQ(InstanceSet_SetGeometry(set, c.quadFlag, c.geometry, c.count), c.expected)
            << c.quadFlag << " " << c.count;
        if (c.expected == S_OK)
        {
            EXPECT_EQ(set->vertexCount, c.count);
        }
    }
    EXPECT_EQ(set->vertexCount, 3072u) << "a refused geometry changes nothing";
    EXPECT_EQ(InstanceSet_Release(set), 0);
    EXPECT_EQ(GpuBuffer_Unref(big), 0) << "the set dropped its reference on the geometry";
}

TEST_F(InstanceSetTest, AQuadSetDrawsSixIndicesPerInstanceAndRestoresTheStreams)
{
    InstanceSet* set = MakeSet(1, 4);
    StartCallLog(device);
    InstanceSet_DrawGeometry(set, 300);
    const auto draws = Log(D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].c, 2u) << "two triangles per instance";
    EXPECT_EQ(Frame().primitives, 2u) << "the device accepted the draw";
    const auto freqs = Log(D3D9Call_SetStreamSourceFreq);
    ASSERT_EQ(freqs.size(), 4u);
    EXPECT_EQ(freqs[0].a, 0u);
    EXPECT_EQ(freqs[0].b, D3DSTREAMSOURCE_INDEXEDDATA | 300u);
    EXPECT_EQ(freqs[1].a, 1u);
    EXPECT_EQ(freqs[1].b, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    EXPECT_EQ(freqs[2].b, 1u);
    EXPECT_EQ(freqs[3].b, 1u);
    std::vector<std::uint32_t> stream1Strides;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetStreamSource))
        if (c.a == 1)
            stream1Strides.push_back(c.c);
    EXPECT_EQ(stream1Strides, (std::vector<std::uint32_t>{perInstance->stride, 0u})) << "bound, then unbound";
    EXPECT_EQ(Device_StreamBinding().stream[1], nullptr);

    // The draw ends by unbinding stream 1, so the next draw binds it again.
    StartCallLog(device);
    InstanceSet_DrawGeometry(set, 300);
    int binds = 0;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetStreamSource))
        binds += c.a == 1 && c.c != 0 ? 1 : 0;
    EXPECT_EQ(binds, 1);
    InstanceSet_Release(set);
}

TEST_F(InstanceSetTest, TriangleSetsCountsOfZeroAndOverlongCounts)
{
    InstanceSet* set = MakeSet(0, 36);
    StartCallLog(device);
    InstanceSet_DrawGeometry(set, 0);
    EXPECT_TRUE(D3D9Host_CallLog(device).empty()) << "no instances: no device state changes";

    InstanceSet_DrawGeometry(set, 1000);
    const auto draws = Log(D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].c, 12u) << "36 vertices are twelve triangles per instance";
    const auto freqs = Log(D3D9Call_SetStreamSourceFreq);
    ASSERT_FALSE(freqs.empty());
    EXPECT_EQ(freqs[0].b, D3DSTREAMSOURCE_INDEXEDDATA | 300u) << "no more instances than stream 1 holds";

    InstanceSet_SetInstanceData(set, nullptr);
    StartCallLog(device);
    InstanceSet_DrawGeometry(set, 5);
    EXPECT_TRUE(D3D9Host_CallLog(device).empty()) << "without instance data nothing is drawn";
    InstanceSet_Release(set);
}

TEST_F(InstanceSetTest, ASetHoldsItsBuffersUntilItsLastRelease)
{
    const std::int32_t buffers = GpuBuffer_LiveCount();
    GpuBuffer* first = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP0VTX1")), 0, 8);
    GpuBuffer* second = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP0VTX1")), 0, 8);
    InstanceSet* set = MakeSet(1, 4);
    InstanceSet_SetInstanceData(set, first);
    InstanceSet_SetInstanceData(set, second);
    EXPECT_EQ(GpuBuffer_Unref(first), 0) << "replacing the instance data dropped the set's reference";
    EXPECT_EQ(GpuBuffer_Unref(second), 1);
    EXPECT_EQ(InstanceSet_AddRef(set), 2);
    EXPECT_EQ(InstanceSet_Release(set), 1);
    EXPECT_EQ(GpuBuffer_LiveCount(), buffers + 1);
    EXPECT_EQ(InstanceSet_Release(set), 0);
    EXPECT_EQ(GpuBuffer_LiveCount(), buffers) << "the last release freed the instance buffer";
}

// ---- the instanced-draw packet ----

class InstancedPacketTest : public InstanceSetTest
{
protected:
    void SetUp() override
    {
        InstanceSetTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartPacketFrame());
        list = std::make_unique<CmdList>();
    }
    std::unique_ptr<CmdList> list;
};

TEST_F(InstancedPacketTest, RecordsTheSetsShaderThenDrawsAtExecution)
{
    constexpr int kOpaque = 4;
    InstanceSet* set = MakeSet(1, 4);
    CmdList_Begin(list.get(), kOpaque, 0);
    list->declExplicit = VertexDecl_Shared(kVertexFormat2D);
    CmdList_DrawInstanced(list.get(), set, 0);
    EXPECT_EQ(list->packetCount, 0u) << "no instances: nothing recorded";
    CmdList_DrawInstanced(list.get(), set, 120);
    ASSERT_GE(list->packetCount, 2u);
    EXPECT_EQ(list->packets[list->packetCount - 1]->kind, &kCmdKind_DrawInstanced);
    const CmdPacket_ShaderState* shader = nullptr;
    for (std::uint32_t i = 0; i < list->packetCount; ++i)
        if (list->packets[i]->kind == &kCmdKind_ShaderState)
            shader = reinterpret_cast<const CmdPacket_ShaderState*>(list->packets[i]);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->shaderWord, static_cast<std::uint32_t>(effect));
    EXPECT_EQ(shader->decl, VertexShader_DeclOf(twoStreams)) << "the explicit declaration was cleared";
    CmdList_DrawInstanced(list.get(), set, 120);
    EXPECT_EQ(list->packets[list->packetCount - 2]->kind, &kCmdKind_DrawInstanced) << "unchanged state: no packet";
    CmdList_PushState(list.get());

    DrawBucketState* state = DrawBucket_State(kOpaque);
    ASSERT_EQ(state->count.load(), 1);
    StartCallLog(device);
    DrawBucket_Submit(state->entries, state->count.load());
    const auto draws = Log(D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].c, 2u);
    int instanced = 0;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetStreamSourceFreq))
        instanced += c.b == (D3DSTREAMSOURCE_INDEXEDDATA | 120u) ? 1 : 0;
    EXPECT_EQ(instanced, 2);
    EXPECT_EQ(Device_CurrentVertexFormat(), VertexShader_DeclOf(twoStreams));
    EXPECT_EQ(Device_SelectedShaderEntry(), static_cast<std::uint32_t>(twoStreams));
    InstanceSet_Release(set);
}

// ---- through the GL back end ----

// Three instances of one small quad, each moved by its instance's offset from stream 1.
using InstanceSetPixelTest = LifecyclePixelTest;

TEST_F(InstanceSetPixelTest, EachInstanceDrawsTheQuadAtItsOwnOffset)
{
    ShaderProgramSpec spec;
    spec.name = "instancing_offset_test";
    spec.vertex = true;
    spec.layout = "GSP3VTX0GSP0VTX1";
    spec.assembly = "vs_2_0\ndef c255, 0, 0, 0, 1\ndcl_position v0\ndcl_texcoord0 v1\n"
                    "add r0.xy, v0.xy, v1.xy\nmov r0.z, v0.z\nmov r0.w, c255.w\nmov oPos, r0\nmov oD0, c255.w\n";
    const std::vector<std::uint8_t> blob = ShaderBlob_Vertex(spec);
    const std::int32_t vs = VertexShader_FromBlob(blob.data(), blob.size(), -1);
    ASSERT_GE(vs, 0);
    GpuBuffer* quad = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP3VTX0")), 0, 4);
    GpuBuffer* offsets = GpuBuffer_Create(static_cast<std::uint32_t>(CodeOf("GSP0VTX1")), 0, 3);
    const float corners[12] = {-0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.5f, 0.1f, -0.1f, 0.5f, -0.1f, -0.1f, 0.5f};
    const float moves[6] = {-0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    ASSERT_EQ(GpuBuffer_Upload(quad, 0, corners, 0, 4, 0), S_OK);
    ASSERT_EQ(GpuBuffer_Upload(offsets, 0, moves, 0, 3, 0), S_OK);
    InstanceSet* set = InstanceSet_Create(kBuiltinPsColour << 16 | vs);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(InstanceSet_SetGeometry(set, 1, quad, 4), S_OK);
    InstanceSet_SetInstanceData(set, offsets);

    Device_SetRenderTarget(0, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    BucketStateApply_Cull(2);
    BucketStateApply_Depth(0);
    RenderResource_Select(static_cast<std::uint32_t>(kBuiltinPsColour) << 16);
    InstanceSet_DrawGeometry(set, 3);
    Device_EndScene();
    Device_Present();
    D3D9Picture frame;
    ASSERT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
    EXPECT_EQ(D3D9Host_SkippedDraws(device), 0u);
    const auto green = [&](std::uint32_t x, std::uint32_t y)
    { return frame.rgba[(std::size_t{y} * frame.width + x) * 4 + 1]; };
    EXPECT_EQ(green(320, 360), 255) << "the first instance, moved left";
    EXPECT_EQ(green(640, 360), 255) << "the second, in place";
    EXPECT_EQ(green(960, 360), 255) << "the third, moved right";
    EXPECT_EQ(green(480, 360), 0) << "nothing between them";
    EXPECT_EQ(green(640, 100), 0);

    InstanceSet_Release(set);
    GpuBuffer_Unref(quad);
    GpuBuffer_Unref(offsets);
    VertexShader_Release(vs);
}

} // namespace
} // namespace rendertest
