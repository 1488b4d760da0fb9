// The button-icon file through the exports: the icon-set value and the 69 icons.
#include "launcher_fixture.h"

#include <tinyxml.h>

namespace
{

int CountIcons(const TiXmlDocument& document)
{
    int icons = 0;
    for (const TiXmlElement* group = document.FirstChildElement(); group != nullptr;
         group = group->NextSiblingElement())
        for (const TiXmlElement* icon = group->FirstChildElement(); icon != nullptr; icon = icon->NextSiblingElement())
            ++icons;
    return icons;
}

TEST_F(Launcher, IconSetTravelsThroughTheSettingsIntoTheIconFile)
{
    bool read = false;
    LauncherSettings s = Settings(&read);
    EXPECT_EQ(s.iconSet, 1);
    s.iconSet = 4;
    CALL(_SaveAndCloseUserConfig)(s);
    CALL(_SaveKeyCapData)();
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((Folder().Path() + "/savedata/IconCFG.txt").c_str()));
    ASSERT_NE(document.FirstChildElement("icon_info"), nullptr);
    EXPECT_STREQ(document.FirstChildElement("icon_info")->Attribute("icons"), "4");
    EXPECT_EQ(CountIcons(document), 69);
    const TiXmlElement* vo = document.FirstChildElement("VO_Commands")->FirstChildElement("VO_A");
    EXPECT_STREQ(vo->Attribute("BinSize"), "2064");
    EXPECT_EQ(std::string(vo->GetText()).size(), 2752u);

    // A fresh library reads the value back from the icon file.
    Reload();
    EXPECT_EQ(Settings(&read).iconSet, 4);
}

TEST_F(Launcher, BrokenIconFileGivesIconSetOneAndIsRewritten)
{
    Folder().Write("savedata/IconCFG.txt", "<icon_info icons=\"7\"><VO_Commands>");
    bool read = false;
    EXPECT_EQ(Settings(&read).iconSet, 1);
    CALL(_SaveKeyCapData)();
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((Folder().Path() + "/savedata/IconCFG.txt").c_str()));
    EXPECT_EQ(CountIcons(document), 69);
}

TEST_F(Launcher, SavingIconsWithoutTheFolderIsSilent)
{
    std::filesystem::remove_all(Folder().Path() + "/savedata");
    std::vector<std::uint8_t> cap(16 * 16 * 4, 0x80);
    CALL(_SetKeyCapData)(cap.data(), static_cast<int>(cap.size()), 0, 0, 16, 16, 0, 5, 1);
    CALL(_SaveKeyCapData)();
    EXPECT_FALSE(Folder().Exists("savedata/IconCFG.txt"));
}

} // namespace
