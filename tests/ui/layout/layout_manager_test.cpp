#include "core/heap.h"
#include "layout_test_support.h"
#include "resource/file_request.h"
#include "support/temp_folder.h"
#include "ui/layout/layout_manager.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Counting and slot choice, seen alone: without a loader the slot states stay where the manager put them.
class LayoutManagerTest : public LayoutManagerTestBase
{
protected:
    std::vector<std::uint8_t> Layout(std::uint16_t textures, bool bigEndian = true)
    {
        LayoutSpec spec;
        spec.rects = {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}};
        spec.textureCount = textures;
        for (int p = 0; p < 2; ++p)
        {
            LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
            element.patterns = {{1, 10}};
            element.roots = {LayoutNode_Plain(1, 8, 8, 1)};
        }
        return LayoutWriter_Build(spec, bigEndian);
    }
};

TEST_F(LayoutManagerTest, AKindIsLoadedOnceAndFreedByItsLastRelease)
{
    EXPECT_EQ(SBLayout_RequestKind(manager, 23), 1);
    const std::int32_t slot = manager->kinds[23].slot;
    ASSERT_EQ(slot, 0);
    FileRequest* first = reinterpret_cast<FileRequest*>(manager->slots[slot].file);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(std::string(first->path).find("2d/yes_no.sbb"), std::string::npos);
    EXPECT_EQ(SBLayout_RequestKind(manager, 23), 1);
    EXPECT_EQ(reinterpret_cast<FileRequest*>(manager->slots[slot].file), first);
    EXPECT_EQ(manager->kinds[23].references, 2);

    SBLayout_ReleaseKind(manager, 23);
    EXPECT_NE(manager->slots[slot].flags & kUiSlotFileLoading, 0u);
    SBLayout_ReleaseKind(manager, 23);
    EXPECT_EQ(manager->slots[slot].flags, 0u);
    EXPECT_EQ(manager->slots[slot].file, nullptr);
    SBLayout_ReleaseKind(manager, 23);
    EXPECT_EQ(manager->kinds[23].references, 0);
    EXPECT_EQ(manager->slots[slot].slotIndex, slot);
}

TEST_F(LayoutManagerTest, KindsPastTheTableAreRefused)
{
    EXPECT_EQ(SBLayout_RequestKind(manager, 151), 0);
    EXPECT_EQ(SBLayout_RequestKind(manager, -1), 0);
    SBLayout_ReleaseKind(manager, 151);
    EXPECT_FALSE(SBLayout_IsKindReady(manager, 151));
    EXPECT_STREQ(SBLayout_KindName(150), "tutorial_pic07_ps3");
    EXPECT_STREQ(SBLayout_KindName(34), "net_back");
    EXPECT_EQ(SBLayout_KindName(151), nullptr);
}

TEST_F(LayoutManagerTest, WithEverySlotBusyAKindStaysCountedAndNeverReady)
{
    for (std::int32_t kind = 0; kind < kLayoutSlotCount; ++kind)
        SBLayout_RequestKind(manager, kind);
    EXPECT_EQ(SBLayout_FindFreeSlot(manager), -1);
    EXPECT_EQ(SBLayout_RequestKind(manager, 100), 1);
    EXPECT_EQ(manager->kinds[100].slot, -1);
    EXPECT_EQ(manager->kinds[100].references, 1);
    EXPECT_FALSE(SBLayout_IsKindReady(manager, 100));
    EXPECT_EQ(SBLayout_LoadSbb(manager, "yes_no", 3), E_FAIL);
    EXPECT_EQ(SBLayout_LoadSbb(manager, "yes_no", -1), E_FAIL);
    EXPECT_EQ(SBLayout_LoadSbb(manager, "yes_no", 64), E_FAIL);
    SBLayout_ReleaseKind(manager, 100);
    EXPECT_EQ(manager->kinds[100].references, 1); // no slot: nothing to release
}

TEST_F(LayoutManagerTest, ALayoutWithoutTexturesIsReadyAtAttach)
{
    SBLayout_RequestKind(manager, 27);
    const std::int32_t slot = manager->kinds[27].slot;
    std::vector<std::uint8_t> image = Layout(0);
    ASSERT_EQ(SBLayout_AttachSurb(image.data(), static_cast<std::uint32_t>(image.size()), manager, slot, "2d/blackout"),
              S_OK);
    EXPECT_TRUE(SBLayout_IsKindReady(manager, 27));
    const UiResourceSet& set = manager->slots[slot];
    EXPECT_EQ(set.flags, kUiSlotReady | kUiSlotAttached);
    EXPECT_EQ(set.partCount, 2u);
    ASSERT_NE(UiResourceSet_GetPart(&manager->slots[slot], 1), nullptr);
    EXPECT_EQ(UiResourceSet_GetPart(&manager->slots[slot], 1)->partIndex, 1);
    EXPECT_EQ(UiResourceSet_GetPart(&manager->slots[slot], 2), nullptr);
    EXPECT_NE(UiResourceSet_GetElement(set.parts, 0), nullptr);
    EXPECT_EQ(UiResourceSet_GetElement(set.parts, 1), nullptr);
    SurbImageRect rect{};
    EXPECT_EQ(LayoutImage_Lookup(&rect, 1, &set), -1);
    EXPECT_EQ(LayoutImage_Lookup(&rect, kSurbNoImage, &set), 0);
    EXPECT_EQ(rect.right, 0.0f);
    SBLayout_ReleaseKind(manager, 27);
}

