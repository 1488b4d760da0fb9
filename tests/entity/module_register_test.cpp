// The module class register: the counts, the unused ids, the identity rules of every class and the
// typed getters.
#include "entity/register/module_class_ids.h"
#include "entity/register/module_getters.h"
#include "entity_fixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

std::set<int> IdsOf(const RegisterClassInfo* rows, int count, bool withAbstract)
{
    std::set<int> ids;
    for (int i = 0; i < count; ++i)
        if (withAbstract || !rows[i].abstractLevel)
            ids.insert(rows[i].id);
    return ids;
}

// The ids a class accepts, walked up through the register's bases.
std::set<int> AcceptedIds(const RegisterClassInfo* rows, int count, const RegisterClassInfo& row)
{
    std::map<int, const RegisterClassInfo*> byId;
    for (int i = 0; i < count; ++i)
        byId[rows[i].id] = &rows[i];
    std::set<int> accepted;
    for (const RegisterClassInfo* at = &row; at != nullptr;)
    {
        accepted.insert(at->id);
        at = at->baseId < 0 ? nullptr : byId[at->baseId];
    }
    return accepted;
}

TEST(ModuleRegister, CountsUnusedIdsAndHighestIds)
{
    EXPECT_EQ(kModuleClassCount, 327);
    EXPECT_EQ(kSubModuleClassCount, 418);
    const std::set<int> modules = IdsOf(kModuleRegister, kModuleRegisterRows, true);
    const std::set<int> subs = IdsOf(kSubModuleRegister, kSubModuleRegisterRows, false);
    EXPECT_EQ(*modules.rbegin(), 333);
    EXPECT_EQ(*subs.rbegin(), 435);
    std::set<int> unusedModules;
    for (int id = 0; id <= 333; ++id)
        if (!modules.count(id))
            unusedModules.insert(id);
    EXPECT_EQ(unusedModules, (std::set<int>{11, 45, 57, 187, 209, 280, 281}));
    std::set<int> unusedSubs;
    for (int id = 0; id <= 435; ++id)
        if (!subs.count(id))
            unusedSubs.insert(id);
    EXPECT_EQ(unusedSubs,
              (std::set<int>{1, 19, 35, 41, 84, 130, 136, 186, 348, 423, 424, 425, 426, 427, 428, 429, 430, 431}));
}

TEST(ModuleRegister, DepthIsAcceptedIdsMinusOneForEveryClass)
{
    for (auto [rows, count] :
         {std::pair{kModuleRegister, kModuleRegisterRows}, std::pair{kSubModuleRegister, kSubModuleRegisterRows}})
    {
        for (int i = 0; i < count; ++i)
        {
            const std::set<int> accepted = AcceptedIds(rows, count, rows[i]);
            EXPECT_EQ(static_cast<int>(accepted.size()) - 1, rows[i].depth) << rows[i].name;
            EXPECT_TRUE(accepted.count(0)) << rows[i].name;
            if (rows == kSubModuleRegister && rows[i].id != 0)
            {
                EXPECT_TRUE(accepted.count(1)) << rows[i].name << " lies under the abstract level 1";
            }
        }
    }
}

// Instances of a few classes answer the register through their virtual slots.
TEST(ModuleRegister, InstancesAnswerTheirIdentity)
{
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    HandleTable_Init();
    TaskRegistry_Init();
    struct Case
    {
        EntityModule* module;
        const char* name;
        std::int32_t depth;
        std::set<int> accepted;
    };
    std::vector<Case> cases = {
        {new LegacyAI_ASR, "LegacyAI_ASR", 5, {0, 1, 4, 5, 141, 328}},
        {new Sensor, "Sensor", 2, {0, 1, 6}},
        {new HumanDrawHologram, "HumanDrawHologram", 4, {0, 1, 2, 75, 77}},
        {new WalkerAppearance, "WalkerAppearance", 4, {0, 1, 3, 305, 18}},
        {new ShootTarget_JEL, "ShootTarget_JEL", 4, {0, 1, 170, 174, 171}},
        {new Interpretor, "Interpretor", 1, {0, 7}},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.module->TypeName(), c.name);
        EXPECT_EQ(c.module->TypeDepth(), c.depth);
        for (int id = -5; id <= 340; ++id)
            EXPECT_EQ(c.module->IsKindOf(id), c.accepted.count(id) == 1) << c.name << " id " << id;
        EXPECT_FALSE(c.module->IsKindOf(INT32_MIN));
        Object_Destroy(c.module);
    }
    SensorModule_Sight sight;
    EXPECT_TRUE(sight.IsKindOf(2));
    EXPECT_TRUE(sight.IsKindOf(1));
    EXPECT_FALSE(sight.IsKindOf(18));
    MovementMode_DOG_Stun stun;
    EXPECT_TRUE(stun.IsKindOf(35));
    EXPECT_TRUE(stun.IsKindOf(18));
    EXPECT_EQ(stun.TypeDepth(), 4);
    MovementMode_ZOM_Unique unique;
    EXPECT_TRUE(unique.IsKindOf(41));
    EXPECT_FALSE(unique.IsKindOf(35));
    EntitySubModule root;
    EXPECT_STREQ(root.TypeName(), "EntitySubModule?");
    EXPECT_FALSE(root.IsKindOf(1));
    Mem_ShutdownHeaps();
}

