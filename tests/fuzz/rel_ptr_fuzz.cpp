// Fuzz target: offset fix-ups over arbitrary images. The first byte picks the element size, the
// next three the count and origin rules; then every 4-byte field of the image is fixed up, and each
// accepted field is followed to the first and last byte of its range. The image is an exact-size
// heap copy, so an accepted range that leaves it is caught by the sanitizer.
#include "core/diagnostics.h"
#include "core/rel_ptr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    static const std::uint32_t kSizes[] = {1, 2, 4, 8, 12, 16, 20, 32, 64, 0};
    const std::uint32_t elementSize = kSizes[data[0] % 10];
    const std::uint32_t elementAlign = elementSize >= 16 ? 16 : (elementSize >= 4 ? 4 : 1);
    const std::uint32_t count = data[1] | (data[2] << 8);
    RelPtrRule rule;
    rule.origin = static_cast<std::uint32_t>(data[3]) * 4;
    rule.null = static_cast<RelPtrNull>(data[3] % 3);

    DiagSink previous = Diag_SetSink(&Quiet);
    // 16-byte aligned exact copy: new[] of this size is not padded by the sanitizer's allocator.
    auto* bytes = static_cast<std::byte*>(::operator new[](size, std::align_val_t{16}));
    std::memcpy(bytes, data, size);
    FixUpImage image{bytes, static_cast<std::uint32_t>(size)};
    volatile std::uint8_t sink = 0;
    for (std::size_t offset = 4; offset + 4 <= size; offset += 4)
    {
        void* field = bytes + offset;
        if (RelPtr_FixUpField(image, field, count, elementSize, elementAlign, rule) != S_OK)
            continue;
        auto* ref = reinterpret_cast<RelPtr<std::uint8_t>*>(field);
        std::uint8_t* target = ref->Get();
        std::uint64_t span = std::uint64_t{count} * elementSize;
        if (target != nullptr && span > 0)
        {
            sink = sink + target[0];
            sink = sink + target[span - 1];
        }
    }
    ::operator delete[](bytes, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
