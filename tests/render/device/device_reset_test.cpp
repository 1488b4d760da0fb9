// A lost device during the run: nothing happens while it is lost; once it can be reset, every
// render and depth target is released, the device reset and everything re-created, and every cached
// state is sent again. And a steady frame costs no state or constant call.
#include "render/device/depth_stencil.h"
#include "render/render_test_support.h"

using namespace rendertest;

namespace
{

class DeviceResetTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Device_ResetFrameState();
        Device_FlushStates();
        EndFrame();
    }
};

TEST_F(DeviceResetTest, NoResetWhileLostThenEverythingComesBack)
{
    DepthTargetOptionByte = 1;
    const std::int32_t depth = TextureSlot_CreateDepthTarget(128, 128, 1000);
    DepthTargetOptionByte = 0;
    ASSERT_EQ(depth, 1000);
    DepthStencil* ds = TextureSlot_Record(depth)->depthStencil;
    const std::int32_t target = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 128, 128, ds, 0);
    const std::int32_t msaa = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 64, 64, kDepthStencilDefault, 0x100);
    DdsSpec spec;
    spec.width = 8;
    spec.height = 8;
    std::vector<std::uint8_t> file = MakeDds(spec);
    const std::int32_t managed =
        TextureSlot_CreateFromDdsPatched("managed", file.data(), static_cast<std::uint32_t>(file.size()), 0);
    ASSERT_GE(target, 0);
    ASSERT_GE(msaa, 0);
    ASSERT_GE(managed, 0);
    TextureSlot_SetFilterPreset(0, target);
    IDirect3DBaseTexture9* managedTexture = TextureSlot_Object(managed)->texture;
    RenderState_SetBlendBlock(2);
    Device_FlushStates();

    D3D9Host_LoseDevice(device);
    for (int frame = 0; frame < 3; ++frame)
    {
        Device_SetRenderTarget(target, 0);
        Device_Clear(0, 1);
        Device_SetRenderTarget(0, 0);
        EndFrame();
        EXPECT_EQ(Device_CheckLostAndReset(), S_FALSE);
        EXPECT_EQ(Device_IsLost(), 1);
        EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::Lost);
    }

    D3D9Host_AllowReset(device);
    EndFrame();
    ASSERT_EQ(Device_CheckLostAndReset(), S_OK);
    EXPECT_EQ(Device_IsLost(), 0);
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::Operational);
    // Render and depth targets came back with new device objects; managed textures stayed.
    const TextureRecord* t = TextureSlot_Record(target);
    ASSERT_NE(t->texture.texture, nullptr);
    EXPECT_EQ(t->texture.sampler.magFilter, D3DTEXF_POINT); // the settings survived
    ASSERT_NE(t->targetSet->surfaces[0][0]->surface, nullptr);
    EXPECT_NE(ds->depthSurface.surface, nullptr);
    EXPECT_NE(ds->colourTexture.texture, nullptr);
    EXPECT_NE(TextureSlot_Record(msaa)->renderSurface->surface, nullptr);
    EXPECT_EQ(TextureSlot_Object(managed)->texture, managedTexture);
    // They work: draw into the target again.
    Device_SetRenderTarget(target, 0);
    IDirect3DSurface9* bound = nullptr;
    device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, t->targetSet->surfaces[0][0]->surface);
    bound->Release();
    device->GetDepthStencilSurface(&bound);
    EXPECT_EQ(bound, ds->depthSurface.surface);
    bound->Release();
    Device_SetRenderTarget(0, 0);
    // Every requested state reaches the reset device once.
    const std::uint32_t before = Calls(D3D9Call_SetRenderState);
    Device_FlushStates();
    EXPECT_GT(Calls(D3D9Call_SetRenderState) - before, 40u);
    std::uint32_t value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u); // the frame reset asked for blend row 0
    device->GetRenderState(D3DRS_SCISSORTESTENABLE, &value);
    EXPECT_EQ(value, 1u); // a creation default sent again
}

TEST_F(DeviceResetTest, HeldResetsWaitAndFailedResetsAreTriedAgain)
{
    static bool held = true;
    DeviceResetHooks hooks{};
    hooks.resetHeld = [] { return held; };
    Device_SetResetHooks(hooks);
    D3D9Host_LoseDevice(device);
    D3D9Host_AllowReset(device);
    EXPECT_EQ(Device_CheckLostAndReset(), S_FALSE);
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::NotReset);
    held = false;
    D3D9Host_FailNext(D3D9Call_Reset, D3DERR_DEVICELOST);
    EXPECT_EQ(Device_CheckLostAndReset(), D3DERR_DEVICELOST);
    EXPECT_EQ(Device_CheckLostAndReset(), S_OK);
    EXPECT_EQ(D3D9Host_CooperativeState(device), D3D9CooperativeState::Operational);
    held = true;
}

TEST_F(DeviceResetTest, ASteadyFrameMakesNoStateOrConstantCalls)
{
    // (A switch of render target sets the viewport and the projections again, by design; a steady frame
    // here draws into the back buffer.)
    const std::uint32_t texel = 0xFFFFFFFFu;
    const std::int32_t texture = TextureSlot_CreateWithPixels(-1, 0, 1, 1, 0x200015, &texel);
    Mat44 view;
    Mat44_SetIdentity(&view);
    view.r[3] = {0.0f, -1.0f, -5.0f, 1.0f};
    Mat44 world;
    Mat44_SetIdentity(&world);
    world.r[3] = {2.0f, 0.0f, 0.0f, 1.0f};
    Vec4 vectors[8] = {};
    auto frame = [&]
    {
        Device_SetRenderTarget(0, 0);
        RenderState_SetBlendBlock(1);
        RenderState_SetDepthBlock(1);
        BucketStateApply_Cull(2);
        RenderState_SetBlock(1, 0x80);
        Device_BindSamplerTexture(2, texture, 0, 0, 0, 0);
        Camera_SetView(&view);
        Camera_SetPerspective(1.0f);
        World_SetMatrix(&world);
        Constants_SetColour35(0x404040);
        Constants_SetVectors(vectors);
        Device_FlushStates();
        EndFrame();
    };
    frame();
    frame();
    const D3D9FrameCounters& last = D3D9Host_LastFrameCounters(device);
    for (D3D9Call call : {D3D9Call_SetRenderState, D3D9Call_SetSamplerState, D3D9Call_SetTextureStageState,
                          D3D9Call_SetVertexShaderConstantF, D3D9Call_SetPixelShaderConstantF,
                          D3D9Call_SetVertexShaderConstantB, D3D9Call_SetPixelShaderConstantB})
        EXPECT_EQ(last.calls[call], 0u) << D3D9Call_Name(call);
    EXPECT_EQ(last.redundant[D3D9Call_SetRenderTarget], 0u);
}

} // namespace
