#include "animation/walking_cycles.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <algorithm>
#include <cstring>

namespace walking_cycles_cpp
{

constexpr int kColumns = 21;

// The rows of the walker motion table this program carries: a base motion and its variants by
// column (a cell equal to the base means the column has no variant).
// clang-format off
constexpr std::uint16_t kRows[][kColumns] = {
    {74, 144, 74, 74, 74, 74, 74, 74, 207, 74, 74, 74, 74, 74, 32398, 32468, 32538, 74, 74, 74, 74},
    {614, 924, 1195, 1414, 5118, 4828, 19592, 614, 9062, 614, 614, 614, 19595, 614, 20434, 23006, 22697, 27975, 25985,
     1195, 22995},
};
// clang-format on
constexpr std::uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

struct BaseEntry
{
    std::uint16_t row;
    std::uint16_t base;
};
struct VariantEntry
{
    std::uint16_t base;
    std::uint16_t variant;
};

struct State
{
    WalkingCycleRecord* cycles = nullptr;
    std::uint32_t cycleCount = 0;
    BaseEntry* bases = nullptr;
    std::uint32_t baseCount = 0;
    VariantEntry* variants = nullptr;
    std::uint32_t variantCount = 0;
};

State g_state;

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

float ReadF32(const std::uint8_t* p)
{
    const std::uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void FreeCycles()
{
    Mem_Free(g_state.cycles);
    g_state.cycles = nullptr;
    g_state.cycleCount = 0;
}

} // namespace walking_cycles_cpp

bool WalkerCycles_Load(const std::uint8_t* data, std::uint32_t size)
{
    walking_cycles_cpp::FreeCycles();
    if (data == nullptr || size < 4)
    {
        Diag_Print("walking cycles: no data (%u bytes)\n", size);
        return false;
    }
    const std::uint32_t count = walking_cycles_cpp::ReadU32(data);
    if (count > (size - 4) / 32)
    {
        Diag_Print("walking cycles: %u records do not fit %u bytes\n", count, size);
        return false;
    }
    if (count == 0)
        return true;
    auto* records = static_cast<WalkingCycleRecord*>(Mem_Alloc(count * sizeof(WalkingCycleRecord)));
    if (records == nullptr)
    {
        Diag_Print("walking cycles: no memory for %u records\n", count);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* p = data + 4 + 32 * i;
        WalkingCycleRecord& r = records[i];
        r.motionId = static_cast<std::int32_t>(walking_cycles_cpp::ReadU32(p));
        r.phaseOrigin = walking_cycles_cpp::ReadF32(p + 4);
        r.firstWindowStart = walking_cycles_cpp::ReadF32(p + 8);
        r.firstWindowEnd = walking_cycles_cpp::ReadF32(p + 12);
        r.secondWindowStart = walking_cycles_cpp::ReadF32(p + 16);
        r.secondWindowEnd = walking_cycles_cpp::ReadF32(p + 20);
        r.cycleLength = walking_cycles_cpp::ReadF32(p + 24);
        r.reserved = static_cast<std::int32_t>(walking_cycles_cpp::ReadU32(p + 28));
    }
    walking_cycles_cpp::g_state.cycles = records;
    walking_cycles_cpp::g_state.cycleCount = count;
    return true;
}

std::uint32_t WalkerCycles_Count()
{
    return walking_cycles_cpp::g_state.cycleCount;
}

const WalkingCycleRecord* WalkerCycles_Find(std::int32_t motionId)
{
    const walking_cycles_cpp::State& s = walking_cycles_cpp::g_state;
    const WalkingCycleRecord* end = s.cycles + s.cycleCount;
    const WalkingCycleRecord* it =
        std::lower_bound(static_cast<const WalkingCycleRecord*>(s.cycles), end, motionId,
                         [](const WalkingCycleRecord& r, std::int32_t id) { return r.motionId < id; });
    return it != end && it->motionId == motionId ? it : nullptr;
}

void WalkerMotionTables_Build()
{
    WalkerMotionTables_Free();
    walking_cycles_cpp::g_state.bases = static_cast<walking_cycles_cpp::BaseEntry*>(
        Mem_Alloc(walking_cycles_cpp::kRowCount * sizeof(walking_cycles_cpp::BaseEntry)));
    walking_cycles_cpp::g_state.variants = static_cast<walking_cycles_cpp::VariantEntry*>(Mem_Alloc(
        walking_cycles_cpp::kRowCount * (walking_cycles_cpp::kColumns - 1) * sizeof(walking_cycles_cpp::VariantEntry)));
    if (walking_cycles_cpp::g_state.bases == nullptr || walking_cycles_cpp::g_state.variants == nullptr)
    {
        Diag_Print("walker motion tables: no memory for the indexes\n");
        WalkerMotionTables_Free();
        return;
    }
    for (std::uint32_t row = 0; row < walking_cycles_cpp::kRowCount; ++row)
        walking_cycles_cpp::g_state.bases[row] = walking_cycles_cpp::BaseEntry{
            static_cast<std::uint16_t>(row * walking_cycles_cpp::kColumns), walking_cycles_cpp::kRows[row][0]};
    std::stable_sort(
        walking_cycles_cpp::g_state.bases, walking_cycles_cpp::g_state.bases + walking_cycles_cpp::kRowCount,
        [](const walking_cycles_cpp::BaseEntry& a, const walking_cycles_cpp::BaseEntry& b) { return a.base < b.base; });
    walking_cycles_cpp::g_state.baseCount = walking_cycles_cpp::kRowCount;
    std::uint32_t n = 0;
    for (std::uint32_t row = 0; row < walking_cycles_cpp::kRowCount; ++row)
        for (int column = 1; column < walking_cycles_cpp::kColumns; ++column)
        {
            const std::uint16_t variant = walking_cycles_cpp::kRows[row][column];
            if (variant == walking_cycles_cpp::kRows[row][0])
                continue;
            walking_cycles_cpp::VariantEntry* found =
                std::find_if(walking_cycles_cpp::g_state.variants, walking_cycles_cpp::g_state.variants + n,
                             [&](const walking_cycles_cpp::VariantEntry& e) { return e.variant == variant; });
            if (found != walking_cycles_cpp::g_state.variants + n)
                found->base = walking_cycles_cpp::kRows[row][0]; // the last row that lists a variant owns it
            else
                walking_cycles_cpp::g_state.variants[n++] =
                    walking_cycles_cpp::VariantEntry{walking_cycles_cpp::kRows[row][0], variant};
        }
    std::stable_sort(walking_cycles_cpp::g_state.variants, walking_cycles_cpp::g_state.variants + n,
                     [](const walking_cycles_cpp::VariantEntry& a, const walking_cycles_cpp::VariantEntry& b)
                     { return a.variant < b.variant; });
    walking_cycles_cpp::g_state.variantCount = n;
}

void WalkerMotionTables_Free()
{
    Mem_Free(walking_cycles_cpp::g_state.bases);
    Mem_Free(walking_cycles_cpp::g_state.variants);
    walking_cycles_cpp::g_state.bases = nullptr;
    walking_cycles_cpp::g_state.variants = nullptr;
    walking_cycles_cpp::g_state.baseCount = 0;
    walking_cycles_cpp::g_state.variantCount = 0;
    walking_cycles_cpp::FreeCycles();
}

bool WalkerMotionTables_Built()
{
    return walking_cycles_cpp::g_state.bases != nullptr;
}

std::uint32_t WalkerMotionTable_Lookup(std::uint32_t base, std::uint32_t column)
{
    if (base - 74 >= 34388 || column >= static_cast<std::uint32_t>(walking_cycles_cpp::kColumns) ||
        walking_cycles_cpp::g_state.bases == nullptr)
        return 0xFFFF;
    const walking_cycles_cpp::BaseEntry* end =
        walking_cycles_cpp::g_state.bases + walking_cycles_cpp::g_state.baseCount;
    const walking_cycles_cpp::BaseEntry* it =
        std::lower_bound(static_cast<const walking_cycles_cpp::BaseEntry*>(walking_cycles_cpp::g_state.bases), end,
                         base, [](const walking_cycles_cpp::BaseEntry& e, std::uint32_t b) { return e.base < b; });
    if (it == end || it->base != base)
        return 0xFFFF;
    return walking_cycles_cpp::kRows[it->row / walking_cycles_cpp::kColumns][column];
}

std::uint32_t WalkerMotionTable_BaseOf(std::uint32_t id)
{
    if (id - 144 >= 34350 || walking_cycles_cpp::g_state.variants == nullptr)
        return id;
    const walking_cycles_cpp::VariantEntry* end =
        walking_cycles_cpp::g_state.variants + walking_cycles_cpp::g_state.variantCount;
    const walking_cycles_cpp::VariantEntry* it = std::lower_bound(
        static_cast<const walking_cycles_cpp::VariantEntry*>(walking_cycles_cpp::g_state.variants), end, id,
        [](const walking_cycles_cpp::VariantEntry& e, std::uint32_t v) { return e.variant < v; });
    if (it == end || it->variant != id || it->base == 0xFFFF)
        return id;
    return it->base;
}
