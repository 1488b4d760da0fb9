// Draw calls: what a strict driver checks before drawing, and the primitives counted.
#include "d3d9_test_support.h"

#include <cstring>

namespace
{

class D3D9DrawTest : public d3d9test::D3D9DeviceTest
{
protected:
    void SetUp() override
    {
        D3D9DeviceTest::SetUp();
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), S_OK);
        // 8 vertices of 20 bytes; indices 0..5 then 7 and 8 (8 is past the vertices).
        ASSERT_EQ(device->CreateVertexBuffer(8 * 20, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
        ASSERT_EQ(device->CreateIndexBuffer(8 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
                  S_OK);
        void* data = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
        const std::uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 7, 8};
        std::memcpy(data, indices, sizeof(indices));
        ib->Unlock();
        device->SetVertexDeclaration(decl);
        device->SetStreamSource(0, vb, 0, 20);
        device->SetIndices(ib);
        ASSERT_EQ(device->BeginScene(), S_OK);
    }
    void TearDown() override
    {
        if (device && device->HostInScene())
            device->EndScene();
        device->SetVertexDeclaration(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        EXPECT_EQ(decl->Release(), 0u);
        EXPECT_EQ(vb->Release(), 0u);
        EXPECT_EQ(ib->Release(), 0u);
        D3D9DeviceTest::TearDown();
    }
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
};

TEST_F(D3D9DrawTest, PlainDrawsStayInsideTheStream)
{
    const struct
    {
        D3DPRIMITIVETYPE type;
        std::uint32_t start, primitives;
        HRESULT expected;
    } cases[] = {
        {D3DPT_TRIANGLELIST, 0, 2, S_OK},               // vertices 0..5
        {D3DPT_TRIANGLELIST, 2, 2, S_OK},               // vertices 2..7
        {D3DPT_TRIANGLELIST, 3, 2, D3DERR_INVALIDCALL}, // vertex 8 does not exist
        {D3DPT_TRIANGLESTRIP, 0, 6, S_OK},
        {D3DPT_TRIANGLESTRIP, 0, 7, D3DERR_INVALIDCALL},
        {D3DPT_LINELIST, 0, 4, S_OK},
        {D3DPT_POINTLIST, 7, 1, S_OK},
        {D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
        {static_cast<D3DPRIMITIVETYPE>(9), 0, 1, D3DERR_INVALIDCALL},
    };
    std::uint32_t drawn = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.primitives), c.expected)
            << "type " << c.type << " start " << c.start << " count " << c.primitives;
        if (SUCCEEDED(c.expected))
            drawn += c.primitives;
    }
    EXPECT_EQ(D3D9Host_FrameCounters(device).primitives, drawn);
}

TEST_F(D3D9DrawTest, IndexedDrawsCheckTheIndicesTheyRead)
{
    const struct
    {
        std::int32_t base;
        std::uint32_t start, primitives;
        HRESULT expected;
    } cases[] = {
        {0, 0, 2, S_OK},                // indices 0..5
        {2, 0, 2, S_OK},                // vertices 2..7
        {3, 0, 2, D3DERR_INVALIDCALL},  // vertex 8
        {0, 3, 1, S_OK},                // indices 3, 4, 5
        {0, 5, 1, D3DERR_INVALIDCALL},  // index 8 points past the vertices
        {0, 6, 1, D3DERR_INVALIDCALL},  // reads past the index buffer
        {-1, 0, 1, D3DERR_INVALIDCALL}, // vertex -1
    };
    for (const auto& c : cases)
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, 0, 8, c.start, c.primitives), c.expected)
            << "base " << c.base << " start " << c.start;
    device->SetIndices(nullptr);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DrawTest, DrawsNeedASceneAnInputLayoutAndTheirStreams)
{
    device->EndScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->BeginScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, vb, 0, 20);
    device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->SetFVF(D3DFVF_XYZ);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
}

TEST_F(D3D9DrawTest, ShaderModelThreeProgramsPairOnlyWithEachOther)
{
    const std::vector<std::uint32_t> ps3 = d3d9test::PixelProgram();
    const std::vector<std::uint32_t> vs3 = d3d9test::VertexProgram(3);
    const std::vector<std::uint32_t> vs2 = d3d9test::VertexProgram(2);
    IDirect3DPixelShader9* pixel = nullptr;
    IDirect3DVertexShader9* vertex3 = nullptr;
    IDirect3DVertexShader9* vertex2 = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps3.data(), &pixel), S_OK);
    ASSERT_EQ(device->CreateVertexShader(vs3.data(), &vertex3), S_OK);
    ASSERT_EQ(device->CreateVertexShader(vs2.data(), &vertex2), S_OK);
    device->SetPixelShader(pixel);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // fixed-function vertices
    device->SetVertexShader(vertex2);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->SetVertexShader(vertex3);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    pixel->Release();
    vertex3->Release();
    vertex2->Release();
}

TEST_F(D3D9DrawTest, UserMemoryDrawsUnbindStreamZeroAndTheIndices)
{
    const float vertices[4 * 5] = {};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices, 20), S_OK);
    IDirect3DVertexBuffer9* bound = nullptr;
    std::uint32_t offset = 1, stride = 1;
    ASSERT_EQ(device->GetStreamSource(0, &bound, &offset, &stride), S_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
    IDirect3DIndexBuffer9* boundIndices = nullptr;
    ASSERT_EQ(device->GetIndices(&boundIndices), S_OK);
    EXPECT_EQ(boundIndices, nullptr);
    // Indices outside [min, min + count) are refused.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, indices, D3DFMT_INDEX16, vertices, 20),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 20), S_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, 20), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DrawTest, InstanceStreamsAreNotCheckedPerVertex)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                          D3DDECL_END};
    IDirect3DVertexDeclaration9* twoStreams = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &twoStreams), S_OK);
    IDirect3DVertexBuffer9* instances = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &instances, nullptr), S_OK);
    device->SetVertexDeclaration(twoStreams);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 2), D3DERR_INVALIDCALL); // stream 1 unbound
    device->SetStreamSource(1, instances, 0, 16);
    EXPECT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 10), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), S_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 2), S_OK);
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSource(1, nullptr, 0, 0);
    device->SetVertexDeclaration(decl);
    instances->Release();
    twoStreams->Release();
}

TEST_F(D3D9DrawTest, ALostDeviceAcceptsDrawsWithoutDrawing)
{
    D3D9Host_LoseDevice(device);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 2), S_OK); // out of range, but nothing is checked
    EXPECT_EQ(D3D9Host_FrameCounters(device).primitives, 0u);
    D3D9Host_AllowReset(device);
}

} // namespace