TEST_F(LayoutManagerTest, ANonLayoutImageIsRefusedAndTheSlotKeepsLoading)
{
    SBLayout_RequestKind(manager, 5);
    const std::int32_t slot = manager->kinds[5].slot;
    std::vector<std::uint8_t> image = Layout(0);
    image[1] = 'X';
    EXPECT_EQ(SBLayout_AttachSurb(image.data(), static_cast<std::uint32_t>(image.size()), manager, slot, "button_360"),
              E_FAIL);
    EXPECT_EQ(manager->slots[slot].flags, kUiSlotFileLoading);
    EXPECT_FALSE(SBLayout_IsKindReady(manager, 5));
}

TEST_F(LayoutManagerTest, TexturedLayoutsWaitForTheirArchiveAndLookImagesUp)
{
    SBLayout_RequestKind(manager, 5);
    const std::int32_t slot = manager->kinds[5].slot;
    std::vector<std::uint8_t> image = Layout(2, false);
    ASSERT_EQ(
        SBLayout_AttachSurb(image.data(), static_cast<std::uint32_t>(image.size()), manager, slot, "2d/button_360"),
        S_OK);
    UiResourceSet& set = manager->slots[slot];
    EXPECT_EQ(set.recolour, 1);
    EXPECT_EQ(set.flags, kUiSlotAttached | kUiSlotTexturesLoading);
    EXPECT_FALSE(SBLayout_IsKindReady(manager, 5));
    set.textures[1] = 77;
    SurbImageRect rect{};
    EXPECT_EQ(LayoutImage_Lookup(&rect, 0x00010001u, &set), 77);
    EXPECT_EQ(rect.left, 0.5f);
    EXPECT_EQ(LayoutImage_Lookup(&rect, 0x00020000u, &set), 0); // texture past the table
    // The archive request failed at once (no loader): nothing more comes, the slot becomes ready.
    SBLayout_PollLoads(manager);
    EXPECT_TRUE(SBLayout_IsKindReady(manager, 5));
    EXPECT_EQ(set.archive, nullptr);
}

TEST(LayoutTextureArchiveTest, AMissingLanguageArchiveFallsBackToThePlainOne)
{
    TempWorkFolder folder;
    folder.Write("2d/shop_g.par", "x");
    char path[300];
    UiResourceSet_TextureArchivePath("2d/shop", 1, path, sizeof path);
    EXPECT_STREQ(path, "2d/shop.par");
    UiResourceSet_TextureArchivePath("2d/shop", 2, path, sizeof path);
    EXPECT_STREQ(path, "2d/shop_g.par");
    UiResourceSet_TextureArchivePath("2d/shop", 0, path, sizeof path);
    EXPECT_STREQ(path, "2d/shop.par");
}

TEST_F(LayoutManagerTest, NamedLayoutsAndNodeEntries)
{
    EXPECT_TRUE(SBLayout_AreNamedLayoutsReady(manager));
    ASSERT_TRUE(SBLayout_AddNamedLayout(manager, 0, "scene_a"));
    EXPECT_EQ(SBLayout_FindFreeSlot(manager), 1);
    EXPECT_FALSE(SBLayout_AreNamedLayoutsReady(manager));
    SBLayout_RemoveNamedLayout(manager, 0);
    EXPECT_EQ(SBLayout_FindFreeSlot(manager), 0);

    std::vector<std::int32_t> taken;
    for (int i = 0; i < kLayoutNodeEntryCount; ++i)
        taken.push_back(SBLayout_AllocNodeEntry(manager, 1000u + static_cast<std::uint32_t>(i)));
    EXPECT_EQ(SBLayout_AllocNodeEntry(manager, 1), -1);
    EXPECT_EQ(SBLayout_ReleaseNodeEntry(manager, taken[5]), 1005u);
    EXPECT_EQ(SBLayout_ReleaseNodeEntry(manager, taken[5]), 0u); // twice: the entry is not freed again
    EXPECT_EQ(SBLayout_AllocNodeEntry(manager, 9), taken[5]);
    EXPECT_EQ(SBLayout_AllocNodeEntry(manager, 9), -1);
}

} // namespace
