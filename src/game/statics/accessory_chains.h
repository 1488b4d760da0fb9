// The accessory chain tables: which character models carry simulated accessory bones and hair
// chains, with their dynamics parameters, collision capsules and per-bone limits. All constant-
// initialised; the keys are built by the compiler.
//
//   const AccessoryChain* chains = nullptr;
//   std::uint32_t n = AccessoryChara_Chains(modelKey, &chains);   // 0: the model has none
//   for (std::uint32_t i = 0; i < n; ++i)
//       if (AccessoryChain_Creates(chains[i])) CreateChainObject(chains[i].chainClass, chains[i]);
//
// A chain's bones are its first bone's key and the keys after it in their array (a hair chain's
// eight keys "_hairside1_R_phy" .. "_hairside8_R_phy"). Model names match by their NameKeys (all 32
// bytes), so case does not matter. The meanings of the mode value, the level and the nine dynamics
// fields are the chain dynamics'.
// Thread contract: read-only constants.
#pragma once

#include "core/name_key.h"
#include "core/vec4.h"

#include <cstdint>

struct AccessoryDynamics
{
    float values[9];
};

struct AccessoryBoneLimits
{
    float extentA;
    float extentB;
    float lowerAngle; // radians
    float upperAngle;
};

struct CollisionCapsule
{
    Vec4 endA; // in the space of node A
    Vec4 endB; // in the space of node B
    float radius;
    NameKey nodeA;
    NameKey nodeB;
};

struct AccessoryChain
{
    std::uint32_t mode;       // 2 accessory bone, 8 hair chain
    std::uint32_t chainClass; // 2, 3 or 4: the chain simulation class; other values create nothing
    const AccessoryDynamics* dynamics;
    std::uint32_t boneCount;
    const NameKey* firstBone;
    std::uint32_t capsuleCount;
    const CollisionCapsule* capsules;
    std::uint32_t level;               // collision level 1..3
    const AccessoryBoneLimits* limits; // null for hair chains
};

struct AccessoryCharacterEntry
{
    NameKey model;
    const AccessoryChain* chains;
    std::uint32_t chainCount;
};

inline constexpr int kAccessoryCharacterCount = 16;
extern const AccessoryCharacterEntry AccessoryCharacterTable[kAccessoryCharacterCount];
extern const AccessoryDynamics AccessoryDynamicsSets[4]; // P0 accessory bones, P1 side, P2 front, P3 back hair
extern const AccessoryBoneLimits AccessoryLimitRows[24];

// The chain list of the first row whose model key equals `model`; 0 and null when none does.
std::uint32_t AccessoryChara_Chains(const NameKey& model, const AccessoryChain** chains);
// True for the chain classes the attaching module creates (2, 3 and 4).
bool AccessoryChain_Creates(const AccessoryChain& chain);
