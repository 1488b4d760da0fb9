// Shader blobs in their slot tables, and the particle shader set that loads them by name.
#include "host/d3d9/shader_program.h"
#include "platform/file_api.h"
#include "render/particle_shader_set.h"
#include "render/projection_shader_set.h"
#include "render/shader_blob.h"
#include "render_test_support.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::uint32_t> Program(std::uint32_t version, std::uint32_t seed)
{
    D3D9ShaderProgramDesc desc;
    desc.version = version;
    desc.instructionSlots = 4;
    desc.code = {seed, seed + 1};
    return D3D9ShaderProgram_Write(desc);
}

void Put(std::vector<std::uint8_t>& blob, std::size_t at, std::uint32_t value)
{
    std::memcpy(blob.data() + at, &value, sizeof value);
}

void Append(std::vector<std::uint8_t>& blob, const std::vector<std::uint32_t>& words)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
    blob.insert(blob.end(), bytes, bytes + words.size() * 4);
}

// A pixel blob: variant 0 its own program, variants 1..15 sharing it, except variant 5 with a second
// program.
std::vector<std::uint8_t> PixelBlob(std::uint8_t signature, std::uint32_t version = 0x40000)
{
    std::vector<std::uint8_t> blob(112, 0);
    std::memcpy(blob.data(), "GSPS", 4);
    Put(blob, 8, version);
    blob[16] = signature;
    blob[16 + 30] = 7; // instruction count, high byte first
    const auto first = static_cast<std::uint32_t>(blob.size());
    Append(blob, Program(0xFFFF0200u, signature));
    const auto second = static_cast<std::uint32_t>(blob.size());
    Append(blob, Program(0xFFFF0200u, signature + 100u));
    for (std::uint32_t i = 0; i < 16; ++i)
        Put(blob, 48 + 4 * i, i == 0 ? first : (i == 5 ? second : 0));
    return blob;
}

std::vector<std::uint8_t> VertexBlob(std::uint8_t signature, const char* layout = "GSVTX_P3_T2")
{
    std::vector<std::uint8_t> blob(112, 0);
    std::memcpy(blob.data(), "GSVS", 4);
    Put(blob, 8, 0x30000);
    blob[16] = signature;
    blob[31] = 0x5A;
    std::strncpy(reinterpret_cast<char*>(blob.data() + 48), layout, 63);
    Append(blob, Program(0xFFFE0200u, signature));
    return blob;
}

class ShaderBlobTest : public rendertest::DeviceTest
{
};

TEST_F(ShaderBlobTest, AnIdenticalBlobSharesItsSlotUntilTheLastRelease)
{
    const std::vector<std::uint8_t> blob = PixelBlob(1);
    const std::int32_t handle = PixelShader_FromBlob(blob.data(), blob.size(), -1);
    ASSERT_EQ(handle, (kShaderLoadedSlots - 1) << 16);
    const PixelShaderObject* object = PixelShader_Get(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->variants[1], object->variants[0]);
    EXPECT_NE(object->variants[5], object->variants[0]);
    EXPECT_EQ(object->sharedMask, 0xFFFFu & ~0x21u);
    EXPECT_EQ(object->instructionCount, 7u);
    EXPECT_EQ(PixelShader_FromBlob(blob.data(), blob.size(), -1), handle);
    EXPECT_EQ(PixelShader_Release(handle), 1u);
    EXPECT_EQ(PixelShader_Release(handle), 0u);
    EXPECT_EQ(PixelShader_Get(handle), nullptr);
    EXPECT_EQ(PixelShader_Release(handle), 0u);
    EXPECT_EQ(PixelShader_AddRef(static_cast<std::int32_t>(0xFFFF0000u)), 0u);
}

TEST_F(ShaderBlobTest, NewBlobsTakeTheHighestFreeSlot)
{
    std::vector<std::int32_t> slots;
    for (std::uint8_t s = 10; s < 13; ++s)
    {
        const std::vector<std::uint8_t> blob = VertexBlob(s);
        slots.push_back(VertexShader_FromBlob(blob.data(), blob.size(), -1));
    }
    EXPECT_EQ(slots, (std::vector<std::int32_t>{8191, 8190, 8189}));
    EXPECT_EQ(VertexShader_Get(8190)->first >> 24, 0x5Au);
    EXPECT_EQ(VertexShader_AddRef(8190), 2u);
    for (std::int32_t slot : slots)
        while (VertexShader_Release(slot) != 0)
        {
        }
    EXPECT_EQ(VertexShader_Get(8189), nullptr);
}

