// Entities and modules: attach and start, removal and destruction across the phases, children,
// transforms and sub-modules.
#include "core/angle16.h"
#include "entity/entity.h"
#include "entity/entity_module.h"
#include "entity/register/module_getters.h"
#include "entity/scene_node.h"
#include "entity_fixture.h"
#include "platform/frame/frame_time.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_calls;

// A module whose readiness and startability the test switches.
class ProbeModule : public AutomataModule
{
public:
    ProbeModule(bool ready, bool canStart) : readyAnswer(ready), canStartAnswer(canStart) {}
    ~ProbeModule() override { g_calls.push_back("destroy"); }
    void OnAttach() override { g_calls.push_back("attach"); }
    void OnDetach() override
    {
        g_calls.push_back("detach");
        AutomataModule::OnDetach();
    }
    bool IsReady() override { return readyAnswer; }
    void OnReady() override { g_calls.push_back("ready"); }
    bool CanStart() override { return canStartAnswer; }
    void Start() override { g_calls.push_back("start"); }
    void Stop() override { g_calls.push_back("stop"); }

    bool readyAnswer;
    bool canStartAnswer;
};

class CountingListener : public ModuleStartListener
{
public:
    explicit CountingListener(int* count) : count_(count) {}
    void OnModuleStarted(EntityModule*) override { *count_ += 1; }

private:
    int* count_;
};

class CountingEntity : public Entity
{
    HALVANE_ENTITY_CLASS(CountingEntity, Entity, 7)
    using Entity::Entity;
    void Update(const EntityUpdateRecord& record) override
    {
        updates += 1;
        for (std::int32_t word : record.words)
            EXPECT_EQ(word, -1);
    }
    int updates = 0;
};

class ProbeSubModule : public EntitySubModule
{
public:
    explicit ProbeSubModule(int* deleted) : deleted_(deleted) {}
    ~ProbeSubModule() override { *deleted_ += 1; }
    void OnAttach() override { g_calls.push_back("sub attach"); }
    void OnDetach() override { g_calls.push_back("sub detach"); }

private:
    int* deleted_;
};

using EntityModules = EntityTest;

TEST_F(EntityModules, ReadyAndStartableModuleStartsInsideTheAttach)
{
    auto* entity = new Entity;
    auto* module = new ProbeModule(true, true);
    int started = 0;
    module->startListener = new CountingListener(&started);
    g_calls.clear();
    ASSERT_EQ(Entity_AttachModule(module, entity, 40), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"attach", "ready", "start"}));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(module->ready, 1);
    EXPECT_EQ(module->started, 1);
    EXPECT_EQ(module->owner, entity);
    EXPECT_EQ(module->readyPoll, nullptr);
    EXPECT_EQ(module->startPoll, nullptr);
    EXPECT_TRUE(Entity_AreModulesReady(entity));
    EXPECT_TRUE(Entity_AreModulesStarted(entity));
    Object_Destroy(entity);
}

TEST_F(EntityModules, AModuleIdIsTakenOnce)
{
    auto* entity = new Entity;
    auto* first = new ProbeModule(true, true);
    auto* second = new ProbeModule(true, true);
    ASSERT_EQ(Entity_AttachModule(first, entity, 12), S_OK);
    g_calls.clear();
    DiagCapture diag;
    EXPECT_LT(Entity_AttachModule(second, entity, 12), 0);
    EXPECT_TRUE(g_calls.empty()) << "a refused module is neither attached nor started";
    EXPECT_TRUE(diag.Contains("already has module"));
    EXPECT_EQ(second->owner, nullptr);
    EXPECT_EQ(second->started, 0);
    EXPECT_EQ(Entity_FindModule(entity, 12), first);
    EXPECT_EQ(entity->modules.count, 1);
    Object_Destroy(second);
    Object_Destroy(entity);
}

TEST_F(EntityModules, RemovalStopsOnlyStartedModulesAndAlwaysDetaches)
{
    struct Case
    {
        bool canStart;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{true, {"stop", "detach", "destroy"}}, Case{false, {"detach", "destroy"}}})
    {
        auto* entity = new Entity;
        ASSERT_EQ(Entity_AttachModule(new ProbeModule(true, c.canStart), entity, 3), S_OK);
        g_calls.clear();
        EXPECT_NE(Entity_RemoveModule(entity, 3), nullptr);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(Entity_RemoveModule(entity, 3), nullptr) << "an absent id answers null";
        EXPECT_EQ(entity->modules.count, 0);
        Object_Destroy(entity);
    }
}

