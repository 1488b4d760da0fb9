// Fuzz target: a pattern file image; every track of a set that loads is evaluated at a few times.
#include "motion_fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    motionfuzz::Start();
    if (size > 0x7FFFFFFF)
        return 0;
    auto image = motionfuzz::ExactCopy(data, size);
    motionfuzz::FuzzSet fuzz(false);
    float sum = 0.0f;
    const std::int32_t slot = MotionSet_AddPatternSet(&fuzz.set, image.get(), static_cast<std::int32_t>(size));
    if (slot >= 0)
    {
        const PatternTrackSet* p = fuzz.set.patternSlots.data[slot];
        for (std::int32_t i = 0; i <= p->trackCount; ++i)
        {
            for (float t : {0.0f, 0.5f, 1.0f, 30.0f})
                sum += MotionSet_EvaluatePatternTrack(slot, i, Vec4{t, 0.0f, 0.0f, 0.0f}, &fuzz.set);
            if (i < p->trackCount && p->trackNames[i] != nullptr)
                sum += static_cast<float>(std::strlen(p->trackNames[i]));
        }
        MotionSet_RemovePatternSetAt(&fuzz.set, slot);
    }
    return sum == 12345.0f ? 1 : 0;
}
