// Effects from "GSGX" blobs, the built-in shaders the program carries, and the run-time shader module.
#include "builtin_shader_pack.h"
#include "render/builtin_shader_data.h"
#include "render/builtin_shaders.h"
#include "render/lifecycle_test_support.h"
#include "render/module_effects.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"
#include "render/shader_module.h"
#include "shader_blob_writer.h"
#include "shader_catalogue.h"
#include "sllz_encoder.h"

#include <cstring>
#include <string>
#include <vector>

namespace rendertest
{
namespace
{

std::vector<std::uint8_t> TestEffect(const char* name)
{
    return ShaderBlob_NamedEffect(name, "GSVTX1");
}

using ShaderEffectTest = LifecycleTest;

// One way a blob can be damaged: a word overwritten (the flag byte at +4 set instead).
struct BlobDamage
{
    const char* what;
    std::size_t at;
    std::uint32_t value;
};

std::vector<std::uint8_t> Damaged(const std::vector<std::uint8_t>& good, const BlobDamage& d)
{
    std::vector<std::uint8_t> blob = good;
    if (d.at == 4)
        blob[4] = 1;
    else
        Put32(blob, d.at, d.value);
    return blob;
}

TEST_F(ShaderEffectTest, AnEffectCreatesBothShadersAndIsSharedBySignature)
{
    const std::vector<std::uint8_t> blob = TestEffect("test_share");
    const std::int32_t before = Effect_Count();
    const std::int32_t id = Effect_FromBlob(blob.data(), blob.size());
    ASSERT_NE(id, -1);
    EXPECT_EQ(Effect_Count(), before + 1);
    const PixelShaderObject* ps = PixelShader_Get(ShaderPair_Pixel(id));
    const VertexShaderObject* vs = VertexShader_Get(ShaderPair_Vertex(id));
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(vs, nullptr);
    EXPECT_STREQ(vs->layoutName, "GSVTX1");
    // The same blob again, SLLZ-wrapped: the same effect with one more reference.
    const std::vector<std::uint8_t> packed = SllzEncoder_Encode(blob.data(), blob.size(), false);
    EXPECT_EQ(Effect_FromBlob(packed.data(), packed.size()), id);
    EXPECT_EQ(Effect_FindById(id)->refCount, 2);
    EXPECT_EQ(Effect_Release(id), 1);
    EXPECT_NE(PixelShader_Get(ShaderPair_Pixel(id)), nullptr);
    EXPECT_EQ(Effect_Release(id), 0);
    EXPECT_EQ(Effect_FindById(id), nullptr);
    EXPECT_EQ(PixelShader_Get(ShaderPair_Pixel(id)), nullptr) << "the last release frees both shaders";
    EXPECT_EQ(VertexShader_Get(ShaderPair_Vertex(id)), nullptr);
    EXPECT_EQ(Effect_Count(), before);
}

TEST_F(ShaderEffectTest, DamagedEffectBlobsAreRefusedWithNothingLeft)
{
    const std::vector<std::uint8_t> good = TestEffect("test_damaged");
    const BlobDamage cases[] = {
        {"magic", 0, 0x58475348u},
        {"big-endian flag", 4, 1},
        {"vertex blob past the end", 16, 0x7FFFFFF0u},
        {"pixel blob inside the header", 24, 8},
        {"pixel blob not a pixel shader", 24, 64},
    };
    const std::int32_t effects = Effect_Count();
    for (const BlobDamage& c : cases)
    {
        const std::vector<std::uint8_t> blob = Damaged(good, c);
        EXPECT_EQ(Effect_FromBlob(blob.data(), blob.size()), -1) << c.what;
        EXPECT_EQ(Effect_Count(), effects) << c.what;
    }
    EXPECT_EQ(Effect_FromBlob(good.data(), 40), -1) << "shorter than the header";
    // A blob that stops inside its vertex program.
    EXPECT_EQ(Effect_FromBlob(good.data(), 64 + 120), -1);
    EXPECT_EQ(Effect_Count(), effects);
}

TEST_F(ShaderEffectTest, PixelBlobsAreCheckedBeforeTheDeviceSeesThem)
{
    ShaderProgramSpec spec;
    spec.name = "test_pixel_checks";
    spec.samplers = 2;
    const std::vector<std::uint8_t> good = ShaderBlob_Pixel(spec);
    const BlobDamage cases[] = {
        {"version below 0x20000", 8, 0x10000}, {"big-endian flag", 4, 1},
        {"entry not on a word", 48, 113},      {"entry past the end", 48, 0x7FFFFFF0u},
        {"entry inside the header", 48, 16},   {"entry sharing a later variant", 48, 5},
    };
    for (const BlobDamage& c : cases)
    {
        const std::vector<std::uint8_t> blob = Damaged(good, c);
        EXPECT_EQ(PixelShader_FromBlob(blob.data(), blob.size(), -1), -1) << c.what;
    }
    EXPECT_EQ(PixelShader_FromBlob(good.data(), 100, -1), -1) << "shorter than the entry table";

    // Entry 3 a program of its own, entry 7 sharing it: one object, released once.
    std::vector<std::uint8_t> shared = good;
    Put32(shared, 48 + 4 * 3, 112);
    Put32(shared, 48 + 4 * 7, 3);
    const std::int32_t handle = PixelShader_FromBlob(shared.data(), shared.size(), -1);
    ASSERT_NE(handle, -1);
    const PixelShaderObject* object = PixelShader_Get(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->variants[7], object->variants[3]);
    EXPECT_NE(object->sharedMask & (1u << 7), 0);
    EXPECT_EQ(object->sharedMask & (1u << 3), 0);
    EXPECT_EQ(object->samplerCount, 2u);
    EXPECT_GT(object->instructionCount, 0u);
    EXPECT_EQ(PixelShader_Release(handle), 0u);
    EXPECT_EQ(PixelShader_Get(handle), nullptr);

    // An older blob takes its instruction count from the disassembly of its program.
    std::vector<std::uint8_t> older = good;
    Put32(older, 8, 0x30000);
    older[16 + 29] = older[16 + 30] = 0xEE; // a header count that must not be used
    const std::int32_t old = PixelShader_FromBlob(older.data(), older.size(), -1);
    ASSERT_NE(old, -1);
    EXPECT_GT(PixelShader_Get(old)->instructionCount, 0u);
    EXPECT_LT(PixelShader_Get(old)->instructionCount, 0xEEEEu);
    PixelShader_Release(old);
}

TEST_F(ShaderEffectTest, NamesFindTheRegisteredEffect)
{
    const std::vector<std::uint8_t> blob = TestEffect("test_named");
    const std::int32_t id = Effect_FromBlob(blob.data(), blob.size());
    ASSERT_NE(id, -1);
    EXPECT_EQ(Effect_FindByName("fx_test_named"), -1);
    EXPECT_TRUE(Effect_Register(id, "FX_Test_Named"));
    EXPECT_EQ(Effect_FindByName("fx_test_named"), id) << "names compare as name keys";
    EXPECT_FALSE(Effect_Register(0x12345678, "nothing"));
    Effect_Release(id);
    EXPECT_EQ(Effect_FindByName("fx_test_named"), -1);
}

TEST(BuiltinShaderDataTest, CommittedDataIsWhatTheGeneratorWrites)
{
    const BuiltinTexturePack pack = BuiltinShaderPack_Build();
    ASSERT_EQ(pack.sizes.size(), static_cast<std::size_t>(kBuiltinShaderCount));
    ASSERT_EQ(pack.bytes.size(), kBuiltinShaderPackedBytes) << "rerun halvane-builtin-shaders";
    for (int i = 0; i < kBuiltinShaderCount; ++i)
        EXPECT_EQ(pack.sizes[static_cast<std::size_t>(i)], kBuiltinShaderPackedSizes[i]) << "blob " << i;
    EXPECT_EQ(std::memcmp(pack.bytes.data(), kBuiltinShaderPacked, pack.bytes.size()), 0);
}

using BuiltinShadersTest = LifecycleTest;

TEST_F(BuiltinShadersTest, StartUpFillsTheBuiltInSlotsAndShutdownEmptiesThem)
{
    for (std::int32_t slot = 8192; slot <= 8210; ++slot)
        EXPECT_NE(VertexShader_Get(slot), nullptr) << "vertex " << slot;
    EXPECT_EQ(VertexShader_Get(8211), nullptr);
    for (std::int32_t slot = 8192; slot <= 8211; ++slot)
        EXPECT_NE(PixelShader_Get(slot << 16), nullptr) << "pixel " << slot;
    EXPECT_NE(Effect_FindById(Shaders_BuiltInEffect()), nullptr);
    EXPECT_STREQ(VertexShader_Get(kBuiltinVs2D)->layoutName, "GSDVTX1");
    EXPECT_STREQ(VertexShader_Get(kBuiltinVsDisplay)->layoutName, "GSVTX1");
    Shaders_ReleaseBuiltIn();
    EXPECT_EQ(VertexShader_Get(8192), nullptr);
    EXPECT_EQ(PixelShader_Get(8211 << 16), nullptr);
    EXPECT_FALSE(Shaders_BuiltInLoaded());
}

TEST_F(BuiltinShadersTest, ShaderDirectoryPrefixesTheFormattedText)
{
    char path[512];
    ASSERT_NE(ShaderDir_Format(path, sizeof path, "ps_%s.pso", "tonemap"), nullptr);
    const std::string text = path;
    EXPECT_NE(text.find("/shader/w32/ps_tonemap.pso"), std::string::npos) << text;
    char tiny[4];
    EXPECT_EQ(ShaderDir_Format(tiny, sizeof tiny, "x"), nullptr);
}

using ShaderModuleTest = LifecycleTest;

TEST_F(ShaderModuleTest, TheModuleHandsOverItsEffectsAndIsUnloadedAtOnce)
{
    const std::int32_t effects = Effect_Count();
    ShaderModule* module = ShaderModule_Load(HALVANE_SHADER_MODULE);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(ShaderModule_EffectCount(module), static_cast<std::uint32_t>(kModuleEffectCount));
    for (int i = 0; i < kModuleEffectCount; ++i)
    {
        EXPECT_NE(Effect_FindById(ShaderModule_Effect(module, static_cast<std::uint32_t>(i))), nullptr);
        EXPECT_EQ(ModuleEffects_Get(i), ShaderModule_Effect(module, static_cast<std::uint32_t>(i)));
        EXPECT_EQ(Effect_FindByName(kModuleEffectNames[i]), ModuleEffects_Get(i));
    }
    EXPECT_EQ(ShaderModule_Effect(module, 99), -1);
    // Start-up releases the module at once; the passes keep the effects they use.
    EXPECT_EQ(ShaderModule_Release(module), 0u);
    EXPECT_EQ(Effect_Count(), effects + kModuleEffectCount);
    ModuleEffects_ReleaseAll();
    EXPECT_EQ(Effect_Count(), effects);
    EXPECT_EQ(ModuleEffects_Get(kModuleEffectDisplay), -1);
}

TEST_F(ShaderModuleTest, ModulesThatFailTheirContractGiveNoModule)
{
    struct Case
    {
        const char* what;
        const char* path;
    };
    const Case cases[] = {{"missing file", "module/w32/no_such_module.dll"},
                          {"magic overwritten", HALVANE_SHADER_MODULE_WRONG_MAGIC},
                          {"version 0x0011", HALVANE_SHADER_MODULE_WRONG_VERSION},
                          {"not a library", "/proc/self/status"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShaderModule_Load(c.path), nullptr) << c.what;
        EXPECT_EQ(ModuleEffects_Get(0), -1) << c.what;
    }
    ShaderModule* probe = reinterpret_cast<ShaderModule*>(0);
    EXPECT_EQ(ShaderModule_Release(probe), 0u);
    EXPECT_EQ(ShaderModule_LoadBlobs(nullptr, nullptr), E_FAIL);
}

TEST_F(ShaderModuleTest, AModuleWithNoBlobsIsAnEmptyModule)
{
    // Version 0x0010FFFF (low half all ones) is accepted; no blob is no effect.
    ShaderModule* module = ShaderModule_Load(HALVANE_SHADER_MODULE_NO_BLOBS);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ShaderModule_EffectCount(module), 0u);
    EXPECT_EQ(ShaderModule_AddRef(module), 2u);
    EXPECT_EQ(ShaderModule_Release(module), 1u);
    EXPECT_EQ(ShaderModule_Release(module), 0u);
}

} // namespace
} // namespace rendertest
