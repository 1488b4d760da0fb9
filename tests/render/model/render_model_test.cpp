// Render model builds from GSGM images: group forms, bounds, default shader pairs, the node-name
// table, layout-only builds, device buffers and drawing, and damaged references.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "gsgm_writer.h"
#include "render/lifecycle_test_support.h"
#include "render/model/aligned_image.h"
#include "render/model/gpu_buffer.h"
#include "render/model/render_model.h"
#include "render/model/vertex_data.h"
#include "render/shader_effect.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"
#include "shader_blob_writer.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace rendertest
{
namespace
{

// An aligned image that builds its model.
struct ModelImage : AlignedImage
{
    using AlignedImage::AlignedImage;
    RenderModel* Create(std::uint32_t flags) { return RenderModel_Create(data, size, nullptr, flags, -1, 0); }
};

void RenderModelQuiet(const char*) {}

// One stream of float3 positions (plus a float3 normal and a texture set); groups given by their
// list and strip forms.
GsgmModel GroupsModel(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& forms)
{
    GsgmModel model = GsgmModel_Triangle();
    model.groups.clear();
    model.indices.clear();
    for (const auto& [list, strip] : forms)
    {
        GsgmGroup g{};
        g.listStart = static_cast<std::uint32_t>(model.indices.size());
        g.listCount = list;
        for (std::uint32_t i = 0; i < list; ++i)
            model.indices.push_back(static_cast<std::uint16_t>(i % 3));
        g.stripStart = static_cast<std::uint32_t>(model.indices.size());
        g.stripCount = strip;
        for (std::uint32_t i = 0; i < strip; ++i)
            model.indices.push_back(static_cast<std::uint16_t>(i % 3));
        model.groups.push_back(g);
    }
    model.materials[0].groupCount = static_cast<std::uint32_t>(forms.size());
    return model;
}

class RenderModelLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(Mem_InitHeaps()));
        previous_ = Diag_SetSink(&RenderModelQuiet);
    }
    void TearDown() override { Diag_SetSink(previous_); }
    DiagSink previous_ = nullptr;
};

TEST_F(RenderModelLayoutTest, GroupsTakeTheShorterFormUnlessAFlagForcesOne)
{
    struct Case
    {
        std::uint32_t flags;
        std::uint32_t list, strip;
        bool isStrip;
        std::uint32_t count;
    };
    const Case cases[] = {
        {0, 6, 5, true, 5},    {0, 6, 9, false, 6},   {0, 6, 6, true, 6}, // tie: strip
        {0x2, 6, 5, false, 6}, {0x4, 6, 5, false, 6}, {0x400, 6, 5, true, 8}, {0x400, 6, 4, true, 6},
    };
    for (const Case& c : cases)
    {
        ModelImage image(GsgmWriter_Build(GroupsModel({{c.list, c.strip}, {3, 3}}), {}));
        RenderModel* model = image.Create(c.flags | kRenderModelLayoutOnly);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(RenderModelGroup_IsStrip(model->groups[0]), c.isStrip) << c.flags << " " << c.list << "/" << c.strip;
        EXPECT_EQ(RenderModelGroup_IndexCount(model->groups[0]), c.count);
        EXPECT_EQ(model->groups[1].indexStart, c.count) << "groups follow each other";
        EXPECT_EQ(RenderResource_ReleaseObject(model), 0);
    }
}

TEST_F(RenderModelLayoutTest, RestartIndexWidensNoBound)
{
    GsgmModel model = GroupsModel({{4, 9}});
    model.indices[0] = 0xFFFF; // the list form: 0xFFFF, 1, 2, 0
    ModelImage image(GsgmWriter_Build(model, {}));
    RenderModel* built = image.Create(kRenderModelLayoutOnly | kRenderModelVertexBounds);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->groupBounds, nullptr);
    const GroupBounds& b = built->groupBounds[0];
    EXPECT_EQ(b.boxMin.x, 0.0f);
    EXPECT_EQ(b.boxMax.x, 1.0f);
    EXPECT_EQ(b.boxMax.y, 1.0f);
    EXPECT_NEAR(b.sphere.w, std::sqrt(0.5f), 1e-6f);
    RenderResource_ReleaseObject(built);
}