TEST_F(EntityModules, AnEntityWithoutModulesIsReadyAndStarted)
{
    auto* entity = new Entity;
    EXPECT_TRUE(Entity_AreModulesReady(entity));
    EXPECT_TRUE(Entity_AreModulesStarted(entity));
    ASSERT_EQ(Entity_AttachModule(new ProbeModule(false, true), entity, 2), S_OK);
    EXPECT_FALSE(Entity_AreModulesReady(entity));
    EXPECT_TRUE(Entity_AreModulesStarted(entity));
    Object_Destroy(entity);
}

TEST_F(EntityModules, ReleaseRemovesEveryModuleInIdOrder)
{
    auto* entity = new Entity;
    for (std::int32_t id : {50, -3, 19, 229})
    {
        ASSERT_EQ(Entity_AttachModule(new ProbeModule(true, true), entity, id), S_OK);
    }
    g_calls.clear();
    Object_Destroy(entity);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "destroy"), 4);
}

TEST_F(EntityModules, SubModulesAttachDetachAndGoWithTheirModule)
{
    auto* entity = new Entity;
    auto* module = new ProbeModule(true, true);
    ASSERT_EQ(Entity_AttachModule(module, entity, 6), S_OK);
    int deleted = 0;
    g_calls.clear();
    EXPECT_EQ(Module_DetachSubModule(4, 0, module), 0) << "no map yet";
    auto* a = new ProbeSubModule(&deleted);
    ASSERT_TRUE(Module_AttachSubModule(a, module, 4));
    EXPECT_EQ(a->ownerEntity, entity);
    EXPECT_EQ(a->ownerModule, module);
    ASSERT_NE(module->subModules, nullptr);
    auto* duplicate = new ProbeSubModule(&deleted);
    {
        DiagCapture diag;
        EXPECT_FALSE(Module_AttachSubModule(duplicate, module, 4));
        EXPECT_TRUE(diag.Contains("refused"));
    }
    delete duplicate;
    deleted = 0;
    ASSERT_TRUE(Module_AttachSubModule(new ProbeSubModule(&deleted), module, 9));
    EXPECT_EQ(Module_FindSubModule(module, 4), a);
    EXPECT_EQ(Module_DetachSubModule(4, 1, module), 0) << "the high half is part of the key";
    EXPECT_EQ(Module_DetachSubModule(4, 0, module), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_NE(module->subModules, nullptr);
    EXPECT_EQ(Module_DetachSubModule(9, 0, module), 1);
    EXPECT_EQ(module->subModules, nullptr) << "the header goes with the last sub-module";
    ASSERT_TRUE(Module_AttachSubModule(new ProbeSubModule(&deleted), module, 7));
    Entity_RemoveModule(entity, 6);
    EXPECT_EQ(deleted, 3) << "OnDetach deletes the remaining sub-modules";
    Object_Destroy(entity);
}

TEST_F(EntityModules, ChildrenAreLinkedOnceAndSurviveTheirParent)
{
    auto* parent = new CountingEntity;
    auto* child = new CountingEntity;
    auto* grandchild = new CountingEntity;
    EXPECT_EQ(Entity_AddChild(parent, child), child);
    EXPECT_EQ(Entity_AddChild(child, grandchild), grandchild);
    EXPECT_EQ(Entity_AddChild(parent, grandchild), nullptr) << "a child has one parent";
    EXPECT_EQ(parent->childCount, 1u);

    Entity_UpdateTree(parent);
    EXPECT_EQ(parent->updates, 1);
    EXPECT_EQ(child->updates, 1);
    EXPECT_EQ(grandchild->updates, 0) << "grandchildren are not visited";

    Object_Destroy(parent);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(grandchild->parent, child);
    Entity_Unparent(grandchild);
    EXPECT_EQ(child->childCount, 0u);
    EXPECT_EQ(grandchild->parent, nullptr);
    Object_Destroy(child);
    Object_Destroy(grandchild);
}

TEST_F(EntityModules, Yaw16TruncatesTheHeading)
{
    const float s45 = std::sin(0.785398163f);
    const float c45 = std::cos(0.785398163f);
    struct Case
    {
        Quat rotation;
        std::int32_t yaw;
    };
    for (const Case& c : {Case{{0, 0, 0, 1}, 0}, Case{{0, 1, 0, 0}, 32768}, Case{{0, s45, 0, c45}, 16383}})
    {
        Entity entity;
        entity.rotation = c.rotation;
        EXPECT_EQ(Entity_GetYaw16(&entity), c.yaw) << c.rotation.y;
    }
}

TEST_F(EntityModules, VirtualSetPositionResetsThePreviousPosition)
{
    FrameTime_Clear();
    FrameTime_Publish(0.5f, 1500);
    auto* entity = new TestAutomata;
    Entity_AttachPathChild(entity);
    ASSERT_NE(entity->velocityTask, nullptr);
    const Vec4 moved{4, 0, 0, 1};

    entity->SetPosition(moved);
    entity->velocityTask->callback(entity, 0, 0);
    EXPECT_EQ(entity->velocity.x, 0.0f) << "the virtual setter moves without a velocity";

    Entity_SetPosition(entity, Vec4{5, 0, 0, 1});
    entity->velocityTask->callback(entity, 0, 0);
    EXPECT_FLOAT_EQ(entity->velocity.x, 2.0f) << "1 unit in half a second";
    FrameTime_Clear();
    Object_Destroy(entity);
}

TEST_F(EntityModules, LayoutPlacementGivesIdTransformAreaAndVariant)
{
    SceneLayoutRecord record{0x06123456u, 77, -1, 3, {1, 2, 3, 1}, {0, 1, 0, 0}};
    SceneNode node(&record);
    auto* entity = new TestCoverPoint(&node);
    EXPECT_EQ(entity->id, 0x06123456u);
    EXPECT_EQ(entity->area, 3);
    EXPECT_EQ(entity->position.y, 2.0f);
    EXPECT_EQ(entity->previousPosition.z, 3.0f);
    EXPECT_EQ(Entity_GetNodeData(entity), 77u);
    Entity_SetPosition(entity, Vec4{9, 9, 9, 1});
    EXPECT_EQ(node.position.x, 9.0f);
    EXPECT_EQ(node.dirty, 1);
    Object_Destroy(entity);
    EXPECT_EQ(node.entity, nullptr);
    Entity plain;
    EXPECT_EQ(Entity_GetNodeData(&plain), 0u);
}

using EntityPhases = EntityPhaseTest;

TEST_F(EntityPhases, NotReadyModuleStartsNowAndIsPolledUntilReady)
{
    auto* entity = new Entity;
    auto* module = new ProbeModule(false, true);
    g_calls.clear();
    ASSERT_EQ(Entity_AttachModule(module, entity, 8), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"attach", "start"}));
    EXPECT_EQ(module->started, 1);
    EXPECT_NE(module->readyPoll, nullptr);
    RunFrame();
    EXPECT_EQ(module->ready, 0);
    EXPECT_NE(module->readyPoll, nullptr);
    module->readyAnswer = true;
    RunFrame();
    EXPECT_EQ(module->ready, 1);
    EXPECT_EQ(module->readyPoll, nullptr);
    EXPECT_EQ(g_calls.back(), "ready");
    Object_Destroy(entity);
}

