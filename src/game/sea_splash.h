// SeaSplash: on a stage with open sea, two splash effects that follow the tanker ship the script
// chose, and the sea-surface parameter record that the sea renderer reads while the effect is on.
//
//   SeaSplash* splash = SeaSplash_Create();        // the sea renderer, when it sets itself up
//   SeaSplash_SetShip(splash, tankerId);           // Tanker.SetTanker
//   SeaSplash_SetEnabled(splash, 1);               // Tanker.SetSeaEffect
//   ... phase 12 attaches the splashes once the ship exists, phase 14 moves them with it
//   SeaSplash_Release(splash);                     // the sea renderer's teardown
//
// The effect manager and the sea renderer are reached through SeaLinks (absent: no splashes, no
// surface list). Thread contract: frame tasks of phases 12 and 14 and script calls; no lock.
#pragma once

#include "core/mat44.h"
#include "core/name_key.h"
#include "core/service_base.h"
#include "core/weak_ref.h"

#include <cstdint>

inline constexpr int kSeaSplashAttachPhase = 12;
inline constexpr int kSeaSplashFollowPhase = 14;
inline constexpr std::uint32_t kSeaEffectHidden = 0x200;
inline constexpr std::uint32_t kSeaEffectFollows = 0x1000;

struct SeaSurfaceParams
{
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
    float strength;
};

// A node of the sea renderer's list of surface effects.
struct SeaSurfaceLink
{
    const SeaSurfaceParams* record;
    SeaSurfaceLink* previous;
    SeaSurfaceLink* next;
};

struct SeaLinks
{
    // Effect manager: a new instance of a named effect at a matrix (0: none); whether a handle still
    // names a live instance; the w of its translation row; its flag bits; its matrix; its end.
    std::uint32_t (*effectCreate)(const NameKey& name, const Mat44& at) = nullptr;
    bool (*effectAlive)(std::uint32_t handle) = nullptr;
    float (*effectTranslationW)(std::uint32_t handle) = nullptr;
    void (*effectSetFlags)(std::uint32_t handle, std::uint32_t bits) = nullptr;
    void (*effectSetMatrix)(std::uint32_t handle, const Mat44& at) = nullptr;
    void (*effectDestroy)(std::uint32_t handle) = nullptr;
    // Sea renderer: set up and its area the stage's current area; the head of its surface-effect
    // list; the surface-effect step on a phase with the frame step.
    bool (*rendererActive)() = nullptr;
    SeaSurfaceLink** (*surfaceList)() = nullptr;
    void (*surfaceStep)(float* phase, float dt) = nullptr;
};
const SeaLinks& SeaLinks_Get();
void SeaLinks_Set(const SeaLinks& links);

class SeaSplash : public ServiceBase
{
public:
    SeaSplash();
    ~SeaSplash() override; // the splashes end, the record leaves the list, the ship is forgotten

    std::uint32_t shipId = 0xFFFFFFFFu;
    WeakRefNode ship;
    std::uint32_t splashes[2] = {};
    SeaSurfaceParams surfaceParams{1, 0, 0, 0.4f};
    SeaSurfaceLink listLink{nullptr, nullptr, nullptr};
    bool linked = false;
    float phase = 0.0f;
    std::uint32_t enabled = 0;
};

// Made with its two frame tasks (one reference); null without memory. A second create adds a
// reference to the one that exists.
SeaSplash* SeaSplash_Create();
SeaSplash* SeaSplash_Get();
// One reference less; at 0 the service is deleted.
void SeaSplash_Release(SeaSplash* splash);
void SeaSplash_SetShip(SeaSplash* splash, std::uint32_t entityId);
void SeaSplash_SetEnabled(SeaSplash* splash, std::uint32_t value);
// The two frame steps.
void SeaSplash_Attach(SeaSplash* splash);
void SeaSplash_Follow(SeaSplash* splash, float dt);
