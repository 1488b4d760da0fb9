// The model resource registry: delayed releases, settling with ready callbacks, discards of loading
// objects, and the registry's own end.
#include "core/heap.h"
#include "core/task_registry.h"
#include "resource/model_resource_manager.h"
#include "resource/resource_loader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class TestObject final : public ResourceObject
{
public:
    TestObject(const char* objectName, std::uint32_t delay) : name(objectName) { flags = delay << kResourceDelayShift; }
    ~TestObject() override { Events().push_back(name + " deleted"); }
    void FreeContent(bool immediate) override
    {
        Events().push_back(name + (immediate ? " freed at once" : " freed deferred"));
    }

    std::string name;
};

void OnReady(ResourceObject* object, std::uintptr_t first, std::uintptr_t second)
{
    Events().push_back(static_cast<TestObject*>(object)->name + " ready " + std::to_string(first) + " " +
                       std::to_string(second) + " refs " + std::to_string(object->refCount));
}

class ModelResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TaskRegistry_Init();
        Events().clear();
        manager = ModelResourceManager_Create();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(ModelResourceManager_Instance(), manager);
    }
    void TearDown() override
    {
        delete manager;
        EXPECT_EQ(ModelResourceManager_Instance(), nullptr);
    }

    ModelResourceManager* manager = nullptr;
};

TEST_F(ModelResourceManagerTest, AReleasedReadyObjectOutlivesItsDelayThenGoesAtOnce)
{
    auto* texture = new TestObject("texture", 3);
    texture->flags |= kResourceReady;
    ModelResourceManager_Register(manager, texture);
    EXPECT_EQ(texture->listIndex, kResourceSettled);
    EXPECT_EQ(ResourceObject_Release(texture), 0);
    EXPECT_EQ(texture->listIndex, kResourceReleasePending);
    ModelResourceManager_Update(manager);
    ModelResourceManager_Update(manager);
    EXPECT_TRUE(Events().empty()) << "the first two runs keep it";
    EXPECT_EQ(manager->lists[kResourceReleasePending].count, 1u);
    ModelResourceManager_Update(manager);
    EXPECT_EQ(Events(), (std::vector<std::string>{"texture freed at once", "texture deleted"}));
    EXPECT_EQ(manager->lists[kResourceReleasePending].count, 0u);

    // Without a delay it goes in the frame of its release, through the render layer's own path.
    auto* shape = new TestObject("shape", 0);
    shape->flags |= kResourceReady;
    ModelResourceManager_Register(manager, shape);
    Events().clear();
    ResourceObject_Release(shape);
    EXPECT_EQ(Events(), (std::vector<std::string>{"shape freed deferred", "shape deleted"}));
}

TEST_F(ModelResourceManagerTest, LoadingObjectsSettleWithTheirCallbackOrAreDiscardedWhenDropped)
{
    auto* model = new TestObject("model", 3);
    model->ready = {&OnReady, 7, 9};
    auto* broken = new TestObject("broken", 3);
    broken->ready = {&OnReady, 1, 1};
    auto* dropped = new TestObject("dropped", 3);
    dropped->ready = {&OnReady, 2, 2};
    for (ResourceObject* o : {static_cast<ResourceObject*>(model), static_cast<ResourceObject*>(broken),
                              static_cast<ResourceObject*>(dropped)})
        ModelResourceManager_Register(manager, o);
    EXPECT_EQ(manager->lists[kResourceLoading].count, 3u);

    // Still loading when its owner lets go: freed at once, never pending, never called back.
    ResourceObject_Release(dropped);
    EXPECT_EQ(Events(), (std::vector<std::string>{"dropped freed at once", "dropped deleted"}));
    Events().clear();

    ModelResourceManager_Update(manager);
    EXPECT_TRUE(Events().empty()) << "nothing finished yet";
    model->flags |= kResourceReady;
    broken->flags |= kResourceFailed;
    ModelResourceManager_Update(manager);
    EXPECT_EQ(Events(), (std::vector<std::string>{"model ready 7 9 refs 2"}));
    EXPECT_EQ(model->listIndex, kResourceSettled);
    EXPECT_EQ(broken->listIndex, kResourceSettled);
    EXPECT_EQ(model->refCount, 1);
    ModelResourceManager_Update(manager);
    EXPECT_EQ(Events().size(), 1u) << "a settled object is called back once";

    Events().clear();
    ResourceObject_Release(broken); // failed: never ready, so discarded at once
    EXPECT_EQ(Events(), (std::vector<std::string>{"broken freed at once", "broken deleted"}));
    ResourceObject_Release(model);
}

