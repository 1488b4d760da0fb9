// The device's life: start-up defaults (textures, index buffers, constants, window placement), the
// frame end with the lost-device reset, the frame interval and statistics, and shutdown.
#include "render/builtin_shaders.h"
#include "render/device/device_lifecycle.h"
#include "render/gpu_index_buffer.h"
#include "render/lifecycle_test_support.h"
#include "render/render_targets.h"
#include "render/texture_desc.h"
#include "render/user_draw.h"

#include <cstring>

namespace rendertest
{
namespace device_lifecycle_test_cpp
{

std::uint32_t Texel(std::int32_t slot, int x = 0)
{
    TextureLockInfo info{};
    if (FAILED(TextureSlot_Lock(slot, &info)))
        return 0xDEADBEEFu;
    std::uint32_t value;
    std::memcpy(&value, static_cast<std::uint8_t*>(info.bits) + 4 * x, 4);
    TextureSlot_Unlock(slot);
    return value;
}

const TextureRecord* Named(const char* name, std::uint32_t group)
{
    NameKey key;
    NameKey_FromString(name, &key);
    return TextureNameRegistry_Find(key, group);
}

using DeviceLifecycleTest = LifecycleTest;

TEST_F(DeviceLifecycleTest, DefaultTexturesFillSlotsZeroToTwentyFiveInTheirNameGroups)
{
    struct Expect
    {
        const char* name;
        std::int32_t first;
        std::uint32_t pixel;
    };
    const Expect table[] = {
        {"dummy_white", 0, 0xFFFFFFFFu}, {"dummy_black", 1, 0xFF000000u}, {"dummy_nmap", 2, 0xFF8080FFu}};
    for (const Expect& e : table)
    {
        for (std::uint32_t group = 0; group < 8; ++group)
        {
            const std::int32_t slot = e.first + 3 * static_cast<std::int32_t>(group);
            EXPECT_EQ(Named(e.name, group), TextureSlot_Record(slot)) << e.name << " group " << group;
            EXPECT_EQ(Texel(slot), e.pixel) << e.name << " slot " << slot;
        }
    }
    EXPECT_EQ(Named("error_white", 0), TextureSlot_Record(25));
    EXPECT_EQ(Named("error_white", 1), nullptr);
    EXPECT_EQ(Texel(25), 0xFFFFFFFFu);
    EXPECT_EQ(TextureSlot_Width(24), 32u);
    EXPECT_EQ(TextureSlot_Height(24), 1u);
    EXPECT_EQ(TextureSlot_Record(0)->stageBindingId, 3) << "slot 0 carries the binding id 3";
    EXPECT_EQ(TextureTable_NextFreeHint, 26);
    EXPECT_TRUE(Shaders_BuiltInLoaded());
}

TEST_F(DeviceLifecycleTest, CubicFilterTableRoundsTiesToEvenInSinglePrecision)
{
    std::uint32_t texels[32];
    CubicFilterTable_Build(texels);
    // (A, R, G, B) = (42, 51, 255, 213) at t = 0 and (213, 255, 51, 42) at t = 1.
    EXPECT_EQ(texels[0], 0x2A33FFD5u);
    EXPECT_EQ(texels[31], 0xD5FF332Au);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Texel(24, i), texels[i]) << "texel " << i;
}

TEST_F(DeviceLifecycleTest, SharedIndexBuffersHoldTheTriangleAndQuadPatterns)
{
    GpuIndexBuffer* quads = Device_QuadListIndices();
    GpuIndexBuffer* triangles = Device_TriangleListIndices();
    ASSERT_NE(quads, nullptr);
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(quads->indexCount, kQuadIndexCount);
    EXPECT_EQ(triangles->indexCount, kTriangleIndexCount);
    const std::uint16_t* q = GpuIndexBuffer_Lock(quads, -1);
    ASSERT_NE(q, nullptr);
    const std::uint16_t firstQuad[6] = {0, 1, 2, 0, 2, 3};
    const std::uint16_t lastQuad[6] = {4092, 4093, 4094, 4092, 4094, 4095};
    EXPECT_EQ(std::memcmp(q, firstQuad, sizeof firstQuad), 0);
    EXPECT_EQ(std::memcmp(q + 6138, lastQuad, sizeof lastQuad), 0);
    GpuIndexBuffer_Unlock(quads);
    const std::uint16_t* t = GpuIndexBuffer_Lock(triangles, -1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3071], 3071);
    GpuIndexBuffer_Unlock(triangles);
    EXPECT_EQ(std::memcmp(QuadIndexPattern(), firstQuad, sizeof firstQuad), 0) << "the pattern ends as quads";
}

