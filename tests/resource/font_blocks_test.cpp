// The font metrics header rule and the font description table.
#include "block_test_support.h"
#include "block_writer.h"
#include "resource/font_blocks.h"
#include "resource/resource_services.h"

#include <gtest/gtest.h>

using btest::AlignedImage;

namespace
{

int g_ready = 0;
void FontReady(void* font)
{
    *static_cast<int*>(font) += 1;
    ++g_ready;
}

TEST(FontBlocks, MetricsMakeTheFontReadyOnlyForVersionOne)
{
    ResourceServiceHooks hooks;
    hooks.fontSetReady = &FontReady;
    ResourceServices_Set(hooks);
    struct Case
    {
        const char* magic;
        bool bigEndian;
        std::uint32_t version;
        HRESULT expected;
    };
    const Case cases[] = {
        {"FNTP", false, 1, S_OK},   {"FNTP", true, 1, S_OK},     {"FNTP", false, 2, S_FALSE},
        {"FNTP", true, 2, S_FALSE}, {"FNTQ", false, 1, S_FALSE},
    };
    for (const Case& c : cases)
    {
        BlockWriter w(c.bigEndian);
        w.Header(c.magic, c.version);
        w.U32(0xABCD);
        w.FinishSize();
        AlignedImage image(w.Data());
        int font = 0;
        FontMetricsRequest request("font/gothic/gothic_ascii_p.fpd", &font);
        EXPECT_EQ(request.Parse(image.data(), image.size()), c.expected) << c.magic << c.version << c.bigEndian;
        EXPECT_EQ(font, c.expected == S_OK ? 1 : 0);
        EXPECT_EQ(request.image, image.data());
        if (c.expected == S_OK)
        {
            EXPECT_EQ(image.As<BinHeader>()->version, 1u);
            EXPECT_EQ(image.As<BinHeader>()->bigEndian, c.bigEndian ? 1 : 0); // kept for the font code
        }
        request.Destroy(0);
    }
    ResourceServices_Set(ResourceServiceHooks{});
}

std::vector<std::uint8_t> FontTable(bool bigEndian, const char* magic = "FPRF")
{
    BlockWriter w(bigEndian);
    w.Header(magic, 1);
    w.U32(2);
    w.U32(0);
    for (const char* name : {"gothic", "kigou"})
    {
        NameKey key;
        NameKey_FromString(name, &key);
        w.U16(key.sum);
        w.Raw(key.name, sizeof key.name);
        for (std::uint32_t i = 0; i < 32; ++i)
            w.U32(0x8100u + i);
        w.U64(0x8000000000000001ull);
        w.U8(3);
        w.U8(0);
        w.U8(1);
        w.U8(1);
        w.U32(0);
    }
    return w.Take();
}

TEST(FontBlocks, TheDescriptionTableReadsTheSameInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        AlignedImage image(FontTable(bigEndian));
        FontDescRequest request("font/font.fpf");
        EXPECT_EQ(request.Parse(image.data(), image.size()), S_OK);
        EXPECT_EQ(request.recordCount, 2u);
        NameKey key;
        NameKey_FromString("KIGOU", &key);
        const FprfRecord* kigou = FontDescRequest_Find(&request, &key);
        ASSERT_NE(kigou, nullptr) << bigEndian;
        EXPECT_EQ(kigou->blockWords[31], 0x811Fu);
        std::uint64_t mask;
        std::memcpy(&mask, kigou->pageMask, sizeof mask);
        EXPECT_EQ(mask, 0x8000000000000001ull);
        EXPECT_EQ(kigou->blockCount, 3);
        NameKey missing;
        NameKey_FromString("mincho", &missing);
        EXPECT_EQ(FontDescRequest_Find(&request, &missing), nullptr);
        EXPECT_EQ(image.As<BinHeader>()->bigEndian, bigEndian ? 1 : 0);
        request.Destroy(0);
    }
}

TEST(FontBlocks, AWrongOrShortTableFindsNothing)
{
    std::vector<std::uint8_t> wrong = FontTable(true, "FPRG");
    std::vector<std::uint8_t> shortTable = FontTable(false);
    shortTable.resize(24 + 176 + 10);
    for (std::vector<std::uint8_t>* bytes : {&wrong, &shortTable})
    {
        AlignedImage image(*bytes);
        FontDescRequest request("font/font.fpf");
        EXPECT_EQ(request.Parse(image.data(), image.size()), S_FALSE);
        EXPECT_EQ(image.Bytes(), *bytes);
        NameKey key;
        NameKey_FromString("gothic", &key);
        EXPECT_EQ(FontDescRequest_Find(&request, &key), nullptr);
        request.Destroy(0);
    }
}

} // namespace
