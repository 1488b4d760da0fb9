#include "host/d3d9/d3d9_host.h"
#include "platform/platform_allocator.h"
#include "render/device/device_object_list.h"
#include "render/shader_wrappers.h"
#include "render_test_support.h"
#include "shader_blob_writer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

using rendertest::DeviceTest;

// A vertex program of the device's format with two float4 constants.
std::vector<std::uint32_t> VertexProgram()
{
    ShaderProgramSpec spec;
    spec.name = "wrapped";
    spec.vertex = true;
    spec.layout = "GSVTX1";
    spec.constants.push_back({"g_world", 0, 4});
    spec.constants.push_back({"g_tint", 4, 1});
    return ShaderProgram_Build(spec);
}

// The program's words placed at a chosen byte offset from a 16-byte boundary.
struct PlacedCode
{
    explicit PlacedCode(const std::vector<std::uint32_t>& words, std::size_t offset)
        : bytes(words.size() * 4 + 16 + offset)
    {
        std::uint8_t* base = bytes.data();
        base += (16 - reinterpret_cast<std::uintptr_t>(base) % 16) % 16;
        std::memcpy(base + offset, words.data(), words.size() * 4);
        code = reinterpret_cast<const std::uint32_t*>(base + offset);
    }
    std::vector<std::uint8_t> bytes;
    const std::uint32_t* code;
};

// Counts what goes back through the platform allocator, serving from the default one.
class CountingAllocator final : public PlatformAllocator
{
public:
    void* Alloc(std::size_t size) override { return real->Alloc(size); }
    void Free(void* block) override
    {
        freed.push_back(block);
        real->Free(block);
    }
    void* AllocAligned(std::size_t size, std::size_t alignment) override { return real->AllocAligned(size, alignment); }
    void FreeAligned(void* block) override { real->FreeAligned(block); }
    void* Alloc16(std::size_t size) override { return real->Alloc16(size); }
    void Free16(void* block) override { real->Free16(block); }
    void* AllocAlignedSecond(std::size_t size, std::size_t alignment) override
    {
        return real->AllocAlignedSecond(size, alignment);
    }
    void FreeAlignedSecond(void* block) override { real->FreeAlignedSecond(block); }

    PlatformAllocator* real = PlatformAllocator_Get();
    std::vector<void*> freed;
};

using ShaderWrapperTest = DeviceTest;

TEST_F(ShaderWrapperTest, CodeOffFourByteBoundariesIsNeverHandedToTheDevice)
{
    const std::vector<std::uint32_t> program = VertexProgram();
    struct Case
    {
        std::size_t offset;
        bool created;
    };
    for (const Case c : {Case{0, true}, Case{4, true}, Case{1, false}, Case{2, false}, Case{3, false}})
    {
        SCOPED_TRACE(c.offset);
        const PlacedCode placed(program, c.offset);
        const std::uint32_t creates = Calls(D3D9Call_CreateVertexShader);
        const std::uint32_t tracked = DeviceObjectList_Count();
        VertexShaderWrapper vs{};
        const HRESULT hr = VertexShaderWrapper_Create(placed.code, &vs);
        EXPECT_EQ(Calls(D3D9Call_CreateVertexShader), creates + 1) << "the device is asked either way";
        if (c.created)
        {
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(vs.code, placed.code);
            ASSERT_NE(vs.shader, nullptr);
            EXPECT_EQ(DeviceObjectList_Count(), tracked + 1);
            ASSERT_NE(vs.trackingNode, nullptr);
            EXPECT_EQ(vs.trackingNode->kind, static_cast<std::uint32_t>(kDeviceObjectVertexShader));
            VertexShaderWrapper_Release(&vs);
        }
        else
        {
            // Misaligned code goes to the device as null, which refuses it.
            EXPECT_EQ(hr, D3DERR_INVALIDCALL);
            EXPECT_EQ(vs.shader, nullptr);
            EXPECT_EQ(DeviceObjectList_Count(), tracked);
        }

        ConstantTableHolder table{};
        const HRESULT tableResult = ConstantTable_Create(placed.code, &table);
        if (c.created)
        {
            ASSERT_EQ(tableResult, S_OK);
            ASSERT_NE(table.table, nullptr);
            EXPECT_EQ(table.constantCount, 2u);
            ConstantTable_Release(&table);
            EXPECT_EQ(table.table, nullptr);
        }
        else
        {
            EXPECT_TRUE(FAILED(tableResult));
            EXPECT_EQ(table.table, nullptr);
        }
    }
}

