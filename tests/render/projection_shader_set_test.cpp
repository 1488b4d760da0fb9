// The projection shader set, loaded from an archive written in the test by the project's writer.
#include "platform/file_api.h"
#include "projection_shader_archive.h"
#include "render/lifecycle_test_support.h"
#include "render/projection_shader_set.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace rendertest
{
namespace
{

class ProjectionShadersTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FileSystem_Started());
        LifecycleTest::SetUp();
    }
    void WriteArchive(const std::vector<ParWriterFile>& files)
    {
        std::vector<std::uint8_t> archive;
        std::string error;
        ASSERT_TRUE(ParWriter_Build(files, ParWriterOptions{}, &archive, &error)) << error;
        testfiles::WriteFile(kProjectionArchivePath, archive);
    }
    bool ArchiveStillMounted() { return File_Exists("shader/sh_prj/ps_tonemap.pso") == 1; }

    TempWorkFolder folder_;
};

TEST_F(ProjectionShadersTest, EveryShaderOfTheThreeTablesIsCreatedAndReleased)
{
    std::string error;
    ASSERT_TRUE(ProjectionShaderArchive_Write(kProjectionArchivePath, &error)) << error;
    ASSERT_EQ(ProjectionShaders_Create(), S_OK);
    for (int slot = 0; slot < kProjectionPixelShaders; ++slot)
        EXPECT_NE(PixelShader_Get(ShaderSet_PixelHandle(slot)), nullptr) << ShaderSet_PixelName(slot);
    for (int slot = 0; slot < kProjectionVertexShaders; ++slot)
        EXPECT_NE(VertexShader_Get(ShaderSet_VertexSlot(slot)), nullptr) << ShaderSet_VertexName(slot);
    for (int slot = 0; slot < kProjectionEffects; ++slot)
    {
        const std::string key = std::string("fx_") + ShaderSet_EffectName(slot);
        EXPECT_NE(ShaderSet_Effect(slot), -1) << key;
        EXPECT_EQ(Effect_FindByName(key.c_str()), ShaderSet_Effect(slot)) << key;
    }
    EXPECT_STREQ(ShaderSet_PixelName(129), "font_l8");
    EXPECT_STREQ(ShaderSet_VertexName(62), "p_blur_stitch");
    EXPECT_STREQ(ShaderSet_EffectName(67), "jel_spotlight");
    EXPECT_EQ(ShaderSet_PixelName(130), nullptr);
    EXPECT_FALSE(ArchiveStillMounted()) << "the archive is unmounted after the load";

    const std::int32_t tonemap = ShaderSet_PixelHandle(27);
    ProjectionShaders_Release();
    EXPECT_EQ(PixelShader_Get(tonemap), nullptr);
    EXPECT_EQ(ShaderSet_Effect(16), -1);
    EXPECT_EQ(Effect_FindByName("fx_ssao"), -1);
    ProjectionShaders_Release(); // twice: every slot stays -1, nothing is released again
    EXPECT_EQ(ShaderSet_PixelHandle(0), -1);
}

TEST_F(ProjectionShadersTest, AShaderThatCannotBeCreatedStopsTheLoadAndTheArchiveStillGoes)
{
    std::vector<ParWriterFile> files = ProjectionShaderArchive_Files();
    for (ParWriterFile& f : files)
    {
        if (f.path == "vs_smoke_space.vso")
            f.data.resize(40); // a vertex shader cut short
    }
    WriteArchive(files);
    EXPECT_EQ(ShaderSet_Load(), E_FAIL);
    EXPECT_NE(ShaderSet_PixelHandle(0), -1) << "the pixel shaders before it were made";
    EXPECT_EQ(ShaderSet_Effect(0), -1) << "the effects after it were not";
    EXPECT_FALSE(ArchiveStillMounted());
    ShaderSet_Release();
    EXPECT_EQ(ShaderSet_PixelHandle(0), -1);
}

bool g_readError = false;
void ReadError()
{
    g_readError = true;
}

TEST_F(ProjectionShadersTest, AMissingOrDamagedArchiveFailsWithEverySlotEmpty)
{
    EXPECT_EQ(ShaderSet_Load(), E_FAIL) << "no archive";
    EXPECT_EQ(ShaderSet_PixelHandle(0), -1);
    folder_.Write(kProjectionArchivePath, "not an archive at all, just text");
    g_readError = false;
    ShaderSet_SetReadErrorHook(&ReadError);
    EXPECT_EQ(ShaderSet_Load(), E_FAIL);
    EXPECT_EQ(ShaderSet_VertexSlot(0), -1);
    EXPECT_FALSE(g_readError) << "it was read; it is not an archive";
    ShaderSet_SetReadErrorHook(nullptr);
}

} // namespace
} // namespace rendertest