TEST_F(DeviceLifecycleTest, DefaultConstantsLightTheSceneAndSwitchFogOff)
{
    float light[8];
    ASSERT_EQ(device->GetVertexShaderConstantF(40, light, 1), S_OK);
    ASSERT_EQ(device->GetPixelShaderConstantF(48, light + 4, 1), S_OK);
    EXPECT_FLOAT_EQ(light[0], 1.0f);
    EXPECT_FLOAT_EQ(light[3], 1.0f);
    EXPECT_NEAR(light[4], 0.57735f, 1e-5f);
    EXPECT_NEAR(light[5], -0.57735f, 1e-5f);
    EXPECT_NEAR(light[6], -0.57735f, 1e-5f);
    float grade[4];
    ASSERT_EQ(device->GetPixelShaderConstantF(69, grade, 1), S_OK);
    EXPECT_FLOAT_EQ(grade[0], 0.8f);
    EXPECT_FLOAT_EQ(grade[3], 0.68f);
    EXPECT_EQ(Constants_Lighting().fogMode, 0);
    EXPECT_NE(ShaderOptions().pixel & (1u << 2), 0u) << "fog off in the pixel shader";
    EXPECT_EQ(ShaderOptions().vertex & (1u << 15), 0u);
    EXPECT_FLOAT_EQ(Constants_Lighting().fogRange.x, 50.0f);
    EXPECT_FLOAT_EQ(Constants_Lighting().fogRange.y, 100.0f);
}

TEST(DeviceLifecycleWindowTest, WindowModesPlaceTheWindowAsAsked)
{
    struct Case
    {
        std::uint32_t mode;
        bool keepsRect;
        bool keepsCorner;
    };
    const Case cases[] = {{2, true, true}, {3 | 0x8000, false, true}, {1, false, false}};
    for (const Case& c : cases)
    {
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
        ASSERT_TRUE(MoveWindow(TestWindow(), 40, 30, 300, 200, false));
        RECT before{};
        GetWindowRect(TestWindow(), &before);
        const DeviceStartParams start = StartParams(c.mode);
        ASSERT_GE(Device_Initialize(&start), 0) << "mode " << c.mode;
        RECT after{};
        RECT client{};
        GetWindowRect(TestWindow(), &after);
        GetClientRect(TestWindow(), &client);
        if (c.keepsRect)
        {
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "mode " << c.mode;
        }
        else
        {
            EXPECT_EQ(client.right - client.left, 1280) << "mode " << c.mode;
            EXPECT_EQ(client.bottom - client.top, 720) << "mode " << c.mode;
            EXPECT_EQ(after.left, c.keepsCorner ? before.left : 0) << "mode " << c.mode;
            EXPECT_EQ(after.top, c.keepsCorner ? before.top : 0) << "mode " << c.mode;
        }
        Device_Shutdown();
    }
    ResetRenderState();
}

TEST(DeviceLifecycleFailureTest, AnAbsentAdapterFailsWithNothingSetUp)
{
    ResetRenderState();
    ConfigureAdapter("\\\\.\\DISPLAY9", "No Such Adapter");
    const DeviceStartParams start = StartParams();
    EXPECT_EQ(Device_Initialize(&start), E_INVALIDARG);
    EXPECT_EQ(Device_Get(), nullptr);
    EXPECT_FALSE(Device_IsStarted());
    EXPECT_EQ(TextureSlot_Record(0), nullptr);
    EXPECT_EQ(DeviceThreadedFlag, 0);
    EXPECT_EQ(Device_QuadListIndices(), nullptr);
    Device_Shutdown(); // tolerates the partial start-up
    Device_Shutdown();
    ResetRenderState();
}

TEST(DeviceLifecycleShutdownTest, ShutdownLeavesNoDeviceObjectOrRecord)
{
    ResetRenderState();
    ConfigureAdapter(kAdapterName, kAdapterDescription);
    const DeviceStartParams start = StartParams();
    ASSERT_GE(Device_Initialize(&start), 0);
    ASSERT_EQ(RenderTargets_Create(), S_OK);
    Device_Clear(0, 1);
    Device_FrameUpdate();
    RenderTargets_Release();
    Device_Shutdown();
    EXPECT_EQ(Device_Get(), nullptr);
    EXPECT_EQ(TextureRecord_LiveCount(), 0);
    EXPECT_EQ(GpuIndexBuffer_LiveCount(), 0);
    EXPECT_EQ(DeviceThreadedFlag, 0);
    EXPECT_FALSE(Shaders_BuiltInLoaded());
    EXPECT_EQ(BatchBlock_Get(), nullptr);
    ResetRenderState();
}

TEST_F(DeviceLifecycleTest, FrameUpdateEndsTheScenePresentsAndResetsTheFrame)
{
    const std::uint64_t before = D3D9Host_PresentCount(device);
    Device_SetRenderTarget(0, 0); // the back buffer: a scene begins
    Device_Clear(0, 1);
    Device_FrameUpdate();
    EXPECT_EQ(D3D9Host_PresentCount(device), before + 1);
    EXPECT_EQ(TargetBinding_State().inScene, 0);
    EXPECT_EQ(Device_FrameStats().frameUpdates, 1u);
}

