// Fuzz target: a motion file image into a loaded bank. Every resident motion is sampled track by
// track, again after its image moved, then the file is released.
#include "motion_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    motionfuzz::Start();
    if (size > 0x7FFFFFFF)
        return 0;
    auto image = motionfuzz::ExactCopy(data, size);
    motionfuzz::FuzzSet fuzz(true);
    float sum = 0.0f;
    if (MotionSet_LoadMotionFile(&fuzz.set, 0, 5, image.get(), static_cast<std::int32_t>(size)) == 0)
    {
        sum += motionfuzz::SampleResident(&fuzz.set);
        sum += motionfuzz::PlayerPass(&fuzz.set, 0, motionfuzz::ResidentIds(&fuzz.set));
        MotionBank* bank = MotionSet_Bank(&fuzz.set, 0);
        if (MotionFileEntry* entry = MotionBank_GetFileEntry(5, bank))
        {
            // The heap's compaction moves the image; the motions follow it.
            std::uint8_t* old = entry->image;
            auto* moved = static_cast<std::uint8_t*>(Mem_Alloc(static_cast<std::size_t>(entry->imageSize) + 1));
            if (moved != nullptr)
            {
                std::memcpy(moved, old, static_cast<std::size_t>(entry->imageSize));
                MotionFileEntry_Relocate(entry, moved, &fuzz.set);
                Mem_Free(old);
                sum += motionfuzz::SampleResident(&fuzz.set);
            }
        }
        MotionSet_ReleaseMotionFile(0, &fuzz.set, 5);
    }
    return sum == 12345.0f ? 1 : 0;
}
