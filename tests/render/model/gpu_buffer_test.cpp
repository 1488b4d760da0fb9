// GPU vertex buffers: uploads with and without conversion, nested locks, index buffer attachment and
// the draws over them (stream binding cache, quad batches).
#include "render/gpu_index_buffer.h"
#include "render/lifecycle_test_support.h"
#include "render/model/gpu_buffer.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <cstring>
#include <vector>

namespace rendertest
{
namespace
{

class GpuBufferTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetVertexFormat(VertexDecl_Shared(kVertexFormat2D));
        Device_SelectShaders(8192 << 16, 8192);
        Device_SetRenderTarget(0, 0);
        D3D9Host_ResetCounters(device);
        D3D9Host_SetCallLog(device, true);
    }
    std::vector<D3D9LoggedCall> Logged(D3D9Call call) { return LoggedCalls(device, call); }
};

TEST_F(GpuBufferTest, UploadsCopyEqualLayoutsAndConvertOthers)
{
    const std::int32_t live = GpuBuffer_LiveCount();
    GpuBuffer* buffer = GpuBuffer_Create(static_cast<std::uint32_t>(kVertexFormat2D), 0, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->stride, 24);
    EXPECT_EQ(GpuBuffer_LiveCount(), live + 1);

    std::vector<std::uint8_t> same(4 * 24);
    for (std::size_t i = 0; i < same.size(); ++i)
        same[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(GpuBuffer_Upload(buffer, 0, same.data(), 0, 0, 0), S_OK);
    std::uint8_t* data = GpuBuffer_Lock(buffer, -1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, same.data(), same.size()), 0);

    // Uploading while locked keeps the lock at its depth.
    std::uint64_t positions = 0;
    VertexFormat_ParseName("GSP3VTX0", &positions, 1);
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(GpuBuffer_Upload(buffer, 0, xyz, positions, 1, 3), S_OK);
    EXPECT_EQ(buffer->lockDepth, 1);
    float converted[3];
    std::memcpy(converted, data + 3 * 24, sizeof converted);
    EXPECT_EQ(converted[2], 3.0f);
    std::uint32_t colour = 0;
    std::memcpy(&colour, data + 3 * 24 + 12, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu) << "the absent colour takes its default";
    EXPECT_EQ(GpuBuffer_Unlock(buffer), 0u);

    EXPECT_EQ(GpuBuffer_Upload(buffer, 0, xyz, positions, 2, 3), E_FAIL) << "past the last vertex";
    EXPECT_EQ(GpuBuffer_Unref(buffer), 0);
    EXPECT_EQ(GpuBuffer_LiveCount(), live);
    EXPECT_EQ(GpuBuffer_Create(0x7, 0, 4), nullptr) << "an invalid code";
    EXPECT_EQ(GpuBuffer_LiveCount(), live);
}

TEST_F(GpuBufferTest, AttachedIndicesAreHeldAndDrawnByDefault)
{
    GpuBuffer* buffer = GpuBuffer_Create(static_cast<std::uint32_t>(kVertexFormat2D), 0, 8);
    GpuIndexBuffer* indices = GpuIndexBuffer_Create(12);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(indices, nullptr);
    const std::uint16_t pattern[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    ASSERT_EQ(GpuIndexBuffer_Write(indices, pattern, 0, 0), S_OK);
    GpuBuffer_SetIndexBuffer(buffer, indices);
    EXPECT_EQ(indices->refCount, 2);
    GpuIndexBuffer_Unref(indices);

    D3D9Host_ResetCounters(device);
    EXPECT_EQ(DrawIndexed_Triangles(buffer, nullptr, 0, 0, 0, false), S_OK);
    EXPECT_EQ(DrawIndexed_Triangles(buffer, nullptr, 6, 6, 0, true), S_OK);
    const auto draws = Logged(D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].c, 4u);
    EXPECT_EQ(draws[1].a, static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draws[1].b, 6u);
    EXPECT_EQ(draws[1].c, 4u);
    EXPECT_EQ(Calls(D3D9Call_SetStreamSource), 1u) << "the same buffer binds once";
    EXPECT_EQ(GpuBuffer_Unref(buffer), 0) << "drops the attached indices too";
}

TEST_F(GpuBufferTest, QuadsAreDrawnInBatchesOf4096Vertices)
{
    GpuBuffer* buffer = GpuBuffer_Create(static_cast<std::uint32_t>(kVertexFormat2D), 0, 10000);
    ASSERT_NE(buffer, nullptr);
    D3D9Host_ResetCounters(device);
    ASSERT_EQ(Draw_Quads(buffer, 0, 0), S_OK);
    const auto draws = Logged(D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].c, 6144u / 3);
    EXPECT_EQ(draws[1].c, 6144u / 3);
    EXPECT_EQ(draws[2].c, 2712u / 3);
    EXPECT_EQ(Device_StreamBinding().baseVertex, 8192);
    GpuBuffer_Unref(buffer);
}

TEST_F(GpuBufferTest, FailedCreationLeavesNothingAllocated)
{
    const std::int32_t live = GpuBuffer_LiveCount();
    D3D9Host_FailNext(D3D9Call_CreateVertexBuffer, E_OUTOFMEMORY);
    EXPECT_EQ(GpuBuffer_Create(static_cast<std::uint32_t>(kVertexFormat2D), 0, 4), nullptr);
    EXPECT_EQ(GpuBuffer_LiveCount(), live);
    EXPECT_EQ(Draw_TriangleList(nullptr, 3, 0), E_FAIL);
}

} // namespace
} // namespace rendertest
