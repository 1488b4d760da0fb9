// Fuzz target: the audio kit's archive reader over arbitrary images; every accepted entry must lie
// inside the image.
#include "host/media/audio_kit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<std::uint8_t> image(data, data + size);
    std::vector<KitArchiveEntry> entries;
    const char* error = nullptr;
    if (KitArchive_Parse(image.data(), image.size(), &entries, &error))
    {
        volatile std::uint8_t sum = 0;
        for (const KitArchiveEntry& entry : entries)
        {
            if (entry.offset > size || entry.size > size - entry.offset)
                std::abort();
            for (std::uint64_t i = 0; i < entry.size; i += 64)
                sum = static_cast<std::uint8_t>(sum + image[static_cast<std::size_t>(entry.offset + i)]);
        }
    }
    return 0;
}
