// PrimitiveListShape: a shape that owns a short flat list of primitive records and answers every query
// by testing them in order after one test of the whole shape's bounds. The model resource code builds
// the records, creates the list, stores its handle in the records and wraps it in a transformed shape.
//
//   alignas(16) CollisionPrimitive parts[2];
//   SpherePrimitive_Construct(&parts[0], &ball); CapsulePrimitive_Construct(&parts[1], &arm);
//   PrimitiveListShape* list = PrimitiveListShape_Create(parts, 2);   // null: out of memory
//   if (list->handle != kCollisionHandleNone) PrimitiveListShape_SetOwnerHandle(list);
//
// Closest queries keep the first of equal hits (the lower index) and shorten their local query after
// each nearer one. The per-primitive steps below are shared with the single-primitive shapes.
//
// Thread contract: immutable after creation; queries may run on any thread at once.
#pragma once

#include "core/result.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/shape_queries.h"

struct PrimitiveListShape : ShapeQuery_Dispatch<PrimitiveListShape>
{
    CollisionPrimitive* primitives = nullptr; // primitiveCount records, 128-byte aligned, owned

    HALVANE_SHAPE_QUERY_RUNNERS();

    CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) override;
    CollisionShape* Destruct(std::uint32_t flags) override;
};

PrimitiveListShape* PrimitiveListShape_Create(const CollisionPrimitive* records, std::uint32_t count);
// Copies the records (each one's list index written into its descriptor); bounds and mask from them.
// E_FAIL when the array cannot be allocated.
HRESULT PrimitiveListShape_Init(PrimitiveListShape* shape, const CollisionPrimitive* records, std::uint32_t count);
void PrimitiveListShape_SetOwnerHandle(PrimitiveListShape* shape);

// The named per-primitive steps (type mask, bounds filter, operation).
int Primitive_TestSphereAny(const CollisionPrimitive* p, const Sphere* q, CollisionTypeMask mask);
int Primitive_TestSphereClosest(const CollisionPrimitive* p, CollisionHit* hit, const Sphere* q,
                                CollisionTypeMask mask);
int Primitive_TestSegmentClosest(const CollisionPrimitive* p, CollisionHit* hit, const Segment* q,
                                 CollisionTypeMask mask);
int Primitive_TestSweepClosest(const CollisionPrimitive* p, CollisionHit* hit, const MovingSphere* q,
                               CollisionTypeMask mask);
int Primitive_TestBoxOverlap(const CollisionPrimitive* p, const Aabb* q, CollisionTypeMask mask);
int Primitive_TestOrientedBoxOverlap(const CollisionPrimitive* p, const Obb* q, CollisionTypeMask mask);
int Primitive_TestSphereOverlap(const CollisionPrimitive* p, const Sphere* q, CollisionTypeMask mask);
std::int32_t Primitive_GatherSegment(const CollisionPrimitive* p, ContactList* list, const Segment* q,
                                     CollisionTypeMask mask);
std::int32_t Primitive_GatherQuad(const CollisionPrimitive* p, ContactList* list, const Quad* q,
                                  CollisionTypeMask mask);
std::int32_t Primitive_GatherCapsule(const CollisionPrimitive* p, ContactList* list, const Capsule* q,
                                     CollisionTypeMask mask);
std::int32_t Primitive_GatherOrientedBox(const CollisionPrimitive* p, ContactList* list, const Obb* q,
                                         CollisionTypeMask mask);
std::int32_t Primitive_GatherBox(const CollisionPrimitive* p, ContactList* list, const Aabb* q, CollisionTypeMask mask);
std::int32_t Primitive_GatherSphere(const CollisionPrimitive* p, ContactList* list, const Sphere* q,
                                    CollisionTypeMask mask);
