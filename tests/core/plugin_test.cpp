#include "core/plugin.h"
#include "runtime_fixture.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{

TEST(PluginTest, StartFillsTheDescriptorAndStopRunsStopEntry)
{
    ShaderModuleDescriptor descriptor{kShaderModuleMagic, 0, 0, nullptr};
    void* module = Plugin_Start(HALVANE_TEST_MODULE_WITH_START, sizeof descriptor, &descriptor);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(ShaderModuleDescriptor_IsValid(descriptor));
    ASSERT_EQ(descriptor.blobCount, 1u);
    EXPECT_STREQ(static_cast<const char*>(descriptor.blobs[0]), "blob");
    Plugin_Stop(module);
    EXPECT_EQ(descriptor.blobCount, 0xDEADu);
    EXPECT_EQ(dlopen(HALVANE_TEST_MODULE_WITH_START, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(PluginTest, LibraryWithoutStartEntryIsRefusedAndUnloaded)
{
    DiagCapture capture;
    ShaderModuleDescriptor descriptor{kShaderModuleMagic, 0, 0, nullptr};
    EXPECT_EQ(Plugin_Start(HALVANE_TEST_MODULE_WITHOUT_START, sizeof descriptor, &descriptor), nullptr);
    EXPECT_EQ(dlopen(HALVANE_TEST_MODULE_WITHOUT_START, RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(Plugin_Start("module/w32/no_such_module.dll", sizeof descriptor, &descriptor), nullptr);
    EXPECT_EQ(Plugin_Start(nullptr, 0, nullptr), nullptr);
    Plugin_Stop(nullptr);
}

TEST(PluginTest, DescriptorChecks)
{
    struct Case
    {
        std::uint32_t magic;
        std::uint32_t version;
        bool valid;
    };
    for (const Case& c : {Case{kShaderModuleMagic, 0x00100000u, true}, Case{kShaderModuleMagic, 0x0010FFFFu, true},
                          Case{kShaderModuleMagic, 0x00110000u, false}, Case{0x4D535650u, 0x00100000u, false}})
    {
        const ShaderModuleDescriptor d{c.magic, c.version, 0, nullptr};
        EXPECT_EQ(ShaderModuleDescriptor_IsValid(d), c.valid) << std::hex << c.magic << " " << c.version;
    }
    const char magic[] = "QVSM";
    std::uint32_t word;
    std::memcpy(&word, magic, 4);
    EXPECT_EQ(word, kShaderModuleMagic);
}

} // namespace
