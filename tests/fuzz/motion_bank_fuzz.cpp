// Fuzz target: a bank file image. A bank that loads has every per-bone table, name and constraint
// read back; a refused one leaves its slot empty.
#include "motion_fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    motionfuzz::Start();
    if (size > 0x7FFFFFFF)
        return 0;
    auto image = motionfuzz::ExactCopy(data, size);
    motionfuzz::FuzzSet fuzz(false);
    if (MotionSet_LoadBankFile(&fuzz.set, 2, image.get(), static_cast<std::int32_t>(size)) < 0)
    {
        if (MotionSet_Bank(&fuzz.set, 2) != nullptr)
            __builtin_trap(); // a refused bank must not stay
        return 0;
    }
    const MotionBank* bank = MotionSet_Bank(&fuzz.set, 2);
    if (bank == nullptr)
        __builtin_trap();
    std::size_t sum = 0;
    for (std::uint32_t b = 0; b < bank->boneCount; ++b)
    {
        sum += static_cast<std::size_t>(bank->parents[b] + bank->boneFlags[b] + bank->mirrorBone.data[b] +
                                        bank->mirrorCode.data[b] + bank->boneValues2[b]);
        if (bank->restOffsets != nullptr)
            sum += static_cast<std::size_t>(bank->restOffsets[8 * b] + bank->restOffsets[8 * b + 7]);
        if (bank->boneNames != nullptr)
            sum += std::strlen(bank->boneNames[b]);
    }
    for (std::int32_t i = 0; i < bank->extraCount; ++i)
        sum += bank->extraTable[i];
    for (std::uint32_t i = 0; i < bank->constraints.count; ++i)
        sum += static_cast<std::size_t>(bank->constraints.data[i].bone0);
    // The player pass: the sample motions played on the fuzzed bank, whatever its flags, track slots,
    // mirror map and constraints say.
    static const motionw::Bytes motions = motionw::SampleMotionFile({100, 101, 102});
    if (MotionSet_LoadMotionFile(&fuzz.set, 2, 5, motions.data(), static_cast<std::int32_t>(motions.size())) >= 0)
        sum += static_cast<std::size_t>(motionfuzz::PlayerPass(&fuzz.set, 2, {100, 101, 102, 0x10065}) != 0.5f);
    MotionSet_LoadBankFile(&fuzz.set, 2, image.get(), static_cast<std::int32_t>(size));
    MotionSet_ReleaseBank(2, &fuzz.set);
    MotionSet_ReleaseBank(2, &fuzz.set);
    return sum == 0xFFFFFFFF ? 1 : 0;
}
