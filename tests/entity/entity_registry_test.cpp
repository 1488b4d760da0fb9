// The entity registry: buckets, id allocation and reuse, network ids, layout ids, listing, names,
// scene nodes and the record pools.
#include "entity/entity_registry.h"
#include "entity/scene_node.h"
#include "entity_fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{

constexpr std::uint32_t LocalId(std::uint32_t type, std::uint32_t serial)
{
    return (type << 24) | (255u << 16) | serial;
}

bool g_networkRunning = false;
std::uint32_t g_member = 0;
bool NetworkRunning()
{
    return g_networkRunning;
}
std::uint32_t LocalMember()
{
    return g_member;
}

class EntityRegistryTest : public EntityTest
{
protected:
    void TearDown() override
    {
        for (Entity* entity : made)
        {
            EntityRegistry_Unregister(registry, entity);
            Object_Destroy(entity);
        }
        made.clear();
        EntityRegistry_SetNetworkHooks({});
        g_networkRunning = false;
        g_member = 0;
        EntityTest::TearDown();
    }
    template <class T = TestCoverPoint>
    T* Make()
    {
        auto* entity = new T;
        made.push_back(entity);
        return entity;
    }
    void Forget(Entity* entity) { made.erase(std::find(made.begin(), made.end(), entity)); }

    std::vector<Entity*> made;
};

TEST_F(EntityRegistryTest, BucketHashMatchesTheKnownIds)
{
    EXPECT_EQ(EntityRegistry_Bucket(LocalId(6, 0)), 229u);
    EXPECT_EQ(EntityRegistry_Bucket(LocalId(6, 1)), 70u);
}

TEST_F(EntityRegistryTest, OfflineSerialsRunInOrderAndFreedOnesComeBackLast)
{
    TestCoverPoint* first = Make();
    ASSERT_TRUE(EntityRegistry_Register(first, registry));
    EXPECT_EQ(first->id, LocalId(6, 0));
    TestWeapon* second = Make<TestWeapon>();
    ASSERT_TRUE(EntityRegistry_Register(second, registry));
    EXPECT_EQ(second->id, LocalId(3, 1)) << "serials are shared by every class";
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(6, 0)), first);
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(3, 1)), second);
    EXPECT_EQ(EntityRegistry_Find(registry, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(6, 1)), nullptr);
    EXPECT_EQ(EntityRegistry_FindWeapon(second->id), second);
    EXPECT_EQ(EntityRegistry_FindWeapon(first->id), nullptr);

    EntityRegistry_Unregister(registry, first);
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(6, 0)), nullptr);
    TestCoverPoint* third = Make();
    ASSERT_TRUE(EntityRegistry_Register(third, registry));
    EXPECT_EQ(third->id & 0xFFF, 2u) << "serial 0 waits behind every serial that was free before it";
}

TEST_F(EntityRegistryTest, IdsSharingABucketAreBothFound)
{
    // Find two serials whose class-6 ids land in the same bucket.
    std::uint32_t a = 0;
    std::uint32_t b = 1;
    for (; b < 1024; ++b)
    {
        if (EntityRegistry_Bucket(LocalId(6, a)) == EntityRegistry_Bucket(LocalId(6, b)))
            break;
    }
    ASSERT_LT(b, 1024u);
    TestCoverPoint* x = Make();
    TestCoverPoint* y = Make();
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, x, LocalId(6, a)));
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, y, LocalId(6, b)));
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(6, a)), x);
    EXPECT_EQ(EntityRegistry_Find(registry, LocalId(6, b)), y);
    DiagCapture diag;
    TestCoverPoint* z = Make();
    EXPECT_FALSE(EntityRegistry_RegisterWithId(registry, z, LocalId(6, a))) << "an id belongs to one entity";
    EXPECT_FALSE(EntityRegistry_RegisterWithId(registry, z, 0xFFFFFFFFu));
    EXPECT_TRUE(diag.Contains("another entity"));
}

TEST_F(EntityRegistryTest, AnExhaustedSerialPoolHandsOutNoId)
{
    for (int i = 0; i < kEntitySerialCount; ++i)
    {
        ASSERT_NE(EntitySerialPool_Take(&registry->serials), kSerialNone);
    }
    DiagCapture diag;
    TestCoverPoint* entity = Make();
    EXPECT_FALSE(EntityRegistry_Register(entity, registry));
    EXPECT_EQ(entity->id, kNoEntityId);
    EXPECT_TRUE(diag.Contains("all 1024 entity serials are in use"));
    EXPECT_TRUE(EntitySerialPool_Free(&registry->serials, 700));
    EXPECT_TRUE(EntityRegistry_Register(entity, registry));
    EXPECT_EQ(entity->id, LocalId(6, 700));
}

