// Fuzz target: a raw motion image handed over in memory (converted in place), sampled and released.
#include "motion_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    motionfuzz::Start();
    if (size > 0x7FFFFFFF)
        return 0;
    auto image = motionfuzz::ExactCopy(data, size);
    motionfuzz::FuzzSet fuzz(true);
    float sum = 0.0f;
    const std::int32_t id = MotionSet_AddRawMotion(&fuzz.set, 0, image.get(), static_cast<std::int32_t>(size));
    if (id != 0)
    {
        if (const MotionRecord* record = MotionSet_FindMotion(&fuzz.set, 0, id))
            sum += motionfuzz::SampleRecord(record);
        sum += motionfuzz::PlayerPass(&fuzz.set, 0, {static_cast<std::uint32_t>(id)});
        MotionBank* bank = MotionSet_Bank(&fuzz.set, 0);
        sum += AddedMotionExtra_GetRotation(MotionBank_TouchAddedExtra(id, bank)).w;
        MotionSet_ReleaseAddedMotion(image.get(), &fuzz.set, 0);
    }
    return sum == 12345.0f ? 1 : 0;
}
