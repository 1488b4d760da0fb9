#include "render/robot_parts_status.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <algorithm>
#include <cstring>

namespace robot_parts_status
{

RobotPartsStatus* g_objects[kRobotKindCount] = {};

} // namespace robot_parts_status

std::uint32_t RobotPartsStatus_Build(const RobotPartsStatusDb* table)
{
    RobotPartsStatus_FreeAll();
    if (table == nullptr)
        return 0;
    std::uint32_t built = 0;
    for (int kind = 0; kind < kRobotKindCount; ++kind)
    {
        const RobotPartsKindEntry& entry = table->kinds[kind];
        if (entry.first == nullptr)
            continue;
        // The entry's parts run from its first record; never past the table's array.
        const auto firstIndex = static_cast<std::uint32_t>(entry.first - table->parts);
        const std::uint32_t parts =
            firstIndex < table->partCount ? std::min(entry.partCount, table->partCount - firstIndex) : 0;
        const std::size_t bytes = sizeof(RobotPartsStatus) + std::size_t{parts} * sizeof(RobotPartStatus);
        void* block = Mem_AllocInHeap(16, bytes, kHeapGlobal);
        if (block == nullptr)
        {
            Diag_Print("RobotPartsStatus_Build: no memory for the status of robot kind %d\n", kind);
            continue;
        }
        auto* status = static_cast<RobotPartsStatus*>(block);
        status->kindName = entry.kindName;
        status->partCount = parts;
        status->parts = reinterpret_cast<RobotPartStatus*>(status + 1);
        if (parts != 0)
            std::memcpy(static_cast<void*>(status->parts), entry.first, std::size_t{parts} * sizeof(RobotPartStatus));
        robot_parts_status::g_objects[kind] = status;
        ++built;
    }
    return built;
}

const RobotPartsStatus* RobotPartsStatus_Get(std::uint32_t kind)
{
    return kind < kRobotKindCount ? robot_parts_status::g_objects[kind] : nullptr;
}

void RobotPartsStatus_FreeAll()
{
    for (RobotPartsStatus*& object : robot_parts_status::g_objects)
    {
        Mem_Free(object);
        object = nullptr;
    }
}
