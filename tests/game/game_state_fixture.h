// Shared by the game-state tests: a fresh task registry, handle table, entity registry, stage
// manager and service slots around each test; a game state made directly; recording doubles for the
// HUD queue and the sound manager; a character database of fixed classes; and the flag-name file
// built with the project's writer and handed to the state as a loaded request.
#pragma once

#include "core/handle_table.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "entity/automata.h"
#include "entity/entity_registry.h"
#include "game/game_links.h"
#include "game/game_state.h"
#include "game/global_flag_file.h"
#include "gflb_writer.h"
#include "resource/file_request.h"
#include "stage/stage_manager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace gstest
{

struct HudCall
{
    std::int32_t opcode;
    std::int32_t argument;
    std::vector<std::uint8_t> payload;
};

inline std::vector<HudCall> g_hud;
inline std::vector<std::vector<std::uint32_t>> g_sounds;
inline std::map<std::uint32_t, std::uint8_t> g_classes;
inline std::map<std::uint32_t, std::uint32_t> g_trust;
inline bool g_network = false;

inline void RecordHud(std::int32_t opcode, std::int32_t argument, const void* payload, std::uint32_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    g_hud.push_back({opcode, argument, std::vector<std::uint8_t>(bytes, bytes + (payload != nullptr ? size : 0))});
}
inline void RecordSound(std::uint32_t type, const std::uint32_t words[4])
{
    g_sounds.push_back({type, words[0], words[1], words[2], words[3]});
}
inline std::uint8_t ClassOf(std::uint32_t id)
{
    auto at = g_classes.find(id);
    return at == g_classes.end() ? 255 : at->second;
}
inline bool TrustOf(std::uint32_t row, std::uint32_t* trust)
{
    auto at = g_trust.find(row);
    *trust = at == g_trust.end() ? 0 : at->second;
    return true;
}
inline bool NetworkPlay()
{
    return g_network;
}
inline const char* Text(std::uint32_t id)
{
    static std::string text;
    text = "msg" + std::to_string(id);
    return text.c_str();
}

// An aligned image of a written GFLB block that outlives the request.
struct FlagFile
{
    std::vector<std::uint32_t> words;
    std::uint32_t size = 0;
};

inline GflbSpec SampleFlags()
{
    GflbSpec spec;
    spec.flags = {{"story_intro", 0x01000003},
                  {"door_open", 0x02000010},
                  {"alpha", 0x01000040},
                  {"zeta_end", 0x010000FF},
                  {"a_forty_character_flag_name_abcdefghijkl", 0x03000001},
                  {"beta", 0x02000000},
                  {"far_category", 0x41000001}};
    spec.listOrder = {"door_open", "", "story_intro", "beta", "zeta_end", "alpha"};
    return spec;
}

class GameStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TaskRegistry_Init();
        HandleTable_Init();
        ServiceTable_Forget();
        GameStateLinks_Reset();
        StageManager_Reset();
        g_hud.clear();
        g_sounds.clear();
        g_classes = {{106, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {109, 6}, {200, 20}};
        g_trust.clear();
        g_network = false;
        registry = static_cast<EntityRegistry*>(EntityRegistry_New());
        ASSERT_NE(registry, nullptr);
        state = new GameState;
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->stateBuffer, nullptr);
    }
    void TearDown() override
    {
        delete state;
        for (Entity* entity : made)
        {
            if (EntityRegistry_Find(registry, entity->id) == entity)
                EntityRegistry_Unregister(registry, entity);
            Object_Destroy(entity);
        }
        made.clear();
        delete registry;
        ServiceTable_Forget();
        GameStateLinks_Reset();
        StageManager_Reset();
    }

    void LinkAll()
    {
        GameStateLinks links;
        links.hudPost = &RecordHud;
        links.pushSound = &RecordSound;
        links.charaClass = &ClassOf;
        links.trustOfRow = &TrustOf;
        links.networkPlay = &NetworkPlay;
        links.findText = &Text;
        GameStateLinks_Set(links);
    }

    // Hands the state a parsed flag file as if the loader had read it, and runs the wait task once.
    void LoadFlags(const GflbSpec& spec, std::uint32_t version = 0x10001)
    {
        const std::vector<std::uint8_t> bytes = GflbWriter_Build(spec, false, version);
        file.words.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(file.words.data(), bytes.data(), bytes.size());
        file.size = static_cast<std::uint32_t>(bytes.size());
        auto* request = Request_New<GflbRequest>("global_flags.gfl");
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->Parse(file.words.data(), file.size), S_OK);
        request->SetFlags(kRequestParsed);
        ASSERT_EQ(GameState_InitWithRequest(state, request), S_OK);
        ASSERT_TRUE(GameState_PollFlagFile(state));
    }

    Automata* MakeCharacter(std::uint16_t characterId, std::uint8_t category = kAutomataSquadMember)
    {
        auto* character = new Automata;
        character->characterId = characterId;
        character->category = category;
        EXPECT_TRUE(EntityRegistry_Register(character, registry));
        made.push_back(character);
        return character;
    }
    // Puts a character into a slot (without a start point).
    Automata* SlotCharacter(std::int32_t slot, std::uint16_t characterId)
    {
        Automata* character = MakeCharacter(characterId);
        WeakRef_Set(&state->characterSlots[slot], character);
        return character;
    }

    std::vector<HudCall> HudOf(std::int32_t opcode) const
    {
        std::vector<HudCall> out;
        for (const HudCall& call : g_hud)
        {
            if (call.opcode == opcode)
                out.push_back(call);
        }
        return out;
    }

    EntityRegistry* registry = nullptr;
    GameState* state = nullptr;
    FlagFile file;
    std::vector<Entity*> made;
};

inline int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

constexpr std::uint32_t FlagId(std::uint32_t category, std::uint32_t index)
{
    return (category << 24) | index;
}

} // namespace gstest
