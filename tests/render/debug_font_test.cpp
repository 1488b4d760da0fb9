// The debug fonts: made at device start-up from the program's own data, the second one only when
// asked for, and the debug text drawn with them at the frame's end.
#include "builtin_texture_pack.h"
#include "debug_font_art.h"
#include "render/debug_font.h"
#include "render/debug_font_data.h"
#include "render/debug_text.h"
#include "render/lifecycle_test_support.h"
#include "render/texture_table.h"

#include <cstring>

namespace rendertest
{
namespace
{

std::int32_t SlotNamed(const char* name)
{
    NameKey key;
    NameKey_FromString(name, &key);
    return Texture_FindByName(key, 0);
}

using DebugFontTest = LifecycleTest;

// The committed data is what the generator writes today.
TEST(DebugFontDataTest, TheCommittedFontsAreTheGeneratorsOutput)
{
    const BuiltinTexturePack pack = BuiltinTexturePack_Build(DebugFontArt_BuildAll());
    ASSERT_EQ(pack.sizes.size(), static_cast<std::size_t>(kDebugFontCount));
    for (int i = 0; i < kDebugFontCount; ++i)
        EXPECT_EQ(pack.sizes[static_cast<std::size_t>(i)], kDebugFontPackedSizes[i]);
    ASSERT_EQ(pack.bytes.size(), kDebugFontPackedBytes);
    EXPECT_EQ(std::memcmp(pack.bytes.data(), kDebugFontPacked, kDebugFontPackedBytes), 0);
    // Font 0: 8 x 8 cells, 'A' (row 2, column 1) lit, row 6 empty, 0x7F solid.
    std::uint32_t w = 0, h = 0;
    const std::vector<std::uint8_t> alpha = DebugFontArt_Paint(0, &w, &h);
    ASSERT_EQ(w, 128u);
    ASSERT_EQ(h, 64u);
    int lit = 0;
    for (std::uint32_t y = 16; y < 24; ++y)
        for (std::uint32_t x = 8; x < 16; ++x)
            lit += alpha[y * w + x] != 0;
    EXPECT_GT(lit, 10);
    for (std::uint32_t x = 0; x < w; ++x)
        EXPECT_EQ(alpha[48 * w + x], 0);
    EXPECT_EQ(alpha[40 * w + 15 * 8], 255);
}

TEST_F(DebugFontTest, StartUpMakesBothFontsAndTheSecondBecomesCurrent)
{
    const DebugFontState& state = DebugFont_State();
    EXPECT_TRUE(DebugFont_Ready());
    EXPECT_EQ(state.slots[0], SlotNamed("debugfont0"));
    EXPECT_EQ(state.slots[1], SlotNamed("debugfont1"));
    ASSERT_GE(state.slots[1], 0);
    EXPECT_EQ(state.current, 1);
    EXPECT_EQ(TextureSlot_Width(state.slots[0]), 128u);
    EXPECT_EQ(TextureSlot_Height(state.slots[0]), 64u);
    EXPECT_EQ(TextureSlot_Height(state.slots[1]), 128u);
    EXPECT_EQ(state.darken[0], 1);
    EXPECT_EQ(state.darken[1], 1);
    EXPECT_EQ(TextureGroup_CreationFlags(0) & (3u << 24), 0u) << "bits 24 and 25 cleared after";
}

TEST_F(DebugFontTest, WithTheFlagClearOnlyTheFirstFontExists)
{
    Device_Shutdown();
    DeviceStartParams start = StartParams();
    start.debugFont = 0;
    ASSERT_GE(Device_Initialize(&start), 0);
    device = Device_Get();
    EXPECT_GE(DebugFont_State().slots[0], 0);
    EXPECT_EQ(DebugFont_State().slots[1], -1);
    EXPECT_EQ(SlotNamed("debugfont1"), -1);
    EXPECT_EQ(DebugFont_State().current, 0);
    EXPECT_FALSE(DebugFont_Select(1)) << "a font without a texture cannot be selected";
}

TEST_F(DebugFontTest, FlushedTextIsDrawnAtTheFrameEndOneQuadPerVisibleCharacter)
{
    DebugText_SetEnabled(true);
    DebugText_Print({16.0f, 0xFFFFFFFFu, 0x100}, 96.0f, 96.0f, "%03d %s", 7, "boot");
    DebugText_Print({16.0f, 0xFFFFFFFFu, 0x100}, 5000.0f, 96.0f, "off screen");
    DebugText_Flush(1280.0f, 720.0f);
    EXPECT_EQ(DebugFont_QueuedQuads(), 7) << "\"007 boot\" without its space";
    D3D9Host_ResetCounters(device);
    Device_FrameUpdate();
    EXPECT_EQ(DebugFont_QueuedQuads(), 0);
    EXPECT_GE(D3D9Host_LastFrameCounters(device).calls[D3D9Call_DrawIndexedPrimitiveUP] +
                  D3D9Host_LastFrameCounters(device).calls[D3D9Call_DrawPrimitiveUP],
              1u);
}

} // namespace
} // namespace rendertest
