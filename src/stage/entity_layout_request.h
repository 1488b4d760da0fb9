// EntityLayoutRequest: the request of one stage entity layout (".iel"): its object table, the
// objects it creates in three object phases, the three realize steps that start them, and the fields
// by which the game state keeps it in its load-state lists and zone groups.
//
//   EntityLayoutRequest* r = EntityLayoutRequest_Create("stage/a01/a01_obj.iel");   // queued
//   ... once loaded:
//   for (int phase = 0; phase < 3; ++phase) EntityLayout_CreatePhaseObjects(r, phase);
//   EntityLayout_StartRealizeStep(r, 0);
//   if (EntityLayout_StepReady(r)) EntityLayout_StartRealizeStep(r, 1);
//   ...
//   ResourceLoader_Release(r);             // the last release destroys it (and its objects)
//
// The object table lists the layout's objects by entry 0..36 (one entry per kind of placement); an
// object is named by its layout object id, which its entity keeps as entity id. Objects of phase 0
// come first (the ones others attach to), phase 1 the reactors that keep their own model state,
// phase 2 everything else.
//
// Thread contract: the game state drives it under its layout lock, on the main thread and in its
// phase-38 and phase-39 tasks; Parse runs on the loader's thread.
#pragma once

#include "core/name_key.h"
#include "resource/keyed_request.h"

#include <cstdint>
#include <vector>

class Entity;

inline constexpr int kLayoutEntryCount = 37;
inline constexpr int kLayoutObjectPhases = 3;
// Above this version reactors are listed in entries 18 and 3 by phase; up to it entry 3 holds both
// and each object's reactor model flags decide.
inline constexpr std::uint32_t kLayoutSplitReactorVersion = 0x2000D;
inline constexpr std::uint32_t kLayoutNoList = 0xFFFFFFFFu;
inline constexpr std::int32_t kLayoutRequestKind = 5;
inline constexpr std::int32_t kLayoutWaypointRequestKind = 10;

struct LayoutObject
{
    std::uint32_t id;
    std::uint32_t reactorModelFlags; // the two flag words of its reactor model entry, or-ed (0: neither)
    bool keepsModelState;            // the reactor model manager keeps the object's state itself
};

class EntityLayoutRequest : public KeyedRequest
{
public:
    // The file's records belong to the stage object classes; a loaded image is accepted as it is.
    HRESULT Parse(void* image, std::uint32_t size) override;
    // The destroy hook (the game state takes the request out of its lists), the objects it created,
    // then the keyed request's clean-up.
    void Destroy(std::uint32_t deleteFlag) override;

    // Load-state list node of the game state.
    EntityLayoutRequest* listNext = nullptr;
    EntityLayoutRequest* listPrevious = nullptr;
    std::uint32_t listState = kLayoutNoList;
    NameKey zoneKey{}; // all zero: no zone yet
    std::uint8_t zoneNumber = 0;
    std::uint8_t keepZone = 0;
    std::uint32_t loadSequence = 0;

    std::uint32_t version = 0;
    std::vector<LayoutObject> entries[kLayoutEntryCount];
    std::vector<Entity*> created[kLayoutObjectPhases];
    std::int32_t runningStep = -1;
};

// A new request of the path (kind 10 when the name contains "_wpt", else 5), queued on the loader;
// null without memory.
EntityLayoutRequest* EntityLayoutRequest_Create(const char* path);
// The game state's hook, called as a request is destroyed.
void EntityLayout_SetDestroyHook(void (*hook)(EntityLayoutRequest* request));

// The object phase (0..2) of an object of an entry.
int LayoutEntry_Phase(int entry, std::uint32_t version, const LayoutObject& object);
// Creates the objects of the phase as registered stage objects (an id already registered is
// skipped); returns how many were made.
int EntityLayout_CreatePhaseObjects(EntityLayoutRequest* request, int phase);
// Starts the entities of the step (0..2) and tracks them.
void EntityLayout_StartRealizeStep(EntityLayoutRequest* request, int step);
// True when every tracked entity reports its modules ready.
bool EntityLayout_StepReady(const EntityLayoutRequest* request);
// Destroys every entity the request created.
void EntityLayout_DestroyEntities(EntityLayoutRequest* request);
// Whether the layout object keeps its model state (the reactor model manager's answer).
bool LayoutObject_KeepsModelState(const LayoutObject& object);
