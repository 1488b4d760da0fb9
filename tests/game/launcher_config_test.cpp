#include "game/launcher_config.h"
#include "host/d3d9/adapter.h"
#include "host/display/display.h"
#include "net/platform_state.h"
#include "support/temp_folder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

class GameConfig : public testing::Test
{
protected:
    void SetUp() override
    {
        D3D9Host_ResetAdapters();
        HostDisplay_Reset();
        PlatformState_Reset();
        folder_.MakeFolder("savedata");
    }
    void TearDown() override
    {
        LauncherConfig_Destroy();
        D3D9Host_ResetAdapters();
        HostDisplay_Reset();
    }

    // The first display's current mode.
    void SetDesktop(std::uint32_t width, std::uint32_t height)
    {
        D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
        adapter.desktopMode.Width = width;
        adapter.desktopMode.Height = height;
        D3D9Host_SetAdapters({adapter});
    }

    // A record built as the game builds it, with the given resolution and options.
    LauncherConfig Make(std::int32_t width, std::int32_t height, std::int32_t windowed = 0)
    {
        LauncherConfig record;
        std::memset(&record, 0, sizeof record);
        UserConfig_Construct(&record.config);
        std::strcpy(record.config.adapterName, "\\\\.\\DISPLAY1");
        record.config.width = width;
        record.config.height = height;
        record.config.windowed = windowed;
        record.renderWidth = width;
        record.maxTextureWidth = record.maxTextureHeight = 512;
        return record;
    }

    TempWorkFolder folder_;
};

TEST_F(GameConfig, MissingFileKeepsTheDefaultsAndReportsUnread)
{
    LauncherConfig* lc = LauncherConfig_Get();
    ASSERT_NE(lc, nullptr);
    ASSERT_NE(lc->loaded, nullptr);
    EXPECT_EQ(*lc->loaded, 0) << "start-up shows message 5002 and stops";
    const UserConfig& c = lc->config;
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 480);
    EXPECT_EQ(c.refresh, 60);
    EXPECT_EQ(c.vibration, 1);
    EXPECT_EQ(c.fov_norm, 38);
    EXPECT_EQ(c.fov_aim, 26);
    EXPECT_EQ(c.volume, 100);
    EXPECT_EQ(lc->renderWidth, 640);
    EXPECT_EQ(lc->maxTextureWidth, 512);
    EXPECT_EQ(LauncherConfig_Get(), lc) << "one record per run";
    EXPECT_EQ(LauncherConfig_GetUserConfig(lc), &lc->config);
}

TEST_F(GameConfig, FileWithOnlyAResolution)
{
    folder_.Write("savedata/UserCFG.txt",
                  "<graphic><resolution width=\"1280\" height=\"720\" refresh=\"59\"/></graphic>");
    LauncherConfig* lc = LauncherConfig_Get();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(*lc->loaded, 1);
    EXPECT_EQ(lc->config.width, 1280);
    EXPECT_EQ(lc->config.height, 720);
    EXPECT_EQ(lc->config.refresh, 59);
    EXPECT_EQ(lc->config.volume, 100);
    EXPECT_EQ(lc->renderWidth, 1280);
}

TEST_F(GameConfig, SizesTheDisplayDoesNotOfferFallBackToTheDefaults)
{
    // The default display offers 640 x 480 up to 1920 x 1080.
    struct Case
    {
        const char* size;
        int windowed;
        std::int32_t width, height; // after construction
    } cases[] = {
        {"width=\"1280\" height=\"720\"", 0, 1280, 720},
        {"width=\"1000\" height=\"700\"", 1, 1000, 700},
        {"width=\"1000\" height=\"700\"", 0, 640, 480}, // not a mode: full screen needs one
        {"width=\"2000000000\" height=\"1125000000\"", 0, 640, 480},
        {"width=\"2000000000\" height=\"1080\"", 1, 640, 480},
        {"width=\"-5\" height=\"-5\"", 1, 640, 480},
        {"width=\"0\" height=\"720\"", 1, 640, 480},
        {"width=\"2560\" height=\"1440\"", 1, 640, 480}, // larger than any mode
    };
    for (const auto& c : cases)
    {
        folder_.Write("savedata/UserCFG.txt", std::string("<graphic><resolution ") + c.size + "/><options windowed=\"" +
                                                  std::to_string(c.windowed) + "\"/></graphic>");
        LauncherConfig* lc = LauncherConfig_Get();
        ASSERT_NE(lc, nullptr);
        EXPECT_EQ(*lc->loaded, 1);
        EXPECT_EQ(lc->config.width, c.width) << c.size << " windowed " << c.windowed;
        EXPECT_EQ(lc->config.height, c.height) << c.size << " windowed " << c.windowed;
        EXPECT_EQ(lc->renderWidth, c.width);
        EXPECT_GT(lc->viewportHeight, 0);
        LauncherConfig_Destroy();
    }
}

