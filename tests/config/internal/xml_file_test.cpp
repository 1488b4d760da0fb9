// Loading configuration files: what reaches the XML parser, how each failure is told apart, and
// the whole-file replacement of the writer.
#include "config/shared/user_config.h"
#include "config/shared/xml_file.h"
#include "config/user_config_writer.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace
{

std::string Nested(int depth, const char* name = "a")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += std::string("<") + name + ">";
    for (int i = 0; i < depth; ++i)
        text += std::string("</") + name + ">";
    return text;
}

TEST(XmlFileDepth, CountsOnlyWhatTheParserWouldOpen)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool within; // at most 3 levels
    };
    const Case cases[] = {
        {"three levels", Nested(3), true},
        {"four levels", Nested(4), false},
        {"siblings do not add up", "<a><b/><b/><b></b><b x='1'/></a>" + Nested(2), true},
        {"'>' and '/>' inside quoted values", "<a x=\"/>\" y='>'><b z=\"/>\"><c><d/></c></b></a>", true},
        {"a quoted '/>' does not close the element", "<a x=\"/>\"><b x='/>'><c x=\"/>\"><d x='>'>", false},
        {"comments, CDATA and declarations hide nothing",
         "<?xml version=\"1.0\"?><!-- </a></a> --><a><![CDATA[</a>]]>"
         "<b><c><d></d></c></b></a>",
         false},
        {"markup inside a comment is not counted", "<!--" + Nested(10) + "--><a/>", true},
        {"end tags at the top do not buy depth", "</x></x></x></x>" + Nested(4), false},
        {"names starting with a non-ASCII byte open elements", "<\xC3\xA9><\xC3\xA9><\xC3\xA9><\xC3\xA9>", false},
        {"'<' before a digit or a space opens nothing", "<a>< b><1><c><d></d></c></a>", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlFile_DepthWithin(c.text.data(), c.text.size(), 3), c.within) << c.what;
}

TEST(XmlFileLoad, TellsMissingUnreadableAndInvalidApart)
{
    TempWorkFolder folder;
    folder.MakeFolder("a_folder.txt");
    folder.Write("empty.txt", "");
    folder.Write("broken.txt", "<graphic><resolution width=\"1\"");
    folder.Write("deep.txt", Nested(200000));
    folder.Write("deepest_allowed.txt", Nested(kXmlFileMaxDepth));
    folder.Write("crlf.txt", "<?xml version=\"1.0\" ?>\r\n<graphic>\r\n<x a=\"1\"/>\r\n</graphic>\r\n");
    // A sparse file larger than any configuration: refused before a byte is read.
    folder.Write("huge.txt", "");
    ASSERT_EQ(truncate((folder.Path() + "/huge.txt").c_str(), static_cast<off_t>(kXmlFileMaxBytes + 1)), 0);
    struct Case
    {
        const char* path;
        XmlFileStatus status;
    };
    const Case cases[] = {
        {"missing.txt", XmlFileStatus::Missing},     {"no_folder/missing.txt", XmlFileStatus::Missing},
        {"a_folder.txt", XmlFileStatus::Unreadable}, {"huge.txt", XmlFileStatus::Unreadable},
        {"empty.txt", XmlFileStatus::Invalid},       {"broken.txt", XmlFileStatus::Invalid},
        {"deep.txt", XmlFileStatus::Invalid},        {"deepest_allowed.txt", XmlFileStatus::Loaded},
        {"crlf.txt", XmlFileStatus::Loaded},
    };
    for (const Case& c : cases)
    {
        TiXmlDocument document;
        EXPECT_EQ(XmlFile_Load(c.path, &document), c.status) << c.path;
    }
    EXPECT_STREQ(XmlFile_StatusText(XmlFileStatus::Missing), "not found");
    EXPECT_STREQ(XmlFile_StatusText(XmlFileStatus::Unreadable), "not readable");
    EXPECT_STREQ(XmlFile_StatusText(XmlFileStatus::Invalid), "not a valid configuration");
}

TEST(XmlFileLoad, UserConfigurationNestedTooDeepIsRefusedNotParsed)
{
    TempWorkFolder folder;
    // A real setting inside 200,000 levels: the parser must never see it (it would overflow the stack).
    folder.Write(kUserConfigPath,
                 "<graphic><resolution width=\"1280\" height=\"720\"/>" + Nested(200000) + "</graphic>");
    UserConfig config;
    UserConfig_Construct(&config);
    std::uint8_t read = 7;
    EXPECT_EQ(UserConfig_Load(&read, &config), XmlFileStatus::Invalid);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(config.width, 640);
}

class UserConfigSave : public testing::Test
{
protected:
    void SetUp() override
    {
        folder_.MakeFolder("savedata");
        UserConfig_Construct(&config_);
        config_.width = 1920;
    }
    std::string Path() const { return folder_.Path() + "/" + kUserConfigPath; }
    bool NoTemporaryFilesLeft() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path() + "/savedata"))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                return false;
        return true;
    }

    TempWorkFolder folder_;
    UserConfig config_;
};

TEST_F(UserConfigSave, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    folder_.Write(kUserConfigPath, "old");
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    ASSERT_TRUE(UserConfig_Save(config_));
    EXPECT_NE(folder_.Read(kUserConfigPath).find("width=\"1920\""), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(NoTemporaryFilesLeft());
}

TEST_F(UserConfigSave, AFileThatCannotBeWrittenStaysAndTheSaveFails)
{
    // Read-only: the rename would replace it whatever its mode, so the writer must refuse first.
    folder_.Write(kUserConfigPath, "kept");
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    EXPECT_FALSE(UserConfig_Save(config_));
    EXPECT_EQ(folder_.Read(kUserConfigPath), "kept");
    EXPECT_TRUE(NoTemporaryFilesLeft());
    ASSERT_EQ(chmod(Path().c_str(), 0644), 0);

    // A folder in the file's place.
    std::filesystem::remove(Path());
    folder_.MakeFolder(kUserConfigPath);
    EXPECT_FALSE(UserConfig_Save(config_));
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_TRUE(NoTemporaryFilesLeft());

    // No folder at all.
    std::filesystem::remove_all(folder_.Path() + "/savedata");
    EXPECT_FALSE(UserConfig_Save(config_));
}

TEST_F(UserConfigSave, ALinkedFileIsReplacedAndTheLinkKept)
{
    folder_.Write("elsewhere/UserCFG.txt", "old");
    std::filesystem::create_symlink(folder_.Path() + "/elsewhere/UserCFG.txt", Path());
    ASSERT_TRUE(UserConfig_Save(config_));
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_NE(folder_.Read("elsewhere/UserCFG.txt").find("width=\"1920\""), std::string::npos);
}

} // namespace