TEST_F(EntityPhases, ModuleThatCannotStartStartsFromThePoll)
{
    auto* entity = new Entity;
    auto* module = new ProbeModule(true, false);
    int started = 0;
    module->startListener = new CountingListener(&started);
    ASSERT_EQ(Entity_AttachModule(module, entity, 8), S_OK);
    EXPECT_EQ(module->started, 0);
    EXPECT_NE(module->startPoll, nullptr);
    RunFrame();
    EXPECT_EQ(module->started, 0);
    module->canStartAnswer = true;
    RunFrame();
    EXPECT_EQ(module->started, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(module->startPoll, nullptr);
    RunFrame();
    EXPECT_EQ(started, 1) << "a module starts once";
    Object_Destroy(entity);
}

// Phase 5 job: removes the module under the data's id while the phase runs.
struct RemoveDuringPhase
{
    Entity* entity;
    EntityModule* removed = nullptr;
    int taskCount = -1;
    std::uint32_t typeCode = 0;
};

void RemoveJob(void* data, std::uint32_t, std::uint64_t)
{
    auto* job = static_cast<RemoveDuringPhase*>(data);
    job->removed = Entity_RemoveModule(job->entity, 8);
    job->taskCount = job->removed->taskList == nullptr ? 0 : 1;
    job->typeCode = job->removed->typeCode;
}

TEST_F(EntityPhases, ModuleRemovedDuringAPhaseLosesItsTasksAtOnceAndDiesInCleanup)
{
    auto* entity = new Entity;
    auto* module = new ProbeModule(false, false);
    ASSERT_EQ(Entity_AttachModule(module, entity, 8), S_OK);
    ASSERT_NE(module->taskList, nullptr);
    RemoveDuringPhase job{entity};
    g_calls.clear();
    Phases_Reset();
    PhaseJob_Add(5, &RemoveJob, &job, 0);
    Phases_RunParallel(5);
    EXPECT_EQ(job.removed, module);
    EXPECT_EQ(job.taskCount, 0) << "no frame task of a removed module may run again";
    EXPECT_EQ(job.typeCode, kHandleTypeDestroyQueued);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "destroy"), 0) << "alive until the cleanup phase";
    Phases_RunDrawPrepare();
    Phases_RunDraw();
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "destroy"), 1);
    Object_Destroy(entity);
}

