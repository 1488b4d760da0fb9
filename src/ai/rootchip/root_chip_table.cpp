#include "ai/rootchip/root_chip_table.h"

#include <cstring>

namespace
{

// The rows in the order the starter families list them (not sorted): the kinds of the plain and
// chase starters, the squad-mate and transporter kinds, then the remaining kinds.
RootChipRow g_rows[kRootChipRowCount] = {
    // JEL, YVK, GIA, APC, VXC, PAT, SML, JYK
    {1033, nullptr},
    {1041, nullptr},
    {995, nullptr},
    {1016, nullptr},
    {1017, nullptr},
    {1018, nullptr},
    {1019, nullptr},
    {1026, nullptr},
    {85, nullptr},
    {86, nullptr},
    {87, nullptr},
    {88, nullptr},
    {89, nullptr},
    {92, nullptr},
    {816, nullptr},
    {818, nullptr},
    {808, nullptr},
    {810, nullptr},
    {811, nullptr},
    {812, nullptr},
    {813, nullptr},
    {814, nullptr},
    {970, nullptr},
    {944, nullptr},
    // ZOM, BIG, DOG, WDR, PKT
    {866, nullptr},
    {875, nullptr},
    {876, nullptr},
    {879, nullptr},
    {880, nullptr},
    {884, nullptr},
    {886, nullptr},
    {887, nullptr},
    {907, nullptr},
    {909, nullptr},
    {910, nullptr},
    {933, nullptr},
    {940, nullptr},
    {853, nullptr},
    {854, nullptr},
    {855, nullptr},
    {859, nullptr},
    {820, nullptr},
    {827, nullptr},
    {828, nullptr},
    {829, nullptr},
    {832, nullptr},
    // SNP, NMR, HRI, USF, USA
    {520, nullptr},
    {522, nullptr},
    {525, nullptr},
    {526, nullptr},
    {527, nullptr},
    {796, nullptr},
    {797, nullptr},
    {798, nullptr},
    {714, nullptr},
    {720, nullptr},
    {721, nullptr},
    {691, nullptr},
    {692, nullptr},
    {697, nullptr},
    {699, nullptr},
    {710, nullptr},
    {712, nullptr},
    {684, nullptr},
    {687, nullptr},
    // NPC
    {382, nullptr},
    {383, nullptr},
    {384, nullptr},
    {385, nullptr},
    {387, nullptr},
    {388, nullptr},
    {389, nullptr},
    {390, nullptr},
    {391, nullptr},
    {393, nullptr},
    {395, nullptr},
    {396, nullptr},
    {397, nullptr},
    {398, nullptr},
    {399, nullptr},
    {402, nullptr},
    {410, nullptr},
    {418, nullptr},
    {420, nullptr},
    {423, nullptr},
    {424, nullptr},
    {425, nullptr},
    {426, nullptr},
    {428, nullptr},
    {440, nullptr},
    {441, nullptr},
    {442, nullptr},
    {443, nullptr},
    {444, nullptr},
    {452, nullptr},
    {453, nullptr},
    // TRP, STG, SPR, SPI, SCH, RUN
    {601, nullptr},
    {609, nullptr},
    {612, nullptr},
    {618, nullptr},
    {620, nullptr},
    {629, nullptr},
    {638, nullptr},
    {639, nullptr},
    {642, nullptr},
    {645, nullptr},
    {646, nullptr},
    {649, nullptr},
    {656, nullptr},
    {587, nullptr},
    {590, nullptr},
    {544, nullptr},
    {558, nullptr},
    {562, nullptr},
    {563, nullptr},
    {564, nullptr},
    {531, nullptr},
    {533, nullptr},
    {534, nullptr},
    {539, nullptr},
    {507, nullptr},
    {508, nullptr},
    {510, nullptr},
    {511, nullptr},
    {512, nullptr},
    {515, nullptr},
    {464, nullptr},
    {465, nullptr},
    {493, nullptr},
    // Empty, ASA, ASR, BOM, DRO, GOR
    {23, nullptr},
    {100, nullptr},
    {107, nullptr},
    {111, nullptr},
    {112, nullptr},
    {138, nullptr},
    {140, nullptr},
    {146, nullptr},
    {149, nullptr},
    {150, nullptr},
    {151, nullptr},
    {152, nullptr},
    {153, nullptr},
    {161, nullptr},
    {166, nullptr},
    {172, nullptr},
    {173, nullptr},
    {174, nullptr},
    {175, nullptr},
    {185, nullptr},
    {204, nullptr},
    // HAM, HSL, IFA, IF8, KIL, MVC
    {226, nullptr},
    {229, nullptr},
    {230, nullptr},
    {231, nullptr},
    {232, nullptr},
    {234, nullptr},
    {237, nullptr},
    {242, nullptr},
    {243, nullptr},
    {269, nullptr},
    {274, nullptr},
    {277, nullptr},
    {278, nullptr},
    {279, nullptr},
    {300, nullptr},
    {304, nullptr},
    {305, nullptr},
    {306, nullptr},
    {307, nullptr},
    {311, nullptr},
    {316, nullptr},
    {317, nullptr},
    {338, nullptr},
    {342, nullptr},
    {344, nullptr},
    {345, nullptr},
    {353, nullptr},
    {359, nullptr},
    {366, nullptr},
    {367, nullptr},
    // GRD, DSS
    {738, nullptr},
    {739, nullptr},
    {748, nullptr},
    {765, nullptr},
    {768, nullptr},
    {773, nullptr},
    {777, nullptr},
    {782, nullptr},
    {786, nullptr},
    {794, nullptr},
};

bool g_sorted = false;

} // namespace

