// Small math, curve, container and bookkeeping routines that the module classes of many subsystems
// share (drawing, weapons, AI, walker motion, network play). Each is one self-contained operation.
//
//   float x = Float_ApproachExp(x, target, 0.2f);       // frame-rate independent smoothing
//   Vec4 samples[4 * 8];
//   int n = Curve_SmoothPoints(points, samples, count);  // 4 samples per inner point
//   Array16_SetAt(&slots, 12, 7);                        // grows by 8 when 12 is past the capacity
//
// Thread contract: pure functions except where noted: Functor_FromFunction and ListenerList_Notify
// take their spin locks; the growable arrays belong to their owner's thread; the frame-step readers
// read the frame-time record (platform/frame/frame_time.h), written between frames.
#pragma once

#include "core/lock.h"
#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

class Entity;

// {start, end} of a segment and its derived form (with its delta; the collision code's Segment has none).
struct SegmentPoints
{
    Vec4 start;
    Vec4 end;
};
struct SegmentRecord
{
    Vec4 start;
    Vec4 direction; // unit, or zero when the length is at most 2^-16
    Vec4 end;       // w = length
    Vec4 delta;     // end - start
};
void Segment_FromPoints(SegmentRecord* out, const SegmentPoints* points);

// The 3-vector (w cleared) rotated by the conjugate of the unit quaternion, and by the quaternion.
Vec4 Quat_RotateVectorInverse(Vec4 v, Quat q);
Vec4 Quat_RotateVectorB(Vec4 v, Quat q);

// A moving frame {position, rotation, velocity, angular velocity}.
struct PoseFrame
{
    Vec4 position;
    Quat rotation;
    Vec4 velocity;
    Vec4 angularVelocity;
};
// Where a point carried by the frame was one frame step earlier, moved with the frame; the point
// itself for a null frame.
Vec4 Pose_CarryPoint(const PoseFrame* frame, Vec4 point);

// angle = w x scale / (4 pi); {axis.xyz x sin(angle), cos(angle)}.
void Quat_FromAxisScaled(Vec4 axisAngle, float scale, Quat* out);
inline void Vec4_ScaleW(Vec4* v, float factor)
{
    v->w *= factor;
}
inline bool Vec4_HasNonZeroW(const Vec4& v)
{
    return v.w != 0.0f;
}
inline float Record_GetSecondW(const Vec4* record)
{
    return record[1].w;
}

// current + (target - current) x (1 - (1 - rate)^(dt x 30)); the target once less than 1e-4 remains.
float Float_ApproachExp(float current, float target, float rate);
// The 16-bit heading from one point to another: atan2(dx, dz) x 65536 / 2 pi, truncated.
std::int32_t Vec4_Yaw16Between(Vec4 from, Vec4 to);
// The yaw of the entity's rotation in 16-bit angle units, truncated.
std::int32_t Entity_Yaw16(const Entity* entity);
// The bound position of the entity's scene node when its flags have 0x100 or 0x1000, else zero.
void Node_GetBoundPosition(Vec4* out, const Entity* entity);

// Bounds {minimum, maximum}: every component -FLT_MAX.
void Bounds_InitLowest(Vec4* pair);
// Boxes {centre, half extents}: overlap on each of x, y and z.
bool Aabb_Overlap(const Vec4* a, const Vec4* b);

// A stopwatch record: counter at the start and an offset in seconds.
struct ClockRecord
{
    std::uint64_t startCount;
    float offsetSeconds;
};
float Clock_SecondsSince(const ClockRecord* record);

// Functors made from plain functions, from a shared free list of 256.
using FunctorFunction = void (*)(void* argument, std::int32_t value);
// Not the input layer's Functor: this one carries a plain function and two arguments.
class FunctionFunctor
{
public:
    virtual ~FunctionFunctor() = default;
    virtual void Call(void* argument, std::int32_t value) { function(argument, value); }
    FunctorFunction function = nullptr;
    FunctionFunctor* nextFree = nullptr;
};
inline constexpr int kFunctionFunctorPoolSize = 256;
// When the slot is empty, stores a functor of the function in it; true when it stored one. False
// (reported) when the shared list is empty.
bool Functor_FromFunction(FunctionFunctor** slot, FunctorFunction function);
// Gives the slot's functor back to the shared list and empties the slot.
void Functor_Release(FunctionFunctor** slot);

// Listeners told under their owner's list lock.
class ModuleListener
{
public:
    virtual ~ModuleListener() = default;
    virtual void Notify(std::int32_t argument) = 0;
    ModuleListener* next = nullptr;
};
struct ListenerList
{
    SpinLock lock = 0;
    ModuleListener* first = nullptr;
};
void ListenerList_Add(ListenerList* list, ModuleListener* listener);
void ListenerList_Notify(ListenerList* list, std::int32_t argument);

// A reference from a module to a running AI chip, and the chip's side of it.
struct ChipRef;
struct ChipState
{
    std::int32_t status;
    ChipRef* backLink;
};
struct ChipRef
{
    ChipState* chip;
    std::int32_t result;
};
inline constexpr std::int32_t kChipStatusCancelled = 3;
inline constexpr std::int32_t kChipResultCancelled = 6;
// Marks the chip cancelled (status 3, back-link cleared), clears the reference, result 6. An empty
// reference is left as it is.
void ChipRef_Cancel(ChipRef* reference);
// A chip's handler entries, asked in order: the first answer other than -1, or -1.
class ChipHandler
{
public:
    virtual ~ChipHandler() = default;
    virtual std::int32_t Handle(std::int32_t argument) = 0;
};
std::int32_t ChipList_FindHandler(ChipHandler* const* handlers, int count, std::int32_t argument);

// The network game's ten player records.
inline constexpr int kNetGamePlayerCount = 10;
struct NetGamePlayers
{
    const Entity* players[kNetGamePlayerCount];
};
// Index 0..9 of the player, or 255.
std::uint8_t NetGame_PlayerIndexOf(const Entity* player, const NetGamePlayers* game);

// The weapon code's matrix record: identity, two zero words, flag 1, 128 zero bytes.
struct MatrixRecord
{
    Mat44 matrix;
    std::uint32_t words[2];
    std::uint32_t flags;
    std::uint8_t block[128];
};
void MatrixRecord_Init(MatrixRecord* record);

// Trajectory curves: 8 points of the quadratic Bezier at t = 0, 0.125, .., 0.875.
void Curve_QuadraticPoints(const Vec4* control, Vec4* out);
// For each inner point of the polyline, 4 samples (t = 0, 0.25, 0.5, 0.75) of the quadratic curve from
// the middle of its incoming segment to the middle of its outgoing one with the point as control; the
// first curve starts at the first point and the last ends at the last. Returns the sample count:
// 4 x (count - 2), none for fewer than 3 points. `out` holds at least that many.
int Curve_SmoothPoints(const Vec4* points, Vec4* out, int count);

// Growable arrays of 16-bit values and of bytes: a store past the capacity grows them to
// max(index + 1, capacity + 8) values (+ 16 bytes), keeping the old values.
struct Array16
{
    std::int16_t* items = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
};
struct ByteArray
{
    std::uint8_t* items = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
};
// False (reported, nothing stored) for a negative index or when the larger block cannot be had.
bool Array16_SetAt(Array16* array, std::int32_t index, std::int16_t value);
bool ByteArray_SetAt(ByteArray* array, std::int32_t index, std::uint8_t value);
void Array16_Free(Array16* array);
void ByteArray_Free(ByteArray* array);
