// Render-target sets, the switch between targets with its scenes, clears, the scissor rectangle and
// copies between targets.
#include "render/render_test_support.h"

#include <cfloat>

using namespace rendertest;

namespace
{

class RenderTargetTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Device_SetRenderTarget(0, 0);
    }
    // Colour of texel (x, y) of the surface bound as target 0, read through a system copy.
    std::uint32_t TargetTexel(IDirect3DSurface9* surface, std::uint32_t x, std::uint32_t y)
    {
        D3DSURFACE_DESC sd{};
        surface->GetDesc(&sd);
        IDirect3DSurface9* copy = nullptr;
        device->CreateOffscreenPlainSurface(sd.Width, sd.Height, sd.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        device->GetRenderTargetData(surface, copy);
        D3DLOCKED_RECT lr{};
        copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
        std::uint32_t texel = 0;
        std::memcpy(&texel, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        copy->UnlockRect();
        copy->Release();
        return texel;
    }
};

TEST_F(RenderTargetTest, SettingTheSameTargetTwiceOnlyKeepsTheSceneOpen)
{
    const std::int32_t slot = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 128, 64, kDepthStencilDefault, 0);
    ASSERT_GE(slot, 0);
    Device_SetRenderTarget(slot, 0);
    EXPECT_TRUE(TargetBinding_State().inScene);
    const std::uint32_t begins = Calls(D3D9Call_BeginScene);
    const std::uint32_t targets = Calls(D3D9Call_SetRenderTarget);
    Device_SetRenderTarget(slot, 0);
    EXPECT_EQ(Calls(D3D9Call_BeginScene), begins);
    EXPECT_EQ(Calls(D3D9Call_SetRenderTarget), targets);
    EXPECT_EQ(TargetBinding_State().cachedId, slot);
    // Switching ends the scene and begins a new one.
    const std::uint32_t ends = Calls(D3D9Call_EndScene);
    Device_SetRenderTarget(0, 0);
    EXPECT_EQ(Calls(D3D9Call_EndScene), ends + 1);
    EXPECT_EQ(Calls(D3D9Call_BeginScene), begins + 1);
    IDirect3DSurface9* bound = nullptr;
    device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, Device_Globals().backBuffer.surface);
    bound->Release();
    EXPECT_FLOAT_EQ(ScreenMetrics().target.x, 1280.0f);
}

TEST_F(RenderTargetTest, AResourceBoundToAStageIsUnboundBeforeItBecomesTheTarget)
{
    const std::int32_t slot = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 64, 64, nullptr, 0);
    Device_BindSamplerTexture(1, slot, 7, 1, 1, 1);
    ASSERT_EQ(PixelStageBoundId[7], slot);
    Device_SetRenderTarget(slot, 0);
    EXPECT_EQ(PixelStageBoundId[7], 0);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(7, &bound);
    EXPECT_EQ(bound, TextureSlot_Object(0)->texture);
    if (bound != nullptr)
        bound->Release();
    // No depth-stencil: depth row 3 (test off).
    EXPECT_EQ(TargetBinding_State().depthStencilId, kDepthStencilIdNone);
    EXPECT_EQ(RenderState_Requested(D3DRS_ZENABLE), 0u);
}

