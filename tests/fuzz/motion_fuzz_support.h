// What the four motion fuzz targets share: heaps and decoder tables set up once, a motion set with
// a sample bank in slot 0, an exact-size copy of the input (so a read past it is caught by the
// sanitizer) and a sweep that samples every track of a motion.
#pragma once

#include "animation/bone_pose.h"
#include "animation/motion_loading.h"
#include "animation/motion_set.h"
#include "animation/pattern_track_set.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "motion_samples.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace motionfuzz
{

inline void Quiet(const char*) {}

inline void Start()
{
    static const bool started = []
    {
        Mem_InitHeaps();
        MotionDecoders_Init();
        Diag_SetSink(&Quiet);
        return true;
    }();
    (void)started;
}

// A set with its pool; `withBank` loads the sample bank into slot 0.
class FuzzSet
{
public:
    explicit FuzzSet(bool withBank)
    {
        MotionSet_Construct(&set);
        MotionSet_Init(&set);
        MotionSet_CreateRecordPool(&set);
        if (withBank)
        {
            static const motionw::Bytes bank = motionw::SampleBank(6);
            MotionSet_LoadBankFile(&set, 0, bank.data(), static_cast<std::int32_t>(bank.size()));
        }
    }
    ~FuzzSet()
    {
        MotionSet_Clear(&set);
        MotionSet_FreeRecordPool(&set);
        MotionSet_Destruct(&set);
    }
    MotionSet set;
};

// The input in a block of exactly its size.
inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}

// Every track of a record decoded both ways at a few frames, one past the count, and the bone poses.
inline float SampleRecord(const MotionRecord* record)
{
    static const float kFrames[] = {0.0f, 1.5f, 7.25f, 63.0f, 1000.0f};
    float sum = 0.0f;
    for (std::uint32_t i = 0; i <= record->trackCount; ++i)
    {
        const MotionTrackView track = MotionRecord_GetTrack(i, record);
        for (float frame : kFrames)
        {
            sum += MotionTrack_SampleScalar(track, frame);
            sum += MotionTrack_SampleRotation(track, frame).w;
        }
    }
    LocalPose pose;
    for (std::uint32_t b = 0; b + 4 <= record->trackCount; b += 4)
    {
        MotionTrack_SampleBonePose(record, b, &pose, 3.5f, 1.0f);
        sum += pose.translation.x + pose.rotation.w;
    }
    sum += MotionRecord_GetRootOffset(record).x + MotionRecord_GetRootRotation(record).w;
    return sum;
}

// Every resident motion of the set.
inline float SampleResident(MotionSet* set)
{
    float sum = 0.0f;
    for (std::uint32_t id = 0; id < kMotionIdCount; ++id)
    {
        if (set->idTable[id] != kNoRecord && MotionSet_IsMotionLoaded(static_cast<std::int32_t>(id), set))
            sum += SampleRecord(&set->recordPool[set->idTable[id]]);
    }
    for (std::uint32_t slot = 0; slot < set->addedRecords.count; ++slot)
    {
        if (const MotionRecord* r = set->addedRecords.data[slot])
            sum += SampleRecord(r);
    }
    return sum;
}

} // namespace motionfuzz
