#include "core/shared_random.h"

std::atomic<std::uint32_t> g_sharedRandom{kSharedRandomSeed};
