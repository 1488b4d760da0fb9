// Compaction of relocatable collision images: they move down, their holders follow, their fixed-up
// offsets stay valid, and a frame moves at most 512 KiB.
#include "block_test_support.h"
#include "loader_test_support.h"
#include "physics/collision/collision_mesh_shape.h"
#include "resource/keyed_request.h"
#include "resource/string_table_block.h"
#include "strb_writer.h"
#include "support/test_collision_shape.h"

using namespace rtest;

namespace
{

// A finished collision request as the collision layer leaves it: its image in RELOCATABLE, a mesh
// shape in the handle table that holds the same image.
struct Relocatable
{
    RelocatableRequest* request = nullptr;
    TestShapeOf<CollisionMeshShape> object;
};

class CompactionTest : public LoaderTest
{
protected:
    void File(Relocatable& r, void* image, std::uint32_t size, const char* path)
    {
        r.request = Request_New<RelocatableRequest>(path);
        r.request->buffer = image;
        r.request->size = size;
        r.object.kind = kShapeKindMesh;
        r.object.image = static_cast<GctdHeader*>(image);
        r.request->collisionHandle = static_cast<std::int32_t>(r.object.handle);
        RequestList_Append(&loader_->lists[kLoaderRelocatable], r.request);
        r.request->listIndex = kLoaderRelocatable;
        r.request->SetFlags(kRequestParsed);
    }
    void Drop(Relocatable& r)
    {
        CollisionHandleTable_Unregister(&r.object);
        ResourceLoader_Release(r.request);
    }
};

TEST_F(CompactionTest, ImagesMoveDownAndEveryHolderSeesTheNewPlace)
{
    std::vector<StrbMessageSpec> messages = {StrbText(42, "still here")};
    const std::vector<std::uint8_t> bytes = StrbWriter_Build(messages, StrbOptions{true, 0x10004});
    // Taken from the top: the free part of the heap lies below it.
    void* image = Mem_AllocInHeapHigh(128, bytes.size(), kHeapRelocatable);
    ASSERT_NE(image, nullptr);
    std::memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(Strb_Fixup(image, static_cast<std::uint32_t>(bytes.size())), S_OK);

    Relocatable r;
    File(r, image, static_cast<std::uint32_t>(bytes.size()), "stage/a01/col.gct");
    const std::uint32_t moved = ResourceLoader_CompactRelocatable(loader_, 0);
    EXPECT_EQ(moved, bytes.size());
    EXPECT_LT(r.request->buffer, image);
    EXPECT_EQ(static_cast<void*>(r.object.image), r.request->buffer);
    // The fixed-up block is valid where it now lies.
    EXPECT_STREQ(Strb_Text(static_cast<const StrbBlock*>(r.request->buffer), 42), "still here");
    EXPECT_EQ(ResourceLoader_CompactRelocatable(loader_, 0), 0u); // nothing left to move
    Drop(r);
}

TEST_F(CompactionTest, AFrameMovesAtMostHalfAMebibyte)
{
    constexpr std::uint32_t kImage = 300 * 1024;
    Relocatable r[3];
    void* images[3];
    // From the top down, so images[0] lies lowest, right above the heap's free part.
    for (int i = 2; i >= 0; --i)
    {
        images[i] = Mem_AllocInHeapHigh(128, kImage, kHeapRelocatable);
        ASSERT_NE(images[i], nullptr);
        std::memset(images[i], 0x40 + i, kImage);
    }
    ASSERT_LT(images[0], images[1]);
    // Filed in reverse: the compaction sorts by address itself.
    for (int i = 2; i >= 0; --i)
        File(r[i], images[i], kImage, "x.gct");
    EXPECT_EQ(ResourceLoader_CompactRelocatable(loader_, 0), 2 * kImage);
    EXPECT_LT(r[0].request->buffer, images[0]);
    EXPECT_LT(r[1].request->buffer, images[1]);
    EXPECT_EQ(r[2].request->buffer, images[2]);
    EXPECT_EQ(ResourceLoader_CompactRelocatable(loader_, 0), kImage);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(static_cast<std::uint8_t*>(r[i].request->buffer)[kImage - 1], 0x40 + i);
        EXPECT_EQ(static_cast<void*>(r[i].object.image), r[i].request->buffer);
        Drop(r[i]);
    }
}

TEST_F(CompactionTest, ImagesWithoutAMatchingObjectStayWhereTheyAre)
{
    void* other = Mem_AllocInHeapHigh(128, 4096, kHeapRelocatable);
    void* image = Mem_AllocInHeapHigh(128, 4096, kHeapRelocatable);
    Relocatable stale;
    File(stale, image, 4096, "stale.gct");
    CollisionHandleTable_Unregister(&stale.object); // the handle no longer names it
    Relocatable mismatched;
    File(mismatched, other, 4096, "other.gct");
    mismatched.object.image = static_cast<GctdHeader*>(image); // the shape holds another image
    EXPECT_EQ(ResourceLoader_CompactRelocatable(loader_, 0), 0u);
    EXPECT_EQ(stale.request->buffer, image);
    EXPECT_EQ(mismatched.request->buffer, other);
    mismatched.object.image = static_cast<GctdHeader*>(other);
    ResourceLoader_Release(stale.request);
    Drop(mismatched);
}

TEST_F(CompactionTest, TheCompactionRunsFromItsFrameCallbackSlot)
{
    void* image = Mem_AllocInHeapHigh(128, 4096, kHeapRelocatable);
    Relocatable r;
    File(r, image, 4096, "slot.gct");
    for (int slot = 0; slot < kRenderPhaseCallbackSlots; ++slot)
        RenderPhaseCallbacks_RunSlot(registry_, slot, JobContext_Make(0, 0));
    EXPECT_LT(r.request->buffer, image);
    Drop(r);
}

} // namespace
