// The render-state, sampler-state and texture-stage caches, the state blocks and texture binding.
#include "render/render_test_support.h"

using namespace rendertest;

namespace
{

class StateCacheTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Device_FlushStates();
        EndFrame();
    }
};

TEST_F(StateCacheTest, DirtyExactlyWhenRequestedDiffersFromCurrent)
{
    RenderState_SetBlendBlock(0);
    Device_FlushStates();
    EXPECT_FALSE(RenderState_IsDirty(D3DRS_SRCBLEND));
    RenderState_SetBlendBlock(1);
    EXPECT_TRUE(RenderState_IsDirty(D3DRS_ALPHABLENDENABLE));
    EXPECT_TRUE(RenderState_IsDirty(D3DRS_SRCBLEND));
    EXPECT_FALSE(RenderState_IsDirty(D3DRS_BLENDOP)); // add in both rows
    RenderState_SetBlendBlock(0);                     // back to the current row: the change is cancelled
    EXPECT_FALSE(RenderState_IsDirty(D3DRS_ALPHABLENDENABLE));
    EXPECT_FALSE(RenderState_IsDirty(D3DRS_SRCBLEND));
    const std::uint32_t before = Calls(D3D9Call_SetRenderState);
    Device_FlushStates();
    EXPECT_EQ(Calls(D3D9Call_SetRenderState), before);
}

TEST_F(StateCacheTest, FlushSendsEachDifferenceOnceInIncreasingOrder)
{
    D3D9Host_SetCallLog(device, true);
    RenderState_SetDepthBlock(5); // test on, write off, greater-equal
    SamplerState_Set(D3DSAMP_ADDRESSU, 3, D3DTADDRESS_CLAMP);
    TextureStageState_Set(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Device_FlushStates();
    Device_FlushStates();
    std::vector<D3D9LoggedCall> log = D3D9Host_CallLog(device);
    D3D9Host_SetCallLog(device, false);
    std::vector<std::uint32_t> renderStates;
    int samplerCalls = 0;
    int stageCalls = 0;
    for (const D3D9LoggedCall& c : log)
    {
        if (c.call == D3D9Call_SetRenderState)
            renderStates.push_back(c.a);
        samplerCalls += c.call == D3D9Call_SetSamplerState;
        stageCalls += c.call == D3D9Call_SetTextureStageState;
    }
    // ZENABLE was already on: only the write enable and the function change.
    EXPECT_EQ(renderStates, (std::vector<std::uint32_t>{D3DRS_ZWRITEENABLE, D3DRS_ZFUNC}));
    EXPECT_EQ(samplerCalls, 1);
    EXPECT_EQ(stageCalls, 1);
    std::uint32_t value = 0;
    device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
}

TEST_F(StateCacheTest, BlockTablesWriteTheirRows)
{
    struct Case
    {
        int row;
        std::uint32_t enable, op, src, dst, srcAlpha, dstAlpha;
    } blends[] = {
        {2, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {5, 1, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {9, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
        {11, 1, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE},
    };
    for (const Case& c : blends)
    {
        RenderState_SetBlendBlock(c.row);
        EXPECT_EQ(RenderState_Requested(D3DRS_ALPHABLENDENABLE), c.enable) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_BLENDOPALPHA), c.op) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_SRCBLEND), c.src) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_DESTBLEND), c.dst) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_SRCBLENDALPHA), c.srcAlpha) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_DESTBLENDALPHA), c.dstAlpha) << c.row;
    }
    struct DepthCase
    {
        int row;
        std::uint32_t test, write, function;
    } depths[] = {{0, 1, 1, D3DCMP_LESSEQUAL},
                  {3, 0, 0, D3DCMP_LESSEQUAL},
                  {7, 1, 0, D3DCMP_GREATER},
                  {10, 1, 1, D3DCMP_NEVER},
                  {13, 1, 0, D3DCMP_EQUAL}};
    for (const DepthCase& c : depths)
    {
        RenderState_SetDepthBlock(c.row);
        EXPECT_EQ(RenderState_Requested(D3DRS_ZENABLE), c.test) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_ZWRITEENABLE), c.write) << c.row;
        EXPECT_EQ(RenderState_Requested(D3DRS_ZFUNC), c.function) << c.row;
    }
}

