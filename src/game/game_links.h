// GameStateLinks: the services of other subsystems that the game state calls and that come up after
// it or not at all (the HUD queue, the string table, the sound manager, the play records, the squad
// context, the network session, the character database, the event scenes and the flood's water).
// Each owner fills its entries when it starts and clears them when it goes; an empty entry means
// the service is absent and the game state skips the call, as it does when the service's global is
// null.
//
//   GameStateLinks links = GameStateLinks_Get();
//   links.hudPost = &HudQueue_PostCommand;      // the HUD queue, once it exists
//   GameStateLinks_Set(links);
//   ...
//   GameLinks_HudPost(15, 4, nullptr, 0);       // nothing while no HUD queue is linked
//
// Thread contract: entries are written on the main thread while no frame phase runs; every thread
// may call through them. A linked service guards its own state (the HUD and sound queues post under
// their own locks).
#pragma once

#include "core/vec4.h"

#include <cstdint>

class Entity;

// The network session's player block of one player slot (0..9).
struct NetPlayerBlock
{
    Entity* entity;
    std::uint32_t control;
};

struct GameStateLinks
{
    // HUD queue: appends one UI command; absent while no HUD queue exists.
    void (*hudPost)(std::int32_t opcode, std::int32_t argument, const void* payload, std::uint32_t size) = nullptr;
    // String table: the text of a message id, or the table's empty string.
    const char* (*findText)(std::uint32_t messageId) = nullptr;
    // Squad context: the trust (0..40000) of the trust row of a class; false while no squad context
    // exists.
    bool (*trustOfRow)(std::uint32_t row, std::uint32_t* trust) = nullptr;
    // Sound manager: pushes a request {type, four words}.
    void (*pushSound)(std::uint32_t type, const std::uint32_t words[4]) = nullptr;
    // Play records: one more pending shooter kill (kind 0) or tactic kill (kind 1), interlocked.
    void (*addPendingKill)(std::int32_t kind) = nullptr;
    // Character database: the class byte of a character id (255: not recognised).
    std::uint8_t (*charaClass)(std::uint32_t characterId) = nullptr;
    // Network session: whether network play runs; the local player's entity once the lobby reports
    // a connected, started session (null before); the session's team mode; its player block of a
    // slot (null outside 0..9); the notification that a character slot's character is gone; the
    // session's two start-point lists (list 0: placed at once, list 1: deferred).
    bool (*networkPlay)() = nullptr;
    Entity* (*netLocalPlayer)() = nullptr;
    std::uint32_t (*netTeamMode)() = nullptr;
    NetPlayerBlock* (*netPlayerBlock)(std::int32_t slot) = nullptr;
    void (*netAddMember)() = nullptr;
    void (*netSlotGone)(std::int32_t slot) = nullptr;
    void (*netStartPointListed)(std::uint32_t entityId, std::int32_t list, bool added) = nullptr;
    // Event scenes: the current scene's name, null when none is current.
    const char* (*currentSceneName)() = nullptr;
    // Flood water: makes the water object (false when the stage's sea-surface area is not current),
    // releases it, gives it the normalised level and the rising flag, and switches its two inflow
    // emitters and on/off words (true: rising form, words 1).
    bool (*waterCreate)() = nullptr;
    void (*waterRelease)() = nullptr;
    void (*waterSetLevel)(float normalised, std::uint32_t rising) = nullptr;
    void (*waterSetInflow)(bool rising) = nullptr;
    // Proximity query: copies the registered characters into `out` (at most `capacity`); the count.
    std::int32_t (*listCharacters)(Entity** out, std::int32_t capacity) = nullptr;
    // Drowning hit on the player's attack-collision module: damage, kind 10, at a position.
    void (*drownHit)(Entity* player, float damage) = nullptr;
    // The life maximum of a character's Status parameters (0 without a Status module).
    float (*lifeMaximum)(const Entity* character) = nullptr;
    // Stops and hides an entity (a robot caught by the flood).
    void (*stopAndHide)(Entity* entity) = nullptr;
    // Legacy AI: the top bit of the entity's LegacyAI state word (false without the module).
    bool (*legacyAiTopBit)(Entity* entity) = nullptr;
    // 2D layout manager: clears bit 31 of its flags word (Script.RestoreFlag).
    void (*clearLayoutFlag31)() = nullptr;
    // Movement module (id 50) with a physics body: sets the body's teleport flag and moves it to the
    // position plus the body's offset, with identity rotation (false without such a body).
    bool (*teleportBody)(Entity* entity, const Vec4& position) = nullptr;
    // The Status module's state word equals 1 (false without a Status module).
    bool (*statusIsState1)(const Entity* entity) = nullptr;
    // Character database: the type index (the squad's person) of a character id (255: none).
    std::uint8_t (*charaTypeIndex)(std::uint32_t characterId) = nullptr;
    // HUD queue: its ten state words, which a checkpoint keeps; false while no HUD queue exists.
    bool (*hudStateWords)(std::uint32_t out[10]) = nullptr;
    // Game flow: the game's difficulty 0..3 (0 without a game flow).
    std::int32_t (*difficulty)() = nullptr;
    // Sequence system: the story section (chapter row) of a checkpoint from its sequence name and
    // number: 0 when the number opens the row, 1 inside it, E_FAIL (row 0) for a chapter the table
    // lacks.
    std::int32_t (*findSection)(const char* sequenceName, std::int32_t sequenceNumber, std::int32_t* row) = nullptr;
    // Application: posts a save (kind 0 system block, 1 play slot and system block) for a slot; 0 when
    // posted, non-zero when refused.
    std::int32_t (*requestSave)(std::int32_t kind, std::int32_t slot) = nullptr;
};

const GameStateLinks& GameStateLinks_Get();
void GameStateLinks_Set(const GameStateLinks& links);
// Every entry empty again (tests start each case from here).
void GameStateLinks_Reset();

// The calls the game state makes through the links; each does nothing (or answers the absent
// service's value) when its entry is empty.
bool GameLinks_HudExists();
void GameLinks_HudPost(std::int32_t opcode, std::int32_t argument, const void* payload, std::uint32_t size);
const char* GameLinks_FindText(std::uint32_t messageId); // "" without a string table
bool GameLinks_NetworkPlay();
// The Status module's state-1 (down) answer through the link: false without it.
bool GameLinks_StatusIsState1(Entity* entity);
// GameLinks_CharaClass: 255 for ids above 300, for 0xFFFF and without a character database.
std::uint8_t GameLinks_CharaClass(std::uint32_t characterId);
// The game's difficulty 0..3; 0 without a linked game flow.
std::int32_t GameLinks_Difficulty();
// The section row of a checkpoint (see findSection); E_FAIL and row 0 without a sequence system.
std::int32_t GameLinks_FindSection(const char* sequenceName, std::int32_t sequenceNumber, std::int32_t* row);