TEST_F(GameConfig, TheFileStatusSaysWhyNothingWasRead)
{
    struct Case
    {
        const char* what;
        XmlFileStatus status;
    } cases[] = {
        {"missing", XmlFileStatus::Missing},
        {"folder", XmlFileStatus::Unreadable},
        {"empty", XmlFileStatus::Invalid},
        {"nested", XmlFileStatus::Invalid},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(folder_.Path() + "/savedata/UserCFG.txt");
        const std::string what = c.what;
        if (what == "folder")
            folder_.MakeFolder("savedata/UserCFG.txt");
        else if (what == "empty")
            folder_.Write("savedata/UserCFG.txt", "");
        else if (what == "nested")
        {
            std::string deep;
            for (int i = 0; i < 200000; ++i)
                deep += "<input>";
            folder_.Write("savedata/UserCFG.txt", deep);
        }
        LauncherConfig* lc = LauncherConfig_Get();
        ASSERT_NE(lc, nullptr);
        EXPECT_EQ(*lc->loaded, 0) << c.what;
        EXPECT_EQ(LauncherConfig_FileStatus(), c.status) << c.what;
        LauncherConfig_Destroy();
    }
}

TEST_F(GameConfig, RenderWidthSnapsToTheNearestUsableWidth)
{
    struct Case
    {
        std::int32_t width, maxW, maxH, expected;
    } cases[] = {
        {1000, 4096, 4096, 1024},
        {1366, 4096, 4096, 1352},
        {1680, 4096, 4096, 1664},
        {1920, 4096, 4096, 1920},
        // A limit that is not a usable width itself is kept when nearer: the upward search ends at it.
        {1280, 4096, 4096, 1280},
        {500, 4096, 4096, 640},
        {5000, 4096, 2048, 2048},
        {1000, 980, 4096, 980},
        {700, 4096, 4096, 712},
        {0, 4096, 4096, 640},
        {-50, 4096, 4096, 640},
    };
    for (const auto& c : cases)
    {
        LauncherConfig record = Make(c.width, 720);
        LauncherConfig_SetTextureLimits(c.maxW, c.maxH, &record);
        EXPECT_EQ(record.renderWidth, c.expected) << c.width << " within " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(record.maxTextureWidth, c.maxW);
        EXPECT_EQ(record.maxTextureHeight, c.maxH);
    }
}

struct ViewportCase
{
    std::uint32_t desktopW, desktopH;
    std::int32_t configW, configH;
    std::int32_t x, y, w, h;
};

class Viewport : public GameConfig, public testing::WithParamInterface<ViewportCase>
{
};