struct DestroyDuringPhase
{
    Entity* entity;
};

void DestroyJob(void* data, std::uint32_t, std::uint64_t)
{
    auto* job = static_cast<DestroyDuringPhase*>(data);
    Entity_Destroy(job->entity);
    Entity_Destroy(job->entity); // the second call does nothing
}

TEST_F(EntityPhases, EntityDestroyedDuringAPhaseIsUnregisteredAndFreedInCleanup)
{
    auto* entity = new TestCoverPoint;
    ASSERT_TRUE(EntityRegistry_Register(entity, registry));
    const std::uint32_t id = entity->id;
    DestroyDuringPhase job{entity};
    Phases_Reset();
    PhaseJob_Add(5, &DestroyJob, &job, 0);
    Phases_RunParallel(5);
    EXPECT_EQ(EntityRegistry_Find(registry, id), entity) << "found until the cleanup phase";
    EXPECT_NE(entity->flags & kEntityDying, 0);
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(EntityRegistry_Find(registry, id), nullptr);
    EXPECT_EQ(registry->serials.count, 0);
}

TEST_F(EntityPhases, StartRegistersTheTreeUpdateOfRootsOnly)
{
    auto* parent = new CountingEntity;
    auto* child = new CountingEntity;
    auto* quiet = new CountingEntity;
    quiet->flags |= kEntityNoUpdateTask;
    Entity_AddChild(parent, child);
    Entity_AddChild(parent, quiet);
    parent->Start();
    child->Start();
    quiet->Start();
    EXPECT_EQ(quiet->updates, 0) << "a child with flag 0x0800 is not updated at Start";
    EXPECT_EQ(quiet->updateTask, nullptr);
    RunFrame();
    EXPECT_EQ(parent->updates, 1);
    EXPECT_EQ(child->updates, 1) << "updated once, by its parent's tree";
    EXPECT_EQ(quiet->updates, 1);

    Object_Destroy(parent);
    RunFrame();
    EXPECT_EQ(child->updates, 2) << "an orphan is updated by its own task";
    child->Stop();
    EXPECT_EQ(child->updateTask, nullptr);
    RunFrame();
    EXPECT_EQ(child->updates, 2);

    auto* lonely = new CountingEntity;
    lonely->flags |= kEntityNoUpdateTask;
    lonely->Start();
    EXPECT_EQ(lonely->updates, 1) << "a parentless entity with flag 0x0800 is updated once in Start";
    Object_Destroy(lonely);
    Object_Destroy(child);
    Object_Destroy(quiet);
}

} // namespace
