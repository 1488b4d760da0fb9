// What the motion data tests share: a motion set with its record pool, loading helpers over the
// writer's bytes, and a capture of the reports the loaders make.
#pragma once

#include "animation/motion_file_entry.h"
#include "animation/motion_loading.h"
#include "animation/motion_set.h"
#include "animation/pattern_track_set.h"
#include "core/diagnostics.h"
#include "motion_samples.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace motiontest
{

using motionw::Bytes;

// Collects every report while it lives.
class Reports
{
public:
    Reports() : previous_(Diag_SetSink(&Collect)) { Text().clear(); }
    ~Reports() { Diag_SetSink(previous_); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    const std::string& text() const { return Text(); }
    bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static void Collect(const char* line) { Text() += line; }
    DiagSink previous_;
};

class MotionSetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MotionSet_Construct(&set);
        MotionSet_Init(&set);
        ASSERT_TRUE(MotionSet_CreateRecordPool(&set));
    }
    void TearDown() override
    {
        MotionSet_Clear(&set);
        MotionSet_FreeRecordPool(&set);
        MotionSet_Destruct(&set);
    }

    int LoadBank(std::int32_t index, const Bytes& bytes)
    {
        return MotionSet_LoadBankFile(&set, index, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    int LoadFile(std::int32_t bank, std::int32_t fileId, const Bytes& bytes)
    {
        return MotionSet_LoadMotionFile(&set, bank, fileId, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    MotionRecord* Record(std::int32_t id) { return MotionSet_GetOrAddMotion(id, &set); }
    bool Resident(std::int32_t id) { return MotionSet_IsMotionLoaded(id, &set) != 0; }

    MotionSet set;
};

// Two rotations are the same turn when they agree up to sign.
inline float RotationDistance(Quat a, Quat b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return 1.0f - std::fabs(dot);
}

inline Quat ToQuat(motionw::Rotation r)
{
    return Quat{r.x, r.y, r.z, r.w};
}

} // namespace motiontest
