// CharaLinks: the operations of the character modules that the authored-scene control and the motion
// modes call and whose modules carry no behaviour yet: the motion players (animation), the player's
// state machine (player), the cores (robot and squad AI), the network synchronisation and the
// accessory chains. Each module's owner fills its entries; an empty entry is a character without
// that module, which the callers leave alone.
//
//   CharaLinks links = CharaLinks_Get();
//   links.playSceneMotion = &WalkerMotion_PlayScene;
//   CharaLinks_Set(links);
//
// Thread contract: entries are written on the main thread while no frame phase runs.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

class Entity;

struct CharaLinks
{
    // Motion players. `layer` -1 is the motion module's current layer.
    void (*playSceneMotion)(Entity* character, std::int32_t layer, std::uint32_t motionId) = nullptr;
    // The base offset of a motion of the character's bank (false: not in the bank).
    bool (*motionOffset)(Entity* character, std::uint32_t motionId, Vec4* position, Vec4* eulerAngles) = nullptr;
    // The motion the current layer plays, when it is one of the bank (false: none).
    bool (*currentMotion)(Entity* character, std::uint32_t* motionId) = nullptr;
    float (*motionFrame)(Entity* character) = nullptr;
    void (*setMotionFrame)(Entity* character, float frame, float time) = nullptr;
    // The root node's matrix of the current motion at a frame (identity without one).
    void (*sampleRoot)(Entity* character, float frame, Mat44* out) = nullptr;
    // A motion plays on the walker layer and has not reached its end.
    bool (*motionPlaying)(Entity* character) = nullptr;
    // Writes the walker player's world node matrices back into its pose.
    void (*settlePose)(Entity* character) = nullptr;
    // Player state machine.
    void (*enterScenePose)(Entity* player, std::uint32_t motionId) = nullptr;
    void (*leaveScenePose)(Entity* player) = nullptr;
    bool (*inScenePose)(Entity* player) = nullptr;
    bool (*sceneMotionDone)(Entity* player) = nullptr;
    void (*enterMotionMode)(Entity* character, std::int32_t mode) = nullptr; // player or squad core
    void (*leaveMotionMode)(Entity* character) = nullptr;
    // Cores: the begin and end of a scene, a robot's motion, the ready byte, a squad core's state.
    void (*coreBeginScene)(Entity* character) = nullptr;
    void (*coreEndScene)(Entity* character) = nullptr;
    void (*corePlayMotion)(Entity* robot, std::uint32_t motionId) = nullptr;
    bool (*coreReady)(Entity* robot) = nullptr;
    bool (*coreInSceneMotion)(Entity* robot) = nullptr;
    std::int32_t (*npcCoreState)(Entity* member) = nullptr; // -1: no Core_NPC
    // The core of the player told that a scene takes it.
    void (*playerCoreBeginScene)(Entity* player) = nullptr;
    // Network synchronisation: the character entered (true) or left a scene.
    void (*syncScene)(Entity* character, bool entered) = nullptr;
    // Accessory chains: a reset, with the inverse of the scene matrix.
    void (*resetAccessories)(Entity* character, const Mat44& inverseScene) = nullptr;
    // Held objects of the walker appearance: the id of the held object (-1 none), whether it still
    // runs, and the release of everything held.
    std::int32_t (*heldObject)(Entity* character) = nullptr;
    bool (*heldRunning)(Entity* character) = nullptr;
    void (*releaseHeld)(Entity* character) = nullptr;
};

const CharaLinks& CharaLinks_Get();
void CharaLinks_Set(const CharaLinks& links);
void CharaLinks_Reset();
