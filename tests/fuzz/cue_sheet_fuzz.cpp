// Fuzz target: the audio kit's cue-sheet reader over arbitrary images (an exact-size copy, so a read
// past it is caught by the sanitizer); an accepted sheet is mixed through a player for a block so
// that every cue's PCM, text and control names are followed.
#include "host/media/audio_kit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    KitCueSheet* sheet = KitCueSheet_Create();
    const char* error = nullptr;
    if (KitCueSheet_Load(sheet, data, size, &error))
    {
        KitRenderer* renderer = KitRenderer_Create(48000.0f, kKitChannels);
        KitPlayerManager* manager = KitPlayerManager_Create(renderer, 4);
        KitPlayerManager_RegisterCueSheet(manager, sheet);
        KitPlayer* player = KitPlayer_Create(manager);
        std::vector<float> buffers(kKitChannels * 512);
        float* channels[kKitChannels];
        for (int c = 0; c < kKitChannels; ++c)
            channels[c] = buffers.data() + c * 512;
        for (const KitCue& cue : sheet->cues)
        {
            if (KitPlayer_SetCueById(player, sheet, cue.id) < 0)
                continue;
            KitPlayer_SetPitch(player, 700.0f, 1.0f);
            KitPlayer_Prepare(player);
            KitRenderer_Mix(renderer, channels, 512);
        }
        KitPlayerManager_Release(manager);
        KitRenderer_Release(renderer);
    }
    KitCueSheet_Destroy(sheet);
    return 0;
}
