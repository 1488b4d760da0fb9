// Render model materials at draw time: what the build keeps of each version's material data, the
// material binding's device state, coordinate animation results and their uploads, group draws with a
// bone palette or a node matrix, and the node and skinning palettes.
#include "core/diagnostics.h"
#include "core/half_float.h"
#include "gsgm_writer.h"
#include "render/device/render_state_cache.h"
#include "render/lifecycle_test_support.h"
#include "render/model/aligned_image.h"
#include "render/model/render_model.h"
#include "render/model/render_model_draw.h"
#include "render/scene_passes.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "shader_blob_writer.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace rendertest
{
namespace
{

void DrawTestQuiet(const char*) {}

void SetHalves(std::uint16_t* out, std::initializer_list<float> values)
{
    for (float v : values)
        *out++ = FloatToHalf(v);
}

class RenderModelDrawTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetRenderTarget(0, 0); // in a scene, so that draws reach the device
        previous = Diag_SetSink(&DrawTestQuiet);
        for (const char* name : {"h_o1x", "s_bx", "t_mx", "r_ax"})
        {
            const std::vector<std::uint8_t> blob = ShaderBlob_NamedEffect(name, "GSP3NVTX1");
            const std::int32_t id = Effect_FromBlob(blob.data(), blob.size());
            ASSERT_GE(id, 0) << name;
            Effect_Register(id, name);
            effects.push_back(id);
        }
        Constants_ResetTime();
    }
    void TearDown() override
    {
        for (RenderModel* m : models)
            RenderResource_ReleaseObject(m);
        for (std::int32_t id : effects)
            Effect_Release(id);
        Diag_SetSink(previous);
        LifecycleTest::TearDown();
    }
    RenderModel* Build(const GsgmModel& model, std::uint32_t version, std::uint32_t flags = 0)
    {
        images.push_back(std::make_unique<AlignedImage>(GsgmWriter_Build(model, {.version = version})));
        RenderModel* built = RenderModel_Create(images.back()->data, images.back()->size, nullptr, flags, -1, 0);
        EXPECT_NE(built, nullptr);
        if (built != nullptr)
            models.push_back(built);
        return built;
    }
    // A triangle model whose material carries section G (and H) records.
    static GsgmModel Animated()
    {
        GsgmModel model = GsgmModel_Triangle();
        model.sectionG.resize(1);
        model.sectionH.resize(1);
        std::memset(model.sectionG.data(), 0, sizeof(GsgmMaterialExtra));
        std::memset(model.sectionH.data(), 0, sizeof(GsgmMaterialExtraH));
        return model;
    }
    std::vector<D3D9LoggedCall> Log(D3D9Call call) { return LoggedCalls(device, call); }
    int Uploads(std::uint32_t reg)
    {
        int n = 0;
        for (const D3D9LoggedCall& c : Log(D3D9Call_SetVertexShaderConstantF))
            n += c.a == reg ? 1 : 0;
        return n;
    }

    std::vector<std::int32_t> effects;
    std::vector<std::unique_ptr<AlignedImage>> images;
    std::vector<RenderModel*> models;
    DiagSink previous = nullptr;
};

TEST_F(RenderModelDrawTest, OlderImagesTakeAlphaTestAndShaderKindFromTheEffectName)
{
    struct Case
    {
        const char* effect;
        std::uint32_t alpha;
        std::uint8_t kind;
        std::uint32_t mode; // set by the fix-up from the name
    };
    const Case cases[] = {{"s_bx", 64, 1, 1}, {"r_ax", 0, 2, 0}, {"t_mx", 0, 3, 2}, {"h_o1x", 0, 0, 0}};
    for (const Case& c : cases)
    {
        GsgmModel model = GsgmModel_Triangle();
        model.effectNames = {c.effect};
        model.materials[0].flags = 0x3F;
        model.materials[0].bytes28[0] = 9;
        RenderModel* built = Build(model, 0x10008);
        ASSERT_NE(built, nullptr);
        const RenderModelMaterial& m = built->materials[0];
        EXPECT_EQ(m.alphaReference, c.alpha) << c.effect;
        EXPECT_EQ(m.shaderKind, c.kind) << c.effect;
        EXPECT_EQ(m.flags & 0x3Fu, 0u) << "no channel flags before they existed";
        EXPECT_EQ(m.flags >> 16 & 3, c.mode) << c.effect;
        EXPECT_EQ(built->defaultShaderPair, c.mode == 1 ? kShaderPairDefaultMode1 : kShaderPairDefault) << c.effect;
        EXPECT_EQ(m.reservedWords[0], -1);
    }
}