TEST_F(EntityRegistryTest, UnregisteringTwiceFreesTheSerialOnce)
{
    TestCoverPoint* a = Make();
    ASSERT_TRUE(EntityRegistry_Register(a, registry));
    EntityRegistry_Unregister(registry, a);
    TestCoverPoint* b = Make();
    ASSERT_TRUE(EntityRegistry_Register(b, registry)); // serial 1
    DiagCapture diag;
    EntityRegistry_Unregister(registry, a);
    EXPECT_TRUE(diag.Contains("is not registered"));
    EXPECT_EQ(registry->serials.count, 1);
    // Serial 0 must not come back twice: two live entities would share an id.
    TestCoverPoint* c = Make();
    TestCoverPoint* d = Make();
    ASSERT_TRUE(EntityRegistry_Register(c, registry));
    ASSERT_TRUE(EntityRegistry_Register(d, registry));
    EXPECT_NE(c->id & 0xFFF, d->id & 0xFFF);
    EXPECT_FALSE(EntitySerialPool_Free(&registry->serials, 1023)) << "a free serial is not freed again";
    EXPECT_FALSE(EntitySerialPool_Free(&registry->serials, 5000));
}

TEST_F(EntityRegistryTest, LayoutPlacedEntityKeepsItsIdAndNeverFreesASerial)
{
    SceneLayoutRecord record{0x06010203u, 0, -1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}};
    SceneNode node(&record);
    auto* entity = new TestCoverPoint(&node);
    made.push_back(entity);
    ASSERT_TRUE(EntityRegistry_Register(entity, registry));
    EXPECT_EQ(entity->id, 0x06010203u);
    EXPECT_NE(entity->flags & kEntityLayoutId, 0);
    EXPECT_EQ(registry->serials.count, 0);
    EntityRegistry_Unregister(registry, entity);
    EXPECT_EQ(registry->serials.count, 0);
    EXPECT_EQ(EntitySerialPool_Take(&registry->serials), 0u) << "no serial was taken for it";
    Forget(entity);
    Object_Destroy(entity);
}

TEST_F(EntityRegistryTest, NetworkIdsSkipIdsHeldByOtherMembers)
{
    g_networkRunning = true;
    g_member = 3;
    EntityRegistry_SetNetworkHooks({&NetworkRunning, &LocalMember});
    // Another member's entity already holds the local member's id with serial 0.
    TestCoverPoint* foreign = Make();
    const std::uint32_t taken = (6u << 24) | (0xF03u << 12) | 0;
    foreign->id = taken;
    ASSERT_TRUE(EntityRegistry_Register(foreign, registry));
    EXPECT_EQ(foreign->id, taken);
    EXPECT_NE(foreign->flags & kEntityBroughtNetworkId, 0);

    TestCoverPoint* mine = Make();
    ASSERT_TRUE(EntityRegistry_Register(mine, registry));
    EXPECT_EQ(mine->id, (6u << 24) | (0xF03u << 12) | 1);
    EXPECT_EQ((mine->id >> 16) & 0xFF, 240u);

    EntityRegistry_Unregister(registry, foreign);
    EXPECT_EQ(foreign->flags & kEntityBroughtNetworkId, 0) << "a brought id frees nothing";
    EXPECT_EQ(registry->serials.count, 1);
    EntityRegistry_Unregister(registry, mine);
    EXPECT_EQ(registry->serials.count, 0);

    TestCoverPoint* range = Make();
    ASSERT_TRUE(EntityRegistry_RegisterActionRange(registry, range));
    EXPECT_EQ(range->id >> 24, 30u);
    EXPECT_EQ((range->id >> 12) & 0xFFF, 0xF03u);
}

TEST_F(EntityRegistryTest, NetworkIdSearchTriesEachFreeSerialOnceThenFails)
{
    g_networkRunning = true;
    g_member = 1;
    EntityRegistry_SetNetworkHooks({&NetworkRunning, &LocalMember});
    // Every serial but 1000 is taken; the id with serial 1000 is held by another member.
    for (int i = 0; i < kEntitySerialCount; ++i)
    {
        EntitySerialPool_Take(&registry->serials);
    }
    EntitySerialPool_Free(&registry->serials, 1000);
    TestCoverPoint* foreign = Make();
    foreign->id = (6u << 24) | (0xF01u << 12) | 1000;
    ASSERT_TRUE(EntityRegistry_Register(foreign, registry));
    DiagCapture diag;
    TestCoverPoint* mine = Make();
    EXPECT_FALSE(EntityRegistry_Register(mine, registry));
    EXPECT_TRUE(diag.Contains("held by another member"));
    EXPECT_TRUE(EntitySerialPool_InUse(&registry->serials, 999));
    EXPECT_FALSE(EntitySerialPool_InUse(&registry->serials, 1000)) << "the tried serial went back";
}

