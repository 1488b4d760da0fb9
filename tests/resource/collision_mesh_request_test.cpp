// The collision file request through the loader: a .gct file becomes a fixed-up, mask-converted image
// with its mesh shape; the same file is one request; the image outlives the request while the mesh is
// held; short and foreign files fail with no shape.
#include "collision_test_support.h"
#include "loader_test_support.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "resource/collision_mesh_request.h"

using namespace rtest;

namespace
{

class CollisionMeshRequestTest : public LoaderTest
{
};

TEST_F(CollisionMeshRequestTest, AFileBecomesAMeshThatOutlivesItsRequest)
{
    WriteFile("stage/a01/collision_l/a01_00.gct", CollisionTest_FloorImage());
    CollisionMeshRequest* r = CollisionMeshRequest_Create("stage/a01/collision_l/a01_00.gct");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(RunUntilDone(r));
    ASSERT_TRUE(r->Succeeded());
    CollisionMeshShape* mesh =
        CollisionShape_AsMesh(CollisionHandle_Resolve(static_cast<std::uint32_t>(r->collisionHandle)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<void*>(mesh->image), r->buffer);
    EXPECT_EQ(mesh->typeMask, 0x3400u); // bit 10 adds 0x3000 in current files
    EXPECT_EQ(CollisionMeshRequest_Create("stage/a01/collision_l/a01_00.gct"), r); // one request per file
    ResourceLoader_Release(r);

    // Someone else holds the mesh: the request goes, the image stays with the mesh.
    RefObject_AddRef(mesh);
    ResourceLoader_Release(r);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(mesh->ownsImage);
    const Segment down = Segment_Make(Vec4{0, 1, 0, 0}, Vec4{0, -1, 0, 0});
    CollisionHit hit;
    EXPECT_EQ(mesh->SegmentClosest(&hit, &down, ~0u), 1);
    EXPECT_EQ(hit.attribute, 3u);
    const std::uint32_t before = CollisionHandleTable_Registered();
    RefObject_Release(mesh); // frees the image too
    EXPECT_EQ(CollisionHandleTable_Registered(), before - 1);
}

TEST_F(CollisionMeshRequestTest, ShortAndForeignFilesFailWithoutAShape)
{
    WriteFile("short.gct", std::vector<std::uint8_t>(200, 0));
    std::vector<std::uint8_t> foreign = CollisionTest_FloorImage();
    foreign[0] = 'X';
    WriteFile("foreign.gct", foreign);
    const std::uint32_t before = CollisionHandleTable_Registered();
    for (const char* path : {"short.gct", "foreign.gct"})
    {
        CollisionMeshRequest* r = CollisionMeshRequest_Create(path);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_FALSE(r->Succeeded()) << path;
        EXPECT_EQ(r->collisionHandle, -1);
        ResourceLoader_Release(r);
    }
    EXPECT_EQ(CollisionHandleTable_Registered(), before);
}

} // namespace
