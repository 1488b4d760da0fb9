// Draws from user memory in batches, the dynamic batch block, and the GPU index buffers.
#include "render/gpu_index_buffer.h"
#include "render/lifecycle_test_support.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <vector>

namespace rendertest
{
namespace
{

class UserDrawTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetVertexFormat(VertexDecl_Shared(kVertexFormat2D));
        Device_SelectShaders(8192 << 16, 8192);
        Device_SetRenderTarget(0, 0); // a scene to draw in
        D3D9Host_ResetCounters(device);
        D3D9Host_SetCallLog(device, true);
    }
    // The primitive counts of this frame's calls of one kind, in order.
    std::vector<std::uint32_t> Primitives(D3D9Call call)
    {
        std::vector<std::uint32_t> counts;
        for (const D3D9LoggedCall& c : D3D9Host_CallLog(device))
            if (c.call == call)
                counts.push_back(c.b);
        return counts;
    }
};

TEST_F(UserDrawTest, QuadsAreDrawnInBatchesOfWholeQuadsWithinTheBlock)
{
    struct Case
    {
        std::uint32_t vertices;
        std::uint32_t stride;
        std::vector<std::uint32_t> triangles;
    };
    // 24-byte vertices: 256 quads a batch. 1100 vertices: 1024, then 76 (19 quads). A partial quad
    // at the end is not drawn.
    const Case cases[] = {{1100, 24, {512, 38}}, {4, 24, {2}}, {6, 24, {2}}, {3, 24, {}}, {2048, 24, {512, 512}}};
    std::vector<std::uint8_t> vertices(2048 * 24, 0);
    for (const Case& c : cases)
    {
        D3D9Host_SetCallLog(device, true);
        D3D9Host_ResetCounters(device);
        EXPECT_EQ(Device_DrawUserPrimitives(vertices.data(), c.vertices, c.stride), S_OK) << c.vertices;
        EXPECT_EQ(Primitives(D3D9Call_DrawIndexedPrimitiveUP), c.triangles) << c.vertices;
        D3D9Host_SetCallLog(device, false);
    }
}

TEST_F(UserDrawTest, StripsOverlapByTwoVerticesAndListsKeepWholePrimitives)
{
    std::vector<float> vertices(3 * 3000, 0.0f);
    // 12-byte vertices: 2048 a batch, made odd (2047); the next batch starts two before the end.
    EXPECT_EQ(Device_DrawTriangleStripUP(vertices.data(), 3000, 12), S_OK);
    EXPECT_EQ(Primitives(D3D9Call_DrawPrimitiveUP), (std::vector<std::uint32_t>{2045, 953}));
    D3D9Host_SetCallLog(device, false);
    D3D9Host_SetCallLog(device, true);
    EXPECT_EQ(Device_DrawTriangleListUP(vertices.data(), 3000, 12), S_OK);
    EXPECT_EQ(Primitives(D3D9Call_DrawPrimitiveUP), (std::vector<std::uint32_t>{682, 318}));
}

TEST_F(UserDrawTest, ReservedVerticesAreDrawnOnceAndTheStrideComesFromTheDeclaration)
{
    auto* v = static_cast<float*>(DynamicBatch_Reserve(0, 8));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(DynamicBatch_Reserve(24, kBatchBlockBytes / 24 + 1), nullptr) << "more than the block holds";
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u) << "every reservation draws the pending batch first";
    v = static_cast<float*>(Device_BeginUserVertices(8, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u);
    Device_DrawUserVertices();
    Device_DrawUserVertices(); // nothing is pending any more
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 2u);
    // A pending batch is drawn by the next draw before its own geometry.
    Device_BeginUserVertices(4, 0);
    std::vector<std::uint8_t> quad(4 * 24, 0);
    Device_DrawUserPrimitives(quad.data(), 4, 24);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 4u);
}