TEST_F(EntityRegistryTest, ListByTypeIsAscendingAndNeverPassesTheCapacity)
{
    Entity* list[4] = {};
    EXPECT_EQ(EntityRegistry_ListByType(list, 4, registry, 6), 0);
    std::vector<TestCoverPoint*> points;
    for (std::uint32_t serial : {9u, 2u, 5u})
    {
        TestCoverPoint* p = Make();
        ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, p, LocalId(6, serial)));
        points.push_back(p);
    }
    TestWeapon* weapon = Make<TestWeapon>();
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, weapon, LocalId(3, 7)));
    TestCoverPoint* edge = Make();
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, edge, 0x06FFFFFFu));
    TestCoverPoint* next = Make();
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, next, 0x07000000u));
    ASSERT_EQ(EntityRegistry_ListByType(list, 4, registry, 6), 3) << "an id with all 24 low bits set is not listed";
    EXPECT_EQ(list[0], points[1]);
    EXPECT_EQ(list[1], points[2]);
    EXPECT_EQ(list[2], points[0]);
    Entity* small[3] = {};
    Entity* guard = reinterpret_cast<Entity*>(0x1);
    small[2] = guard;
    DiagCapture diag;
    EXPECT_EQ(EntityRegistry_ListByType(small, 2, registry, 6), 2);
    EXPECT_EQ(small[2], guard) << "nothing written past the capacity";
    EXPECT_TRUE(diag.Contains("more entities than the list holds"));
}

TEST_F(EntityRegistryTest, NamesFoldAtoZOnlyAndCompareThirtyBytes)
{
    TestCoverPoint* a = Make();
    ASSERT_TRUE(EntityRegistry_Register(a, registry));
    ASSERT_TRUE(Entity_SetName(a, "Door_North"));
    EXPECT_EQ(EntityRegistry_FindByName("door_north", registry), a);
    EXPECT_EQ(EntityRegistry_FindByName("DOOR_NORTH", registry), a);
    EXPECT_EQ(EntityRegistry_FindByName("door-north", registry), nullptr);

    TestCoverPoint* b = Make();
    ASSERT_TRUE(Entity_SetName(b, "\xC4xtra"));
    EXPECT_EQ(EntityRegistry_FindByName("\xC4xtra", registry), b);
    EXPECT_EQ(EntityRegistry_FindByName("\xE4xtra", registry), nullptr) << "bytes above Z are not folded";

    TestCoverPoint* c = Make();
    const char* longName = "abcdefghijklmnopqrstuvwxyz0123_tail";
    ASSERT_TRUE(Entity_SetName(c, longName));
    EXPECT_EQ(EntityRegistry_FindByName("abcdefghijklmnopqrstuvwxyz0123_other", registry), c);

    // A lead byte at the last key position ends the key instead of reading past it.
    TestCoverPoint* d = Make();
    ASSERT_TRUE(Entity_SetName(d, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzz\x82\x40"));
    EXPECT_EQ(EntityRegistry_FindByName("zzzzzzzzzzzzzzzzzzzzzzzzzzzzz", registry), d);

    const std::uint32_t freeBefore = ReferencePool_FreeCount(registry, kPoolNameRecord);
    Forget(a);
    EntityRegistry_Unregister(registry, a);
    Object_Destroy(a);
    EXPECT_EQ(EntityRegistry_FindByName("door_north", registry), nullptr);
    EXPECT_EQ(ReferencePool_FreeCount(registry, kPoolNameRecord), freeBefore + 1) << "the record goes back";
}

class PlacedNode : public SceneNode
{
public:
    using SceneNode::SceneNode;
    Entity* Spawn(std::int32_t) override
    {
        spawns += 1;
        entity = new TestCoverPoint(this);
        return entity;
    }
    int spawns = 0;
};

bool g_collected = false;
bool IsCollected(std::uint32_t)
{
    return g_collected;
}

TEST_F(EntityRegistryTest, SceneNodesSpawnReleaseAndGoWithTheStage)
{
    SceneLayoutRecord record{0x0B000010u, 0, -1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}};
    auto* node = new PlacedNode(&record);
    ASSERT_TRUE(EntityRegistry_AddSceneNode(node, registry));
    EXPECT_EQ(EntityRegistry_FindSceneNode(registry, 0x0B000010u), node);
    EXPECT_TRUE(EntityRegistry_SetSceneNodeState(registry, 0x0BFFFFFFu, 0)) << "no node: nothing to change";
    EXPECT_FALSE(EntityRegistry_SetSceneNodeState(registry, 0x0B000010u, 0));
    ASSERT_NE(node->entity, nullptr);
    EXPECT_TRUE(EntityRegistry_SetSceneNodeState(registry, 0x0B000010u, 0)) << "present already";
    EXPECT_EQ(node->spawns, 1);
    EXPECT_FALSE(EntityRegistry_SetSceneNodeState(registry, 0x0B000010u, 2));
    EXPECT_EQ(node->entity, nullptr);
    EXPECT_TRUE(EntityRegistry_SetSceneNodeState(registry, 0x0B000010u, 7));
    EXPECT_EQ(node->state, 7);
    EXPECT_FALSE(EntityRegistry_SetSceneNodeState(registry, 0x0B000010u, 0));
    EntityRegistry_RemoveAllSceneNodes(registry);
    EXPECT_EQ(EntityRegistry_FindSceneNode(registry, 0x0B000010u), nullptr);

    // A collected reactor placement of variant 1626 refuses every change.
    SceneLayoutRecord reactor{0x05000001u, 1626, -1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}};
    SceneNode reactorNode(&reactor);
    SceneNode_SetCollectedQuery(&IsCollected);
    g_collected = true;
    EXPECT_TRUE(SceneNode_ApplyState(&reactorNode, 2));
    EXPECT_EQ(reactorNode.state, 0);
    SceneNode_SetCollectedQuery(nullptr);

    SceneLayoutRecord unknown{0x02000001u, 0, -1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}};
    DiagCapture diag;
    EXPECT_EQ(EntityRegistry_CreateSceneNode(&unknown, registry), nullptr);
    EXPECT_TRUE(diag.Contains("not placed by layouts"));
    SceneLayoutRecord goal{0x0A000005u, 0, -1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}};
    SceneNode* made = EntityRegistry_CreateSceneNode(&goal, registry);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(EntityRegistry_FindSceneNode(registry, 0x0A000005u), made);
    EntityRegistry_RemoveSceneNode(registry, 0x0A000005u);
}