TEST_F(RenderModelDrawTest, ChannelsPulsesAndExtrasFollowTheirSections)
{
    GsgmModel model = Animated();
    GsgmMaterial& mat = model.materials[0];
    mat.flags = 0x1 | 0x8 << 1 | 0x8 | 0x40 | 0x100; // channel 0 frames (1 x 1), 1 frames, 0 scroll, pulses
    mat.bytes28[2] = 32;
    std::uint16_t* g = model.sectionG[0].values;
    g[0] = 1, g[1] = 1;                                                   // channel 0: one cell
    g[8] = 4, g[9] = 2, g[10] = 1, g[11] = 6;                             // channel 1: 4 x 2 cells, frames 1..6
    g[12] = FloatToHalf(2.0f);                                            //            two frames a second
    SetHalves(g + 16, {0.5f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}); // channel 2: scroll with u wobble
    SetHalves(g + 24, {2.0f, 1.0f, 0.25f, 0.0f});                         // pulse A
    SetHalves(model.sectionH[0].values, {0.0f, 1.0f, 0.5f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f});
    RenderModel* built = Build(model, 0x30000);
    ASSERT_NE(built, nullptr);
    const RenderModelMaterial& m = built->materials[0];
    EXPECT_EQ(m.flags & 0x3Fu, 0x1u | 0x10u) << "a one-cell sheet is switched off";
    const float frames[8] = {0.25f, 0.5f, 6.0f, 1.0f, 4.0f, 0.25f, 2.0f, FLT_MAX};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(m.channels[1][i], frames[i]) << i;
    EXPECT_FLOAT_EQ(m.channels[2][2], 0.25f);
    EXPECT_EQ(m.modeBits, 0x10u | 0x40u | 0x100u) << "u wobble of channel 2, pulse A, extras; pulse B has no amplitude";
    EXPECT_FLOAT_EQ(m.extra[0], 3.0f);
    EXPECT_FLOAT_EQ(m.depthOffset, 1.0f);
    EXPECT_EQ(m.secondByte, 32);
}

TEST_F(RenderModelDrawTest, CoordinateAnimationResultsAndTheirUploads)
{
    GsgmModel model = Animated();
    model.materials.push_back(model.materials[0]);
    model.materials[1].groupCount = 0;
    model.materials[1].firstGroup = 1;
    for (GsgmMaterial& mat : model.materials)
        mat.flags = 0x1 | 0x10 | 0x40; // channel 0 scrolls, channel 1 steps frames, pulse A
    model.sectionG.push_back(model.sectionG[0]);
    model.sectionH.push_back(model.sectionH[0]);
    for (GsgmMaterialExtra& g : model.sectionG)
    {
        SetHalves(g.values, {0.25f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f});
        g.values[8] = 4, g.values[9] = 2, g.values[10] = 1, g.values[11] = 6;
        g.values[12] = FloatToHalf(2.0f);
        SetHalves(g.values + 24, {2.0f, 1.0f, 0.25f, 0.0f});
    }
    RenderModel* built = Build(model, 0x30000);
    ASSERT_NE(built, nullptr);

    Constants_AdvanceTime(3.0f);
    StartCallLog(device);
    float r[8];
    Material_UpdateUVAnimation(built, 0, r);
    EXPECT_FLOAT_EQ(r[0], 0.75f) << "0.25 x 3";
    EXPECT_FLOAT_EQ(r[1], 0.5f) << "the fraction of 0.5 x 3";
    EXPECT_FLOAT_EQ(r[2], 0.25f) << "frame 6 mod 6 + 1 = 1: column 1";
    EXPECT_FLOAT_EQ(r[3], 0.0f);
    EXPECT_FLOAT_EQ(r[4], 0.0f) << "channel 2 is off";
    EXPECT_NEAR(r[6], 1.0f, 1e-4f) << "sin(2 pi x 0.75) = -1: the bias";
    EXPECT_FLOAT_EQ(r[7], 1.0f) << "no pulse B";
    EXPECT_EQ(Uploads(68), 1);
    Material_UpdateUVAnimation(built, 1, r);
    EXPECT_EQ(Uploads(68), 1) << "the same parameters upload once";

    Constants_AdvanceTime(-1.4f); // t = 1.6: frame 3 mod 6 + 1 = 4
    Material_UpdateUVAnimation(built, 0, r);
    EXPECT_FLOAT_EQ(r[2], 0.0f);
    EXPECT_FLOAT_EQ(r[3], 0.5f) << "frame 4 of a four-column sheet is on the second row";
    EXPECT_EQ(Uploads(68), 2);
    float none[8];
    built->materials[1].flags = 0;
    Material_UpdateUVAnimation(built, 1, none);
    const float expected[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(std::memcmp(none, expected, sizeof none), 0);
}

TEST_F(RenderModelDrawTest, BindingSetsShadersAlphaTestTexturesAndConstantsOnlyOnChange)
{
    GsgmModel model = Animated();
    model.materials[0].bytes28[0] = 100;
    model.materials[0].textures[8] = 0x3F800000; // constant vector 0 = (1, 0, 0, 0)
    model.sectionG[0].words[0] = 0x40000000;     // vector 4 = (2, 0, 0, 0): non-neutral multipliers
    RenderModel* built = Build(model, 0x30000);
    ASSERT_NE(built, nullptr);
    StartCallLog(device);
    ASSERT_EQ(Material_Bind(built, 0), S_OK);
    const std::int32_t id = built->effectIds[0];
    EXPECT_EQ(Device_SelectedShaderEntry(), static_cast<std::uint32_t>(id & 0x7FFF));
    EXPECT_EQ(Device_SelectedResource(), static_cast<std::uint32_t>(id) >> 16);
    EXPECT_EQ(Device_CurrentVertexFormat(), VertexShader_DeclOf(id & 0x7FFF));
    EXPECT_EQ(BucketStateApply_Rows().alphaTest, 1);
    EXPECT_EQ(BucketStateApply_Rows().alphaRef, 100);
    EXPECT_EQ(PixelStageBoundId[0], built->textureIds[0]);
    EXPECT_NE(ModelDraw_Flags() & kModelDrawColourMultipliers, 0u);
    EXPECT_EQ(Uploads(32), 1) << "colour record";
    EXPECT_EQ(Uploads(36), 1) << "material vectors 0-3";
    Vec4 v{};
    device->GetVertexShaderConstantF(36, &v.x, 1);
    EXPECT_EQ(v.x, 1.0f);

    StartCallLog(device);
    ASSERT_EQ(Material_Bind(built, 0), S_OK);
    EXPECT_EQ(Uploads(32), 0);
    EXPECT_EQ(Uploads(36), 0);
    EXPECT_EQ(Uploads(68), 0);
    EXPECT_EQ(Log(D3D9Call_SetTexture).size(), 0u);
    EXPECT_EQ(Material_Bind(built, 1), E_FAIL);
}

TEST_F(RenderModelDrawTest, GroupsDrawWithTheirBonesOrTheirNodesMatrix)
{
    GsgmModel model = GsgmModel_Triangle();
    model.groups.push_back(model.groups[0]);
    model.materials[0].groupCount = 2;
    model.groups[1].paletteFlag = 1;
    model.groups[1].paletteOffset = 0;
    model.bonePalettes = {2, 0, 0};
    RenderModel* built = Build(model, 0x30000);
    ASSERT_NE(built, nullptr);
    Mat44 palette[1];
    Mat44_SetIdentity(&palette[0]);
    palette[0].r[3] = Vec4{5.0f, 6.0f, 7.0f, 1.0f};
    StartCallLog(device);
    EXPECT_EQ(Material_DrawBound(built, 0, palette, 1), S_OK);
    const auto uploads = Log(D3D9Call_SetVertexShaderConstantF);
    bool world = false, bones = false;
    for (const D3D9LoggedCall& c : uploads)
    {
        world = world || (c.a == 104 && c.b == 4);
        bones = bones || (c.a == 104 && c.b == 6);
    }
    EXPECT_TRUE(world) << "the group without a palette draws with its node's matrix";
    EXPECT_TRUE(bones) << "two bones, three registers each";
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitive).size(), 2u);
    EXPECT_EQ(Frame().primitives, 2u) << "both groups reached the device";

    built->bonePalettes[1] = 3; // past the one-node palette
    StartCallLog(device);
    EXPECT_EQ(Material_DrawBound(built, 0, palette, 1), E_FAIL);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitive).size(), 1u) << "the damaged group is not drawn";
}

