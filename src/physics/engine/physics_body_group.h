// The header shared by every group object (physics rigs, multi-part reactors): member proxies, links,
// interaction masks and the model record that marks its island for finishing. The group classes
// themselves are built with the character physics.
//
//   if (object->kind & kObjectKindGroup) weight = static_cast<PhysicsBodyGroup*>(object)->weight;
//
// Thread contract: as for any physics object; the finish record is called from phase 18's finish jobs.
#pragma once

#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_object.h"

#include <cstdint>

// The record a group keeps in its needs-finishing word (the rig read-back).
struct GroupFinishRecord
{
    void (*finish)(GroupFinishRecord* record);
};

struct PhysicsBodyGroup : PhysicsObject
{
    PhysicsBodyProxy** members;
    PhysicsObject** links;
    std::uint8_t memberCount;
    std::uint8_t linkCount;
    std::uint8_t memberCapacity;
    std::uint8_t linkCapacity;
    std::uint32_t groupId;
    std::uint32_t flags;
    std::uint32_t collideMask;   // first interaction mask
    std::uint32_t collideGroups; // second interaction mask
    std::uint32_t queryMask;
    void* modelRecord;   // pose record of an attached model; marks the island for finishing
    std::int32_t weight; // number of bodies
    GroupFinishRecord* needsFinishing;
};