TEST_F(StateCacheTest, AlphaTestRowZeroLeavesFunctionAndReferenceAlone)
{
    RenderState_SetBlock(1, 0x40);
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHAFUNC), static_cast<std::uint32_t>(D3DCMP_GREATER));
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHAREF), 0x40u);
    Device_FlushStates();
    RenderState_SetBlock(0, 0x99);
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHAREF), 0x40u);
    EXPECT_FALSE(RenderState_IsDirty(D3DRS_ALPHAFUNC));
}

TEST_F(StateCacheTest, StencilOneAndTwoSided)
{
    RenderState_SetStencil(-1, D3DCMP_EQUAL, 7);
    EXPECT_EQ(RenderState_Requested(D3DRS_TWOSIDEDSTENCILMODE), 0u);
    EXPECT_EQ(RenderState_Requested(D3DRS_STENCILENABLE), 1u);
    EXPECT_EQ(RenderState_Requested(D3DRS_STENCILFUNC), static_cast<std::uint32_t>(D3DCMP_EQUAL));
    EXPECT_EQ(RenderState_Requested(D3DRS_STENCILREF), 7u);
    RenderState_SetStencil(D3DCMP_LESS, D3DCMP_GREATER, 3);
    EXPECT_EQ(RenderState_Requested(D3DRS_TWOSIDEDSTENCILMODE), 1u);
    EXPECT_EQ(RenderState_Requested(D3DRS_CCW_STENCILFUNC), static_cast<std::uint32_t>(D3DCMP_LESS));
    EXPECT_EQ(RenderState_Requested(D3DRS_STENCILFUNC), static_cast<std::uint32_t>(D3DCMP_GREATER));
    RenderState_SetStencil(D3DCMP_LESS, -1, 0);
    EXPECT_EQ(RenderState_Requested(D3DRS_STENCILENABLE), 0u);
    EXPECT_EQ(RenderState_Requested(D3DRS_TWOSIDEDSTENCILMODE), 1u); // left as it was
}

TEST_F(StateCacheTest, MirroredCullingSwapsTheFirstTwoEntriesAndForcesTheNextRow)
{
    BucketStateApply_Cull(0);
    EXPECT_EQ(RenderState_Requested(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_CW));
    RenderState_SetMirroredCulling(true);
    EXPECT_EQ(BucketStateApply_Rows().cull, -1);
    BucketStateApply_Cull(0);
    EXPECT_EQ(RenderState_Requested(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_CCW));
    RenderState_SetCullMode(1);
    EXPECT_EQ(RenderState_Requested(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_CW));
    RenderState_SetMirroredCulling(false);
    RenderState_SetCullMode(2);
    EXPECT_EQ(RenderState_Requested(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_NONE));
}

TEST_F(StateCacheTest, AfterInvalidationEveryRequestedValueIsSentOnce)
{
    RenderState_SetBlendBlock(4);
    Device_FlushStates();
    RenderStates_InvalidateAll();
    int requested = 0;
    for (std::uint32_t s = 0; s < kRenderStateEntries; ++s)
        requested += RenderState_Requested(s) != kStateSentinel;
    int samplers = 0;
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
        for (std::uint32_t t = 1; t < kSamplerStateTypes; ++t)
            samplers += SamplerState_Requested(t, stage) != kStateSentinel;
    const std::uint32_t renderBefore = Calls(D3D9Call_SetRenderState);
    const std::uint32_t samplerBefore = Calls(D3D9Call_SetSamplerState);
    Device_FlushStates();
    Device_FlushStates();
    EXPECT_GT(requested, 40);
    EXPECT_EQ(Calls(D3D9Call_SetRenderState) - renderBefore, static_cast<std::uint32_t>(requested));
    EXPECT_EQ(Calls(D3D9Call_SetSamplerState) - samplerBefore, static_cast<std::uint32_t>(samplers));
}