TEST_F(RenderModelDrawTest, NodeMatricesFollowTheStackAndSkinPaletteTransposes)
{
    GsgmModel model = GsgmModel_Triangle();
    GsgmNode child = model.nodes[0];
    GsgmNode sibling = model.nodes[0];
    model.nodes[0].words[5] = 1; // push
    const float root[8] = {1, 2, 3, 0, 0, 0, 0, 1};
    std::memcpy(&model.nodes[0].words[8], root, sizeof root);
    const float s = std::sqrt(0.5f);
    const float turned[8] = {1, 0, 0, 0, 0, 0, s, s}; // a quarter turn about z
    std::memcpy(&child.words[8], turned, sizeof turned);
    child.words[5] = 2; // pop
    const float plain[8] = {0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(&sibling.words[8], plain, sizeof plain);
    model.nodes.push_back(child);
    model.nodes.push_back(sibling);
    RenderModel* built = Build(model, 0x30000, kRenderModelNoNodeNames);
    ASSERT_NE(built, nullptr);
    Mat44* p = RenderModel_ComputeNodeMatrices(built);
    EXPECT_FLOAT_EQ(p[0].r[3].x, 1.0f);
    EXPECT_NEAR(p[1].r[3].x, 2.0f, 1e-6f) << "the child moves in its parent's frame";
    EXPECT_NEAR(p[1].r[3].y, 2.0f, 1e-6f);
    EXPECT_NEAR(p[1].r[0].y, 1.0f, 1e-6f) << "x turns into y";
    EXPECT_NEAR(p[2].r[3].x, 0.0f, 1e-6f) << "the pop restores what the root pushed before its own step";
    EXPECT_NEAR(p[2].r[3].z, 1.0f, 1e-6f);

    RenderModel_ComputeSkinPalette(built, nullptr, 0);
    EXPECT_NEAR(p[1].r[0].w, 2.0f, 1e-6f) << "three transposed rows: the translation in w";
    EXPECT_NEAR(p[1].r[1].w, 2.0f, 1e-6f);
    EXPECT_NEAR(p[1].r[1].x, 1.0f, 1e-6f);
}

} // namespace
} // namespace rendertest
