// The texture kind of the resource registry's objects: a texture already in the table is shared at
// once and its content goes three registry frames after the last user let go.
#include "core/task_registry.h"
#include "render/render_test_support.h"
#include "render/resource_kinds.h"

#include <vector>

using namespace rendertest;

namespace
{

std::vector<std::int32_t> g_readyRefs;

void RecordReady(ResourceObject* object, std::uintptr_t, std::uintptr_t)
{
    g_readyRefs.push_back(object->refCount);
}

class TextureResourceTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        TaskRegistry_Init();
        manager = ModelResourceManager_Create();
        ASSERT_NE(manager, nullptr);
        g_readyRefs.clear();
    }
    void TearDown() override
    {
        delete manager;
        DeviceTest::TearDown();
    }

    ModelResourceManager* manager = nullptr;
};

TEST_F(TextureResourceTest, ATextureInTheTableBindsReadyAndGoesInTheThirdRegistryFrame)
{
    DdsSpec spec;
    spec.width = 8;
    spec.height = 8;
    std::vector<std::uint8_t> image = MakeDds(spec);
    const std::int32_t slot =
        TextureSlot_CreateFromDdsPatched("2d/Icon.dds", image.data(), static_cast<std::uint32_t>(image.size()), 0);
    ASSERT_GE(slot, 0);

    const ResourceReadyCallback callback{&RecordReady, 1, 2};
    TextureResource* texture = ModelResource_RequestTexture(manager, "ui/icon.dds", &callback);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(g_readyRefs, (std::vector<std::int32_t>{2}))
        << "called back inside the factory, with one extra reference";
    EXPECT_EQ(texture->flags & kResourceReady, kResourceReady);
    EXPECT_EQ(texture->texture, slot);
    EXPECT_EQ(texture->listIndex, kResourceSettled);
    EXPECT_EQ(TextureSlot_Record(slot)->refCount, 2);

    TextureResource* same = ModelResource_RequestNamedTexture(manager, "elsewhere/other.dds", "ICON");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->texture, slot);
    ResourceObject_Release(same);
    ResourceObject_Release(texture);
    EXPECT_EQ(manager->lists[kResourceReleasePending].count, 2u);
    ModelResourceManager_Update(manager);
    ModelResourceManager_Update(manager);
    EXPECT_EQ(TextureSlot_Record(slot)->refCount, 3) << "the first two frames keep both";
    ModelResourceManager_Update(manager);
    EXPECT_EQ(manager->lists[kResourceReleasePending].count, 0u);
    ASSERT_NE(TextureSlot_Record(slot), nullptr);
    EXPECT_EQ(TextureSlot_Record(slot)->refCount, 1) << "the table's own reference is left";
    RenderResource_Release(slot);
}

TEST_F(TextureResourceTest, SamplerSettingsWaitForTheTextureOrGoToItsRecord)
{
    TextureResource object;
    TextureResource_SetLinearFilter(&object);
    TextureResource_SetClampAddress(&object);
    EXPECT_EQ(object.filterPreset, 2);
    EXPECT_EQ(object.addressU, 0);
    EXPECT_EQ(object.addressV, 0);
}

} // namespace
