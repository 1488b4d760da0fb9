// The records that cross the shape interface: the cleared hit and the gather list.
#include "core/result.h"
#include "geometry_builders.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/collision_shape.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>

using namespace geomtest;

namespace
{

TEST(CollisionShapeRecords, AClearedHitIsZeroWithTheLargestDistance)
{
    CollisionHit hit;
    std::memset(static_cast<void*>(&hit), 0xAB, sizeof hit);
    CollisionHit_Clear(&hit);
    const auto* words = reinterpret_cast<const std::uint32_t*>(&hit);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(words[i], 0u) << i;
    EXPECT_EQ(words[15], 0x7f7fffffu);
    EXPECT_EQ(hit.position.w, 3.4028235e+38f);
}

TEST(CollisionShapeRecords, ContactListAddsWholeRecordsUntilFull)
{
    alignas(16) CollisionPrimitive slots[2];
    std::memset(static_cast<void*>(slots), 0, sizeof slots);
    ContactList list = ContactList_Make(slots, 2);
    alignas(16) CollisionPrimitive a, b;
    const Sphere ball = Ball(P(1, 2, 3), 1);
    SpherePrimitive_Construct(&a, &ball);
    a.typeMask = 0x10;
    const Triangle t = Tri(P(-5, 0, 0), P(0, 0, -1), P(0, 4, 0));
    TrianglePrimitive_Construct(&b, &t);
    ASSERT_EQ(ContactList_Add(&a, &list), S_OK);
    ASSERT_EQ(ContactList_Add(&b, &list), S_OK);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.cursor, slots + 2);
    EXPECT_EQ(std::memcmp(&slots[0], &a, sizeof a), 0); // all 128 bytes, class included
    EXPECT_EQ(std::memcmp(&slots[1], &b, sizeof b), 0);
    EXPECT_EQ(list.mask, 0x11u);
    EXPECT_FLOAT_EQ(list.low.x, -5);
    EXPECT_FLOAT_EQ(list.low.y, 0);
    EXPECT_FLOAT_EQ(list.low.z, -1);
    EXPECT_FLOAT_EQ(list.high.x, 2);
    EXPECT_FLOAT_EQ(list.high.y, 4);
    EXPECT_FLOAT_EQ(list.high.z, 4);
    // Full: E_FAIL and nothing changes.
    const ContactList before = list;
    const CollisionPrimitive slotBefore = slots[1];
    EXPECT_EQ(ContactList_Add(&a, &list), E_FAIL);
    EXPECT_EQ(list.count, before.count);
    EXPECT_EQ(list.cursor, before.cursor);
    EXPECT_EQ(list.mask, before.mask);
    EXPECT_EQ(std::memcmp(&list.low, &before.low, 32), 0);
    EXPECT_EQ(std::memcmp(&slotBefore, &slots[1], sizeof slotBefore), 0);
    // Capacity 0 fails at the first candidate.
    ContactList none = ContactList_Make(nullptr, 0);
    EXPECT_EQ(ContactList_Add(&a, &none), E_FAIL);
    EXPECT_EQ(none.count, 0u);
}

} // namespace
