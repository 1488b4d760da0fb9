// The layout manager with the real resource loader: a kind loads from "2d.par", is checked and
// attached on the main thread, and its texture archive's textures make it ready.
#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "layout_writer.h"
#include "par_writer.h"
#include "physics/collision/collision_handle_table.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "strb_writer.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "ui/layout/layout_manager.h"
#include "ui/layout/string_table.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

std::vector<std::uint8_t> Archive(const std::vector<ParWriterFile>& files)
{
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(ParWriter_Build(files, ParWriterOptions{}, &out, &error)) << error;
    return out;
}

std::vector<std::uint8_t> Layout(std::uint16_t textures)
{
    LayoutSpec spec;
    spec.rects = {{0, 0, 1, 1}};
    spec.textureCount = textures;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{0, 10}};
    element.roots = {LayoutNode_Plain(1, 8, 8, 1)};
    return LayoutWriter_Build(spec, true);
}

class LayoutLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.emplace();
        TaskRegistry_Init();
        ServiceTable_Forget();
        ASSERT_GE(CollisionHandleTable_Init(), 0);
        registry = RenderPhaseCallbacks_Create();
        ResourceServices_Set(ResourceServiceHooks{});
        loader = ResourceLoader_Create();
        ASSERT_NE(loader, nullptr);
    }
    void TearDown() override
    {
        ServiceTable_Forget();
        delete manager;
        ResourceLoader_Shutdown(loader);
        ResourceServices_Set(ResourceServiceHooks{});
        RenderPhaseCallbacks_Destroy(registry);
        CollisionHandleTable_Shutdown();
        folder.reset();
    }
    // Loader updates and frame jobs until the kind is ready; false after `frames`.
    bool RunUntilReady(std::int32_t kind, int frames = 2000)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (SBLayout_IsKindReady(manager, kind))
                return true;
            ResourceLoader_Update(loader, 0);
            SBLayout_PollLoads(manager);
        }
        return SBLayout_IsKindReady(manager, kind);
    }

    bool RunUntilDone(StringTable* table, int updates = 2000)
    {
        for (int i = 0; i < updates && table->GetLoadState() != 0; ++i)
            ResourceLoader_Update(loader, 0);
        return table->GetLoadState() == 0;
    }

    std::optional<TempWorkFolder> folder;
    RenderPhaseCallbacks* registry = nullptr;
    ResourceLoader* loader = nullptr;
    SBLayoutManager* manager = nullptr;
};

TEST_F(LayoutLoadingTest, AKindLoadsFromTheLayoutArchive)
{
    testfiles::WriteFile(folder->Path() + "/2d.par",
                         Archive({{"yes_no.sbb", Layout(0), false}, {"blackout.sbb", {'b', 'a', 'd', '!'}, false}}));
    ASSERT_EQ(BootStep_SBLayoutManager(), 0);
    manager = SBLayout_Get();
    ASSERT_NE(manager, nullptr);
    // The service slot keeps it; the test releases it itself.
    SBLayout_RequestKind(manager, 23);
    ASSERT_TRUE(RunUntilReady(23));
    const UiResourceSet* slot = SBLayout_KindSlot(manager, 23);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->partCount, 1u);
    EXPECT_NE(slot->image->flags & kSurbConverted, 0u);

    // A file that is no layout: refused, freed, the slot stays loading.
    SBLayout_RequestKind(manager, 27);
    EXPECT_FALSE(RunUntilReady(27, 300));
    const UiResourceSet* bad = SBLayout_KindSlot(manager, 27);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->flags, kUiSlotFileLoading);
}

TEST_F(LayoutLoadingTest, ATexturedKindIsReadyOnceItsArchiveTexturesArrive)
{
    const std::string list = "2\r\nlist\r\ntex/a.dds\r\nb.dds\r\n";
    // English: "shop_e.par" is absent, so "shop.par" serves.
    const std::vector<std::uint8_t> textures =
        Archive({{"0000list.txt", std::vector<std::uint8_t>(list.begin(), list.end()), false},
                 {"a.dds", {'D', 'D', 'S', ' '}, false},
                 {"b.dds", {'D', 'D', 'S', ' '}, false}});
    testfiles::WriteFile(folder->Path() + "/2d.par",
                         Archive({{"shop.sbb", Layout(2), false}, {"shop.par", textures, false}}));
    ASSERT_EQ(BootStep_SBLayoutManager(), 0);
    manager = SBLayout_Get();
    manager->language = 1;
    SBLayout_RequestKind(manager, 76); // "shop"
    ASSERT_TRUE(RunUntilReady(76));
    const UiResourceSet* slot = SBLayout_KindSlot(manager, 76);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureCount, 2u);
    EXPECT_EQ(slot->texturesLoaded, 2u);
    EXPECT_EQ(slot->archive, nullptr);
}

TEST_F(LayoutLoadingTest, TheStringTableLoadsItsLanguageAndReportsAFailedLoad)
{
    StrbOptions options;
    options.bigEndian = true;
    testfiles::WriteFile(folder->Path() + "/string_tbl/string_tbl_en.stb",
                         StrbWriter_Build({StrbText(1, "Now loading")}, options));
    auto* table = new StringTable;
    StringTable_Load(table, 1);
    FileRequest* first = reinterpret_cast<FileRequest*>(table->request);
    StringTable_Load(table, 1); // the loaded language: nothing is requested again
    EXPECT_EQ(reinterpret_cast<FileRequest*>(table->request), first);
    EXPECT_EQ(StringTable_State(table), 1);
    ASSERT_TRUE(RunUntilDone(table));
    EXPECT_EQ(StringTable_State(table), 0);
    EXPECT_STREQ(StringTable_FindText(table, 1), "Now loading");

    StringTable_Load(table, 2); // no German table
    ASSERT_TRUE(RunUntilDone(table));
    EXPECT_EQ(StringTable_State(table), 2);
    EXPECT_EQ(table->GetLoadState(), 0); // a missing table does not hold the boot
    EXPECT_STREQ(StringTable_FindText(table, 1), "");
    delete table;
}

} // namespace