void RootChipRows_MergeSort(RootChipRow* rows, int count, RootChipRow* scratch)
{
    if (rows == nullptr || scratch == nullptr || count < 2)
    {
        return;
    }
    for (int width = 1; width < count; width *= 2)
    {
        for (int left = 0; left < count; left += 2 * width)
        {
            const int middle = left + width < count ? left + width : count;
            const int end = middle + width < count ? middle + width : count;
            if (middle >= end)
            {
                continue; // no right run: the rows stay where they are
            }
            int l = left;
            int r = middle;
            int out = 0;
            while (l < middle && r < end)
            {
                // The left head only when strictly smaller: equal keys would come out right run first.
                scratch[out++] = rows[l].chipId < rows[r].chipId ? rows[l++] : rows[r++];
            }
            if (l < middle)
            {
                while (l < middle)
                {
                    scratch[out++] = rows[l++];
                }
            }
            // With the left run used up, the remaining right rows already lie in place.
            std::memcpy(rows + left, scratch, sizeof(RootChipRow) * static_cast<std::size_t>(out));
        }
    }
}

void RootChipTable_Sort()
{
    RootChipRow scratch[kRootChipRowCount];
    RootChipRows_MergeSort(g_rows, kRootChipRowCount, scratch);
    g_sorted = true;
}

bool RootChipTable_Sorted()
{
    return g_sorted;
}

const RootChipRow* RootChipTable_LowerBound(std::int32_t chipId)
{
    const RootChipRow* first = g_rows;
    int count = kRootChipRowCount;
    while (count > 0)
    {
        const int half = count / 2;
        if (first[half].chipId < chipId)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    return first == g_rows + kRootChipRowCount ? nullptr : first;
}

RootChipStarter RootChipTable_Find(std::int32_t chipId)
{
    const RootChipRow* row = RootChipTable_LowerBound(chipId);
    return row != nullptr && row->chipId == chipId ? row->starter : nullptr;
}

void RootChipTable_Start(const ChipArgSource* source, Entity* entity, std::uint32_t handle, std::uint32_t* out,
                         std::int32_t mode, std::int32_t chipId)
{
    if (RootChipStarter starter = RootChipTable_Find(chipId))
    {
        starter(source, entity, static_cast<std::uint32_t>(chipId), handle, out, mode);
    }
}

const RootChipRow* RootChipTable_Rows()
{
    return g_rows;
}

bool RootChipTable_SetStarter(std::int32_t chipId, RootChipStarter starter)
{
    for (RootChipRow& row : g_rows)
    {
        if (row.chipId == chipId)
        {
            row.starter = starter;
            return true;
        }
    }
    return false;
}
