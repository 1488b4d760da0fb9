#include "sound/sound_volume.h"

#include "core/float_math.h"

#include <cmath>

std::int32_t Volume_ToKitUnits(float volume)
{
    if (!(volume > 0.002f))
        return -960;
    const float units = FastLog10(volume) * 332.2f;
    if (units >= 0.0f)
        return 0;
    if (units <= -960.0f)
        return -960;
    return static_cast<std::int32_t>(units);
}

float Volume_FromKitUnits(std::int32_t units)
{
    return std::pow(10.0f, static_cast<float>(units) / 332.2f);
}
