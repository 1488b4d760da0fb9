#include "script/curve_cache.h"

#include "core/heap.h"
#include "core/service_table.h"
#include "entity/entity_registry.h"

#include <cmath>

namespace curve_cache_cpp
{

LineShapeService* g_lineShapes = nullptr;

LineShape* FindLineShape(std::uint32_t id)
{
    return LineShape_From(EntityRegistry_Find(EntityRegistry_Get(), id));
}

LineShape* TargetOf(const LineShapeRelation* relation)
{
    return LineShape_From(static_cast<Entity*>(static_cast<HandleObject*>(WeakRef_Get(&relation->target))));
}

float Interpolate(const LineShapePair& from, const LineShapePair& to, float start, float end, float x)
{
    if (!(end > start))
        return from.y;
    return from.y + (x - start) / (end - start) * (to.y - from.y);
}

void BuildTable(LineShapeRelation* relation, const CurveSampler* key, const LineShape* related)
{
    relation->table.clear();
    const int n = static_cast<int>(related->points.size());
    if (key == nullptr || n == 0)
        return;
    const float keyLength = key->length;
    relation->table.resize(static_cast<std::size_t>(n));
    Vec4 point;
    LineShape_GetPointWorld(0, related, &point);
    float t = CurveSampler_Project(key, point);
    relation->table[0] = {t >= 0.0f ? t * keyLength : 0.0f, 0.0f};
    const float window = keyLength > 0.0f ? (related->length / 2.0f) / keyLength : 0.0f;
    for (int i = 1; i < n; ++i)
    {
        LineShape_GetPointWorld(i, related, &point);
        const float start = keyLength > 0.0f ? relation->table[static_cast<std::size_t>(i - 1)].x / keyLength : 0.0f;
        t = CurveSampler_ProjectWindow(key, point, start, window);
        relation->table[static_cast<std::size_t>(i)] = {t >= 0.0f ? t * keyLength : 0.0f,
                                                        related->arcLengths[static_cast<std::size_t>(i)]};
    }
}

LineShapeRelation* RelationAt(LineShapeService* service, std::uint32_t keyId, std::int32_t index)
{
    LineShapeRecord* record = LineShapeService_GetRecord(service, keyId);
    if (record == nullptr || index < 0 || index >= static_cast<std::int32_t>(record->relations.size()))
        return nullptr;
    return record->relations[static_cast<std::size_t>(index)];
}

float MapThrough(const LineShapeRelation* relation, float distance)
{
    if (relation == nullptr || relation->table.empty())
        return 0.0f;
    const LineShape* target = TargetOf(relation);
    const int n = static_cast<int>(relation->table.size());
    if (target != nullptr && target->closed)
        return LineShape_WrappedLookup(relation->table.data(), n, distance, target->length);
    return LineShape_ClampedLookup(relation->table.data(), n, distance);
}

} // namespace curve_cache_cpp

CurveCache::~CurveCache()
{
    for (auto& entry : records)
        delete entry.second;
    records.clear();
}

std::int32_t BootStep_LineShapes()
{
    return Services_RunBootStep(
        kServiceSlotLineShapes, [] { return static_cast<ServiceBase*>(new CurveCache); }, nullptr);
}

CurveCache* CurveCache_Get()
{
    return static_cast<CurveCache*>(ServiceSlots_Get(kServiceSlotLineShapes));
}

