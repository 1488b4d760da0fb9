// What the motion benchmarks share: heaps and decoder tables once, and a motion set with a bank.
#pragma once

#include "animation/motion_loading.h"
#include "animation/motion_set.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "motion_samples.h"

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

} // namespace motionbench
