#include "host/input/pad_library.h"

#include <dlfcn.h>
#include <string>

struct HostPadLibrary
{
    void* handle;
};

namespace
{

thread_local std::string t_lastError = "";

} // namespace

HostPadLibrary* HostPadLibrary_Load(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
    {
        t_lastError = "no file name";
        return nullptr;
    }
    // As the platform's loader does, a bare name is looked up in the working folder.
    std::string path = fileName;
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* why = dlerror();
        t_lastError = why != nullptr ? why : "not found";
        return nullptr;
    }
    return new HostPadLibrary{handle};
}

void* HostPadLibrary_Resolve(HostPadLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library->handle, name);
}

void HostPadLibrary_Unload(HostPadLibrary* library)
{
    if (library == nullptr)
        return;
    dlclose(library->handle);
    delete library;
}

const char* HostPadLibrary_LastError()
{
    return t_lastError.c_str();
}
