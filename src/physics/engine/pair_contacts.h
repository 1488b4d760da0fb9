// The pair routines built on the contact-generation helpers: sphere against sphere, sphere against box
// and box against box. Each tests two shapes in their current world placement and appends
// PhysicsContact records to a pair list.
//
//   PhysicsContact scratch = Contact_Make(sub, refA, refB, zero, zero, zero, 1.0f);   // refs of A, B
//   std::uint32_t r = Contact_SphereSphere(a, a->shape, b, b->shape, &scratch, &sub->lists[kListPairs]);
//   // r: records appended (1..14), 0 apart, 0x80000000 touching without a usable contact
//
// The scratch contact carries the sub-world id and the references of the routine's first and second
// body in its points' w lanes; a record whose A is the second body gets the two references exchanged.
// Normals run from B towards A; (pointB - pointA) . normal is the depth.
// Thread contract: called by the thread stepping the sub-world that owns the list.
#pragma once

#include "physics/engine/contact_helpers.h"

#include <cstdint>

struct PairMemo;

// Spheres: block [0] centre with radius in w, [1] previous position. Flags read: 0x1 moved fast,
// 0x100000 held.
std::uint32_t Contact_SphereSphere(const PhysicsElement* bodyA, const Vec4* sphereA, const PhysicsElement* bodyB,
                                   const Vec4* sphereB, PhysicsContact* scratch, SubWorldListHeader* list);
// Body A of the record is the box.
std::uint32_t Contact_SphereBox(const PhysicsElement* boxBody, const Vec4* box, const PhysicsElement* sphereBody,
                                const Vec4* sphere, PhysicsContact* scratch, SubWorldListHeader* list);
// Corner, edge and face-centre contacts of two oriented boxes from the face axis of least overlap; at
// most 14 records, finished with weights 1/n and combined materials. A held body on either side
// reports 0x80000000 without records.
std::uint32_t Contact_BoxBox(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2,
                             const Vec4* box2, PhysicsContact* scratch, SubWorldListHeader* list);
// The same records, with the two boxes' frames taken from the pair memo's pass (the scratch's
// references name the slots); outside a pass, or without a memo, as Contact_BoxBox. With
// `refsNameBodies` the caller vouches that the scratch's references resolve, in the sub-world of its
// step, to body1 and body2, and the materials are combined from them without the look-up.
std::uint32_t Contact_BoxBoxInPass(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2,
                                   const Vec4* box2, PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo,
                                   bool refsNameBodies);
// Contact_BoxBoxInPass built for the given lane width (BoxClipLanes::Eight only where the processor has
// AVX): the same records either way; the others take the widest the processor offers.
std::uint32_t Contact_BoxBoxLanes(BoxClipLanes lanes, const PhysicsElement* body1, const Vec4* box1,
                                  const PhysicsElement* body2, const Vec4* box2, PhysicsContact* scratch,
                                  SubWorldListHeader* list, PairMemo* memo, bool refsNameBodies);
