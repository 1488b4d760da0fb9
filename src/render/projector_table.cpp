#include "render/projector_table.h"

namespace projector_table_cpp
{

ProjectorEntry g_entries[kProjectorTableEntries];
std::uint16_t g_generation[kProjectorTableEntries];

} // namespace projector_table_cpp

std::uint32_t ProjectorTable_Add(const Vec4* pair)
{
    for (std::uint32_t i = 0; i < kProjectorTableEntries; ++i)
    {
        ProjectorEntry& e = projector_table_cpp::g_entries[i];
        if (e.handle != 0)
            continue;
        std::uint16_t& generation = projector_table_cpp::g_generation[i];
        generation = static_cast<std::uint16_t>(generation + 1 == 0 ? 1 : generation + 1);
        e.handle = static_cast<std::uint32_t>(generation) << 16 | i;
        e.pair[0] = pair[0];
        e.pair[1] = pair[1];
        return e.handle;
    }
    return 0;
}

bool ProjectorTable_Update(std::uint32_t handle, const Vec4* pair)
{
    const ProjectorEntry* found = ProjectorTable_Find(handle);
    if (found == nullptr)
        return false;
    ProjectorEntry& e = projector_table_cpp::g_entries[handle & 0xFFFF];
    e.pair[0] = pair[0];
    e.pair[1] = pair[1];
    return true;
}

void ProjectorTable_Remove(std::uint32_t handle)
{
    if (ProjectorTable_Find(handle) != nullptr)
        projector_table_cpp::g_entries[handle & 0xFFFF].handle = 0;
}

const ProjectorEntry* ProjectorTable_Find(std::uint32_t handle)
{
    const std::uint32_t index = handle & 0xFFFF;
    if (handle == 0 || index >= kProjectorTableEntries)
        return nullptr;
    const ProjectorEntry& e = projector_table_cpp::g_entries[index];
    return e.handle == handle ? &e : nullptr;
}

void ProjectorTable_Clear()
{
    for (ProjectorEntry& e : projector_table_cpp::g_entries)
        e.handle = 0;
}
