// Model preparation: the LOD ranges of character models ("HMSH") and how missing levels borrow, the
// LOD masks, attachment nodes and bullet and magazine meshes of weapon models ("MHUD"), the reflection
// slots, the texture remap and the part-mesh map, and the loader's hook. Models are laid out by hand:
// one node per mesh, named as the artists name them.
#include "render/chara/model_prepare.h"
#include "render/model/mesh_loader.h"
#include "render/model/render_model.h"
#include "render/name_table_cache.h"
#include "render/resource_kinds.h"
#include "resource/model_worker.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace model_prepare_test
{

// A built model as the preparation reads it: nodes with names, one mesh per named mesh node (first
// in the list), materials over named textures.
class FakeModel
{
public:
    FakeModel(std::uint32_t kind, const std::vector<std::string>& meshNames,
              const std::vector<std::string>& otherNodes = {}, const std::vector<std::string>& textures = {})
    {
        std::vector<std::string> all = meshNames;
        all.insert(all.end(), otherNodes.begin(), otherNodes.end());
        nodes_.resize(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            nodes_[i].parent = -1;
        std::vector<NameKey> keys(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            NameKey_FromString(all[i].c_str(), &keys[i]);
        std::vector<std::uint16_t> order(all.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint16_t>(i);
        std::sort(order.begin(), order.end(),
                  [&](std::uint16_t a, std::uint16_t b) { return NameKey_Less(keys[a], keys[b]); });
        std::vector<NameKey> sorted;
        for (const std::uint16_t i : order)
            sorted.push_back(keys[i]);
        index_ = order;
        names_ = NameTable_Intern(static_cast<std::uint32_t>(sorted.size()), sorted.data());
        meshes_.resize(meshNames.size());
        for (std::size_t i = 0; i < meshNames.size(); ++i)
            meshes_[i].node = static_cast<std::uint32_t>(i);
        for (const std::string& t : textures)
        {
            NameKey key;
            NameKey_FromString(t.c_str(), &key);
            textureNames_.push_back(key);
            textureIds_.push_back(100 + static_cast<std::int32_t>(textureIds_.size()));
        }
        materials_.resize(textures.empty() ? 0 : 1);
        for (RenderModelMaterial& m : materials_)
            for (std::uint16_t& slot : m.textureSlots)
                slot = 0x7FFF;
        model.kindCode = kind;
        model.nodes = nodes_.data();
        model.nodeCount = static_cast<std::uint16_t>(nodes_.size());
        model.nodeNames = names_;
        model.nodeNameCount = static_cast<std::uint16_t>(sorted.size());
        model.nodeIndexTable = index_.data();
        model.meshes = meshes_.data();
        model.meshCount = static_cast<std::uint16_t>(meshes_.size());
        model.textureNames = textureNames_.data();
        model.textureIds = textureIds_.data();
        model.textureCount = static_cast<std::uint16_t>(textureIds_.size());
        model.materials = materials_.data();
        model.materialCount = static_cast<std::uint16_t>(materials_.size());
    }
    ~FakeModel()
    {
        if (model.releaseHook != nullptr)
            model.releaseHook(&model);
        if (names_ != nullptr && --names_->refCount == 0)
        {
            NameTable_Unlink(names_);
            NameTable_Free(names_);
        }
    }
    FakeModel(const FakeModel&) = delete;
    FakeModel& operator=(const FakeModel&) = delete;

    void SetMeshWord(std::size_t mesh, std::uint32_t word) { meshes_[mesh].reserved = word; }
    RenderModelMaterial& Material() { return materials_[0]; }

    RenderModel model{};

private:
    std::vector<RenderModelNode> nodes_;
    std::vector<RenderModelMesh> meshes_;
    std::vector<std::uint16_t> index_;
    std::vector<NameKey> textureNames_;
    std::vector<std::int32_t> textureIds_;
    std::vector<RenderModelMaterial> materials_;
    NameTableNode* names_ = nullptr;
};

bool SameRanges(const MeshRange (&a)[kMeshRangeKinds], const MeshRange (&b)[kMeshRangeKinds])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

TEST(ModelPrepareHmsh, MeshesFallIntoTheirLevelAndRangeAndMissingLevelsBorrowTheSmallest)
{
    FakeModel m(kModelKindHmsh, {"m_body", "m__parts_arm", "m__sp_hair01", "m_head"});
    Model_Prepare(&m.model);
    ASSERT_EQ(m.model.preparedKind, kModelKindHmsh);
    const HmshArea& a = Model_KindData(&m.model)->hmsh;
    // Ranges are first..end over stored order: the plain range spans meshes 0..3 as "m_head" extends it.
    EXPECT_EQ(a.levels[1][kMeshRangePlain].first, 0);
    EXPECT_EQ(a.levels[1][kMeshRangePlain].end, 2);
    EXPECT_EQ(a.levels[1][kMeshRangeParts].first, 1);
    EXPECT_EQ(a.levels[1][kMeshRangeParts].end, 2);
    EXPECT_EQ(a.levels[1][kMeshRangeHair].first, 2);
    EXPECT_TRUE(SameRanges(a.levels[0], a.levels[1]));
    EXPECT_TRUE(SameRanges(a.levels[2], a.levels[1]));
    EXPECT_EQ(a.levels[3][kMeshRangePlain].first, kMeshRangeEmpty);
}

TEST(ModelPrepareHmsh, LargeOnlyAndUnprefixedModelsFillTheOtherLevelsAndNeverTheG)
{
    FakeModel large(kModelKindHmsh, {"l_body", "l_leg"});
    Model_Prepare(&large.model);
    const HmshArea& l = Model_KindData(&large.model)->hmsh;
    EXPECT_TRUE(SameRanges(l.levels[1], l.levels[0]));
    EXPECT_TRUE(SameRanges(l.levels[2], l.levels[0]));
    EXPECT_EQ(l.levels[0][kMeshRangePlain].end, 2);

    FakeModel plain(kModelKindHmsh, {"body", "xbody"});
    Model_Prepare(&plain.model);
    const HmshArea& p = Model_KindData(&plain.model)->hmsh;
    for (int level = 0; level < 3; ++level)
        EXPECT_TRUE(SameRanges(p.levels[level], p.unprefixed)) << level;
    EXPECT_EQ(p.unprefixed[kMeshRangePlain].first, 0);
    EXPECT_EQ(p.unprefixed[kMeshRangePlain].end, 2);
    EXPECT_EQ(p.levels[3][kMeshRangePlain].first, kMeshRangeEmpty);
}

struct MaskCase
{
    const char* name;
    std::vector<std::string> meshes;
    std::vector<std::uint32_t> masks;
};

class ModelPrepareMhudMasks : public testing::TestWithParam<MaskCase>
{
};

TEST_P(ModelPrepareMhudMasks, EachLetterGetsItsLevelPlusTheLevelsNobodyCovers)
{
    const MaskCase& c = GetParam();
    FakeModel m(kModelKindMhud, c.meshes);
    Model_Prepare(&m.model);
    ASSERT_EQ(m.model.preparedKind, kModelKindMhud);
    const ModelKindData* k = Model_KindData(&m.model);
    for (std::size_t i = 0; i < c.masks.size(); ++i)
        EXPECT_EQ(k->meshWords[i], c.masks[i]) << c.meshes[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelPrepareMhudMasks,
                         testing::Values(MaskCase{"high_and_medium", {"h_gun", "m_gun"}, {1, 2 | 4 | 8}},
                                         MaskCase{"high_only", {"h_gun", "h_grip"}, {15, 15}},
                                         MaskCase{"all_four", {"h_a", "m_a", "l_a", "g_a"}, {1, 2, 4, 8}},
                                         MaskCase{"medium_and_low", {"m_a", "l_a"}, {3, 4 | 8}},
                                         MaskCase{"low_only", {"l_a"}, {5 | 2 | 8}},
                                         MaskCase{"another_letter_never_drawn", {"h_a", "x_a"}, {15, 0}}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(ModelPrepareMhud, PositionMagazineAndAnimationNodesAreFoundByTheirNames)
{
    const char* const kinds[] = {"muzzle", "grip"};
    ModelPrepare_SetPositionKindNames(kinds, 2);
    FakeModel m(kModelKindMhud, {"h_gun"}, {"pos_grip2_n", "mag1_pos_muzzle0_n", "bullet3_pos_grip1_n", "oanim_n"});
    Model_Prepare(&m.model);
    const MhudArea& a = Model_KindData(&m.model)->mhud;
    EXPECT_EQ(a.positionNodes[2][1], 1);
    EXPECT_EQ(a.positionCounts[2], 1);
    EXPECT_EQ(a.positionCounts[0], 0);
    EXPECT_EQ(a.magazines[1].nodes[0][0], 2);
    EXPECT_EQ(a.magazines[1].counts[0], 1);
    EXPECT_EQ(a.bullets[3].nodes[1][1], 3);
    for (int n = 0; n < kMountSlots; ++n)
    {
        EXPECT_EQ(a.objectAnimationNode[n], 4);
        EXPECT_EQ(a.magazineAnimationNode[n], 0); // "manim_n" is missing
    }
    EXPECT_EQ(Model_FindPosNode(1, 2, &m.model, kPosNodeFormat, -1), 1);
    EXPECT_EQ(Model_FindPosNode(2, 2, &m.model, kPosNodeFormat, -1), 0); // no such kind
    // Without the table nothing is found.
    ModelPrepare_SetPositionKindNames(nullptr, 0);
    EXPECT_EQ(Model_FindPosNode(1, 2, &m.model, kPosNodeFormat, -1), 0);
}

TEST(ModelPrepareMhud, HighDetailMeshesTakeBulletAndMagazineSlotsMediumOnesOnlyFillEmptyOnes)
{
    FakeModel m(kModelKindMhud, {"m_bullet3_n", "h_bullet3_n", "m_bullet3_n_b", "m_mag1_n", "l_mag2_n"});
    Model_Prepare(&m.model);
    const MhudArea& a = Model_KindData(&m.model)->mhud;
    EXPECT_EQ(a.bulletMeshes[3], 1);
    EXPECT_EQ(a.magazineMeshes[1], 3);
    EXPECT_EQ(a.magazineMeshes[2], kMeshNone); // a low-detail mesh is not considered
    EXPECT_EQ(a.bulletMeshes[0], kMeshNone);
}

TEST(ModelPrepare, OtherKindsArePlainMeshesAndReflectionTexturesBecomeEnvironmentSlots)
{
    for (const std::uint32_t kind : {kModelKindRmsh, 0x41424344u, 0u})
    {
        FakeModel m(kind, {"h_a"}, {}, {"wall", "chara_ref01"});
        m.Material().textureSlots[6] = 1;
        m.Material().textureSlots[0] = 1; // only slot 6 is a reflection slot
        Model_Prepare(&m.model);
        EXPECT_EQ(m.model.preparedKind, kModelKindMesh);
        EXPECT_EQ(m.model.materials[0].textureSlots[6], kEnvironmentTexture | 2);
        EXPECT_EQ(m.model.materials[0].textureSlots[0], 1);
        EXPECT_NE(m.model.releaseHook, nullptr);
        // A second preparation changes nothing.
        Model_Prepare(&m.model);
        EXPECT_EQ(m.model.materials[0].textureSlots[6], kEnvironmentTexture | 2);
    }
    FakeModel plain(kModelKindMesh, {"h_a"}, {}, {"wall"});
    plain.Material().textureSlots[6] = 0;
    Model_Prepare(&plain.model);
    EXPECT_EQ(plain.model.materials[0].textureSlots[6], 0);
}

TEST(TextureRemap, SwapsOnlyWhenBothNamesAreTheModels)
{
    FakeModel m(kModelKindMesh, {"a"}, {}, {"skin", "skin_dirty", "eye"});
    TextureReplacement swaps[2]{};
    NameKey_FromString("skin", &swaps[0].a);
    NameKey_FromString("skin_dirty", &swaps[0].b);
    NameKey_FromString("eye", &swaps[1].a);
    NameKey_FromString("eye_red", &swaps[1].b);
    std::uint32_t* remap = TextureRemap_Build(&m.model, swaps, 2);
    ASSERT_NE(remap, nullptr);
    EXPECT_EQ(remap[0], 101u);
    EXPECT_EQ(remap[1], 101u);
    EXPECT_EQ(remap[2], 102u);
    TextureRemap_Release(&remap);
    EXPECT_EQ(remap, nullptr);
    FakeModel bare(kModelKindMesh, {"a"});
    EXPECT_EQ(TextureRemap_Build(&bare.model, swaps, 2), nullptr);
}

TEST(PartMeshMap, FindsTheFirstPartsMeshOfEachPairPerLevel)
{
    FakeModel m(kModelKindHmsh, {"l__parts_arm", "l__parts_arm2", "m__parts_arm", "m_body"});
    m.SetMeshWord(0, 0x03010000u); // part 3, piece 1
    m.SetMeshWord(1, 0x03020000u); // part 3, piece 2
    m.SetMeshWord(2, 0x03020000u);
    Model_Prepare(&m.model);
    const PartPiece pairs[3] = {{3, 2}, {3, 1}, {0xFF, 0xFF}};
    std::uint16_t* map = Model_MapPartMeshes(&m.model, pairs, 3);
    ASSERT_NE(map, nullptr);
    // Level 0 "l": meshes 0 and 1; level 1 "m": mesh 2; level 2 borrowed from "m"; level 3 empty.
    const std::uint16_t expected[12] = {1, 0, 0xFFFF, 2, 0xFFFF, 0xFFFF, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(map[i], expected[i]) << i;
    PartMeshMap_Release(&map);
    FakeModel weapon(kModelKindMhud, {"h_a"});
    Model_Prepare(&weapon.model);
    EXPECT_EQ(Model_MapPartMeshes(&weapon.model, pairs, 3), nullptr);
}

TEST(ModelPrepare, LodClassesAndTheLoaderHook)
{
    EXPECT_EQ(Mesh_LodClass("h_a"), 0);
    EXPECT_EQ(Mesh_LodClass("m"), 1);
    EXPECT_EQ(Mesh_LodClass("l_x"), 2);
    EXPECT_EQ(Mesh_LodClass("g_x"), 3);
    EXPECT_EQ(Mesh_LodClass("s_x"), -1);
    EXPECT_EQ(Mesh_LodClass(""), -1);
    EXPECT_EQ(Mesh_LodClass(nullptr), -1);
    Model_Prepare(nullptr);
    // Every model the loader hands out goes through the preparation.
    const ModelWorkerOps saved = ResourceLoader_ModelWorkerOps();
    MeshLoader_InstallModelWorker();
    const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
    ASSERT_NE(ops.modelPrepare, nullptr);
    FakeModel m(kModelKindHmsh, {"m_a"});
    ops.modelPrepare(&m.model);
    EXPECT_EQ(m.model.preparedKind, kModelKindHmsh);
    ResourceLoader_SetModelWorkerOps(&saved);
    ModelResource_SetRenderOps(ModelResourceRenderOps{});
}

} // namespace model_prepare_test