using ModuleGetters = EntityTest;

TEST_F(ModuleGetters, GettersTestTheClassUnderTheFamilyKey)
{
    auto* human = new Entity;
    ASSERT_EQ(Entity_AttachModule(new HumanDrawHologram, human, ModuleKey::HumanDrawHologram), S_OK);
    ASSERT_EQ(Entity_AttachModule(new WalkerAppearance, human, ModuleKey::WalkerAppearance), S_OK);
    ASSERT_EQ(Entity_AttachModule(new Messenger, human, ModuleKey::Messenger), S_OK);
    EXPECT_NE(Entity_GetCharaDraw(human), nullptr);
    EXPECT_NE(Entity_GetHumanDraw(human), nullptr);
    EXPECT_EQ(Entity_GetRobotDraw(human), nullptr) << "a module lies under key 2, but not a RobotDraw";
    EXPECT_NE(Entity_GetMotion(human), nullptr);
    EXPECT_NE(Entity_GetWalkerAppearance(human), nullptr);
    EXPECT_NE(Entity_GetMotionHuman(human), nullptr);
    EXPECT_EQ(Entity_GetMotionAutomata(human), nullptr);
    EXPECT_NE(Entity_GetMessenger(human), nullptr);
    EXPECT_EQ(Entity_GetMovement(human), nullptr) << "nothing under key 50";
    EXPECT_EQ(Entity_GetMessenger(nullptr), nullptr);
    EXPECT_EQ(Entity_AsAutomata(human), nullptr);
    Object_Destroy(human);

    auto* robot = new TestAutomata;
    EXPECT_EQ(Entity_AsAutomata(robot), robot);
    ASSERT_EQ(Entity_AttachModule(new Core_ZOM, robot, ModuleKey::Core_ZOM), S_OK);
    EXPECT_EQ(ModuleKey::Core_ZOM, 72);
    EXPECT_NE(Entity_GetCore(robot), nullptr);
    EXPECT_NE(Entity_GetCoreRobot(robot), nullptr);
    EXPECT_EQ(Entity_GetCoreNPC(robot), nullptr);
    ASSERT_EQ(Entity_AttachModule(new ReactorDraw_Mesh_Broken, robot, ModuleKey::ReactorDraw_Mesh_Broken), S_OK);
    EXPECT_NE(Entity_GetReactorDrawMeshBroken(robot), nullptr);
    EXPECT_EQ(ModuleSecondKey::ReactorDraw_Mesh, 21);
    Object_Destroy(robot);
}

TEST_F(ModuleGetters, SubModuleGettersNeedAMapAndTheClass)
{
    auto* entity = new Entity;
    auto* movement = new Movement_ZOM;
    ASSERT_EQ(Entity_AttachModule(movement, entity, ModuleKey::Movement_ZOM), S_OK);
    EXPECT_EQ(Module_GetMotionGetter(movement), nullptr);
    EXPECT_EQ(movement->subModules, nullptr) << "a getter does not make the map";
    ASSERT_TRUE(Module_AttachSubModule(new MovementMotionGetter_ZOM, movement, SubModuleKey::MovementMotionGetter_ZOM));
    ASSERT_TRUE(Module_AttachSubModule(new MovementMode_ZOM_Jump, movement, SubModuleKey::MovementMode_ZOM_Jump));
    ASSERT_TRUE(Module_AttachSubModule(new MovementMode_HAM_Stun, movement, SubModuleKey::MovementMode_HAM_Stun));
    EXPECT_NE(Module_GetMotionGetter(movement), nullptr);
    EXPECT_NE(Module_GetMovementMode(movement, 34), nullptr);
    EXPECT_NE(Module_GetMovementMode(movement, 0x10000 | 35), nullptr) << "the low 16 bits are the key";
    EXPECT_EQ(Module_GetMovementMode(movement, 36), nullptr);
    EXPECT_EQ(Module_GetSubModule348(movement), nullptr);
    EXPECT_EQ(Module_GetSubModule348(nullptr), nullptr);
    ASSERT_TRUE(Module_AttachSubModule(new MotionBlender_Fixedgun, movement, 348));
    EXPECT_EQ(Module_GetSubModule348(movement), nullptr) << "no class carries id 348";
    Object_Destroy(entity);
}

} // namespace