TEST_F(ModelResourceManagerTest, AnObjectReadyAtRegistrationIsCalledBackBeforeRegisterReturns)
{
    auto* icon = new TestObject("icon", 3);
    icon->flags |= kResourceReady;
    icon->ready = {&OnReady, 4, 5};
    ModelResourceManager_Register(manager, icon);
    EXPECT_EQ(Events(), (std::vector<std::string>{"icon ready 4 5 refs 2"}));
    EXPECT_EQ(icon->listIndex, kResourceSettled);
    ResourceObject_ReleaseDiscard(icon);
}

// The registry goes before the loader at shutdown: released objects wait out their delay first, and
// the loader files into its own index again instead of into freed storage.
TEST_F(ModelResourceManagerTest, TheRegistrysEndRunsDownReleasesAndHandsTheIndexBack)
{
    ResourceLoader* loader = ResourceLoader_Create();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->requestIndex, &manager->requestIndex);
    auto* texture = new TestObject("texture", 3);
    texture->flags |= kResourceReady;
    ModelResourceManager_Register(manager, texture);
    ResourceObject_Release(texture);

    const RequestIndex* registryIndex = &manager->requestIndex;
    delete manager;
    manager = nullptr;
    EXPECT_EQ(Events(), (std::vector<std::string>{"texture freed at once", "texture deleted"}));
    EXPECT_NE(loader->requestIndex, registryIndex);
    EXPECT_NE(loader->requestIndex, nullptr);
    ResourceLoader_Shutdown(loader);
}

} // namespace

namespace
{

// A callback that lets go of the owner's reference (the one the factory returned).
void ReleaseOwnerOnReady(ResourceObject* object, std::uintptr_t, std::uintptr_t)
{
    Events().push_back(static_cast<TestObject*>(object)->name + " ready");
    ResourceObject_Release(object);
}

// Settling must leave an object where its callback's release put it: on the release-pending list
// with its delay, or freed (a use after free under the sanitizers otherwise).
TEST_F(ModelResourceManagerTest, SettlingLeavesAnObjectItsCallbackReleased)
{
    auto* delayed = new TestObject("delayed", 3);
    delayed->ready = {&ReleaseOwnerOnReady, 0, 0};
    auto* immediate = new TestObject("immediate", 0);
    immediate->ready = {&ReleaseOwnerOnReady, 0, 0};
    auto* kept = new TestObject("kept", 3);
    kept->ready = {&OnReady, 1, 2};
    for (ResourceObject* o : {static_cast<ResourceObject*>(delayed), static_cast<ResourceObject*>(immediate),
                              static_cast<ResourceObject*>(kept)})
    {
        ModelResourceManager_Register(manager, o);
        o->flags |= kResourceReady;
    }
    ModelResourceManager_Update(manager);
    EXPECT_EQ(Events(), (std::vector<std::string>{"delayed ready", "immediate ready", "immediate freed deferred",
                                                  "immediate deleted", "kept ready 1 2 refs 2"}));
    EXPECT_EQ(delayed->listIndex, kResourceReleasePending);
    EXPECT_EQ(kept->listIndex, kResourceSettled);
    EXPECT_EQ(manager->lists[kResourceLoading].count, 0u);
    EXPECT_EQ(manager->lists[kResourceSettled].count, 1u);
    EXPECT_EQ(manager->lists[kResourceReleasePending].count, 1u);

    // The same at registration: a ready object whose callback drops it is not put on a list.
    Events().clear();
    auto* early = new TestObject("early", 0);
    early->flags |= kResourceReady;
    early->ready = {&ReleaseOwnerOnReady, 0, 0};
    ModelResourceManager_Register(manager, early);
    EXPECT_EQ(Events(), (std::vector<std::string>{"early ready", "early freed deferred", "early deleted"}));
    EXPECT_EQ(manager->lists[kResourceSettled].count, 1u);
    ResourceObject_Release(kept);
}

} // namespace
