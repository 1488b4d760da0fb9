// The collision object table: handles carry the entry index and a generation.
#include "physics/collision_object_table.h"

#include <gtest/gtest.h>

namespace
{

TEST(CollisionObjectTable, StaleAndForeignHandlesNameNoObject)
{
    ASSERT_TRUE(CollisionObjectTable_Init());
    CollisionObject a{nullptr, 0, -1};
    CollisionObject b{nullptr, 0, -1};
    const std::int32_t ha = CollisionObjectTable_Add(&a);
    const std::int32_t hb = CollisionObjectTable_Add(&b);
    ASSERT_NE(ha, -1);
    EXPECT_EQ(a.handle, ha);
    EXPECT_EQ(CollisionObjectTable_Find(ha), &a);
    EXPECT_EQ(CollisionObjectTable_Find(hb), &b);
    EXPECT_TRUE(CollisionObjectTable_Remove(ha));
    EXPECT_EQ(a.handle, -1);
    EXPECT_EQ(CollisionObjectTable_Find(ha), nullptr);
    EXPECT_FALSE(CollisionObjectTable_Remove(ha));
    // The entry is reused with the next generation: the old handle still names nothing.
    CollisionObject c{nullptr, 0, -1};
    const std::int32_t hc = CollisionObjectTable_Add(&c);
    EXPECT_EQ(CollisionHandle_Index(hc), CollisionHandle_Index(ha));
    EXPECT_NE(CollisionHandle_Generation(hc), CollisionHandle_Generation(ha));
    EXPECT_EQ(CollisionObjectTable_Find(ha), nullptr);
    EXPECT_EQ(CollisionObjectTable_Find(hc), &c);
    EXPECT_EQ(CollisionObjectTable_Find(-1), nullptr);
    EXPECT_EQ(CollisionObjectTable_Find(CollisionHandle_Make(0x7FFF, 0)), nullptr);
    EXPECT_EQ(CollisionObjectTable_Count(), 2);
    CollisionObjectTable_Remove(hb);
    CollisionObjectTable_Remove(hc);
    CollisionObjectTable_Shutdown();
    EXPECT_EQ(CollisionObjectTable_Add(&a), -1); // not started
}

} // namespace
