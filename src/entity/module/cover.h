// The Cover module (key 87): its candidate list and the two rings of recent cover points.
//
//   Cover* cover = Entity_GetCover(walker);
//   cover->recent.Push(coverPoint, {a, b});     // six entries: a full ring overwrites the oldest
//   cover->candidates.Append(coverPoint, {index, value, coverPoint->id});
//
// Thread contract: the owner's update and the cover code of the same entity; the weak references lock
// themselves.
#pragma once

#include "entity/entity_module.h"
#include "entity/module/module_members.h"
#include "entity/register/module_class_ids.h"

inline constexpr int kCoverCandidateCapacity = 32;

class Cover : public AutomataModule
{
    HALVANE_MODULE_CLASS(Cover, AutomataModule)

    // The class's own attach and release, around the base's sub-module handling.
    void OnAttach() override { AttachSelf(); }
    void OnDetach() override;
    virtual void AttachSelf() {}
    // Clears the candidate list and both rings.
    virtual void ReleaseSelf();

    WeakRefArray<CoverCandidateWords, kCoverCandidateCapacity> candidates;
    WeakRefRing<CoverHistoryWords, 6> recent;
    WeakRefRing<NoWords, 17> visited;
    std::uint32_t flags = 0; // tested from the top: bit 31 - n
};