TEST_F(RenderModelLayoutTest, DamagedReferencesBuildNothing)
{
    const std::int32_t live = RenderModel_LiveCount();
    GsgmModel badStream = GsgmModel_Triangle();
    badStream.groups[0].stream = 1;
    GsgmModel badTexture = GsgmModel_Triangle();
    badTexture.materials[0].textures[0] = 5;
    GsgmModel badRange = GsgmModel_Triangle();
    badRange.groups[0].listCount = 7;
    GsgmModel badGroups = GsgmModel_Triangle();
    badGroups.materials[0].groupCount = 2;
    GsgmModel badPalette = GsgmModel_Triangle();
    badPalette.groups[0].paletteFlag = 1;
    badPalette.bonePalettes = {4, 0, 1};
    for (const GsgmModel* m : {&badStream, &badTexture, &badRange, &badGroups, &badPalette})
    {
        ModelImage image(GsgmWriter_Build(*m, {}));
        EXPECT_EQ(image.Create(kRenderModelLayoutOnly), nullptr);
    }
    EXPECT_EQ(RenderModel_LiveCount(), live);
}

class RenderModelDeviceTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetVertexFormat(VertexDecl_Shared(kVertexFormat2D));
        Device_SelectShaders(8192 << 16, 8192);
        Device_SetRenderTarget(0, 0);
        // The effect every model of the tests names, and the fallback of the "h_" family.
        const std::vector<std::uint8_t> blob = ShaderBlob_NamedEffect("h_o1x", "GSP3NVTX1");
        effect = Effect_FromBlob(blob.data(), blob.size());
        ASSERT_GE(effect, 0);
        Effect_Register(effect, "h_o1x");
        D3D9Host_ResetCounters(device);
        D3D9Host_SetCallLog(device, true);
        previous = Diag_SetSink(&RenderModelQuiet);
    }
    void TearDown() override
    {
        Diag_SetSink(previous);
        Effect_Release(effect);
        LifecycleTest::TearDown();
    }
    std::int32_t effect = -1;
    DiagSink previous = nullptr;
};

TEST_F(RenderModelDeviceTest, EffectsFallBackWithinTheirFamilyAndTexturesToWhite)
{
    GsgmModel model = GsgmModel_Triangle();
    model.effectNames = {"h_missing"};
    model.textureNames = {"no_such_texture"};
    ModelImage image(GsgmWriter_Build(model, {}));
    RenderModel* built = image.Create(0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->effectIds[0], effect) << "the h_ family falls back to h_o1x";
    EXPECT_EQ(built->textureIds[0], 3) << "a texture that cannot be read binds the white default";
    RenderResource_ReleaseObject(built);

    ModelImage flagged(GsgmWriter_Build(model, {}));
    built = flagged.Create(0x10);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->textureIds[0], 25) << "an absent file binds error_white under flag 0x10";
    RenderResource_ReleaseObject(built);

    model.effectNames = {"s_missing"};
    ModelImage other(GsgmWriter_Build(model, {}));
    EXPECT_EQ(other.Create(0), nullptr) << "no fallback outside the h_ family";
}

TEST_F(RenderModelDeviceTest, DefaultShaderPairFollowsTheNormalAndTheMaterialMode)
{
    struct Case
    {
        const char* layout;
        std::uint32_t mode;
        std::uint32_t pair;
    };
    const Case cases[] = {
        {"GSP3NsVTX1", 0, 0x2000200F}, {"GSP3NsVTX1", 1, 0x20002010}, {"GSP3NsVTX1", 2, 0x20002011},
        {"GSP3NVTX1", 0, 0x2007200A},  {"GSP3NVTX1", 1, 0x2007200B},  {"GSP3NVTX1", 2, 0x2007200A},
    };
    for (const Case& c : cases)
    {
        GsgmModel model = GsgmModel_Triangle();
        GsgmWriterStream& s = model.streams[0];
        const std::uint64_t from = s.code;
        VertexFormat_ParseName(c.layout, &s.code, 1);
        std::vector<std::uint8_t> converted(3 * VertexFormat_Stride(s.code));
        VertexData_Convert(converted.data(), s.code, s.vertices.data(), from, 3);
        s.vertices = converted;
        model.materials[0].flags = c.mode << 16;
        ModelImage image(GsgmWriter_Build(model, {}));
        RenderModel* built = image.Create(0);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->defaultShaderPair, c.pair) << c.layout << " mode " << c.mode;
        RenderResource_ReleaseObject(built);
    }
}

