// GSGM model fix-up: byte order, pointers, version upgrades and the refusal of damaged images.
#include "core/diagnostics.h"
#include "gsgm_writer.h"
#include "render/model/gsgm.h"
#include "render/vertex_format.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace
{

// A 16-byte aligned copy of an image, as the loader hands it over.
class GsgmTestImage
{
public:
    explicit GsgmTestImage(const std::vector<std::uint8_t>& bytes) : size_(static_cast<std::uint32_t>(bytes.size()))
    {
        data_ = static_cast<std::uint8_t*>(::operator new[](bytes.size() + 16, std::align_val_t{16}));
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GsgmTestImage() { ::operator delete[](data_, std::align_val_t{16}); }
    GsgmTestImage(const GsgmTestImage&) = delete;
    GsgmTestImage& operator=(const GsgmTestImage&) = delete;

    std::uint8_t* data() { return data_; }
    std::uint32_t size() const { return size_; }
    std::vector<std::uint8_t> Bytes() const { return {data_, data_ + size_}; }
    GsgmHeader* model() { return reinterpret_cast<GsgmHeader*>(data_); }
    HRESULT Fixup() { return Gsgm_Fixup(data_, size_); }

private:
    std::uint8_t* data_;
    std::uint32_t size_;
};

void GsgmTestQuiet(const char*) {}

class GsgmFixupTest : public ::testing::Test
{
protected:
    void SetUp() override { previous_ = Diag_SetSink(&GsgmTestQuiet); }
    void TearDown() override { Diag_SetSink(previous_); }
    DiagSink previous_ = nullptr;
};

// Every section filled, so a wrong swap or pointer anywhere shows as a difference.
GsgmModel FullModel()
{
    GsgmModel model = GsgmModel_Triangle();
    model.nodes[0].words[20] = 0x01020304u;
    model.meshes[0].words[3] = 2;
    model.groups[0].paletteOffset = 1;
    model.materials[0].flags = 0x00010000u;
    std::memcpy(model.materials[0].bytes28, "\x40\x01\x02\x03", 4);
    model.colours[0].colours[2] = 0x11223350u;
    GsgmBoneMatrix bone{};
    for (int i = 0; i < 16; ++i)
        bone.m[i] = static_cast<float>(i) * 0.5f;
    model.bones = {bone, bone};
    model.meshNameData = {0x6261, 0x0063};
    model.bonePalettes = {2, 0, 1};
    GsgmMaterialExtra g{};
    g.words[0] = 0xA0B0C0D0u;
    g.values[5] = 0x1234;
    model.sectionG = {g};
    GsgmMaterialExtraH h{};
    h.values[1] = 0x3C00;
    h.word16 = 0x55667788u;
    model.sectionH = {h};
    model.levels = {0, 1, 2};
    // A second stream in a layout of halves and bytes.
    GsgmWriterStream second;
    std::uint64_t codes[1];
    VertexFormat_ParseName("GSP4hNsDVTX1", codes, 1);
    second.code = codes[0];
    second.vertexCount = 2;
    second.vertices.resize(2 * VertexFormat_Stride(second.code));
    for (std::size_t i = 0; i < second.vertices.size(); ++i)
        second.vertices[i] = static_cast<std::uint8_t>(0x30 + i);
    second.word28 = 0xAABBCCDDu;
    model.streams.push_back(second);
    return model;
}

TEST_F(GsgmFixupTest, BigEndianImageEndsIdenticalToItsLittleEndianTwin)
{
    const GsgmModel model = FullModel();
    const std::vector<std::uint8_t> le = GsgmWriter_Build(model, {.bigEndian = false, .version = 0x30000});
    const std::vector<std::uint8_t> be = GsgmWriter_Build(model, {.bigEndian = true, .version = 0x30000});
    ASSERT_FALSE(le.empty());
    ASSERT_EQ(le.size(), be.size());
    ASSERT_NE(le, be);
    GsgmTestImage a(le), b(be);
    // The big-endian file stores the second vertex's x (1.0f) most significant byte first.
    const std::uint32_t block = le[104] | le[105] << 8 | le[106] << 16 | static_cast<std::uint32_t>(le[107]) << 24;
    EXPECT_EQ(be[block + 32], 0x3F);
    EXPECT_EQ(be[block + 33], 0x80);

    EXPECT_EQ(a.Fixup(), 0);
    EXPECT_EQ(b.Fixup(), 0);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_EQ(b.data()[248], 0xFF);
    EXPECT_EQ(b.data()[4], 0);
    EXPECT_EQ(b.data()[5], 0);

    GsgmHeader* m = b.model();
    EXPECT_EQ(m->version, 0x30000u);
    EXPECT_EQ(m->size, be.size());
    EXPECT_EQ(m->name.sum, NameKey_Make("triangle").sum);
    ASSERT_EQ(m->streamCount, 2u);
    EXPECT_EQ(GsgmStream_Code(m->streams[1]), model.streams[1].code);
    EXPECT_EQ(m->streams[1].word28, 0xAABBCCDDu) << "kept in file order";
    EXPECT_EQ(std::memcmp(m->vertexData.Get() + m->streams[1].dataOffset, model.streams[1].vertices.data(),
                          model.streams[1].vertices.size()),
              0);
    EXPECT_EQ(std::memcmp(m->vertexData.Get(), model.streams[0].vertices.data(), model.streams[0].vertices.size()), 0);
    EXPECT_EQ(m->nodes[0].words[20], 0x01020304u);
    EXPECT_EQ(m->materials[0].flags, 0x00010000u);
    EXPECT_EQ(std::memcmp(m->materials[0].bytes28, "\x40\x01\x02\x03", 4), 0) << "the four bytes keep their order";
    EXPECT_EQ(m->bones[1].m[3], 1.5f);
    EXPECT_EQ(m->meshNameData[0], 0x6261);
    EXPECT_EQ(m->bonePalettes[0], 2);
    ASSERT_NE(Gsgm_SectionG(m), nullptr);
    EXPECT_EQ(Gsgm_SectionG(m)->words[0], 0xA0B0C0D0u);
    EXPECT_EQ(Gsgm_SectionG(m)->values[5], 0x1234);
    ASSERT_NE(Gsgm_SectionH(m), nullptr);
    EXPECT_EQ(Gsgm_SectionH(m)->values[1], 0x3C00);
    EXPECT_EQ(Gsgm_SectionH(m)->word16, 0x55667788u);
    ASSERT_NE(Gsgm_Levels(m), nullptr);
    EXPECT_EQ(Gsgm_Levels(m)[2], 2);
    EXPECT_EQ(m->effectNames[0].sum, NameKey_Make("h_o1x").sum);
    EXPECT_STREQ(m->textureNames[0].name, "white");
    EXPECT_FALSE(m->meshes.Get() == nullptr);
    // Offsets are stored relative to their own field.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(m->materials.Get()) - b.data(), 72 + m->materials.RawOffset());
}

TEST_F(GsgmFixupTest, SecondFixupAndBadMagicLeaveTheImageAlone)
{
    GsgmTestImage image(GsgmWriter_Build(FullModel(), {.bigEndian = true}));
    ASSERT_EQ(image.Fixup(), 0);
    const std::vector<std::uint8_t> fixed = image.Bytes();
    EXPECT_EQ(image.Fixup(), 1);
    EXPECT_EQ(image.Bytes(), fixed);

    std::vector<std::uint8_t> bad = GsgmWriter_Build(FullModel(), {});
    bad[3] = 'X';
    GsgmTestImage wrong(bad);
    EXPECT_EQ(wrong.Fixup(), E_FAIL);
    EXPECT_EQ(wrong.Bytes(), bad);
}

TEST_F(GsgmFixupTest, LittleEndianWalkModeChangesOnlyPointersAndMarker)
{
    const std::vector<std::uint8_t> bytes = GsgmWriter_Build(FullModel(), {.vertexMode = 4});
    GsgmTestImage image(bytes);
    ASSERT_EQ(image.Fixup(), 0);
    const std::vector<std::uint8_t> after = image.Bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i < 256 && (i >= 48 && i < 248) && (i - 48) % 8 < 4)
            continue; // offset words of the table
        if (i == 4 || i == 248)
            continue;
        ASSERT_EQ(after[i], bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(after[4], 0);
    EXPECT_EQ(after[248], 0xFF);
}

TEST_F(GsgmFixupTest, OldVersionsGetShadingModesAndGroupIndices)
{
    GsgmModel model = GsgmModel_Triangle();
    model.effectNames = {"t_water", "s_skin", "h_o1x", "ts_none"};
    model.materials.clear();
    for (std::uint32_t e = 0; e < 4; ++e)
    {
        GsgmMaterial m{};
        m.effect = e;
        m.flags = 0x1;
        model.materials.push_back(m);
    }
    model.indices = {7, 8, 9, 4, 5, 6};
    model.groups[0].indexSlot = 4;
    model.groups[0].firstIndex = 0;
    for (bool bigEndian : {false, true})
    {
        GsgmTestImage image(GsgmWriter_Build(model, {.bigEndian = bigEndian, .version = 0x2FFFF}));
        ASSERT_EQ(image.Fixup(), 0);
        const GsgmHeader* m = image.model();
        EXPECT_EQ(m->materials[0].flags, 0x20001u);
        EXPECT_EQ(m->materials[1].flags, 0x10001u);
        EXPECT_EQ(m->materials[2].flags, 0x1u);
        EXPECT_EQ(m->materials[3].flags, 0x1u);
        EXPECT_EQ(m->groups[0].firstIndex, 5u);
        EXPECT_EQ(Gsgm_SectionH(m), nullptr);
    }
    GsgmTestImage current(GsgmWriter_Build(model, {.version = 0x30007}));
    ASSERT_EQ(current.Fixup(), 0);
    EXPECT_EQ(current.model()->materials[0].flags, 0x1u);
    EXPECT_EQ(current.model()->groups[0].firstIndex, 0u);
}

struct ColourCase
{
    std::uint32_t version;
    std::uint32_t flags;
    std::uint32_t word;
    std::uint32_t expected;
};

TEST_F(GsgmFixupTest, ColourRecordsAreUpgradedByVersion)
{
    const ColourCase cases[] = {
        {0x30000, 0, 0x11223350u, 0xFF00110Au}, // moved, then byte 0 rescaled: 80 -> 10
        {0x30000, 0, 0x00000044u, 0xFF000008u}, // 68 gives exactly 8.5: ties to even
        {0x30001, 0, 0x11223350u, 0x1122330Au}, // only the rescale
        {0x3000A, 0, 0x11223350u, 0x11223350u}, // current: untouched
        {0x3000A, 1, 0x11223350u, 0xFF001150u}, // the flag forces the move alone
    };
    for (const ColourCase& c : cases)
    {
        GsgmModel model = GsgmModel_Triangle();
        model.colours[0].colours[2] = c.word;
        model.flags = c.flags;
        GsgmTestImage image(GsgmWriter_Build(model, {.bigEndian = true, .version = c.version}));
        ASSERT_EQ(image.Fixup(), 0);
        EXPECT_EQ(image.model()->colours[0].colours[2], c.expected) << std::hex << c.version << " " << c.word;
    }
}

struct DamageCase
{
    const char* what;
    std::uint32_t at; // byte offset of a little-endian word to overwrite
    std::uint32_t value;
    std::uint32_t version;
};

TEST_F(GsgmFixupTest, DamagedImagesAreRefusedUnchanged)
{
    const GsgmModel model = FullModel();
    const std::uint32_t version = 0x30000;
    const std::vector<std::uint8_t> good = GsgmWriter_Build(model, {.version = version});
    const auto word = [&](std::uint32_t at)
    {
        std::uint32_t w;
        std::memcpy(&w, good.data() + at, 4);
        return w;
    };
    const std::uint32_t streams = word(96);
    const std::uint32_t groups = word(64);
    const std::uint32_t materials = word(72);
    const auto size = static_cast<std::uint32_t>(good.size());
    const DamageCase cases[] = {
        {"nodes past the end", 48, size - 64, version},
        {"node count too large", 52, 0x10000000u, version},
        {"section inside the header", 56, 128, version},
        {"misaligned section", 72, materials + 2, version},
        {"count without a section", 88, 0, version},
        {"index array past the end", 140, 0xFFFFFFFFu, version},
        {"mesh name bytes past the end", 148, size, version},
        {"vertex count too large", streams + 4, 0x01000000u, version},
        {"unknown vertex code", streams + 8, 0x7, version},
        {"vertex data offset past the end", streams + 16, size, version},
        {"no vertex data block", 104, 0, version},
        {"group index slot outside the array", groups + 36, 6, 0x30006},
        {"material effect outside the table", materials + 8, 1, 0x2FFFF},
        {"section G past the end", 212, 0x01000000u, version},
    };
    for (const DamageCase& c : cases)
    {
        std::vector<std::uint8_t> bytes = GsgmWriter_Build(model, {.version = c.version});
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        GsgmTestImage image(bytes);
        EXPECT_EQ(image.Fixup(), E_FAIL) << c.what;
        EXPECT_EQ(image.Bytes(), bytes) << c.what;
    }
    std::vector<std::uint8_t> shortImage(good.begin(), good.begin() + 200);
    GsgmTestImage truncated(shortImage);
    EXPECT_EQ(truncated.Fixup(), E_FAIL);
    EXPECT_EQ(Gsgm_Fixup(nullptr, 0), E_FAIL);
}

TEST_F(GsgmFixupTest, RenderTextureMaterialsAreFoundByTheirTextureNames)
{
    GsgmModel model = GsgmModel_Triangle();
    model.textureNames = {"white", "render_texture_01", "render_textur"};
    GsgmMaterial plain{}, target{}, outside{}, shortName{};
    plain.textureCount = 1;
    target.textureCount = 2;
    target.textures[1] = 1;
    outside.textureCount = 1;
    outside.textures[0] = 7;
    shortName.textureCount = 1;
    shortName.textures[0] = 2;
    model.materials = {plain, target, outside, shortName};
    GsgmTestImage image(GsgmWriter_Build(model, {.bigEndian = true}));
    ASSERT_EQ(image.Fixup(), 0);
    EXPECT_EQ(Material_UsesRenderTexture(image.model(), 0), 0);
    EXPECT_EQ(Material_UsesRenderTexture(image.model(), 1), 1);
    EXPECT_EQ(Material_UsesRenderTexture(image.model(), 2), 0);
    EXPECT_EQ(Material_UsesRenderTexture(image.model(), 3), 0);
    EXPECT_EQ(Material_UsesRenderTexture(image.model(), 4), 0);
}

TEST(GsgmWriterObj, ObjectsBecomeMeshesAndGroupsKeepTheShorterForm)
{
    const char* obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                      "o a\nusemtl stone\nf 1/1/1 2/1/1 3/1/1 4/1/1\n"
                      "o b\nusemtl grass\nf 1 2 3\n";
    GsgmModel model;
    std::string error;
    ASSERT_TRUE(GsgmModel_FromObj(obj, &model, &error)) << error;
    EXPECT_EQ(model.meshes.size(), 2u);
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groups[0].listCount, 6u);
    EXPECT_EQ(model.groups[0].stripCount, 9u); // two triangles bridged by degenerates
    EXPECT_EQ(model.groups[1].material, 1u);
    EXPECT_EQ(model.textureNames, (std::vector<std::string>{"stone", "grass"}));
    EXPECT_FALSE(GsgmModel_FromObj("v 0 0 0\nf 1 2 3\n", &model, &error));
    EXPECT_FALSE(GsgmModel_FromObj("v 0 0 0\n", &model, &error));
}

} // namespace
