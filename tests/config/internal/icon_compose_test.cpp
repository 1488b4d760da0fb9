// Composing the button icons: templates, key-cap placement and the stock key images.
#include "config/dds_argb.h"
#include "config/icon_art.h"
#include "config/icon_writer.h"
#include "config/launcher_api.h"
#include "config/shared/icon_config.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace
{

// The composed file, read back picture by picture.
class Composed
{
public:
    explicit Composed(std::int32_t iconSet = 1)
    {
        text_ = IconConfig_BuildText(iconSet);
        document_.Parse(text_.c_str());
        IconConfig_Clear(&icons_);
        icons_.result = &result_;
        IconConfig_ReadDocument(document_, &result_, &icons_);
    }
    ~Composed() { IconConfig_FreeImages(&icons_); }

    const std::string& Text() const { return text_; }
    const IconConfigResult& Result() const { return result_; }
    const TiXmlDocument& Document() const { return document_; }

    // Pixel (x, y) of a picture as B, G, R, A.
    std::vector<std::uint8_t> Pixel(IconGroup group, int index, int x, int y) const
    {
        std::uint32_t size = 0;
        const std::uint8_t* image = IconConfig_GetImage(group, index, &icons_, &size);
        DdsArgbView view{};
        std::vector<std::uint8_t> copy(image, image + size);
        if (!Dds_ReadArgbHeader(copy.data(), copy.size(), &view) || x >= static_cast<int>(view.width) ||
            y >= static_cast<int>(view.height))
            return {};
        const std::uint8_t* p = view.pixels + y * view.pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<std::uint8_t> Picture(IconGroup group, int index) const
    {
        std::uint32_t size = 0;
        const std::uint8_t* image = IconConfig_GetImage(group, index, &icons_, &size);
        return std::vector<std::uint8_t>(image, image + size);
    }

private:
    std::string text_;
    TiXmlDocument document_;
    IconConfig icons_{};
    IconConfigResult result_{0, 1};
};

std::vector<std::uint8_t> TemplatePixel(IconTemplate art, int x, int y)
{
    std::vector<std::uint8_t> image = IconArt_Template(art);
    DdsArgbView view{};
    EXPECT_TRUE(Dds_ReadArgbHeader(image.data(), image.size(), &view));
    const std::uint8_t* p = view.pixels + y * view.pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<std::uint8_t> Solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = a;
    }
    return pixels;
}

class IconCompose : public testing::Test
{
protected:
    void TearDown() override { KeyCapTable_Shutdown(); }

    void SetCap(int slot, int x, int y, const std::vector<std::uint8_t>& pixels, int width, int height, int key = 0)
    {
        _SetKeyCapData(pixels.data(), static_cast<int>(pixels.size()), x, y, width, height, 0, slot, key);
    }
};

TEST_F(IconCompose, WithNoKeyCapsEveryIconIsItsBareTemplate)
{
    Composed file(2);
    EXPECT_EQ(file.Result().complete, 1);
    EXPECT_EQ(file.Result().iconSet, 2);
    const TiXmlElement* vo = file.Document().FirstChildElement("VO_Commands");
    ASSERT_NE(vo, nullptr);
    const TiXmlElement* a = vo->FirstChildElement("VO_A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Attribute("BinSize"), "2064");
    EXPECT_EQ(std::strlen(a->GetText()), 2752u);
    EXPECT_EQ(std::string(a->GetText()).substr(0, 4), "CPsS");
    EXPECT_EQ(file.Picture(IconGroup::Vo, 0), IconArt_Template(IconTemplate::FaceButton));
    EXPECT_EQ(file.Picture(IconGroup::Netpoint, 2), IconArt_Template(IconTemplate::FaceButton))
        << "same letter, same image";
    EXPECT_EQ(file.Picture(IconGroup::Mnustart, 0), IconArt_Template(IconTemplate::SmallButtonDown));
    EXPECT_NE(file.Picture(IconGroup::Main, 23), file.Picture(IconGroup::Main, 24)) << "THUMB_MAIN_L and _R differ";
    EXPECT_EQ(file.Text().rfind("<?xml version=\"1.0\" ?>\r\n<icon_info icons=\"2\" />\r\n<VO_Commands>\r\n    <VO_A "
                                "BinSize=\"2064\">CPsS",
                                0),
              0u);
    // Groups in the order written.
    std::vector<std::string> groups;
    for (const TiXmlElement* e = file.Document().FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        groups.push_back(e->Value());
    EXPECT_EQ(groups, (std::vector<std::string>{"icon_info", "VO_Commands", "E3CLIMB_Commands", "PAUSE_Commands",
                                                "MAIN_Commands", "KIGOU_Commands", "LOOKBUT_Commands",
                                                "LSTICK_Commands", "QUICKCHAT_Commands", "NETPOINT_Commands",
                                                "NETKANSEN_Commands", "MNUSTART_Commands", "NETVOTE_Commands"}));
}

TEST_F(IconCompose, TemplatesHaveTheirSizesAndPassTheImageCheck)
{
    const std::map<IconTemplate, std::pair<int, int>> sizes = {
        {IconTemplate::FaceButton, {22, 22}},   {IconTemplate::VoTalk, {36, 18}},
        {IconTemplate::ClimbUp, {40, 36}},      {IconTemplate::BigButtonUp, {43, 49}},
        {IconTemplate::KigouWide, {64, 32}},    {IconTemplate::QuickChat, {12, 12}},
        {IconTemplate::NetPointHalo, {32, 54}}, {IconTemplate::DirStick, {40, 36}},
    };
    for (int t = 0; t < static_cast<int>(IconTemplate::Count); ++t)
    {
        std::vector<std::uint8_t> image = IconArt_Template(static_cast<IconTemplate>(t));
        DdsArgbView view{};
        ASSERT_TRUE(Dds_ReadArgbHeader(image.data(), image.size(), &view)) << t;
        EXPECT_EQ(image.size(), 128u + view.width * view.height * 4) << t;
        if (auto it = sizes.find(static_cast<IconTemplate>(t)); it != sizes.end())
        {
            EXPECT_EQ(static_cast<int>(view.width), it->second.first) << t;
            EXPECT_EQ(static_cast<int>(view.height), it->second.second) << t;
        }
    }
    EXPECT_NE(IconArt_Template(IconTemplate::ClimbUp), IconArt_Template(IconTemplate::DirStick));
}

TEST_F(IconCompose, KeyCapIsPlacedOnlyWhenItFitsWhollyInside)
{
    auto cap = Solid(4, 4, 10, 20, 30, 255);
    SetCap(0, 20, 0, cap, 4, 4); // 20 + 4 > 22
    SetCap(1, 18, 0, cap, 4, 4);
    SetCap(2, -1, 0, cap, 4, 4);
    Composed file;
    auto bare = TemplatePixel(IconTemplate::FaceButton, 20, 1);
    EXPECT_EQ(file.Pixel(IconGroup::Vo, 0, 20, 1), bare);
    auto placed = file.Pixel(IconGroup::Vo, 1, 20, 1);
    EXPECT_EQ(placed, (std::vector<std::uint8_t>{10, 20, 30, bare[3]}))
        << "blend with alpha 255 keeps the icon's alpha";
    EXPECT_EQ(file.Picture(IconGroup::Vo, 2), IconArt_Template(IconTemplate::FaceButton));
}

TEST_F(IconCompose, TheFourPlacements)
{
    SetCap(3, 5, 5, Solid(2, 2, 200, 100, 50, 0), 2, 2); // blend, alpha 0: unchanged
    SetCap(4, 10, 5, Solid(3, 3, 0, 0, 0, 255), 3, 3);   // VO_Talk: cut out, opaque
    SetCap(44, 2, 2, Solid(2, 2, 1, 2, 3, 77), 2, 2);    // QUICKCHAT: alpha copy
    SetCap(13, 0, 0, Solid(2, 2, 9, 8, 7, 6), 2, 2);     // A_SMAIN: copy
    Composed file;
    EXPECT_EQ(file.Pixel(IconGroup::Vo, 3, 5, 5), TemplatePixel(IconTemplate::FaceButton, 5, 5));
    auto talk = TemplatePixel(IconTemplate::VoTalk, 11, 6);
    EXPECT_EQ(file.Pixel(IconGroup::Vo, 4, 11, 6), (std::vector<std::uint8_t>{talk[0], talk[1], talk[2], 0}));
    auto chat = TemplatePixel(IconTemplate::QuickChat, 3, 3);
    EXPECT_EQ(file.Pixel(IconGroup::Quickchat, 0, 3, 3), (std::vector<std::uint8_t>{chat[0], chat[1], chat[2], 77}));
    EXPECT_EQ(file.Pixel(IconGroup::Main, 4, 1, 1), (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

TEST_F(IconCompose, BlendMixesByTheCapsAlpha)
{
    SetCap(0, 11, 11, Solid(1, 1, 255, 0, 100, 128), 1, 1);
    Composed file;
    auto icon = TemplatePixel(IconTemplate::FaceButton, 11, 11);
    std::vector<std::uint8_t> expected = {
        static_cast<std::uint8_t>((128 * 255 + 127 * icon[0]) / 255),
        static_cast<std::uint8_t>((128 * 0 + 127 * icon[1]) / 255),
        static_cast<std::uint8_t>((128 * 100 + 127 * icon[2]) / 255),
        icon[3],
    };
    EXPECT_EQ(file.Pixel(IconGroup::Vo, 0, 11, 11), expected);
}

TEST_F(IconCompose, StockImagesReplaceSpecialKeysAtStockSizes)
{
    auto drawn = Solid(26, 26, 1, 2, 3, 255);
    SetCap(58, 0, 0, drawn, 26, 26, 57); // LEFT_KIGOU 64 x 32, Space at 26 x 26
    auto wide = Solid(27, 26, 1, 2, 3, 255);
    SetCap(59, 0, 0, wide, 27, 26, 57);  // RIGHT_KIGOU, 27 x 26 is not a stock size
    SetCap(60, 0, 0, drawn, 26, 26, 30); // START_KIGOU, A has no stock image
    Composed file;
    std::vector<std::uint8_t> stock = IconArt_StockKey(IconArt_StockSetForKey(57), 26, 26);
    ASSERT_EQ(stock.size(), 26u * 26 * 4);
    EXPECT_NE(file.Pixel(IconGroup::Kigou, 5, 13, 13), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(file.Pixel(IconGroup::Kigou, 6, 13, 13), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(file.Pixel(IconGroup::Kigou, 7, 13, 13), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    // Saving again gives the same result: the stock image is applied again, not compounded.
    Composed again;
    EXPECT_EQ(file.Text(), again.Text());
    for (int key : {1, 14, 15, 28, 29, 157, 42, 54, 56, 184, 57, 200, 203, 205, 208})
        EXPECT_GE(IconArt_StockSetForKey(key), 0) << key;
    EXPECT_EQ(IconArt_StockSetForKey(30), -1);
    EXPECT_TRUE(IconArt_StockKey(0, 27, 26).empty());
    EXPECT_EQ(IconArt_StockKey(0, 10, 9).size(), 10u * 9 * 4);
}

TEST_F(IconCompose, CallerErrorsAreIgnored)
{
    auto cap = Solid(4, 4, 10, 20, 30, 255);
    _SetKeyCapData(cap.data(), 16, 0, 0, 4, 4, 0, 0, 0);  // smaller than 4 x 4 x 4
    _SetKeyCapData(cap.data(), 64, 0, 0, 4, 4, 0, 69, 0); // slot past the table
    _SetKeyCapData(cap.data(), 64, 0, 0, 4, 4, 0, -1, 0);
    _SetKeyCapData(nullptr, 64, 0, 0, 4, 4, 0, 1, 0);            // no image
    _SetKeyCapData(cap.data(), -64, 0, 0, 4, 4, 0, 2, 0);        // negative size
    _SetKeyCapData(cap.data(), 64, 0, 0, -4, 4, 0, 3, 0);        // negative width
    _SetKeyCapData(cap.data(), 64, 0, 0, 65536, 65536, 0, 4, 0); // size overflowing 32 bits
    Composed file;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(file.Picture(IconGroup::Vo, i),
                  IconArt_Template(i == 4 ? IconTemplate::VoTalk : IconTemplate::FaceButton))
            << i;
}

TEST_F(IconCompose, SeveralCapsOnOneIconGoInOrder)
{
    SetCap(43, 0, 0, Solid(2, 2, 1, 1, 1, 255), 2, 2);
    SetCap(42, 1, 1, Solid(2, 2, 2, 2, 2, 255), 2, 2);
    Composed file;
    EXPECT_EQ(file.Pixel(IconGroup::Lstick, 0, 0, 0)[0], 1);
    EXPECT_EQ(file.Pixel(IconGroup::Lstick, 0, 1, 1)[0], 2) << "slot 42 is placed after 43";
}

struct HeaderCase
{
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    bool accepted;
};

TEST(DdsHeader, AcceptsOnlyTheUncompressedArgbForm)
{
    const HeaderCase cases[] = {
        {"as built", 0, 0x20534444, true},
        {"bad magic", 0, 0x20534445, false},
        {"pitch flags with pitch", 8, 0x100F, true},
        {"other flags", 8, 0x1007, false},
        {"pixel format flags", 80, 0x40, false},
        {"16 bits", 88, 16, false},
        {"red mask", 92, 0xFF, false},
        {"alpha mask", 104, 0, false},
        {"height past the data", 12, 1000, false},
        {"zero width", 16, 0, false},
        {"linear size too small", 20, 4, false},
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> image = Dds_BuildArgb(8, 8);
        if (c.offset == 8 && c.value == 0x100F)
        {
            std::uint32_t pitch = 32;
            std::memcpy(image.data() + 20, &pitch, 4);
        }
        std::memcpy(image.data() + c.offset, &c.value, 4);
        DdsArgbView view{};
        EXPECT_EQ(Dds_ReadArgbHeader(image.data(), image.size(), &view), c.accepted) << c.what;
    }
    std::vector<std::uint8_t> image = Dds_BuildArgb(8, 8);
    DdsArgbView view{};
    EXPECT_FALSE(Dds_ReadArgbHeader(image.data(), image.size() - 1, &view)) << "cut short";
    EXPECT_FALSE(Dds_ReadArgbHeader(image.data(), 100, &view));
}

} // namespace
