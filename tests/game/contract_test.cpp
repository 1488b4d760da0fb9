// The contract between the two deliverables: files written by the configuration library, called as
// a launcher calls it, are read by the game.
#include "config/launcher_api.h"
#include "game/icon_config_game.h"
#include "game/launcher_config.h"
#include "support/temp_folder.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{

class Contract : public testing::Test
{
protected:
    void SetUp() override
    {
        folder_.MakeFolder("savedata");
        library_ = dlopen(HALVANE_CONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (library_ != nullptr)
            dlclose(library_);
        LauncherConfig_Destroy();
        IconConfig_Shutdown();
    }
    template <typename F>
    F* Export(const char* name)
    {
        return reinterpret_cast<F*>(dlsym(library_, name));
    }

    TempWorkFolder folder_;
    void* library_ = nullptr;
};

TEST_F(Contract, GameReadsTheUserConfigurationTheLauncherSaved)
{
    auto load = Export<decltype(_LoadUserConfig)>("_LoadUserConfig");
    auto setKeys = Export<decltype(_SetKeyboardConifg)>("_SetKeyboardConifg");
    auto setPads = Export<decltype(_SaveControllerInput)>("_SaveControllerInput");
    auto save = Export<decltype(_SaveAndCloseUserConfig)>("_SaveAndCloseUserConfig");
    auto finalize = Export<decltype(_FinalizeCFGs)>("_FinalizeCFGs");
    ASSERT_TRUE(load && setKeys && setPads && save && finalize);

    LauncherSettings settings;
    bool read = true;
    load(&settings, &read);
    EXPECT_FALSE(read);
    settings.width = 1920;
    settings.height = 1080;
    settings.refresh = 60;
    settings.shadow = 2;
    settings.volume = 80;
    std::strcpy(settings.adapterName, "\\\\.\\DISPLAY1");
    KeyboardMapping keys{};
    keys.keyId[0] = 57;
    keys.mouseSensitivity = 5;
    setKeys(keys);
    auto pads = std::make_unique<ControllerMapping>();
    std::memset(pads.get(), 0, sizeof *pads);
    pads->padCount = 1;
    pads->pads[0].productGuid = GUID{0x00060079, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
    pads->pads[0].actions[2] = PadActionInput{5, 7};
    setPads(*pads);
    save(settings);
    finalize();

    LauncherConfig* lc = LauncherConfig_Get();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(*lc->loaded, 1);
    EXPECT_EQ(lc->config.width, 1920);
    EXPECT_EQ(lc->config.shadow, 2);
    EXPECT_EQ(lc->config.volume, 80);
    EXPECT_STREQ(lc->config.adapterName, "\\\\.\\DISPLAY1");
    const KeyConfig* game = KeyConfig_Get();
    EXPECT_EQ(game->keyboard.keyId[0], 57);
    EXPECT_EQ(game->keyboard.mouseSensitivity, 5);
    EXPECT_EQ(game->controllers.padCount, 1);
    EXPECT_EQ(game->controllers.pads[0].productGuid, pads->pads[0].productGuid);
    EXPECT_EQ(game->controllers.pads[0].actions[2].indexId, 7);
    EXPECT_EQ(game->controllers.pads[0].actions[2].typeId, 5);
}

TEST_F(Contract, GameReadsTheIconsTheLauncherComposed)
{
    auto setCap = Export<decltype(_SetKeyCapData)>("_SetKeyCapData");
    auto saveCaps = Export<decltype(_SaveKeyCapData)>("_SaveKeyCapData");
    auto load = Export<decltype(_LoadUserConfig)>("_LoadUserConfig");
    auto save = Export<decltype(_SaveAndCloseUserConfig)>("_SaveAndCloseUserConfig");
    ASSERT_TRUE(setCap && saveCaps && load && save);
    LauncherSettings settings;
    bool read = false;
    load(&settings, &read);
    settings.iconSet = 2;
    save(settings);
    std::vector<std::uint8_t> cap(4 * 4 * 4, 0xFF);
    setCap(cap.data(), static_cast<int>(cap.size()), 2, 2, 4, 4, 0, 0, 30);
    saveCaps();

    IconConfig* icons = IconConfig_Get();
    ASSERT_NE(icons, nullptr);
    ASSERT_NE(icons->result, nullptr);
    EXPECT_EQ(icons->result->complete, 1);
    EXPECT_EQ(IconConfig_GetIconSet(icons), 2);
    const std::uint8_t* vo = IconConfig_GetVoImage(0, icons);
    ASSERT_NE(vo, nullptr);
    EXPECT_EQ(std::memcmp(vo, "DDS ", 4), 0);
    EXPECT_EQ(icons->voSizes[0], 2064u);
    const std::uint8_t* pixel = vo + 128 + (3 * 22 + 3) * 4;
    EXPECT_EQ(pixel[0], 0xFF) << "the key cap was blended in";
    EXPECT_NE(IconConfig_GetMainImage(27, icons), nullptr);
    EXPECT_NE(icons->e3climbImage, nullptr);
}

TEST_F(Contract, MissingIconFileLeavesNoPictures)
{
    IconConfig* icons = IconConfig_Get();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->result->complete, 0);
    EXPECT_EQ(IconConfig_GetIconSet(icons), 1);
    EXPECT_EQ(IconConfig_GetVoImage(0, icons), nullptr);
}

} // namespace
