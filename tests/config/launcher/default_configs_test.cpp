// The presets of "DefaultCFG.txt" through the exports.
#include "launcher_fixture.h"

#include <vector>

namespace
{

struct PresetCase
{
    const char* what;
    const char* file; // null: no file
    std::vector<DefaultConfig> expected;
};

class DefaultConfigs : public Launcher, public testing::WithParamInterface<PresetCase>
{
};

TEST_P(DefaultConfigs, ReadsEveryGraphicWithAnAdapter)
{
    const PresetCase& c = GetParam();
    if (c.file != nullptr)
        Folder().Write("DefaultCFG.txt", c.file);
    ASSERT_EQ(CALL(_GetNumDefaultConfigs)(), static_cast<int>(c.expected.size())) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
    {
        DefaultConfig got;
        std::memset(&got, 0x77, sizeof got);
        CALL(_GetDefaultConfigAtIndex)(static_cast<int>(i), &got);
        EXPECT_EQ(std::memcmp(&got, &c.expected[i], sizeof got), 0) << c.what << " preset " << i;
    }
}

constexpr DefaultConfig kBlank{0, 0, 640, 480, 0, 0, 0, 60, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Files, DefaultConfigs,
    testing::Values(
        PresetCase{"no file", nullptr, {}}, PresetCase{"not XML", "this is not <xml", {}},
        PresetCase{"cut short", "<graphic><adapter vendorid=\"4318\"", {}},
        PresetCase{"full preset",
                   "<graphic><adapter vendorid=\"4318\" productid=\"1234\"/>"
                   "<resolution width=\"1920\" height=\"1080\" refresh=\"144\"/>"
                   "<options shadow=\"2\" ssao=\"1\" aa=\"4\" vsync=\"1\" motionblur=\"1\" windowed=\"1\"/></graphic>",
                   {DefaultConfig{4318, 1234, 1920, 1080, 2, 0, 1, 144, 4, 1, 1, 1}}},
        PresetCase{"graphic without adapter is skipped; empty adapter gives ids 0",
                   "<graphic><resolution width=\"800\"/></graphic><graphic><adapter/><resolution width=\"1024\" "
                   "height=\"768\"/><options aa=\"2\"/></graphic>",
                   {DefaultConfig{0, 0, 1024, 768, 0, 0, 0, 60, 2, 0, 0, 0}}},
        PresetCase{"no options and values that are not numbers",
                   "<graphic><adapter vendorid=\"abc\" productid=\" -7x\"/><resolution refresh=\"\"/></graphic>",
                   {DefaultConfig{0, -7, 640, 480, 0, 0, 0, 60, 0, 0, 0, 0}}},
        PresetCase{"nested graphic elements are not presets; order is kept",
                   "<graphic><adapter vendorid=\"1\"/><graphic><adapter vendorid=\"9\"/></graphic></graphic>"
                   "<other/><graphic><adapter vendorid=\"2\"/></graphic>",
                   {DefaultConfig{1, 0, 640, 480, 0, 0, 0, 60, 0, 0, 0, 0},
                    DefaultConfig{2, 0, 640, 480, 0, 0, 0, 60, 0, 0, 0, 0}}},
        PresetCase{"huge numbers are clamped",
                   "<graphic><adapter vendorid=\"99999999999\"/></graphic>",
                   {DefaultConfig{2147483647, 0, 640, 480, 0, 0, 0, 60, 0, 0, 0, 0}}}));

TEST_F(Launcher, DefaultConfigsAreReadAgainAfterFinalize)
{
    Folder().Write("DefaultCFG.txt", "<graphic><adapter/></graphic>");
    EXPECT_EQ(CALL(_GetNumDefaultConfigs)(), 1);
    Folder().Write("DefaultCFG.txt", "<graphic><adapter/></graphic><graphic><adapter/></graphic>");
    EXPECT_EQ(CALL(_GetNumDefaultConfigs)(), 1) << "kept until finalised";
    CALL(_FinalizeCFGs)();
    EXPECT_EQ(CALL(_GetNumDefaultConfigs)(), 2);
    DefaultConfig untouched = kBlank;
    untouched.vendorId = 55;
    CALL(_GetDefaultConfigAtIndex)(2, &untouched);
    CALL(_GetDefaultConfigAtIndex)(-1, &untouched);
    EXPECT_EQ(untouched.vendorId, 55) << "outside the list the output is left alone";
}

} // namespace