TEST_F(StateCacheTest, BindingTheSameTextureTwiceSetsTheTextureTwiceButNoSamplerState)
{
    TextureRecord* record = TextureSlot_Record(0);
    ASSERT_NE(record, nullptr);
    record->texture.sampler = {D3DTEXF_POINT, 0x11, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, 0};
    const std::uint32_t texturesBefore = Calls(D3D9Call_SetTexture);
    RenderState_SetIndexed(&record->texture, 2, kPixelSamplerCode);
    EXPECT_TRUE(SamplerState_IsDirty(D3DSAMP_MAGFILTER, 2));
    EXPECT_TRUE(SamplerState_IsDirty(D3DSAMP_ADDRESSU, 2));
    EXPECT_TRUE(SamplerState_IsDirty(D3DSAMP_ADDRESSW, 2));
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_MIPMAPLODBIAS, 2)); // stored, never requested here
    Device_FlushStates();
    const std::uint32_t samplersBefore = Calls(D3D9Call_SetSamplerState);
    RenderState_SetIndexed(&record->texture, 2, kPixelSamplerCode);
    Device_FlushStates();
    EXPECT_EQ(Calls(D3D9Call_SetTexture) - texturesBefore, 2u);
    EXPECT_EQ(Calls(D3D9Call_SetSamplerState), samplersBefore);
}

TEST_F(StateCacheTest, AnisotropicStagesOverrideTheTextureFilter)
{
    TextureRecord* record = TextureSlot_Record(0);
    record->texture.sampler = {D3DTEXF_POINT, 0x01, 0x3F00, 1, 1, 3, 0};
    StageAnisotropyLevel[6] = 2;
    RenderState_SetIndexed(&record->texture, 6, kPixelSamplerCode);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MINFILTER, 6), static_cast<std::uint32_t>(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MIPFILTER, 6), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    EXPECT_EQ(SamplerShadow_Get(6).desc.lodBias, 0);
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_MIPMAPLODBIAS, 6));
    StageAnisotropyLevel[6] = 1;
}

TEST_F(StateCacheTest, VertexStagesSetTheirSamplerStatesDirectly)
{
    TextureRecord* record = TextureSlot_Record(0);
    record->texture.sampler.lodBias = 0x3F80; // 1.0
    record->texture.sampler.addressU = D3DTADDRESS_CLAMP;
    D3D9Host_SetCallLog(device, true);
    RenderState_SetIndexed(&record->texture, 1, 0);
    std::vector<D3D9LoggedCall> log = D3D9Host_CallLog(device);
    D3D9Host_SetCallLog(device, false);
    int samplerCalls = 0;
    for (const D3D9LoggedCall& c : log)
        if (c.call == D3D9Call_SetSamplerState)
        {
            EXPECT_EQ(c.a, D3DVERTEXTEXTURESAMPLER0 + 1);
            ++samplerCalls;
        }
    EXPECT_EQ(samplerCalls, 3);
    std::uint32_t bias = 0;
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0 + 1, D3DSAMP_MIPMAPLODBIAS, &bias);
    EXPECT_EQ(bias, 0x3F800000u);
}

TEST_F(StateCacheTest, FrameDefaultsResetTheBlocksAndTheApplierRows)
{
    RenderState_SetBlendBlock(3);
    RenderState_Set(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    BucketStateApply_Depth(7);
    RenderStates_ResetFrameDefaults();
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(RenderState_Requested(D3DRS_FILLMODE), static_cast<std::uint32_t>(D3DFILL_SOLID));
    EXPECT_EQ(RenderState_Requested(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(BucketStateApply_Rows().depth, 0);
    EXPECT_EQ(BucketStateApply_Rows().fillMode, static_cast<std::int32_t>(D3DFILL_SOLID));
}

TEST_F(StateCacheTest, FrameBindingsPutTheWhiteTextureOnEveryPixelStage)
{
    PixelStageBoundId[4] = 77;
    StageAnisotropyLevel[4] = 8;
    SamplerShadow_Get(4).maxAnisotropy = 8;
    Stages_ResetFrameBindings();
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        EXPECT_EQ(PixelStageBoundId[stage], 0);
        IDirect3DBaseTexture9* bound = nullptr;
        device->GetTexture(stage, &bound);
        EXPECT_EQ(bound, TextureSlot_Object(0)->texture);
        if (bound != nullptr)
            bound->Release();
    }
    EXPECT_EQ(StageAnisotropyLevel[4], 1u);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MAXANISOTROPY, 4), 1u);
}

TEST_F(StateCacheTest, LodBiasIsRequestedOnlyWhenItsHighHalfChanges)
{
    Sampler_SetLodBias(3, 1.0f);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MIPMAPLODBIAS, 3), 0x3F800000u);
    Device_FlushStates();
    Sampler_SetLodBias(3, 1.0000001f); // differs in the low half only
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_MIPMAPLODBIAS, 3));
}

} // namespace