TEST_F(DeviceLifecycleTest, LostDeviceIsResetAtTheFrameEndAndItsTargetsRecreated)
{
    ASSERT_EQ(RenderTargets_Create(), S_OK);
    const TextureObject* target = TextureSlot_Object(kTargetFinal);
    ASSERT_NE(target, nullptr);
    Device_SetRenderTarget(kTargetFinal, 0);
    Device_Clear(0xFF0000FFu, 1);
    Device_FrameUpdate();
    const std::size_t liveBefore = D3D9Host_LiveObjects(device);

    D3D9Host_LoseDevice(device);
    for (int frame = 0; frame < 3; ++frame)
    {
        Device_SetRenderTarget(kTargetFinal, 0);
        Device_FrameUpdate();
        EXPECT_TRUE(DeviceLost()) << "frame " << frame;
        EXPECT_EQ(Calls(D3D9Call_Reset), 0u) << "never reset while lost";
    }
    D3D9Host_AllowReset(device);
    Device_FrameUpdate();
    EXPECT_FALSE(DeviceLost());
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::Operational);
    EXPECT_EQ(D3D9Host_LiveObjects(device), liveBefore) << "every released target came back";
    ASSERT_NE(TextureSlot_Object(kTargetFinal), nullptr);
    EXPECT_NE(TextureSlot_Object(kTargetFinal)->texture, nullptr);
    // Every cached state reaches the device again before the next draw.
    EXPECT_EQ(RenderState_Current(D3DRS_CULLMODE), kStateSentinel);
    Device_FlushStates();
    EXPECT_NE(RenderState_Current(D3DRS_CULLMODE), kStateSentinel);
    // The recreated target is usable.
    Device_SetRenderTarget(kTargetFinal, 0);
    Device_Clear(0, 1);
    Device_FrameUpdate();
    EXPECT_FALSE(DeviceLost());
    RenderTargets_Release();
}

bool g_hold = true;
bool Held()
{
    return g_hold;
}

TEST_F(DeviceLifecycleTest, ResetHoldPostponesTheResetForAsLongAsItIsSet)
{
    g_hold = true;
    Device_SetResetHoldQuery(&Held);
    D3D9Host_LoseDevice(device);
    Device_FrameUpdate();
    D3D9Host_AllowReset(device);
    Device_FrameUpdate();
    Device_FrameUpdate();
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::NotReset);
    g_hold = false;
    Device_FrameUpdate();
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::Operational);
    Device_SetResetHoldQuery(nullptr);
}

TEST(DeviceFrameIntervalTest, EveryWriteIsClampedAndReturnsThePreviousValue)
{
    struct Case
    {
        std::int32_t written;
        std::int32_t stored;
    };
    const Case cases[] = {{5, 5}, {0, 1}, {-7, 1}, {11, 10}, {10, 10}, {2, 2}};
    Device_SetFrameInterval(1);
    std::int32_t previous = 1;
    for (const Case& c : cases)
    {
        EXPECT_EQ(Device_SetFrameInterval(c.written), previous) << c.written;
        EXPECT_EQ(DeviceFrameInterval, c.stored) << c.written;
        previous = c.stored;
    }
    Device_SetFrameInterval(1);
}

std::uint64_t g_nowMs = 0;
std::uint64_t FakeClock()
{
    return g_nowMs;
}

TEST_F(DeviceLifecycleTest, FrameStatisticsCountOnlyWhileTheIntervalIsOne)
{
    Device_SetStatsClock(&FakeClock);
    g_nowMs = 5000;
    for (int i = 0; i < 30; ++i)
    {
        Device_FrameUpdate();
        g_nowMs += 20;
    }
    EXPECT_EQ(Device_FrameStats().framesInWindow, 30u);
    EXPECT_FLOAT_EQ(Device_FrameStats().framesPerSecond, 0.0f) << "no window of 1000 ms closed yet";
    Device_SetFrameInterval(2);
    for (int i = 0; i < 30; ++i)
    {
        Device_FrameUpdate();
        g_nowMs += 20;
    }
    EXPECT_EQ(Device_FrameStats().framesInWindow, 30u) << "busy-free frames at interval 2 are not counted";
    Device_SetFrameInterval(1);
    g_nowMs = 6000;
    Device_FrameUpdate(); // 31 frames in 1000 ms
    EXPECT_EQ(Device_FrameStats().framesInWindow, 0u);
    EXPECT_FLOAT_EQ(Device_FrameStats().framesPerSecond, 31.0f);
    Device_SetStatsClock(nullptr);
}

} // namespace device_lifecycle_test_cpp
} // namespace rendertest
