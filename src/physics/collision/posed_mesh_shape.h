// Posed meshes: a collision mesh whose primitives belong to model parts (bones), put into the world in
// a pose. PosedMeshShape holds the mesh, one rigid transform and one world box per part, and answers
// each query part by part: the query moves into the part's frame, the mesh is asked about that part
// alone, the answer moves back. MovingPosedMeshShape also records each part's motion at every update.
//
//   PosedMeshShape* posed = PosedMeshShape_Create(&meshHandle, nodeMatrices, nodeCount, partToNode);
//   posed->disabledLow = posed->disabledHigh = 0;       // owners write the set (all ones hides all)
//   MovingPosedMeshShape_UpdatePose(mover, nodeMatrices, nodeCount, 1.0f / dt, partToNode);
//
// A mesh without parts is one part that follows one node matrix. Part-to-node bytes (or part i -> node
// i without them) must name nodes below the caller's node count; others give E_INVALIDARG.
//
// Thread contract: queries only read; pose updates and writes of the disabled set must not overlap a
// query on the same shape. Reference changes of the mesh happen under the collision lock.
#pragma once

#include "core/mat44.h"
#include "core/result.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/shape_queries.h"

inline constexpr std::uint32_t kShapeKindPosedMesh = 0x80010;
inline constexpr std::uint32_t kShapeKindMovingPosedMesh = 0xC0010;

struct PartTransform
{
    Mat44 world;
    Mat44 inverse;
};
static_assert(sizeof(PartTransform) == 128, "two matrices");

struct PosedMeshShape : ShapeQuery_Dispatch<PosedMeshShape>
{
    CollisionMeshShape* mesh = nullptr; // one reference held
    std::uint32_t partCount = 0;        // the image's part count, or 1 without parts
    std::uint32_t disabledLow = 0;      // parts hidden from every query
    std::uint32_t disabledHigh = 0;
    CollisionMeshShape* partedMesh = nullptr; // the mesh when it has parts
    PartTransform* transforms = nullptr;      // partCount, owned (one block with the part boxes)
    Aabb* partBoxes = nullptr;                // world boxes, the part's type mask in the half extents' w

    HALVANE_SHAPE_QUERY_RUNNERS();

    CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) override;
    CollisionShape* Destruct(std::uint32_t flags) override;

    // The part of an image primitive (0 without parts, or for an index out of range).
    std::uint32_t PartOfPrimitive(std::uint32_t primitiveIndex) const;
};

struct MovingPosedMeshShape : PosedMeshShape
{
    PartMotion* motion = nullptr; // partCount records, owned

    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t primitiveIndex) override;
    PartMotion* GetPartRecordIfFlagged(std::uint32_t partIndex) override;
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t primitiveIndex) override;
    PartMotion* GetPartRecord(std::uint32_t partIndex) override;
    CollisionShape* Destruct(std::uint32_t flags) override;
};

PosedMeshShape* PosedMeshShape_Create(const CollisionHandle* mesh, const Mat44* nodes, std::uint32_t nodeCount,
                                      const std::uint8_t* partToNode);
// E_FAIL when the handle names no mesh shape, E_OUTOFMEMORY when the transforms cannot be allocated,
// else SetPose's result.
HRESULT PosedMeshShape_Init(PosedMeshShape* shape, const CollisionHandle* mesh, const Mat44* nodes,
                            std::uint32_t nodeCount, const std::uint8_t* partToNode);
// 0 for a mesh with parts, 1 for one without; E_INVALIDARG (nothing changed) for a node index at or
// beyond nodeCount.
HRESULT PosedMeshShape_SetPose(PosedMeshShape* shape, const Mat44* nodes, std::uint32_t nodeCount,
                               const std::uint8_t* partToNode);
void PosedMeshShape_HitToWorld(CollisionHit* hit, const PosedMeshShape* shape);

MovingPosedMeshShape* MovingPosedMeshShape_Create(const CollisionHandle* mesh, const Mat44* nodes,
                                                  std::uint32_t nodeCount, const std::uint8_t* partToNode);
HRESULT MovingPosedMeshShape_Init(MovingPosedMeshShape* shape, const CollisionHandle* mesh, const Mat44* nodes,
                                  std::uint32_t nodeCount, const std::uint8_t* partToNode);
// 1 when no part moved, 0 when one did (velocities from s = 1 / step time); E_INVALIDARG as SetPose.
HRESULT MovingPosedMeshShape_UpdatePose(MovingPosedMeshShape* shape, const Mat44* nodes, std::uint32_t nodeCount,
                                        float s, const std::uint8_t* partToNode);
std::int32_t MovingPosedMeshShape_ClearMotion(MovingPosedMeshShape* shape);