TEST_F(RenderModelDeviceTest, NodeNamesAreRequiredUnlessTheFlagDropsThem)
{
    GsgmModel model = GsgmModel_Triangle();
    model.nodeNames = {"chest", "root"};
    model.nodes.push_back(model.nodes[0]);
    model.nodes[0].words[2] = 1; // root's child is node 1
    model.nodes[0].words[6] = 1; // "root"
    model.nodes[1].words[6] = 0; // "chest"
    ModelImage image(GsgmWriter_Build(model, {}));
    RenderModel* built = image.Create(0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(RenderModel_FindNode(built, NameKey_Make("chest")), 1);
    EXPECT_EQ(RenderModel_FindNode(built, NameKey_Make("ROOT")), 0);
    EXPECT_EQ(RenderModel_FindNode(built, NameKey_Make("hand")), -1);
    EXPECT_EQ(built->nodes[1].parent, 0);
    EXPECT_EQ(built->nodes[0].parent, -1);
    RenderResource_ReleaseObject(built);

    model.nodeNames.clear();
    ModelImage nameless(GsgmWriter_Build(model, {}));
    EXPECT_EQ(nameless.Create(0), nullptr);
    ModelImage nameless2(GsgmWriter_Build(model, {}));
    RenderModel* without = nameless2.Create(kRenderModelNoNodeNames);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(RenderModel_FindNode(without, NameKey_Make("root")), -1);
    RenderResource_ReleaseObject(without);
}

TEST_F(RenderModelDeviceTest, LayoutOnlyTouchesNoDevice)
{
    ModelImage image(GsgmWriter_Build(GsgmModel_Triangle(), {.bigEndian = true}));
    const std::int32_t buffers = GpuBuffer_LiveCount();
    D3D9Host_ResetCounters(device);
    RenderModel* model = image.Create(kRenderModelLayoutOnly);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Calls(D3D9Call_CreateVertexBuffer), 0u);
    EXPECT_EQ(Calls(D3D9Call_CreateIndexBuffer), 0u);
    EXPECT_EQ(GpuBuffer_LiveCount(), buffers);
    EXPECT_EQ(model->vertexBuffers[0], nullptr);
    EXPECT_EQ(model->indexCount, 3u);
    RenderResource_ReleaseObject(model);
}

TEST_F(RenderModelDeviceTest, BuiltModelOwnsItsBuffersAndDrawsItsGroups)
{
    const char* obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3 4\nusemtl b\nf 1 3 4\n";
    GsgmModel model;
    std::string error;
    ASSERT_TRUE(GsgmModel_FromObj(obj, &model, &error)) << error;
    ModelImage image(GsgmWriter_Build(model, {.bigEndian = true}));
    const std::int32_t buffers = GpuBuffer_LiveCount();
    RenderModel* built = image.Create(0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(GpuBuffer_LiveCount(), buffers + 1);
    ASSERT_NE(built->indexBuffer, nullptr);
    EXPECT_EQ(built->vertexBuffers[0]->indexBuffer, built->indexBuffer);
    EXPECT_EQ(built->vertexBuffers[0]->vertexCount, 4u);
    EXPECT_GE(built->gpuMemory, 8192u);
    ASSERT_EQ(built->materialCount, 2);

    D3D9Host_ResetCounters(device);
    EXPECT_EQ(RenderModel_DrawGroups(built), S_OK);
    const auto draws = LoggedCalls(device, D3D9Call_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST)); // 6 list indices against a 9-index strip
    EXPECT_EQ(draws[0].c, 2u);
    EXPECT_EQ(draws[1].a, static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP)); // a single triangle: tie
    EXPECT_EQ(draws[1].b, 6u);
    EXPECT_EQ(RenderModel_AddRef(built), 2);
    EXPECT_EQ(RenderResource_ReleaseObject(built), 1);
    EXPECT_EQ(RenderResource_ReleaseObject(built), 0);
    EXPECT_EQ(GpuBuffer_LiveCount(), buffers);
}

