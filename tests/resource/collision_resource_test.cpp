// Collision resource objects: a .gct file loaded through the running loader and finished by the
// object's phase-38 poll, or handed over at once when its request was parsed before; files that are
// missing or refused end as failed objects that leave nothing behind; the request, and with it the
// mesh, lives while any object holds it.
#include "collision_test_support.h"
#include "core/memory_heap.h"
#include "core/workers.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "resource/collision_mesh_request.h"
#include "resource/collision_resource.h"
#include "resource_object_test_support.h"

using namespace rtest;

namespace
{

class CollisionResourceTest : public ResourceObjectTest
{
protected:
    // One loader step and one frame of the phases the objects use (38, then the cleanup).
    void RunFrame()
    {
        ResourceLoader_Update(loader_, 0);
        Phases_Reset();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
    }
    bool RunUntilSettled(CollisionResource* object, int maxFrames = 2000)
    {
        for (int i = 0; i < maxFrames && object->listIndex != kResourceSettled; ++i)
            RunFrame();
        return object->listIndex == kResourceSettled;
    }
    static std::int32_t LiveResourceBlocks()
    {
        Mem_FlushThreadCache();
        return Heap_Stats(Mem_Heap(kHeapResource)).liveBlocks;
    }
};

TEST_F(CollisionResourceTest, ThePollHandsOverTheMeshOnceParsedAndALaterLoadGetsItAtOnce)
{
    WriteFile("stage/a01/collision_l/a01_00.gct", CollisionTest_FloorImage());
    CollisionResource* first = CollisionResource_Load(manager_, "stage/a01/collision_l/a01_00.gct");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->request, nullptr);
    EXPECT_EQ(first->flags & (kResourceReady | kResourceFailed), 0u);
    EXPECT_EQ(first->listIndex, kResourceLoading);
    EXPECT_NE(first->tasks, nullptr) << "a phase-38 poll waits for the request";
    EXPECT_EQ(first->meshHandle, kCollisionHandleNone);
    EXPECT_EQ(first->mesh, nullptr);
    EXPECT_TRUE(Heap_Contains(Mem_Heap(kHeapResource), first));
    EXPECT_TRUE(Heap_Contains(Mem_Heap(kHeapResource), first->request)) << "the request comes from heap RESOURCE";
    EXPECT_EQ(Mem_CurrentHeap(), kHeapGlobal) << "the caller's heap is back";

    ASSERT_TRUE(RunUntilSettled(first));
    ASSERT_TRUE(first->request->Succeeded());
    EXPECT_NE(first->flags & kResourceReady, 0u);
    EXPECT_EQ(first->flags & kResourceFailed, 0u);
    EXPECT_EQ(first->tasks, nullptr) << "the poll ends with the load";
    EXPECT_EQ(first->meshHandle, static_cast<CollisionHandle>(first->request->collisionHandle));
    ASSERT_NE(first->mesh, nullptr);
    EXPECT_EQ(CollisionShape_AsMesh(CollisionHandle_Resolve(first->meshHandle)), first->mesh);
    EXPECT_EQ(first->mesh->typeMask, 0x3400u);

    // The same file again: its parsed request is found by name and the object is ready at once.
    CollisionResource* second = CollisionResource_Load(manager_, "stage/a01/collision_l/a01_00.gct");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->request, first->request);
    EXPECT_EQ(first->request->refCount, 2);
    EXPECT_NE(second->flags & kResourceReady, 0u);
    EXPECT_EQ(second->tasks, nullptr);
    EXPECT_EQ(second->listIndex, kResourceSettled);
    EXPECT_EQ(second->meshHandle, first->meshHandle);
    EXPECT_EQ(second->mesh, first->mesh);

    ResourceObject_Release(first);
    ResourceObject_Release(second);
    ASSERT_TRUE(RunUntilIdle());
}

