#include "core/program_ids.h"

#include <atomic>

namespace
{

std::atomic<std::uint32_t> g_nextId{kProgramIdStart};

} // namespace

void ProgramId_Reset(std::uint32_t next)
{
    g_nextId.store(next, std::memory_order_relaxed);
}

std::uint32_t ProgramId_Take()
{
    std::uint32_t id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0)
    {
        id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    }
    return id;
}
