// Fuzz target of the DDS description reader: parse the file as the mesh loader does and walk every
// level pointer it hands out, which must lie inside the data.
#include "render/texture_desc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    TextureDesc* desc = TextureDesc_FromBytes(data, static_cast<std::uint32_t>(size));
    if (desc == nullptr)
        return 0;
    for (std::uint32_t face = 0; face < desc->faceCount && face < kTextureDescFaces; ++face)
        for (std::uint32_t level = 0; level < desc->mipCount && level < kTextureDescLevels; ++level)
        {
            const std::uint8_t* p = desc->levels[face][level];
            if (p != nullptr && (p < data + 128 || p > data + size))
                std::abort();
            if (p != nullptr && p < data + size)
                (void)*p;
        }
    TextureDesc_Release(desc);
    return 0;
}
