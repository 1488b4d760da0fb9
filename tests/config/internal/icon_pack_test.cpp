// The six-bit packing of the icon file: both directions and every way a picture can be refused.
#include "config/icon_writer.h"
#include "config/shared/icon_config.h"

#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace
{

std::string Pack(const std::string& bytes)
{
    return IconCfg_PackText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(IconPack, KnownTexts)
{
    EXPECT_EQ(Pack("xyz"), "wdf]");
    EXPECT_EQ(Pack("DD"), "CPC?");
    EXPECT_EQ(Pack("DDS "), "CPsS_???");
    EXPECT_EQ(Pack(""), "");
    char group[4];
    IconCfg_EncodeGroup(0xFF, 0xFF, 0xFF, group);
    EXPECT_EQ(std::string(group, 4), "~~~~");
}

TEST(IconPack, RoundTripsEverySizeAndByte)
{
    for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 255u, 256u, 1000u, 2064u})
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 37 + size);
        std::string text = IconCfg_PackText(bytes.data(), size);
        ASSERT_EQ(text.size(), (size + 2) / 3 * 4);
        for (char c : text)
            ASSERT_TRUE(c >= '?' && c <= '~') << static_cast<int>(c);
        std::vector<std::uint8_t> back(size);
        ASSERT_TRUE(IconCfg_UnpackText(text.data(), text.size(), back.data(), size)) << size;
        EXPECT_EQ(back, bytes) << size;
    }
}

struct DecodeCase
{
    const char* what;
    const char* element;
    std::vector<std::uint8_t> expected; // empty: no picture
};

class IconDecode : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(IconDecode, GivesThePictureOrNone)
{
    TiXmlDocument document;
    document.Parse(GetParam().element);
    ASSERT_FALSE(document.Error()) << GetParam().what;
    std::uint32_t size = 12345;
    std::uint8_t* image = IconCfg_DecodeBinary(document.RootElement(), &size);
    if (GetParam().expected.empty())
    {
        EXPECT_EQ(image, nullptr) << GetParam().what;
        EXPECT_EQ(size, 0u) << GetParam().what;
    }
    else
    {
        ASSERT_NE(image, nullptr) << GetParam().what;
        ASSERT_EQ(size, GetParam().expected.size());
        EXPECT_EQ(std::vector<std::uint8_t>(image, image + size), GetParam().expected) << GetParam().what;
    }
    IconConfig_Release(image);
}

INSTANTIATE_TEST_SUITE_P(Table, IconDecode,
                         testing::Values(DecodeCase{"one byte from two characters", "<p BinSize=\"1\">B?</p>", {0x03}},
                                         DecodeCase{"three letters", "<p BinSize=\"3\">wdf]</p>", {'x', 'y', 'z'}},
                                         DecodeCase{
                                             "padding characters are ignored", "<p BinSize=\"2\">CPC?</p>", {'D', 'D'}},
                                         DecodeCase{"BinSize 0 with text", "<p BinSize=\"0\">wdf]</p>", {}},
                                         DecodeCase{"BinSize missing", "<p>wdf]</p>", {}},
                                         DecodeCase{"BinSize not a number", "<p BinSize=\"lots\">wdf]</p>", {}},
                                         DecodeCase{"BinSize negative", "<p BinSize=\"-3\">wdf]</p>", {}},
                                         DecodeCase{"BinSize huge", "<p BinSize=\"2147483647\">wdf]</p>", {}},
                                         DecodeCase{"text shorter than BinSize needs", "<p BinSize=\"4\">wdf]</p>", {}},
                                         DecodeCase{"character below '?'", "<p BinSize=\"3\">wd&gt;]</p>", {}},
                                         DecodeCase{"character above '~'", "<p BinSize=\"3\">wd\x7f]</p>", {}},
                                         DecodeCase{"no text", "<p BinSize=\"3\"/>", {}},
                                         DecodeCase{"child element instead of text", "<p BinSize=\"3\"><q/></p>", {}}));

TEST(IconFileReader, CountsCompletePicturesAndKeepsTheIconSet)
{
    // Every picture present except one, and one more whose text is broken.
    std::string text = "<icon_info icons=\"3\"/>";
    int written = 0;
    for (int g = 0; g < static_cast<int>(IconGroup::Count); ++g)
    {
        const IconGroupInfo& info = IconConfig_GroupInfo(static_cast<IconGroup>(g));
        text += std::string("<") + info.element + ">";
        for (int i = 0; i < info.count; ++i)
        {
            ++written;
            if (written == 69)
                continue;
            text += std::string("<") + info.names[i] + " BinSize=\"3\">wdf]</" + info.names[i] + ">";
        }
        text += std::string("</") + info.element + ">";
    }
    TiXmlDocument document;
    document.Parse(text.c_str());
    ASSERT_FALSE(document.Error());
    IconConfig icons;
    IconConfig_Clear(&icons);
    IconConfigResult result{0, 1};
    icons.result = &result;
    IconConfig_ReadDocument(document, &result, &icons);
    EXPECT_EQ(result.complete, 0) << "68 of 69";
    EXPECT_EQ(result.iconSet, 3);
    EXPECT_EQ(IconConfig_GetIconSet(&icons), 3);
    ASSERT_NE(IconConfig_GetVoImage(0, &icons), nullptr);
    EXPECT_EQ(IconConfig_GetVoImage(0, &icons)[0], 'x');
    EXPECT_NE(IconConfig_GetMainImage(27, &icons), nullptr);
    EXPECT_EQ(IconConfig_GetMainImage(28, &icons), nullptr) << "past the group";
    EXPECT_EQ(IconConfig_GetVoImage(-1, &icons), nullptr);
    EXPECT_EQ(IconConfig_GetNetvoteImage(1, &icons), nullptr) << "the one left out";
    EXPECT_EQ(icons.e3climbSize, 3u);

    // Read again into the same record: the pictures are replaced, nothing leaks.
    IconConfig_ReadDocument(document, &result, &icons);
    IconConfig_FreeImages(&icons);
    EXPECT_EQ(IconConfig_GetVoImage(0, &icons), nullptr);
}

} // namespace