TEST_F(RenderModelDeviceTest, MaterialsSortIntoBinsByKindAlphaAndRenderTexture)
{
    GsgmModel model = GsgmModel_Triangle();
    model.textureNames = {"white", "render_texture_512x512"};
    model.materials.resize(4, model.materials[0]);
    for (GsgmMaterial& m : model.materials)
        m.groupCount = 0;
    model.materials[0].groupCount = 1;
    model.materials[0].textures[0] = 1; // samples a render texture
    model.materials[1].bytes28[1] = 1;
    model.materials[1].flags = 0x8000000; // alpha-tested by flag
    model.materials[2].bytes28[0] = 10;   // alpha-tested by reference
    model.materials[3].bytes28[1] = 3;
    model.materials[3].flags = 0x4000000;
    struct Case
    {
        std::uint32_t flags;
        std::uint32_t bin[4];
    };
    const Case cases[] = {
        {0, {0, 3, 0, 14}},
        {kRenderModelBinsByAlphaTest, {0, 2, 1, 14}},
        {kRenderModelMarkRenderTextures, {8, 3, 0, 14}},
    };
    for (const Case& c : cases)
    {
        ModelImage image(GsgmWriter_Build(model, {}));
        RenderModel* built = image.Create(c.flags);
        ASSERT_NE(built, nullptr);
        ASSERT_NE(built->bins, nullptr);
        std::uint32_t placed = 0;
        for (std::uint32_t b = 0; b < kRenderModelBins; ++b)
        {
            const RenderModelMaterialBin& bin = built->bins[b];
            EXPECT_EQ(bin.shaderKind, b / 2 % 4);
            EXPECT_EQ(bin.flagBit, b / 8);
            for (std::uint32_t k = 0; k < bin.count; ++k)
            {
                EXPECT_EQ(c.bin[bin.materials[k]], b) << "flags " << c.flags << " material " << bin.materials[k];
                EXPECT_TRUE(k == 0 || bin.materials[k - 1] < bin.materials[k]) << "material order";
                ++placed;
            }
        }
        EXPECT_EQ(placed, 4u);
        RenderResource_ReleaseObject(built);
    }
}

TEST_F(RenderModelDeviceTest, BonesMeshExtrasAndBoneBoundsAreCopied)
{
    GsgmModel model = GsgmModel_Triangle();
    for (std::uint32_t i = 0; i < 4; ++i)
        model.nodes[0].words[28 + i] = i + 1;
    GsgmBoneMatrix moved{};
    for (int i = 0; i < 4; ++i)
        moved.m[5 * i] = 1.0f;
    moved.m[12] = 10.0f; // translation x
    model.bones = {moved, moved};
    model.bonePalettes = {1, 0};
    ModelImage image(GsgmWriter_Build(model, {.bigEndian = true}));
    RenderModel* built = image.Create(kRenderModelMeshExtras | kRenderModelBoneBounds);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->meshes[0].reserved, 1u) << "the node's extra word";
    ASSERT_NE(built->meshExtras, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(built->meshExtras[i], i + 1);
    ASSERT_NE(built->boneMatrices, nullptr);
    EXPECT_EQ(built->boneMatrices[1].m[12], 10.0f);
    EXPECT_EQ(built->bonePalettes[0], 1);
    ASSERT_NE(built->boneBounds, nullptr);
    // The stream names no bones: the group's mesh node (bone 0) moves every vertex.
    EXPECT_EQ(built->boneBounds[0].x, 10.0f);
    EXPECT_EQ(built->boneBounds[1].x, 11.0f);
    EXPECT_EQ(built->boneBounds[1].y, 1.0f);
    EXPECT_EQ(built->boneBounds[2].x, FLT_MAX) << "bone 1 holds no vertex";
    RenderResource_ReleaseObject(built);

    ModelImage plain(GsgmWriter_Build(GsgmModel_Triangle(), {}));
    built = plain.Create(kRenderModelBoneBounds);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->boneMatrices, nullptr);
    EXPECT_EQ(built->boneBounds, nullptr) << "no bones, no bone bounds";
    EXPECT_EQ(built->meshExtras, nullptr);
    RenderResource_ReleaseObject(built);
}

