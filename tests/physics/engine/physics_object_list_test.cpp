#include "physics/engine/physics_object_list.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string g_log;

struct TestObject : PhysicsObject
{
    char name;
};

void Release(PhysicsObject* o)
{
    PhysicsObjectList_Release(o);
}
void Destroy(PhysicsObject* o)
{
    g_log += std::string("d") + static_cast<TestObject*>(o)->name;
}
void EndFrame(PhysicsObject* o)
{
    g_log += std::string("e") + static_cast<TestObject*>(o)->name;
}

const PhysicsObjectClass kClass = {&Release, &Destroy, &EndFrame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TestObject Make(char name)
{
    TestObject o{};
    o.objectClass = &kClass;
    o.kind = 0x2000;
    o.name = name;
    return o;
}

class PhysicsObjectListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PhysicsObjectList_Init();
        g_log.clear();
    }
    void TearDown() override { PhysicsObjectList_DestroyAll(); }

    // Members, so they outlive the list until the tear-down empties it.
    TestObject a = Make('A'), b = Make('B'), c = Make('C');
};

TEST_F(PhysicsObjectListTest, ReleaseMovesToTheReleasedListAndTheFrameEndDestroysIt)
{
    ASSERT_EQ(PhysicsObjectList_Add(&a), S_OK);
    ASSERT_EQ(PhysicsObjectList_Add(&b), S_OK);
    ASSERT_EQ(PhysicsObjectList_Add(&c), S_OK);
    b.objectClass->release(&b);
    const PhysicsObjectList& list = PhysicsObjectList_Get();
    EXPECT_EQ(list.live.count, 2);
    EXPECT_EQ(list.live.head, &a);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
    EXPECT_EQ(list.released.count, 1);
    EXPECT_EQ(list.released.head, &b);

    PhysicsObjectList_EndFrame();
    PhysicsObjectList_FlushReleased();
    EXPECT_EQ(g_log, "eAeCdB");
    EXPECT_EQ(list.released.count, 0);

    // Releasing the tail makes its predecessor the tail.
    c.objectClass->release(&c);
    EXPECT_EQ(list.live.tail, &a);
    EXPECT_EQ(a.next, nullptr);

    g_log.clear();
    PhysicsObjectList_DestroyAll();
    EXPECT_EQ(g_log, "dCdA"); // released before live
    EXPECT_EQ(list.live.count, 0);
}

TEST_F(PhysicsObjectListTest, ADoubleReleaseOrDoubleAddChangesNothing)
{
    PhysicsObjectList_Add(&a);
    PhysicsObjectList_Add(&b);
    EXPECT_EQ(PhysicsObjectList_Release(&a), S_OK);
    EXPECT_EQ(PhysicsObjectList_Release(&a), E_INVALIDARG);
    EXPECT_EQ(PhysicsObjectList_Add(&b), E_INVALIDARG);
    EXPECT_EQ(PhysicsObjectList_Release(nullptr), E_INVALIDARG);
    const PhysicsObjectList& list = PhysicsObjectList_Get();
    EXPECT_EQ(list.live.count, 1);
    EXPECT_EQ(list.released.count, 1);
    EXPECT_EQ(list.live.head, &b);
    EXPECT_EQ(list.live.tail, &b);
}

TEST_F(PhysicsObjectListTest, FlushOfAnEmptyListDoesNothing)
{
    PhysicsObjectList_FlushReleased();
    EXPECT_EQ(g_log, "");
}

} // namespace