TEST_F(ShaderWrapperTest, WithoutVertexShader20NothingIsCreated)
{
    const PlacedCode placed(VertexProgram(), 0);
    VertexShaderWrapper vs{};
    EXPECT_EQ(VertexShaderWrapper_Create(nullptr, &vs), E_INVALIDARG);
    const std::uint32_t caps = Device_Globals().capsFlags;
    Device_Globals().capsFlags = caps & ~kDeviceCapsVertexShader20;
    const std::uint32_t creates = Calls(D3D9Call_CreateVertexShader);
    EXPECT_EQ(VertexShaderWrapper_Create(placed.code, &vs), E_NOINTERFACE);
    Device_Globals().capsFlags = caps;
    EXPECT_EQ(Calls(D3D9Call_CreateVertexShader), creates);
    EXPECT_EQ(vs.shader, nullptr);
    EXPECT_EQ(vs.trackingNode, nullptr);
    // The device's refusal comes back as it is.
    D3D9Host_FailNext(D3D9Call_CreateVertexShader, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(VertexShaderWrapper_Create(placed.code, &vs), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vs.shader, nullptr);
}

TEST_F(ShaderWrapperTest, ReleaseUnbindsTheShaderDestroysItAndFreesAnOwnedCopy)
{
    const std::vector<std::uint32_t> program = VertexProgram();
    CountingAllocator counting;
    PlatformAllocator_Set(&counting);
    void* copy = counting.Alloc(program.size() * 4);
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, program.data(), program.size() * 4);

    const std::size_t liveBefore = D3D9Host_LiveObjects(device);
    const std::uint32_t tracked = DeviceObjectList_Count();
    VertexShaderWrapper vs{};
    ASSERT_EQ(VertexShaderWrapper_Create(static_cast<const std::uint32_t*>(copy), &vs), S_OK);
    vs.ownedCode = copy;
    EXPECT_EQ(D3D9Host_LiveObjects(device), liveBefore + 1);
    ASSERT_EQ(device->SetVertexShader(vs.shader), S_OK);
    // Someone else holds a reference too: the release still takes the shader down.
    vs.shader->AddRef();

    VertexShaderWrapper_Release(&vs);
    IDirect3DVertexShader9* bound = reinterpret_cast<IDirect3DVertexShader9*>(1);
    ASSERT_EQ(device->GetVertexShader(&bound), S_OK);
    EXPECT_EQ(bound, nullptr) << "the device is left without a vertex shader";
    EXPECT_EQ(D3D9Host_LiveObjects(device), liveBefore) << "released until no reference is left";
    EXPECT_EQ(DeviceObjectList_Count(), tracked);
    EXPECT_EQ(counting.freed, std::vector<void*>{copy});
    EXPECT_EQ(vs.shader, nullptr);
    EXPECT_EQ(vs.code, nullptr);
    EXPECT_EQ(vs.trackingNode, nullptr);
    EXPECT_EQ(vs.ownedCode, nullptr);

    // Code that is not the wrapper's stays where it is.
    const PlacedCode placed(program, 0);
    ASSERT_EQ(VertexShaderWrapper_Create(placed.code, &vs), S_OK);
    VertexShaderWrapper_Release(&vs);
    EXPECT_EQ(counting.freed.size(), 1u);
    PlatformAllocator_Set(counting.real);
    VertexShaderWrapper_Release(nullptr);
}

TEST_F(ShaderWrapperTest, ReleaseLeavesTheDeviceWithoutAVertexShaderWhicheverIsBound)
{
    // The device may hold another wrapper's shader: it is unbound too, and the reference the look-up
    // added is dropped again.
    const PlacedCode placed(VertexProgram(), 0);
    VertexShaderWrapper a{};
    VertexShaderWrapper b{};
    ASSERT_EQ(VertexShaderWrapper_Create(placed.code, &a), S_OK);
    ASSERT_EQ(VertexShaderWrapper_Create(placed.code, &b), S_OK);
    ASSERT_EQ(device->SetVertexShader(b.shader), S_OK);
    const std::uint32_t sets = Calls(D3D9Call_SetVertexShader);
    VertexShaderWrapper_Release(&a);
    EXPECT_EQ(Calls(D3D9Call_SetVertexShader), sets + 1);
    IDirect3DVertexShader9* bound = reinterpret_cast<IDirect3DVertexShader9*>(1);
    ASSERT_EQ(device->GetVertexShader(&bound), S_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(b.shader->RefCount(), 1u) << "only the wrapper's own reference is left";
    VertexShaderWrapper_Release(&b);
    // Nothing bound: nothing to unbind.
    EXPECT_EQ(Calls(D3D9Call_SetVertexShader), sets + 1);
}

TEST_F(ShaderWrapperTest, AHolderTakesOneTableOnly)
{
    const PlacedCode placed(VertexProgram(), 0);
    ConstantTableHolder table{};
    ASSERT_EQ(ConstantTable_Create(placed.code, &table), S_OK);
    ID3DXConstantTable* first = table.table;
    EXPECT_EQ(ConstantTable_Create(placed.code, &table), E_FAIL);
    EXPECT_EQ(table.table, first);
    ConstantTable_Release(&table);
    ConstantTable_Release(&table); // an empty holder is left alone
    EXPECT_EQ(table.table, nullptr);
}

} // namespace