TEST_F(EntityRegistryTest, RecordPoolsHandOutTheirNodesAndRefuseWhenEmpty)
{
    std::vector<void*> nodes;
    for (std::uint32_t i = 0; i < kReferencePoolTable[kPoolTimedEventNode].count; ++i)
    {
        void* node = ReferencePool_Pop(registry, kPoolTimedEventNode);
        ASSERT_NE(node, nullptr);
        nodes.push_back(node);
    }
    DiagCapture diag;
    EXPECT_EQ(ReferencePool_Pop(registry, kPoolTimedEventNode), nullptr);
    EXPECT_TRUE(diag.Contains("is empty"));
    for (void* node : nodes)
    {
        ReferencePool_Push(registry, kPoolTimedEventNode, node);
    }
    EXPECT_EQ(ReferencePool_FreeCount(registry, kPoolTimedEventNode), 128u);
    EXPECT_EQ(ReferencePool_Pop(nullptr, kPoolEntityObject), nullptr);
}

} // namespace

namespace
{

// Finds on four threads while the main thread keeps registering and unregistering other entities in
// the same buckets: every stable entity is found every time, and nothing else is ever answered.
TEST_F(EntityRegistryTest, FindsStayExactWhileOtherEntitiesComeAndGo)
{
    std::vector<Entity*> stable;
    for (int i = 0; i < 200; ++i)
    {
        stable.push_back(Make());
        ASSERT_TRUE(EntityRegistry_Register(stable.back(), registry));
    }
    std::vector<Entity*> churn;
    for (int i = 0; i < 300; ++i)
        churn.push_back(Make<TestWeapon>());
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back(
            [&, t]
            {
                std::uint32_t round = 0;
                while (!stop.load())
                {
                    Entity* e = stable[(round * 7 + static_cast<std::uint32_t>(t)) % stable.size()];
                    if (EntityRegistry_Find(registry, e->id) != e)
                        wrong += 1;
                    // An id of the churning class answers either null or one of the churning entities
                    // (which one may change under the reader: ids are handed out again as they come back).
                    const std::uint32_t other = (3u << 24) | (255u << 16) | (round % 1024);
                    Entity* found = EntityRegistry_Find(registry, other);
                    if (found != nullptr && std::find(churn.begin(), churn.end(), found) == churn.end())
                        wrong += 1;
                    round += 1;
                }
            });
    }
    for (int pass = 0; pass < 30; ++pass)
    {
        for (Entity* e : churn)
            EntityRegistry_Register(e, registry);
        for (Entity* e : churn)
            EntityRegistry_Unregister(registry, e);
    }
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
