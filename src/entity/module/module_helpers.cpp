#include "entity/module/module_helpers.h"

#include "core/angle16.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/quat.h"
#include "core/timer.h"
#include "entity/entity.h"
#include "entity/scene_node.h"
#include "platform/frame/frame_time.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace module_helpers_cpp
{

constexpr float kSegmentMinLength = 1.0f / 65536.0f;
constexpr float kInverseFourPi = 0.07957747f;
constexpr float kApproachSnap = 1e-4f;
constexpr float kApproachFrameRate = 30.0f;

SpinLock g_functorLock = 0;
FunctionFunctor g_functors[kFunctionFunctorPoolSize];
FunctionFunctor* g_freeFunctors = nullptr;
bool g_functorsLinked = false;

Vec4 Clear3(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

Vec4 Lerp(Vec4 a, Vec4 b, float t)
{
    return Vec4_Add(a, Vec4_Scale(Vec4_Sub(b, a), t));
}

// The quadratic Bezier from a to c with control b at t.
Vec4 Quadratic(Vec4 a, Vec4 b, Vec4 c, float t)
{
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

template <class T>
bool GrowAndSet(T** items, std::int32_t* capacity, std::int32_t* count, std::int32_t index, T value, int step,
                const char* what)
{
    if (index < 0)
    {
        Diag_Print("%s: index %d refused\n", what, index);
        return false;
    }
    if (index >= *capacity)
    {
        const std::int32_t grown = index + 1 > *capacity + step ? index + 1 : *capacity + step;
        auto* larger = static_cast<T*>(Mem_Alloc(static_cast<std::size_t>(grown) * sizeof(T)));
        if (larger == nullptr)
        {
            Diag_Print("%s: no memory for %d elements; index %d not stored\n", what, grown, index);
            return false;
        }
        std::memset(larger, 0, static_cast<std::size_t>(grown) * sizeof(T));
        if (*items != nullptr)
        {
            std::memcpy(larger, *items, static_cast<std::size_t>(*capacity) * sizeof(T));
            Mem_Free(*items);
        }
        *items = larger;
        *capacity = grown;
    }
    (*items)[index] = value;
    if (index >= *count)
    {
        *count = index + 1;
    }
    return true;
}

} // namespace module_helpers_cpp

void Segment_FromPoints(SegmentRecord* out, const SegmentPoints* points)
{
    const Vec4 delta = Vec4_Sub(points->end, points->start);
    const float length = Vec4_Length3(delta);
    out->start = points->start;
    out->direction = length > module_helpers_cpp::kSegmentMinLength
                         ? module_helpers_cpp::Clear3(Vec4_Scale(delta, 1.0f / length))
                         : Vec4{0, 0, 0, 0};
    out->end = Vec4{points->end.x, points->end.y, points->end.z,
                    length > module_helpers_cpp::kSegmentMinLength ? length : 0.0f};
    out->delta = delta;
}

Vec4 Quat_RotateVectorInverse(Vec4 v, Quat q)
{
    return Quat_InverseRotateVector(module_helpers_cpp::Clear3(v), q);
}

Vec4 Quat_RotateVectorB(Vec4 v, Quat q)
{
    return Quat_RotateVector(module_helpers_cpp::Clear3(v), q);
}

Vec4 Pose_CarryPoint(const PoseFrame* frame, Vec4 point)
{
    if (frame == nullptr)
    {
        return point;
    }
    const float dt = FrameTime_Get().dt;
    const Vec4 earlier = Vec4_Sub(frame->position, Vec4_Scale(frame->velocity, dt));
    const float h = dt * 0.5f;
    const Quat spin{-frame->angularVelocity.x * h, -frame->angularVelocity.y * h, -frame->angularVelocity.z * h, 1.0f};
    const Quat r = Quat_Normalize(Quat_Mul(frame->rotation, spin));
    const Vec4 local = Quat_RotateVectorB(Vec4_Sub(point, earlier), r);
    const Vec4 carried = Vec4_Add(Quat_RotateVectorInverse(local, frame->rotation), frame->position);
    return Vec4{carried.x, carried.y, carried.z, point.w};
}

void Quat_FromAxisScaled(Vec4 axisAngle, float scale, Quat* out)
{
    const float angle = axisAngle.w * scale * module_helpers_cpp::kInverseFourPi;
    const float s = std::sin(angle);
    *out = Quat{axisAngle.x * s, axisAngle.y * s, axisAngle.z * s, std::cos(angle)};
}

float Float_ApproachExp(float current, float target, float rate)
{
    const float dt = FrameTime_Get().dt;
    const float factor = 1.0f - std::pow(1.0f - rate, dt * module_helpers_cpp::kApproachFrameRate);
    const float next = current + (target - current) * factor;
    return std::fabs(target - next) < module_helpers_cpp::kApproachSnap ? target : next;
}

std::int32_t Vec4_Yaw16Between(Vec4 from, Vec4 to)
{
    return static_cast<std::int32_t>(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToAngle16);
}

std::int32_t Entity_Yaw16(const Entity* entity)
{
    return Entity_GetYaw16(entity);
}

void Node_GetBoundPosition(Vec4* out, const Entity* entity)
{
    const SceneNode* node = entity->sceneNode;
    *out = node != nullptr && (node->flags & kSceneNodeBoundFlags) != 0 ? node->boundPosition : Vec4{0, 0, 0, 0};
}

void Bounds_InitLowest(Vec4* pair)
{
    pair[0] = Vec4{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    pair[1] = pair[0];
}

bool Aabb_Overlap(const Vec4* a, const Vec4* b)
{
    return std::fabs(b[0].x - a[0].x) <= a[1].x + b[1].x && std::fabs(b[0].y - a[0].y) <= a[1].y + b[1].y &&
           std::fabs(b[0].z - a[0].z) <= a[1].z + b[1].z;
}

float Clock_SecondsSince(const ClockRecord* record)
{
    return static_cast<float>(Timer_TicksToMs(Timer_Read() - record->startCount)) * 0.001f + record->offsetSeconds;
}

bool Functor_FromFunction(FunctionFunctor** slot, FunctorFunction function)
{
    using namespace module_helpers_cpp;
    if (*slot != nullptr)
    {
        return false;
    }
    SpinLockGuard guard(&g_functorLock);
    if (!g_functorsLinked)
    {
        for (int i = kFunctionFunctorPoolSize - 1; i >= 0; --i)
        {
            g_functors[i].nextFree = g_freeFunctors;
            g_freeFunctors = &g_functors[i];
        }
        g_functorsLinked = true;
    }
    if (g_freeFunctors == nullptr)
    {
        Diag_Print("Functor_FromFunction: all %d functors are in use\n", kFunctionFunctorPoolSize);
        return false;
    }
    FunctionFunctor* functor = g_freeFunctors;
    g_freeFunctors = functor->nextFree;
    functor->nextFree = nullptr;
    functor->function = function;
    *slot = functor;
    return true;
}

void Functor_Release(FunctionFunctor** slot)
{
    using namespace module_helpers_cpp;
    if (*slot == nullptr)
    {
        return;
    }
    SpinLockGuard guard(&g_functorLock);
    (*slot)->function = nullptr;
    (*slot)->nextFree = g_freeFunctors;
    g_freeFunctors = *slot;
    *slot = nullptr;
}

void ListenerList_Add(ListenerList* list, ModuleListener* listener)
{
    SpinLockGuard guard(&list->lock);
    listener->next = list->first;
    list->first = listener;
}

void ListenerList_Notify(ListenerList* list, std::int32_t argument)
{
    SpinLockGuard guard(&list->lock);
    for (ModuleListener* at = list->first; at != nullptr; at = at->next)
    {
        at->Notify(argument);
    }
}

void ChipRef_Cancel(ChipRef* reference)
{
    if (reference->chip == nullptr)
    {
        return;
    }
    reference->chip->status = kChipStatusCancelled;
    reference->chip->backLink = nullptr;
    reference->chip = nullptr;
    reference->result = kChipResultCancelled;
}

std::int32_t ChipList_FindHandler(ChipHandler* const* handlers, int count, std::int32_t argument)
{
    for (int i = 0; i < count; ++i)
    {
        const std::int32_t answer = handlers[i]->Handle(argument);
        if (answer != -1)
        {
            return answer;
        }
    }
    return -1;
}

std::uint8_t NetGame_PlayerIndexOf(const Entity* player, const NetGamePlayers* game)
{
    for (int i = 0; i < kNetGamePlayerCount; ++i)
    {
        if (game->players[i] == player && player != nullptr)
        {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 255;
}

void MatrixRecord_Init(MatrixRecord* record)
{
    Mat44_SetIdentity(&record->matrix);
    record->words[0] = 0;
    record->words[1] = 0;
    record->flags = 1;
    std::memset(record->block, 0, sizeof(record->block));
}

void Curve_QuadraticPoints(const Vec4* control, Vec4* out)
{
    for (int i = 0; i < 8; ++i)
    {
        out[i] = module_helpers_cpp::Quadratic(control[0], control[1], control[2], static_cast<float>(i) * 0.125f);
    }
}

int Curve_SmoothPoints(const Vec4* points, Vec4* out, int count)
{
    if (count < 3)
    {
        return 0;
    }
    int written = 0;
    for (int i = 1; i < count - 1; ++i)
    {
        const Vec4 from = i == 1 ? points[0] : module_helpers_cpp::Lerp(points[i - 1], points[i], 0.5f);
        const Vec4 to = i == count - 2 ? points[count - 1] : module_helpers_cpp::Lerp(points[i], points[i + 1], 0.5f);
        for (int k = 0; k < 4; ++k)
        {
            out[written++] = module_helpers_cpp::Quadratic(from, points[i], to, static_cast<float>(k) * 0.25f);
        }
    }
    return written;
}

bool Array16_SetAt(Array16* array, std::int32_t index, std::int16_t value)
{
    return module_helpers_cpp::GrowAndSet(&array->items, &array->capacity, &array->count, index, value, 8,
                                          "Array16_SetAt");
}

bool ByteArray_SetAt(ByteArray* array, std::int32_t index, std::uint8_t value)
{
    return module_helpers_cpp::GrowAndSet(&array->items, &array->capacity, &array->count, index, value, 16,
                                          "ByteArray_SetAt");
}

void Array16_Free(Array16* array)
{
    Mem_Free(array->items);
    *array = Array16{};
}

void ByteArray_Free(ByteArray* array)
{
    Mem_Free(array->items);
    *array = ByteArray{};
}