TEST_F(UserDrawTest, IndexedDrawsRefuseIndicesPastTheVertices)
{
    const float vertices[4 * 6] = {};
    const std::uint16_t good[6] = {0, 1, 2, 0, 2, 3};
    const std::uint16_t bad[3] = {0, 1, 4};
    EXPECT_EQ(Device_DrawIndexedTriangleListUP(vertices, 4, 24, good, 6), S_OK);
    EXPECT_EQ(Device_DrawIndexedTriangleListUP(vertices, 4, 24, bad, 3), E_INVALIDARG);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u);
}

TEST_F(UserDrawTest, IndexedLineAndFanDrawsCountTheirPrimitives)
{
    const float vertices[4 * 6] = {};
    const std::uint16_t indices[6] = {0, 1, 2, 3, 0, 2};
    EXPECT_EQ(Device_DrawIndexedLineStripUP(vertices, 4, 24, indices, 5), S_OK);
    EXPECT_EQ(Device_DrawIndexedLineListUP(vertices, 4, 24, indices, 6), S_OK);
    EXPECT_EQ(Device_DrawIndexedTriangleFanUP(vertices, 4, 24, indices, 4), S_OK);
    EXPECT_EQ(Primitives(D3D9Call_DrawIndexedPrimitiveUP), (std::vector<std::uint32_t>{4, 3, 2}));
    EXPECT_EQ(Device_DrawIndexedLineStripUP(vertices, 4, 24, indices, 1), E_INVALIDARG) << "no line";
}

TEST_F(UserDrawTest, IndexBufferLocksNestAndOnlyTheLastUnlockReachesTheDevice)
{
    GpuIndexBuffer* ib = GpuIndexBuffer_Create(12);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->usage, kGpuBufferUsageManaged);
    std::uint16_t* first = GpuIndexBuffer_Lock(ib, -1);
    ASSERT_NE(first, nullptr);
    const std::uint16_t values[3] = {7, 8, 9};
    ASSERT_EQ(GpuIndexBuffer_Write(ib, values, 3, 9), S_OK);
    EXPECT_EQ(ib->lockDepth, 1u) << "the write's own lock was nested";
    EXPECT_EQ(first[10], 8);
    EXPECT_EQ(Calls(D3D9Call_UnlockBuffer), 0u);
    EXPECT_EQ(GpuIndexBuffer_Unlock(ib), 0u);
    EXPECT_EQ(Calls(D3D9Call_UnlockBuffer), 1u);
    EXPECT_EQ(GpuIndexBuffer_Write(ib, values, 3, 10), E_FAIL) << "past the end";
    const std::uint16_t all[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(GpuIndexBuffer_Write(ib, all, 0, 0), S_OK) << "0 writes the whole buffer";
    EXPECT_EQ(IndexBufferWrapper_Create(ib->wrapper, 4), CO_E_ALREADYINITIALIZED);
    IndexBufferWrapper empty{};
    EXPECT_EQ(IndexBufferWrapper_Create(&empty, 0), E_INVALIDARG);
    EXPECT_EQ(GpuIndexBuffer_Create(0), nullptr);
    EXPECT_EQ(GpuIndexBuffer_AddRef(ib), 2);
    EXPECT_EQ(GpuIndexBuffer_Unref(ib), 1);
    EXPECT_EQ(GpuIndexBuffer_Unref(ib), 0);
}

TEST_F(UserDrawTest, TheFrameResetUnbindsTheIndexBuffer)
{
    GpuIndexBuffer* ib = GpuIndexBuffer_Create(6);
    ASSERT_NE(ib, nullptr);
    Device_BindIndexBuffer(ib);
    Device_BindIndexBuffer(ib);
    EXPECT_EQ(Calls(D3D9Call_SetIndices), 1u) << "bound once";
    Device_ResetFrameState();
    EXPECT_EQ(Device_StreamBinding().indices, nullptr);
    IDirect3DIndexBuffer9* bound = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
    ASSERT_EQ(device->GetIndices(&bound), S_OK);
    EXPECT_EQ(bound, nullptr);
    GpuIndexBuffer_Unref(ib);
}

} // namespace
} // namespace rendertest