TEST_F(RenderModelDeviceTest, BoneBoundsFollowEachVertexsBonesThroughTheGroupPalette)
{
    GsgmModel model = GsgmModel_Triangle();
    GsgmWriterStream& s = model.streams[0];
    ASSERT_EQ(VertexFormat_ParseName("GSP3IVTX0", &s.code, 1), 1);
    ASSERT_EQ(VertexFormat_Stride(s.code), 16u);
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::uint8_t indices[3][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    s.vertices.assign(48, 0);
    for (int v = 0; v < 3; ++v)
    {
        std::memcpy(&s.vertices[16 * v], positions[v], 12);
        std::memcpy(&s.vertices[16 * v + 12], indices[v], 4);
    }
    GsgmBoneMatrix bone{};
    for (int i = 0; i < 4; ++i)
        bone.m[5 * i] = 1.0f;
    model.bones = {bone, bone};
    model.bones[0].m[12] = 10.0f;   // bone 0 moves along x
    model.bones[1].m[13] = 20.0f;   // bone 1 along y
    model.bonePalettes = {2, 1, 0}; // local 0 is bone 1, local 1 is bone 0
    model.groups[0].paletteFlag = 1;
    model.groups[0].paletteOffset = 0;
    ModelImage image(GsgmWriter_Build(model, {}));
    RenderModel* built = image.Create(kRenderModelBoneBounds);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->boneBounds, nullptr);
    const Vec4* b = built->boneBounds;
    // Bone 0 holds vertices 1 and 2 moved by (10, 0, 0); bone 1 vertices 0 and 2 moved by (0, 20, 0).
    EXPECT_EQ(b[0].x, 10.0f);
    EXPECT_EQ(b[0].y, 0.0f);
    EXPECT_EQ(b[1].x, 11.0f);
    EXPECT_EQ(b[1].y, 1.0f);
    EXPECT_EQ(b[2].x, 0.0f);
    EXPECT_EQ(b[2].y, 20.0f);
    EXPECT_EQ(b[3].x, 0.0f);
    EXPECT_EQ(b[3].y, 21.0f);
    RenderResource_ReleaseObject(built);
}

TEST_F(RenderModelDeviceTest, BuildAndRefreshKeepToTheBlocksLayout)
{
    GsgmModel model = GsgmModel_Triangle();
    ModelImage image(GsgmWriter_Build(model, {}));
    RenderModel* laid = image.Create(kRenderModelLayoutOnly | kRenderModelNoTextures);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->built, 0);
    EXPECT_EQ(RenderModel_Build(image.data, image.size, laid, nullptr, kRenderModelGroupBounds), E_INVALIDARG)
        << "other layout flags";
    ASSERT_EQ(RenderModel_Build(image.data, image.size, laid, nullptr, kRenderModelNoTextures), S_OK);
    EXPECT_NE(laid->built, 0);
    EXPECT_NE(laid->vertexBuffers[0], nullptr);
    EXPECT_EQ(laid->textureIds[0], 3) << "textures are left to their loader";
    EXPECT_EQ(RenderModel_Build(image.data, image.size, laid, nullptr, kRenderModelNoTextures), E_INVALIDARG)
        << "built once";

    // A new image of the same layout: the nodes move, the bindings stay.
    model.nodes[0].words[8] = 0x40000000; // translation x = 2
    ModelImage moved(GsgmWriter_Build(model, {.bigEndian = true}));
    const std::int32_t texture = laid->textureIds[0];
    const std::int32_t effectId = laid->effectIds[0];
    EXPECT_EQ(RenderModel_Refresh(moved.data, moved.size, laid, kRenderModelRebuild), S_OK);
    EXPECT_EQ(laid->nodes[0].translation.x, 2.0f);
    EXPECT_EQ(laid->textureIds[0], texture);
    EXPECT_EQ(laid->effectIds[0], effectId);
    model.nodes[0].words[8] = 0x40400000; // 3
    ModelImage full(GsgmWriter_Build(model, {}));
    EXPECT_EQ(RenderModel_Refresh(full.data, full.size, laid, 0), S_OK);
    EXPECT_EQ(laid->nodes[0].translation.x, 3.0f);
    EXPECT_EQ(laid->indexCount, 3u);
    EXPECT_EQ(laid->bins[0].count, 1);

    GsgmModel other = GsgmModel_Triangle();
    other.textureNames.push_back("more");
    ModelImage different(GsgmWriter_Build(other, {}));
    EXPECT_EQ(RenderModel_Refresh(different.data, different.size, laid, 0), E_INVALIDARG);
    EXPECT_EQ(RenderResource_ReleaseObject(laid), 0);
}

} // namespace
} // namespace rendertest