TEST_F(CollisionResourceTest, ObjectsShareTheRequestAndTheLastReleaseLetsTheMeshGo)
{
    WriteFile("reactor_models/r01.gct", CollisionTest_FloorImage());
    const std::uint32_t shapesBefore = CollisionHandleTable_Registered();
    const std::int32_t blocksBefore = LiveResourceBlocks();

    CollisionResource* a = CollisionResource_Load(manager_, "reactor_models/r01.gct");
    CollisionResource* b = CollisionResource_Load(manager_, "reactor_models/r01.gct");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->request, b->request) << "a pending request is found by name too";
    EXPECT_NE(b->tasks, nullptr);
    ASSERT_TRUE(RunUntilSettled(a));
    ASSERT_TRUE(RunUntilSettled(b));
    ASSERT_NE(a->mesh, nullptr);
    EXPECT_EQ(b->mesh, a->mesh);
    const CollisionHandle handle = a->meshHandle;
    EXPECT_EQ(CollisionHandleTable_Registered(), shapesBefore + 1);

    EXPECT_EQ(ResourceObject_AddRef(a), 2);
    EXPECT_EQ(ResourceObject_Release(a), 1);
    EXPECT_EQ(ResourceObject_Release(a), 0);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(CollisionHandle_Resolve(handle), b->mesh) << "b still holds the request and its mesh";
    const Segment down = Segment_Make(Vec4{0, 1, 0, 0}, Vec4{0, -1, 0, 0});
    CollisionHit hit;
    EXPECT_EQ(b->mesh->SegmentClosest(&hit, &down, ~0u), 1);

    EXPECT_EQ(ResourceObject_Release(b), 0);
    ASSERT_TRUE(RunUntilIdle());
    RunFrame();
    EXPECT_NE(CollisionHandle_Resolve(handle), nullptr) << "the first registry frame after the release keeps it";
    RunFrame();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(CollisionHandle_Resolve(handle), nullptr);
    EXPECT_EQ(CollisionHandleTable_Registered(), shapesBefore);
    // The request's image goes once the file thread has let go of it, which a busy machine can delay
    // past the loader's idle report.
    EXPECT_TRUE(RunUntil([&] { return LiveResourceBlocks() == blocksBefore; }))
        << "objects and request are freed: " << LiveResourceBlocks() << " blocks left";
}

TEST_F(CollisionResourceTest, MissingAndRefusedFilesEndAsFailedObjectsThatLeaveNothing)
{
    WriteFile("short.gct", std::vector<std::uint8_t>(16, 0));
    std::vector<std::uint8_t> foreign = CollisionTest_FloorImage();
    foreign[0] = 'X';
    WriteFile("foreign.gct", foreign);
    const std::uint32_t shapesBefore = CollisionHandleTable_Registered();
    const std::int32_t blocksBefore = LiveResourceBlocks();
    for (const char* path : {"missing.gct", "short.gct", "foreign.gct"})
    {
        CollisionResource* object = CollisionResource_Load(manager_, path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(RunUntilSettled(object)) << path;
        EXPECT_NE(object->flags & kResourceFailed, 0u) << path;
        EXPECT_EQ(object->flags & kResourceReady, 0u) << path;
        EXPECT_EQ(object->mesh, nullptr) << path;
        EXPECT_EQ(object->meshHandle, kCollisionHandleNone) << path;
        EXPECT_EQ(object->tasks, nullptr) << path << ": a failed load is polled no more";
        EXPECT_EQ(ResourceObject_Release(object), 0);
        ASSERT_TRUE(RunUntilIdle());
        RunFrame();
    }
    EXPECT_EQ(CollisionHandleTable_Registered(), shapesBefore);
    EXPECT_EQ(LiveResourceBlocks(), blocksBefore);
}

TEST_F(CollisionResourceTest, AnObjectDroppedWhileLoadingStopsPollingAndFreesItsRequest)
{
    WriteFile("reactor_models/r02.gct", CollisionTest_FloorImage());
    const std::int32_t blocksBefore = LiveResourceBlocks();
    const int tasksBefore = TaskRegistry_FreeCount();
    CollisionResource* object = CollisionResource_Load(manager_, "reactor_models/r02.gct");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(TaskRegistry_FreeCount(), tasksBefore - 1);
    EXPECT_EQ(ResourceObject_Release(object), 0);
    EXPECT_EQ(TaskRegistry_FreeCount(), tasksBefore);
    ASSERT_TRUE(RunUntilIdle());
    RunFrame();
    EXPECT_EQ(LiveResourceBlocks(), blocksBefore);
}

} // namespace
