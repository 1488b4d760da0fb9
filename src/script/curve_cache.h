// The curve cache (service slot 49): one reference-counted curve sampler per LineShape entity, shared
// by every user; and the line-shape service, which relates a key line shape to others through
// distance tables and answers, for a distance along the key curve, the distance and position on a
// related one.
//
//   BootStep_LineShapes();                                    // start-up (slot 49)
//   const CurveSampler* s = CurveCache_Acquire(CurveCache_Get(), shapeId);   // one reference
//   CurveCache_Release(CurveCache_Get(), shapeId);
//   LineShapeService* service = LineShapeService_Create();    // the chase functions, on demand
//   LineShapeService_SetRelation(service, keyId, relatedId);
//   float d = LineShapeService_MapDistance(service, keyId, relatedId, 95.0f);
//   LineShapeService_Release(service);
//
// Thread contract: the cache takes its lock for every map access (movement and AI code use it from
// workers); the service takes no lock of its own (bindings and the chase job of one frame).
#pragma once

#include "core/result.h"
#include "core/service_base.h"
#include "core/vec4.h"
#include "core/weak_ref.h"
#include "stage/line_shape.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

inline constexpr int kServiceSlotLineShapes = 49;

struct CurveRecord
{
    CurveSampler sampler;
    std::int32_t refCount = 1;
};

class CurveCache : public ServiceBase
{
public:
    ~CurveCache() override;
    std::recursive_mutex lock;
    std::map<std::uint32_t, CurveRecord*> records;
};

// Slot 49's service: 1 existed, 0 made, < 0 failed.
std::int32_t BootStep_LineShapes();
CurveCache* CurveCache_Get();
// The entity's sampler with one more reference; a sampler without curve for an id that is not a
// LineShape. Null only without memory.
const CurveSampler* CurveCache_Acquire(CurveCache* cache, std::uint32_t entityId);
const CurveSampler* CurveCache_AcquireForEntity(CurveCache* cache, const Entity* entity);
void CurveCache_Release(CurveCache* cache, std::uint32_t entityId);
void CurveCache_ReleaseSampler(CurveCache* cache, const CurveSampler* sampler);

struct LineShapePair
{
    float x; // distance along the key curve
    float y; // distance along the related curve
};
// The clamped and the wrapped lookups of a distance table (L: the related curve's length).
float LineShape_ClampedLookup(const LineShapePair* pairs, int count, float x);
float LineShape_WrappedLookup(const LineShapePair* pairs, int count, float x, float length);

struct LineShapeRelation
{
    WeakRefNode target; // the related LineShape, or empty
    std::uint32_t relatedId = kNoEntityId;
    std::vector<LineShapePair> table;
};

struct LineShapeRecord
{
    const CurveSampler* key = nullptr; // from the curve cache
    std::vector<LineShapeRelation*> relations;
};

class LineShapeService : public ServiceBase
{
public:
    ~LineShapeService() override;
    std::map<std::uint32_t, LineShapeRecord*> records;
};

// The one service: made on first use (count 1), one more reference after.
LineShapeService* LineShapeService_Create();
LineShapeService* LineShapeService_Get();
void LineShapeService_Release(LineShapeService* service);
void LineShapeService_SetRelation(LineShapeService* service, std::uint32_t keyId, std::uint32_t relatedId);
const CurveSampler* LineShapeService_FindKeyCurve(LineShapeService* service, std::uint32_t relatedId);
LineShapeRecord* LineShapeService_GetRecord(LineShapeService* service, std::uint32_t keyId);
std::int32_t LineShapeService_GetRelationCount(LineShapeService* service, std::uint32_t keyId);
std::int32_t LineShapeService_FindRelationIndex(LineShapeService* service, std::uint32_t keyId,
                                                std::uint32_t relatedId);
std::uint32_t LineShapeService_GetRelationFlags(LineShapeService* service, std::uint32_t keyId, std::int32_t index);
float LineShapeService_MapDistance(LineShapeService* service, std::uint32_t keyId, std::uint32_t relatedId,
                                   float distance);
bool LineShapeService_GetRelatedPosition(LineShapeService* service, Vec4* out, std::uint32_t keyId, std::int32_t index,
                                         float distance, float extra);
float LineShapeService_ProjectDistance(LineShapeService* service, std::uint32_t keyId, const Vec4& position);
float LineShapeService_ProjectWindow(LineShapeService* service, std::uint32_t keyId, const Vec4& position, float start,
                                     float window);
