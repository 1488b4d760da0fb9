// The weapon entity as the rest of the game reads it: its identity and record, the two limits the
// save counts rest on, the cues of its charge record and its owner.
#include "entity/entity_fixture.h"
#include "player/weapon_base.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

WeaponParam WeaponRecord(std::uint32_t typeId, std::uint8_t kind, std::uint16_t magazineSize, std::uint16_t capacity)
{
    WeaponParam record{};
    record.value0 = typeId;
    record.weaponId = typeId + 1000; // the table's index key, which is not the type id
    record.bytes8[0] = kind;
    record.half56 = magazineSize;
    record.half58 = capacity;
    return record;
}

// The entity tests' heaps, registry and handle table, with the entities a test made taken down first.
class WeaponBaseTest : public EntityTest
{
protected:
    void TearDown() override
    {
        for (Entity* entity : made)
        {
            if (EntityRegistry_Find(registry, entity->id) == entity)
                EntityRegistry_Unregister(registry, entity);
            Object_Destroy(entity);
        }
        EntityTest::TearDown();
    }
    template <typename T>
    T* Registered(T* entity)
    {
        EXPECT_TRUE(EntityRegistry_Register(entity, registry));
        made.push_back(entity);
        return entity;
    }
    std::vector<Entity*> made;
};

TEST_F(WeaponBaseTest, AWeaponIsOfTheWeaponClassAndTakesItsTypeFromTheRecord)
{
    const WeaponParam record = WeaponRecord(1200, 4, 30, 240);
    WeaponBase* weapon = Registered(new WeaponBase(&record));
    EXPECT_EQ(weapon->TypeId(), 3);
    EXPECT_STREQ(weapon->TypeName(), "WeaponBase");
    EXPECT_TRUE(weapon->IsKindOf(0));
    EXPECT_TRUE(weapon->IsKindOf(3));
    EXPECT_FALSE(weapon->IsKindOf(1));
    EXPECT_EQ(weapon->typeId, 1200u);
    EXPECT_EQ(Weapon_GetKind(weapon), 4);
    EXPECT_EQ(weapon->magazineCount, kWeaponCountNone);
    EXPECT_EQ(weapon->reserveCount, kWeaponCountNone);
    EXPECT_EQ(weapon->ownerId, kNoEntityId);

    EXPECT_EQ(WeaponBase_From(EntityRegistry_FindWeapon(weapon->id)), weapon);
    Automata* character = Registered(new Automata);
    EXPECT_EQ(EntityRegistry_FindWeapon(character->id), nullptr);
    EXPECT_EQ(WeaponBase_From(static_cast<Entity*>(character)), nullptr);
    EXPECT_EQ(WeaponBase_From(static_cast<Entity*>(nullptr)), nullptr);

    WeaponBase bare;
    EXPECT_EQ(bare.typeId, 0u);
    EXPECT_EQ(Weapon_GetKind(&bare), 255);
}

TEST_F(WeaponBaseTest, TheRecordSetsTheMagazineLimitAndTheReserve)
{
    struct Case
    {
        std::uint16_t magazineSize, capacity;
        bool noMagazineLimit, reserve;
    } cases[] = {
        {30, 240, false, true}, {0, 240, true, true}, {30, 0, false, false}, {0, 0, true, false}, {1, 1, false, true},
    };
    for (const Case& c : cases)
    {
        const WeaponParam record = WeaponRecord(7, 0, c.magazineSize, c.capacity);
        const WeaponBase weapon(&record);
        EXPECT_EQ(Weapon_HasNoMagazineLimit(&weapon), c.noMagazineLimit) << c.magazineSize << "/" << c.capacity;
        EXPECT_EQ(Weapon_HasReserve(&weapon), c.reserve) << c.magazineSize << "/" << c.capacity;
    }
    const WeaponBase bare;
    EXPECT_TRUE(Weapon_HasNoMagazineLimit(&bare));
    EXPECT_FALSE(Weapon_HasReserve(&bare));
}

TEST_F(WeaponBaseTest, OnlyAChargeRecordGivesCuesOfItsVariantsSheet)
{
    struct Case
    {
        std::uint8_t extraKind, variant;
        std::int32_t event, cue;
    } cases[] = {
        {kWeaponExtraCharge, 0, 0, 0x008D0000}, // sheet 141
        {kWeaponExtraCharge, 0, 4, 0x008D0004},
        {kWeaponExtraCharge, 1, 1, 0x390A0001}, // sheet 14602
        {kWeaponExtraCharge, 2, 4, 0x390B0004}, // sheet 14603
        {kWeaponExtraCharge, 3, 0, -1},
        {kWeaponExtraCharge, 1, -1, -1},
        {kWeaponExtraNone, 0, 0, -1},
        {1, 1, 1, -1}, // a burst record
        {4, 2, 4, -1},
    };
    for (const Case& c : cases)
    {
        WeaponBase weapon;
        weapon.extraKind = c.extraKind;
        weapon.variant = c.variant;
        EXPECT_EQ(Weapon_GetCueId(c.event, &weapon), c.cue)
            << int(c.extraKind) << " variant " << int(c.variant) << " event " << c.event;
    }
    EXPECT_EQ(Weapon_GetCueId(0, nullptr), -1);
}

TEST_F(WeaponBaseTest, TheOwnerIsTheRegisteredCharacterItsIdNames)
{
    Automata* character = Registered(new Automata);
    Entity* notACharacter = Registered(new Entity);
    WeaponBase* weapon = Registered(new WeaponBase);
    EXPECT_EQ(Weapon_GetOwnerAutomata(weapon), nullptr) << "no owner";
    weapon->ownerId = character->id;
    EXPECT_EQ(Weapon_GetOwnerAutomata(weapon), character);
    weapon->ownerId = notACharacter->id;
    EXPECT_EQ(Weapon_GetOwnerAutomata(weapon), nullptr) << "an owner id that names no character";
    weapon->ownerId = character->id;
    EntityRegistry_Unregister(registry, character);
    EXPECT_EQ(Weapon_GetOwnerAutomata(weapon), nullptr) << "a character gone from the registry";
    EXPECT_EQ(Weapon_GetOwnerAutomata(nullptr), nullptr);
}

} // namespace
