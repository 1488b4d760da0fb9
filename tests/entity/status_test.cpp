// The Status module's parameter record and its answers to the rest of the game: the built-in table by
// character class, what a character reads as it starts, the down state and the life maximum.
#include "entity/automata.h"
#include "entity/module/status_equip.h"
#include "entity_fixture.h"

#include <cmath>

namespace
{

std::uint8_t ClassOfTestCharacters(std::uint32_t characterId)
{
    // Character ids 100 + n are of class n; anything else is unknown.
    return characterId >= 100 && characterId < 160 ? static_cast<std::uint8_t>(characterId - 100) : 255;
}

class StatusTest : public EntityTest
{
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        Status_SetClassSource(&ClassOfTestCharacters);
    }
    void TearDown() override
    {
        for (Entity* entity : made)
            Object_Destroy(entity);
        Status_SetClassSource(nullptr);
        EntityTest::TearDown();
    }
    // A character with a started Status module.
    Status* Character(std::uint16_t characterId, std::uint8_t category, Automata** out = nullptr)
    {
        auto* character = new Automata;
        character->characterId = characterId;
        character->category = category;
        made.push_back(character);
        auto* status = new Status;
        EXPECT_EQ(Entity_AttachModule(status, character, 14), S_OK);
        if (out != nullptr)
            *out = character;
        return status;
    }
    std::vector<Entity*> made;
};

TEST_F(StatusTest, TheTableAnswersByNameAndClass)
{
    struct Case
    {
        const char* name;
        std::uint32_t characterClass;
        float value;
    } cases[] = {
        {"hp_max", 0, 380.0f},  {"hp_max", 5, 1200.0f}, {"hp_max", 8, 160.0f},  {"hp_max", 10, 60.0f},
        {"hp_max", 21, 15.0f},  {"hp_max", 22, 750.0f}, {"hp_max", 30, 750.0f}, {"hp_max", 255, 750.0f},
        {"hp_wait", 8, 3.5f},   {"hp_ratio", 8, 0.1f},  {"nd_max", 0, 750.0f},  {"nd_wait", 9, 1.5f},
        {"nd_ratio", 0, 0.02f}, {"nd_inv", 3, 2.0f},    {"rc_max", 21, 8.0f},   {"hp_maximum", 0, 0.0f},
        {"", 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StatusParam_Get(c.name, c.characterClass), c.value) << c.name << " " << c.characterClass;
}

TEST_F(StatusTest, ARowKeepsWholeMaximaAndReadsClassesAbove21AsClass8)
{
    const StatusParams zero = StatusParam_ForClass(0);
    EXPECT_FLOAT_EQ(zero.hpMax, 380.0f);
    EXPECT_FLOAT_EQ(zero.ndMax, 750.0f);
    EXPECT_FLOAT_EQ(zero.ndWait, 1.5f);
    EXPECT_FLOAT_EQ(zero.rcMax, 8.0f);
    EXPECT_FLOAT_EQ(StatusParam_ForClass(30).hpMax, 160.0f) << "classes 22..45 read row 8";
    EXPECT_FLOAT_EQ(StatusParam_ForClass(45).ndMax, 60.0f);
    EXPECT_FLOAT_EQ(StatusParam_ForClass(46).hpMax, 750.0f) << "beyond 45 the table's row 1";
    EXPECT_FLOAT_EQ(StatusParam_ForClass(255).hpMax, 750.0f);
}

TEST_F(StatusTest, CharactersReadTheirClassParametersAsTheyStart)
{
    struct Case
    {
        std::uint16_t characterId;
        std::uint8_t category;
        float lifeMaximum;
    } cases[] = {
        {100, kAutomataPlayer, 380.0f},       // class 0
        {105, kAutomataSquadMember, 1200.0f}, // class 5
        {108, kAutomataNetPlayer, 160.0f},    // class 8
        {125, kAutomataSquadMember, 160.0f},  // class 25 reads as 8
        {999, kAutomataSquadMember, 750.0f},  // an unknown character reads row 1
        {100, kAutomataRobot, 0.0f},          // robots take theirs from elsewhere
        {100, kAutomataWanderer, 0.0f},
    };
    for (const Case& c : cases)
    {
        Automata* character = nullptr;
        const Status* status = Character(c.characterId, c.category, &character);
        ASSERT_TRUE(status->started != 0);
        EXPECT_FLOAT_EQ(Status_GetLifeMaximum(character), c.lifeMaximum) << c.characterId << " " << int(c.category);
        EXPECT_FLOAT_EQ(status->params.hpMax, c.lifeMaximum);
    }
    Status_SetClassSource(nullptr);
    Automata* unknown = nullptr;
    Character(100, kAutomataPlayer, &unknown);
    EXPECT_FLOAT_EQ(Status_GetLifeMaximum(unknown), 750.0f) << "without the character database: class 255";
}

TEST_F(StatusTest, OnlyTheDownStateIsState1)
{
    Automata* character = nullptr;
    Status* status = Character(100, kAutomataPlayer, &character);
    const std::pair<std::int32_t, bool> states[] = {
        {kStatusActive, false}, {kStatusDown, true}, {kStatusDead, false}, {-1, false}, {3, false}};
    for (const auto& [state, down] : states)
    {
        status->state = state;
        EXPECT_EQ(Status_IsState1(character), down) << state;
    }

    auto* bare = new Automata;
    made.push_back(bare);
    EXPECT_FALSE(Status_IsState1(bare)) << "no Status module";
    EXPECT_FLOAT_EQ(Status_GetLifeMaximum(bare), 0.0f);
    EXPECT_FALSE(Status_IsState1(nullptr));
    EXPECT_FLOAT_EQ(Status_GetLifeMaximum(nullptr), 0.0f);
}

} // namespace