TEST_F(RenderTargetTest, MipLevelsSetTheTargetVectorAndThePixelOffset)
{
    const std::int32_t slot = TextureSlot_CreateTexture(-1, 8, 256, 128, nullptr, 0x200015, 0);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(TextureSlot_Record(slot)->targetSet->levelCount, 8u);
    Device_SetRenderTarget(slot, 2);
    const Vec4& t = ScreenMetrics().target;
    EXPECT_FLOAT_EQ(t.x, 64.0f);
    EXPECT_FLOAT_EQ(t.y, 32.0f);
    EXPECT_FLOAT_EQ(t.z, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(t.w, 1.0f / 32.0f);
    float offset[4] = {};
    device->GetPixelShaderConstantF(65, offset, 1);
    EXPECT_FLOAT_EQ(offset[0], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(offset[3], 0.5f / 32.0f);
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
}

TEST_F(RenderTargetTest, ClearConvertsTheColourAndDropsDepthWithoutADepthSurface)
{
    const std::int32_t slot = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 32, 32, nullptr, 0);
    Device_SetRenderTarget(slot, 0);
    const std::uint32_t clears = Calls(D3D9Call_Clear);
    D3D9Host_SetCallLog(device, true);
    Device_Clear(0xFF0000FFu, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL); // bytes R 0xFF, A 0xFF
    std::vector<D3D9LoggedCall> log = D3D9Host_CallLog(device);
    D3D9Host_SetCallLog(device, false);
    EXPECT_EQ(Calls(D3D9Call_Clear), clears + 1);
    for (const D3D9LoggedCall& c : log)
    {
        if (c.call == D3D9Call_Clear)
        {
            EXPECT_EQ(c.a, D3DCLEAR_TARGET) << "flags of the clear";
        }
    }
    EXPECT_EQ(Device_Globals().clearColour, 0xFFFF0000u);
    IDirect3DSurface9* surface = nullptr;
    device->GetRenderTarget(0, &surface);
    EXPECT_EQ(TargetTexel(surface, 5, 5), 0xFFFF0000u);
    surface->Release();
    // Depth only, without a depth surface: nothing at all.
    Device_Clear(0, D3DCLEAR_ZBUFFER);
    EXPECT_EQ(Calls(D3D9Call_Clear), clears + 1);
}

TEST_F(RenderTargetTest, ScissorRectanglesAreClampedToTheTarget)
{
    struct Case
    {
        RECT in;
        RECT out;
    } cases[] = {
        {{-10, -10, 5000, 5000}, {0, 0, 1280, 720}},
        {{100, 50, 200, 60}, {100, 50, 200, 60}},
        {{2000, 800, 10, 10}, {1279, 719, 1279, 719}},
        {{50, 50, 20, 30}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases)
    {
        Device_SetScissorRect(&c.in);
        RECT r{};
        device->GetScissorRect(&r);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
    Device_SetScissorRect(nullptr);
    EXPECT_EQ(TargetBinding_State().scissor.right, 1280);
}

TEST_F(RenderTargetTest, TargetsCopyIntoTexturesAndSurfaces)
{
    const std::int32_t a = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 16, 16, nullptr, 0);
    const std::int32_t b = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 16, 16, nullptr, 0);
    EXPECT_EQ(Device_CopyTargetToTexture(a), E_FAIL); // the back buffer is no set
    Device_SetRenderTarget(a, 0);
    Device_Clear(0xFF00FF00u, D3DCLEAR_TARGET); // green
    EXPECT_EQ(Device_CopyTargetToTexture(a), S_FALSE);
    EXPECT_EQ(Device_CopyTargetToTexture(b), S_OK);
    EXPECT_EQ(Device_CopyTargetToTexture(7777), E_FAIL);
    SurfaceWrapper destination{};
    ASSERT_EQ(ColorSurface_Create({16, 16, kSurfaceFormatDefault, 0}, &destination), S_OK);
    EXPECT_EQ(RenderTarget_CopyToSurface(b, &destination), S_OK);
    EXPECT_EQ(TargetTexel(destination.surface, 3, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(RenderTarget_CopyToSurface(7777, &destination), E_FAIL);
    EXPECT_EQ(RenderTarget_CopyToSurface(0, &destination), S_OK);
    Surface_Release(&destination);
}

TEST_F(RenderTargetTest, ResolvingSetsCopyIntoTheirTextureWhenLeft)
{
    const std::int32_t slot =
        TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 32, 32, kDepthStencilDefault, 0x200 | 0x100);
    ASSERT_GE(slot, 0);
    const RenderTargetSet* set = TextureSlot_Record(slot)->targetSet;
    ASSERT_NE(set->resolveSurface, nullptr);
    Device_SetRenderTarget(slot, 0);
    EXPECT_EQ(TargetBinding_State().depthStencilId, kDepthStencilIdDefault);
    const Vec4 projection = Constants_2DProjection();
    EXPECT_FLOAT_EQ(projection.z, -1.0f - 1.0f / 32.0f);
    const std::uint32_t copies = Calls(D3D9Call_StretchRect);
    Device_SetRenderTarget(0, 0);
    EXPECT_EQ(Calls(D3D9Call_StretchRect), copies + 1);
}

TEST_F(RenderTargetTest, SurfaceWrappersAndTheBinding)
{
    const std::uint32_t trackedBefore = DeviceObjectList_Count();
    SurfaceWrapper depth{};
    const std::uint32_t creates = Calls(D3D9Call_CreateDepthStencilSurface);
    EXPECT_EQ(DepthSurface_Create({64, 64, 0x200015, 0}, &depth), E_INVALIDARG);
    EXPECT_EQ(Calls(D3D9Call_CreateDepthStencilSurface), creates); // refused before the device
    ASSERT_EQ(DepthSurface_Create({64, 64, kSurfaceFormatDefault, 0}, &depth), S_OK);
    EXPECT_EQ(depth.format, Device_Globals().depthFormat);
    EXPECT_EQ(DepthSurface_Create({64, 64, kSurfaceFormatDefault, 0}, &depth), CO_E_ALREADYINITIALIZED);
    SurfaceWrapper colour{};
    EXPECT_EQ(ColorSurface_Create({64, 64, 0x1400035, 0}, &colour), E_INVALIDARG);
    ASSERT_EQ(ColorSurface_Create({64, 64, kSurfaceFormatDefault, 0}, &colour), S_OK);

    EXPECT_EQ(RenderTargets_SetCount(5), E_INVALIDARG);
    EXPECT_EQ(RenderTargets_SetCount(0), E_INVALIDARG);
    ASSERT_EQ(RenderTargets_SetCount(2), S_OK);
    EXPECT_EQ(RenderTargets_SetDepth(&depth), E_FAIL); // no colour 0 yet
    ASSERT_EQ(RenderTargets_SetColor(&colour, 1), S_OK);
    ASSERT_EQ(RenderTargets_SetColor(kSurfaceBackBuffer, 0), S_OK);
    EXPECT_EQ(RenderTargets_Binding().colour[1], nullptr); // target 0 clears the others
    ASSERT_EQ(RenderTargets_SetColor(&colour, 1), S_OK);
    EXPECT_EQ(RenderTargets_SetColor(&colour, 2), E_INVALIDARG);
    ASSERT_EQ(RenderTargets_SetDepth(&depth), S_OK);
    EXPECT_EQ(RenderTargets_Binding().width, 1280u);
    ASSERT_EQ(RenderTargets_Apply(), S_OK);
    IDirect3DSurface9* bound = nullptr;
    device->GetRenderTarget(1, &bound);
    EXPECT_EQ(bound, colour.surface);
    bound->Release();
    device->GetDepthStencilSurface(&bound);
    EXPECT_EQ(bound, depth.surface);
    bound->Release();
    Device_SetRenderTarget(0, 0);
    Device_Present();

    // Views: of a wrapper (one more reference), of the back buffer (none).
    SurfaceWrapper view{};
    const std::uint32_t refs = colour.surface->RefCount();
    ASSERT_EQ(SurfaceView_InitFromWrapper(&view, &colour), S_OK);
    EXPECT_EQ(colour.surface->RefCount(), refs + 1);
    EXPECT_EQ(view.trackingNode->kind, static_cast<std::uint32_t>(kDeviceObjectView));
    SurfaceView_Release(&view);
    EXPECT_EQ(colour.surface->RefCount(), refs);
    SurfaceWrapper back{};
    ASSERT_EQ(SurfaceView_InitFromWrapper(&back, kSurfaceBackBuffer), S_OK);
    EXPECT_EQ(back.surface, kSurfaceIsBackBuffer);
    IDirect3DSurface9* backBuffer = Device_Globals().backBuffer.surface;
    const std::uint32_t backRefs = backBuffer->RefCount();
    SurfaceView_Release(&back);
    EXPECT_EQ(backBuffer->RefCount(), backRefs);
    EXPECT_EQ(SurfaceView_InitFromWrapper(&view, &back), E_INVALIDARG); // empty source

    IDirect3DSurface9* s = nullptr;
    std::uint32_t w = 1;
    EXPECT_EQ(Surface_GetInfo(&view, &s, &w, nullptr, nullptr), CO_E_NOTINITIALIZED);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(Surface_GetInfo(&colour, &s, &w, nullptr, nullptr), S_OK);
    EXPECT_EQ(w, 64u);
    Surface_Release(&colour);
    Surface_Release(&depth);
    // Every wrapper, view and binding made here is gone from the device's list again.
    EXPECT_EQ(DeviceObjectList_Count(), trackedBefore);
}

} // namespace