TEST_P(Viewport, FitsSixteenByNineInTheConfiguredPicture)
{
    const ViewportCase& c = GetParam();
    SetDesktop(c.desktopW, c.desktopH);
    LauncherConfig record = Make(c.configW, c.configH);
    EXPECT_TRUE(LauncherConfig_ComputeViewport(&record));
    std::int32_t x, y, w, h;
    LauncherConfig_GetViewport(&record, &x, &y, &w, &h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
}

INSTANTIATE_TEST_SUITE_P(Displays, Viewport,
                         testing::Values(ViewportCase{1920, 1080, 1920, 1080, 0, 0, 1920, 1080},
                                         ViewportCase{1280, 1024, 1280, 1024, 0, 152, 1280, 720},
                                         ViewportCase{1680, 1050, 1680, 1050, 0, 52, 1680, 946},
                                         ViewportCase{2560, 1080, 2560, 1080, 320, 0, 1920, 1440}));

TEST_F(GameConfig, WindowedGameUsesItsOwnSizeUnlessItFillsTheDesktop)
{
    SetDesktop(1920, 1080);
    LauncherConfig record = Make(1280, 1024, 1);
    ASSERT_TRUE(LauncherConfig_ComputeViewport(&record));
    EXPECT_EQ(record.viewportY, 152) << "the window's own 5:4 size";
    PlatformState_Get().borderless = 1;
    ASSERT_TRUE(LauncherConfig_ComputeViewport(&record));
    EXPECT_EQ(record.viewportY, 0) << "filling a 16:9 desktop";
    EXPECT_EQ(record.viewportX, 0);
}

TEST_F(GameConfig, FailedDisplayQueryLeavesTheFullWidthPicture)
{
    LauncherConfig record = Make(1280, 1024);
    HostDisplay_FailModeQuery(true);
    EXPECT_FALSE(LauncherConfig_ComputeViewport(&record));
    EXPECT_EQ(record.viewportX, 0);
    EXPECT_EQ(record.viewportY, 0);
    EXPECT_EQ(record.viewportWidth, 1280);
    EXPECT_EQ(record.viewportHeight, 720);
    HostDisplay_FailModeQuery(false);
    std::strcpy(record.config.adapterName, "\\\\.\\DISPLAY9");
    EXPECT_FALSE(LauncherConfig_ComputeViewport(&record)) << "no such display";
    std::memset(record.config.adapterName, 'z', sizeof record.config.adapterName);
    EXPECT_FALSE(LauncherConfig_ComputeViewport(&record)) << "an unterminated name is cut, not overrun";
}

TEST_F(GameConfig, ShadowMapSizeByWidthAndSetting)
{
    struct Case
    {
        std::int32_t renderWidth, shadow, limit, expected;
    } cases[] = {
        {2048, 0, 4096, 1024}, {2048, 1, 4096, 1536}, {2048, 2, 4096, 2048}, {2048, 7, 4096, 1024},
        {1400, 0, 4096, 768},  {2047, 1, 4096, 1024}, {1920, 2, 4096, 1536}, {1399, 2, 4096, 1024},
        {800, 1, 4096, 512},   {799, 0, 4096, 256},   {640, 1, 4096, 256},   {640, 2, 4096, 512},
        {1920, 2, 1024, 1024}, {1920, 0, 512, 512},
    };
    for (const auto& c : cases)
    {
        LauncherConfig record = Make(c.renderWidth, 720);
        record.config.shadow = c.shadow;
        record.maxTextureWidth = c.limit;
        record.maxTextureHeight = 8192;
        EXPECT_EQ(LauncherConfig_GetShadowMapSize(&record), c.expected) << c.renderWidth << "/" << c.shadow;
    }
}

TEST_F(GameConfig, AntiAliasingMode)
{
    LauncherConfig record = Make(1280, 720);
    for (auto [aa, mode] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}})
    {
        record.config.aa = aa;
        EXPECT_EQ(LauncherConfig_GetAaMode(&record), mode) << aa;
    }
}

TEST_F(GameConfig, TemporaryTextConversionsAreBounded)
{
    EXPECT_EQ(std::u16string(Text_ToWideTemp("Lautsprecher (Ger\xE4t)")), u"Lautsprecher (Gerät)");
    EXPECT_STREQ(Text_ToNarrowTemp(u"Mikrofon \u00FC"), "Mikrofon \xFC");
    std::string longText(1000, 'a');
    EXPECT_EQ(std::u16string(Text_ToWideTemp(longText.c_str())).size(), 259u);
    std::u16string longWide(1000, u'b');
    EXPECT_EQ(std::string(Text_ToNarrowTemp(longWide.c_str())).size(), 259u);
    EXPECT_EQ(std::u16string(Text_ToWideTemp(nullptr)), u"");
}

} // namespace
