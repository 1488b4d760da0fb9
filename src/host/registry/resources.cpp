#include "host/registry/resources.h"

#include <list>
#include <mutex>
#include <vector>

struct HostResource
{
    const void* module;
    std::uint32_t type;
    std::uint32_t id;
    std::uint16_t language;
    std::vector<std::uint8_t> bytes;
};

namespace resources_cpp
{

std::mutex g_lock;
// A list keeps every block at one address for the life of the process.
std::list<HostResource> g_resources;

} // namespace resources_cpp

bool HostResource_Register(const void* module, std::uint32_t type, std::uint32_t id, std::uint16_t language,
                           const void* data, std::uint32_t size)
{
    if (data == nullptr && size != 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(resources_cpp::g_lock);
    for (auto& r : resources_cpp::g_resources)
        if (r.module == module && r.type == type && r.id == id && r.language == language)
        {
            r.bytes.assign(bytes, bytes + size);
            return true;
        }
    resources_cpp::g_resources.push_back(
        HostResource{module, type, id, language, std::vector<std::uint8_t>(bytes, bytes + size)});
    return true;
}

HRSRC FindResourceExW(const void* module, std::uint32_t type, std::uint32_t id, std::uint16_t language)
{
    std::lock_guard<std::mutex> guard(resources_cpp::g_lock);
    for (const auto& r : resources_cpp::g_resources)
        if (r.module == module && r.type == type && r.id == id && r.language == language)
            return &r;
    return nullptr;
}

HGLOBAL LoadResource(const void* /*module*/, HRSRC resource)
{
    return resource;
}

const void* LockResource(HGLOBAL loaded)
{
    return loaded != nullptr ? loaded->bytes.data() : nullptr;
}

std::uint32_t SizeofResource(const void* /*module*/, HRSRC resource)
{
    return resource != nullptr ? static_cast<std::uint32_t>(resource->bytes.size()) : 0;
}