const CurveSampler* CurveCache_Acquire(CurveCache* cache, std::uint32_t entityId)
{
    if (cache == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(cache->lock);
    if (auto it = cache->records.find(entityId); it != cache->records.end())
    {
        it->second->refCount += 1;
        return &it->second->sampler;
    }
    ScopedHeap heap(kHeapEntity);
    auto* record = new CurveRecord;
    if (record == nullptr)
        return nullptr;
    CurveSampler_Build(&record->sampler, curve_cache_cpp::FindLineShape(entityId));
    record->sampler.entityId = entityId;
    cache->records.emplace(entityId, record);
    return &record->sampler;
}

const CurveSampler* CurveCache_AcquireForEntity(CurveCache* cache, const Entity* entity)
{
    return entity != nullptr ? CurveCache_Acquire(cache, entity->id) : nullptr;
}

void CurveCache_Release(CurveCache* cache, std::uint32_t entityId)
{
    if (cache == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(cache->lock);
    auto it = cache->records.find(entityId);
    if (it == cache->records.end())
        return;
    if (--it->second->refCount > 0)
        return;
    delete it->second;
    cache->records.erase(it);
}

void CurveCache_ReleaseSampler(CurveCache* cache, const CurveSampler* sampler)
{
    if (sampler != nullptr)
        CurveCache_Release(cache, sampler->entityId);
}

float LineShape_ClampedLookup(const LineShapePair* pairs, int count, float x)
{
    if (count <= 0)
        return 0.0f;
    if (count < 2 || !(x > pairs[0].x))
        return pairs[0].y;
    if (x >= pairs[count - 1].x)
        return pairs[count - 1].y;
    for (int i = 1; i < count; ++i)
        if (pairs[i - 1].x <= x && x < pairs[i].x)
            return curve_cache_cpp::Interpolate(pairs[i - 1], pairs[i], pairs[i - 1].x, pairs[i].x, x);
    return pairs[0].y;
}

float LineShape_WrappedLookup(const LineShapePair* pairs, int count, float x, float length)
{
    if (count <= 0)
        return 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const float f = pairs[i - 1].x;
        const float e = pairs[i].x;
        float start = f;
        float end = e;
        if (e < f)
        {
            // The segment crosses the start of the curve.
            if (x >= f - length && x < e)
                start = f - length;
            else
                end = e + length;
        }
        if (x >= start && x < end)
            return curve_cache_cpp::Interpolate(pairs[i - 1], pairs[i], start, end, x);
    }
    return pairs[0].y;
}

LineShapeService::~LineShapeService()
{
    CurveCache* cache = CurveCache_Get();
    for (auto& entry : records)
    {
        for (LineShapeRelation* relation : entry.second->relations)
        {
            WeakRef_Set(&relation->target, nullptr);
            delete relation;
        }
        CurveCache_ReleaseSampler(cache, entry.second->key);
        delete entry.second;
    }
    records.clear();
    if (curve_cache_cpp::g_lineShapes == this)
        curve_cache_cpp::g_lineShapes = nullptr;
}

LineShapeService* LineShapeService_Create()
{
    if (curve_cache_cpp::g_lineShapes != nullptr)
    {
        curve_cache_cpp::g_lineShapes->referenceCount += 1;
        return curve_cache_cpp::g_lineShapes;
    }
    curve_cache_cpp::g_lineShapes = new LineShapeService;
    return curve_cache_cpp::g_lineShapes;
}

LineShapeService* LineShapeService_Get()
{
    return curve_cache_cpp::g_lineShapes;
}

void LineShapeService_Release(LineShapeService* service)
{
    if (service != nullptr && --service->referenceCount == 0)
        delete service;
}

void LineShapeService_SetRelation(LineShapeService* service, std::uint32_t keyId, std::uint32_t relatedId)
{
    if (service == nullptr)
        return;
    ScopedHeap heap(kHeapEntity);
    LineShapeRecord*& record = service->records[keyId];
    if (record == nullptr)
    {
        record = new LineShapeRecord;
        record->key = CurveCache_Acquire(CurveCache_Get(), keyId);
    }
    auto* relation = new LineShapeRelation;
    relation->relatedId = relatedId;
    if (LineShape* related = curve_cache_cpp::FindLineShape(relatedId))
    {
        WeakRef_Set(&relation->target, related);
        curve_cache_cpp::BuildTable(relation, record->key, related);
    }
    record->relations.push_back(relation);
}

const CurveSampler* LineShapeService_FindKeyCurve(LineShapeService* service, std::uint32_t relatedId)
{
    if (service == nullptr)
        return nullptr;
    for (const auto& entry : service->records)
        for (const LineShapeRelation* relation : entry.second->relations)
            if (relation->relatedId == relatedId)
                return entry.second->key;
    return nullptr;
}

LineShapeRecord* LineShapeService_GetRecord(LineShapeService* service, std::uint32_t keyId)
{
    if (service == nullptr)
        return nullptr;
    auto it = service->records.find(keyId);
    return it != service->records.end() ? it->second : nullptr;
}

std::int32_t LineShapeService_GetRelationCount(LineShapeService* service, std::uint32_t keyId)
{
    LineShapeRecord* record = LineShapeService_GetRecord(service, keyId);
    return record != nullptr ? static_cast<std::int32_t>(record->relations.size()) : 0;
}

std::int32_t LineShapeService_FindRelationIndex(LineShapeService* service, std::uint32_t keyId, std::uint32_t relatedId)
{
    LineShapeRecord* record = LineShapeService_GetRecord(service, keyId);
    if (record == nullptr)
        return -1;
    for (std::size_t i = 0; i < record->relations.size(); ++i)
        if (record->relations[i]->relatedId == relatedId)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::uint32_t LineShapeService_GetRelationFlags(LineShapeService* service, std::uint32_t keyId, std::int32_t index)
{
    const LineShapeRelation* relation = curve_cache_cpp::RelationAt(service, keyId, index);
    const LineShape* target = relation != nullptr ? curve_cache_cpp::TargetOf(relation) : nullptr;
    return target != nullptr ? target->flags : 0;
}

float LineShapeService_MapDistance(LineShapeService* service, std::uint32_t keyId, std::uint32_t relatedId,
                                   float distance)
{
    return curve_cache_cpp::MapThrough(
        curve_cache_cpp::RelationAt(service, keyId, LineShapeService_FindRelationIndex(service, keyId, relatedId)),
        distance);
}

bool LineShapeService_GetRelatedPosition(LineShapeService* service, Vec4* out, std::uint32_t keyId, std::int32_t index,
                                         float distance, float extra)
{
    const LineShapeRelation* relation = curve_cache_cpp::RelationAt(service, keyId, index);
    const LineShape* target = relation != nullptr ? curve_cache_cpp::TargetOf(relation) : nullptr;
    if (target == nullptr)
        return false;
    const float mapped = curve_cache_cpp::MapThrough(relation, distance) + extra;
    return LineShape_PositionAt(target, LineShape_WrapDistance(target, mapped), out);
}

float LineShapeService_ProjectDistance(LineShapeService* service, std::uint32_t keyId, const Vec4& position)
{
    LineShapeRecord* record = LineShapeService_GetRecord(service, keyId);
    if (record == nullptr || record->key == nullptr)
        return 0.0f;
    const float t = CurveSampler_Project(record->key, position);
    return t < 0.0f ? 0.0f : t * record->key->length;
}

float LineShapeService_ProjectWindow(LineShapeService* service, std::uint32_t keyId, const Vec4& position, float start,
                                     float window)
{
    LineShapeRecord* record = LineShapeService_GetRecord(service, keyId);
    if (record == nullptr || record->key == nullptr)
        return -1.0f;
    return CurveSampler_ProjectWindow(record->key, position, start, window);
}
