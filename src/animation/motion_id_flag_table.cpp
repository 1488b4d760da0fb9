#include "animation/motion_id_flag_table.h"

namespace motion_id_flag_table
{

// As authored: by attribute, the ids of each in ranges.
// clang-format off
MotionIdFlag g_entries[kMotionIdFlagCount] = {
    {2055, 0x100}, {2056, 0x100}, {2057, 0x100}, {2457, 0x100}, {2458, 0x100}, {2459, 0x100},
    {2479, 0x100}, {2480, 0x100}, {2481, 0x100}, {2482, 0x100}, {2949, 0x100}, {2950, 0x100},
    {2953, 0x100}, {2954, 0x100}, {2955, 0x100}, {2956, 0x100}, {2957, 0x100}, {2958, 0x100},
    {2959, 0x100}, {2960, 0x100}, {2961, 0x100}, {3238, 0x100}, {3266, 0x100}, {3761, 0x100},
    {3763, 0x100}, {3764, 0x100}, {3842, 0x100}, {3845, 0x100}, {5295, 0x100}, {5296, 0x100},
    {5360, 0x100}, {5361, 0x100}, {5371, 0x100}, {5372, 0x100}, {5373, 0x100}, {5374, 0x100},
    {5406, 0x100}, {5407, 0x100}, {8127, 0x100}, {8128, 0x100}, {14909, 0x100}, {14910, 0x100},
    {14911, 0x100}, {14912, 0x100}, {14913, 0x100}, {14976, 0x100}, {14977, 0x100}, {14978, 0x100},
    {14979, 0x100}, {14980, 0x100}, {14981, 0x100}, {15157, 0x100}, {15891, 0x100}, {15892, 0x100},
    {15893, 0x100}, {15894, 0x100}, {15895, 0x100}, {15896, 0x100}, {15897, 0x100}, {15898, 0x100},
    {15899, 0x100}, {15900, 0x100}, {17625, 0x100}, {17626, 0x100}, {20844, 0x100}, {20845, 0x100},
    {21066, 0x100}, {21067, 0x100}, {22437, 0x100}, {22438, 0x100}, {22443, 0x100}, {22444, 0x100},
    {23681, 0x100}, {23682, 0x100}, {26421, 0x100}, {26422, 0x100}, {27953, 0x100}, {27954, 0x100},
    {27955, 0x100}, {27956, 0x100}, {29957, 0x100}, {29958, 0x100}, {29961, 0x100}, {29962, 0x100},
    {29963, 0x100}, {29964, 0x100}, {2492, 0x200}, {2493, 0x200}, {2982, 0x200}, {2983, 0x200},
    {2984, 0x200}, {2985, 0x200}, {2986, 0x200}, {2987, 0x200}, {2988, 0x200}, {2989, 0x200},
    {2990, 0x200}, {2991, 0x200}, {2992, 0x200}, {2993, 0x200}, {2994, 0x200}, {15370, 0x200},
    {16686, 0x200}, {16687, 0x200}, {16688, 0x200}, {16689, 0x200}, {18015, 0x200}, {19565, 0x200},
    {21047, 0x200}, {21054, 0x200}, {25670, 0x200}, {25673, 0x200}, {26199, 0x200}, {26202, 0x200},
    {27501, 0x200}, {27819, 0x200}, {27822, 0x200}, {32230, 0x200}, {32231, 0x200}, {21040, 0x400},
    {21041, 0x400}, {21042, 0x400}, {21043, 0x400}, {26160, 0x400}, {26161, 0x400}, {26162, 0x400},
    {26163, 0x400}, {26164, 0x400}, {26165, 0x400}, {26166, 0x400}, {26167, 0x400}, {26176, 0x400},
    {26177, 0x400}, {26178, 0x400}, {26179, 0x400}, {26180, 0x400}, {26181, 0x400}, {26182, 0x400},
    {26183, 0x400}, {27825, 0x400}, {27828, 0x400},};
// clang-format on

bool g_sorted = false;

} // namespace motion_id_flag_table

using namespace motion_id_flag_table;

void MotionIdFlagTable_Sort()
{
    for (int pass = 0; pass < kMotionIdFlagCount - 1; ++pass)
    {
        bool swapped = false;
        for (int i = kMotionIdFlagCount - 1; i > 0; --i)
        {
            if (g_entries[i].id < g_entries[i - 1].id)
            {
                const MotionIdFlag t = g_entries[i];
                g_entries[i] = g_entries[i - 1];
                g_entries[i - 1] = t;
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    g_sorted = true;
}

bool MotionIdFlagTable_Sorted()
{
    return g_sorted;
}

const MotionIdFlag* MotionIdFlagTable_Find(std::uint32_t id)
{
    if (!g_sorted)
        MotionIdFlagTable_Sort();
    int lo = 0;
    int hi = kMotionIdFlagCount - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (g_entries[mid].id == id)
            return &g_entries[mid];
        if (g_entries[mid].id < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}
