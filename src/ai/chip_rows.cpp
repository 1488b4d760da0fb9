#include "ai/chip_rows.h"

#include "core/diagnostics.h"

namespace chip_rows
{

constexpr ChipRowList EmptyList(int row, int list)
{
    return ChipRowList{ChipRows[row].lists[list].storage, 0, {}};
}

constexpr ChipRow EmptyRow(int row)
{
    return ChipRow{{EmptyList(row, 0), EmptyList(row, 1), EmptyList(row, 2)}, nullptr};
}

struct ChipRowsExit
{
    ~ChipRowsExit() { ChipRows_Reset(); }
};

} // namespace chip_rows

constinit ChipRow ChipRows[kChipRowCount] = {chip_rows::EmptyRow(0), chip_rows::EmptyRow(1), chip_rows::EmptyRow(2),
                                             chip_rows::EmptyRow(3), chip_rows::EmptyRow(4), chip_rows::EmptyRow(5),
                                             chip_rows::EmptyRow(6), chip_rows::EmptyRow(7)};

namespace chip_rows
{
constinit ChipRowsExit g_exit;
} // namespace chip_rows

AIChip* AIChipRow_PushNew(ChipRow* row)
{
    ChipRowList& stack = row->lists[1];
    if (stack.count >= kChipRowListCapacity)
    {
        // Sixteen nested chips on one thread means a chip keeps starting itself: refuse rather than
        // write past the inline storage.
        Diag_Print("AIChipRow_PushNew: chip stack of a thread row is full\n");
        return nullptr;
    }
    stack.elements[stack.count++] = row->newChip;
    return row->newChip;
}

void ChipRows_Reset()
{
    for (ChipRow& row : ChipRows)
        for (ChipRowList& list : row.lists)
            list.count = 0;
}
