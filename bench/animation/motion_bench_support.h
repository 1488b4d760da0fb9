// What the motion benchmarks share: heaps and decoder tables once, a motion set with a bank, and the
// key search of the reference samplers.
#pragma once

#include "animation/motion_loading.h"
#include "animation/motion_set.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "motion_samples.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace motionbench
{

inline bool Ready()
{
    static const bool ready = []
    {
        if (Mem_InitHeaps() != S_OK)
            return false;
        MotionDecoders_Init();
        return true;
    }();
    return ready;
}

// A set with its record pool and a 60-bone bank in slot 0; lives for the program.
inline MotionSet* SharedSet()
{
    static MotionSet* set = []
    {
        auto* s = new MotionSet;
        MotionSet_Construct(s);
        MotionSet_Init(s);
        MotionSet_CreateRecordPool(s);
        const motionw::Bytes bank = motionw::SampleBank(60);
        MotionSet_LoadBankFile(s, 0, bank.data(), static_cast<std::int32_t>(bank.size()));
        return s;
    }();
    return set;
}

// The key pair around a frame and the weight between them (the last key held after the end).
inline std::size_t Segment(const std::vector<float>& frames, float x, float* t)
{
    const auto it = std::upper_bound(frames.begin(), frames.end(), x);
    if (it == frames.begin())
    {
        *t = 0.0f;
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(it - frames.begin()) - 1;
    if (i + 1 >= frames.size())
    {
        *t = 0.0f;
        return frames.size() - 1;
    }
    *t = (x - frames[i]) / (frames[i + 1] - frames[i]);
    return i;
}

} // namespace motionbench