TEST_F(ShaderBlobTest, MalformedBlobsAreRefusedWithoutTouchingTheTables)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> blob;
        bool pixel;
    };
    std::vector<Case> cases;
    cases.push_back({"pixel: flag set", PixelBlob(2), true});
    cases.back().blob[4] = 1;
    cases.push_back({"pixel: version too old", PixelBlob(3, 0x10000), true});
    cases.push_back({"pixel: variant past the end", PixelBlob(4), true});
    Put(cases.back().blob, 48 + 4 * 3, 0x10000);
    cases.push_back({"pixel: shares a later variant", PixelBlob(5), true});
    Put(cases.back().blob, 48 + 4 * 2, 9);
    cases.push_back({"pixel: program larger than the blob", PixelBlob(6), true});
    cases.back().blob.resize(cases.back().blob.size() - 8);
    cases.push_back({"pixel: wrong magic", VertexBlob(7), true});
    cases.push_back({"vertex: layout name not GS", VertexBlob(8, "XXVTX"), false});
    cases.push_back({"vertex: too short", std::vector<std::uint8_t>(100, 0), false});
    for (const Case& c : cases)
    {
        const std::int32_t result = c.pixel ? PixelShader_FromBlob(c.blob.data(), c.blob.size(), -1)
                                            : VertexShader_FromBlob(c.blob.data(), c.blob.size(), -1);
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(PixelShader_Get((kShaderLoadedSlots - 1) << 16), nullptr) << c.name;
        EXPECT_EQ(VertexShader_Get(kShaderLoadedSlots - 1), nullptr) << c.name;
    }
}

TEST(ParticleShaderNames, TheTablesFollowTheirEnumeration)
{
    EXPECT_STREQ(ParticleShaders_PixelName(0), "ptc_xx_x_x_x_x_x");
    EXPECT_STREQ(ParticleShaders_PixelName(1), "ptc_mu_x_x_x_x_x");
    EXPECT_STREQ(ParticleShaders_PixelName(13), "ptc_xx_x_x_x_x_o");
    EXPECT_STREQ(ParticleShaders_PixelName(103), "ptc_me_r_m_s_f_o");
    EXPECT_EQ(ParticleShaders_PixelName(104), nullptr);
    EXPECT_STREQ(ParticleShaders_VertexName(0), "ptc_bill_xx_xx_x");
    EXPECT_STREQ(ParticleShaders_VertexName(1), "ptc_bill_xx_xx_f");
    EXPECT_STREQ(ParticleShaders_VertexName(90), "ptc_msnb_xx_xx_x");
    EXPECT_STREQ(ParticleShaders_VertexName(119), "ptc_msnb_me_lv_f");
    EXPECT_EQ(ParticleShaders_VertexName(-1), nullptr);
}

class ParticleShaderSetTest : public rendertest::DeviceTest
{
protected:
    void SetUp() override
    {
        rendertest::DeviceTest::SetUp();
        // The file system of the test environment stays running; paths resolve from the work folder.
        ASSERT_TRUE(FileSystem_Started());
        folder_.MakeFolder("shader/sh_ptc_all_w32");
    }
    void TearDown() override
    {
        ParticleShaders_ReleaseAll();
        rendertest::DeviceTest::TearDown();
    }
    TempWorkFolder folder_;
};

TEST_F(ParticleShaderSetTest, ProgramsLoadByTheirNameAndMissingOnesFail)
{
    testfiles::WriteFile("shader/sh_ptc_all_w32/ps_ptc_xx_x_x_x_x_x.pso", PixelBlob(20));
    testfiles::WriteFile("shader/sh_ptc_all_w32/vs_ptc_msnb_me_lv_f.vso", VertexBlob(21));
    // The particle programs take the shader set's slots above its own ranges.
    EXPECT_EQ(ShaderSet_LoadParticlePixel(130), S_OK);
    EXPECT_NE(ShaderSet_PixelHandle(130), -1);
    EXPECT_NE(PixelShader_Get(ShaderSet_PixelHandle(130)), nullptr);
    EXPECT_EQ(ShaderSet_LoadParticleVertex(182), S_OK);
    EXPECT_NE(ShaderSet_VertexSlot(182), -1);
    EXPECT_EQ(ShaderSet_LoadParticlePixel(131), E_FAIL); // no file
    EXPECT_EQ(ShaderSet_PixelHandle(131), -1);
    EXPECT_EQ(ShaderSet_LoadParticlePixel(234), E_FAIL) << "past the range";
    EXPECT_EQ(ShaderSet_LoadParticlePixel(129), E_FAIL) << "the projection range";
    ShaderSet_Release();
    EXPECT_EQ(ShaderSet_PixelHandle(130), -1) << "released with the set";
    EXPECT_EQ(ParticleShaders_PixelHandle(0), -1);
    EXPECT_EQ(VertexShader_Get(kShaderLoadedSlots - 1), nullptr);
}

} // namespace
