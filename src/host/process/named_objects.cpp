// Named mappings and mutexes over POSIX shared memory and open-file-description locks.
//
// Lifetime of a mapping: every handle and every view holds a shared lock on the object's descriptor.
// An opener that can take the lock exclusively is alone, so whatever the object holds was left by
// processes that are gone: it starts the object afresh (zeroed, at its size) before it shares the
// lock. The system drops the locks of a dead process, so a crash never leaves counters behind for a
// later run.
//
// Ownership of a mutex: an exclusive lock on its descriptor, taken by the owning thread and dropped
// when its recursion count returns to zero or when the process dies. Within the process one object
// per name carries the owner thread, because the descriptor lock cannot tell threads apart. Every
// process with the mutex open also holds a shared lock on a companion "presence" object.
//
// Names: the last holder anywhere removes the name when it closes (it can take its shared lock
// exclusively), so clean runs leave nothing in /dev/shm. An opener that took its lock on an object
// whose name went meanwhile opens again under the name. A process that dies leaves the names; the
// next run opens and recovers them as above, and removes them at its own clean end.
#include "host/environment.h"
#include "host/process/process.h"
#include "host/window/slot_table.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace named_objects_cpp
{

constexpr std::uint64_t kMaxMappingBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kViewAlignment = 65536;
constexpr std::size_t kMaxNameLength = 200;

thread_local std::uint32_t t_lastError = kErrorSuccess;

// One open of a named object (or an unnamed one when `scopedName` is empty) with its shared lock. The
// handle and every view of a mapping share it; the last of them to go removes the name when no other
// holder is left anywhere.
struct SharedDescriptor
{
    SharedDescriptor(int descriptor, std::string name) : fd(descriptor), scopedName(std::move(name)) {}
    ~SharedDescriptor();
    SharedDescriptor(const SharedDescriptor&) = delete;
    SharedDescriptor& operator=(const SharedDescriptor&) = delete;

    int fd;
    std::string scopedName;
};

struct MutexObject
{
    std::string scopedName;                     // empty for a mutex of this process only
    std::shared_ptr<SharedDescriptor> presence; // named mutexes: this process has it open
    int fd = -1;
    std::thread::id owner{};
    int recursion = 0;
    int handles = 0;
};

struct ObjectRecord
{
    bool isMutex = false;
    std::shared_ptr<SharedDescriptor> mapping; // the descriptor holding the shared lock
    std::uint64_t size = 0;
    bool writable = false;
    std::shared_ptr<MutexObject> mutex;
};

struct View
{
    std::size_t length = 0;
    std::shared_ptr<SharedDescriptor> mapping; // keeps the lock while the view lives
};

struct Registry
{
    std::mutex lock;
    hostobj::SlotTable<ObjectRecord> handles;
    std::map<std::string, std::weak_ptr<MutexObject>> mutexes;
    std::map<const void*, View> views;
};

Registry& GetRegistry()
{
    static Registry* registry = new Registry; // never destroyed: handles may be closed during exit
    return *registry;
}

std::uint32_t Fail(std::uint32_t error)
{
    t_lastError = error;
    return error;
}

// "/halvane.<hash of the user folder>.<kind>.<name>", with every byte outside [A-Za-z0-9_-] of the
// name written as %XX, so that names with slashes or dots cannot reach other objects.
bool ScopedName(const char* kind, const char* name, std::string* out)
{
    std::string plain(name);
    for (const char* prefix : {"Local\\", "Global\\"})
        if (plain.rfind(prefix, 0) == 0)
        {
            plain.erase(0, std::strlen(prefix));
            break;
        }
    if (plain.empty() || plain.find('\\') != std::string::npos)
    {
        Fail(kErrorBadPathname);
        return false;
    }
    if (plain.size() > kMaxNameLength)
    {
        Fail(kErrorFilenameTooLong);
        return false;
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : Host_HomeFolder())
        hash = (hash ^ c) * 1099511628211ull;
    char head[64];
    std::snprintf(head, sizeof head, "/halvane.%016llx.%s.", static_cast<unsigned long long>(hash), kind);
    std::string result = head;
    for (unsigned char c : plain)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            result += static_cast<char>(c);
        else
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            result += hex;
        }
    }
    if (result.size() > 250)
    {
        Fail(kErrorFilenameTooLong);
        return false;
    }
    *out = std::move(result);
    return true;
}

int LockRetrying(int fd, int operation)
{
    int rc;
    do
        rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

HANDLE ToHandle(std::uintptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

std::uintptr_t FromHandle(HANDLE handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// Whether `scopedName` still names the object open on `fd` (the last holder may have removed the
// name, and a later opener made a new object under it, between our open and our lock).
bool StillNamed(int fd, const std::string& scopedName)
{
    const int again = shm_open(scopedName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (again < 0)
        return false;
    struct stat mine
    {
    };
    struct stat named
    {
    };
    const bool same = fstat(fd, &mine) == 0 && fstat(again, &named) == 0 && mine.st_dev == named.st_dev &&
                      mine.st_ino == named.st_ino;
    close(again);
    return same;
}

// Opens (or creates) the shared object and takes the shared lock, starting it afresh when no other
// holder is alive. Returns the descriptor and the object's size; -1 on failure.
int OpenSharedObject(const std::string& scopedName, std::uint64_t size, std::uint64_t* actualSize, bool* existed)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        int fd = shm_open(scopedName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (LockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        {
            if (!StillNamed(fd, scopedName))
            {
                close(fd);
                continue;
            }
            // Alone: what the object holds was left by processes that are gone.
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || LockRetrying(fd, LOCK_SH) != 0)
            {
                close(fd);
                break;
            }
            *actualSize = size;
            *existed = false;
            return fd;
        }
        if (errno != EWOULDBLOCK || LockRetrying(fd, LOCK_SH) != 0)
        {
            close(fd);
            break;
        }
        struct stat info
        {
        };
        if (StillNamed(fd, scopedName) && fstat(fd, &info) == 0 && info.st_size > 0)
        {
            *actualSize = static_cast<std::uint64_t>(info.st_size);
            *existed = true;
            return fd;
        }
        // Its name went, or its creator died while sizing it: open again.
        close(fd);
    }
    Fail(kErrorAccessDenied);
    return -1;
}

// The presence object of a named mutex, opened under its name with a shared lock held.
std::shared_ptr<SharedDescriptor> OpenPresence(const std::string& scopedName)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int fd = shm_open(scopedName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        if (LockRetrying(fd, LOCK_SH) == 0 && StillNamed(fd, scopedName))
            return std::make_shared<SharedDescriptor>(fd, scopedName);
        close(fd);
    }
    return nullptr;
}

// Tries to make the calling thread the owner. Caller holds the registry lock.
bool TryOwn(MutexObject& m)
{
    std::thread::id self = std::this_thread::get_id();
    if (m.recursion > 0)
    {
        if (m.owner != self)
            return false;
        ++m.recursion;
        return true;
    }
    if (m.fd >= 0 && LockRetrying(m.fd, LOCK_EX | LOCK_NB) != 0)
        return false; // another process owns it
    m.owner = self;
    m.recursion = 1;
    return true;
}

SharedDescriptor::~SharedDescriptor()
{
    // The exclusive lock is only to be had when no other open of the object is left anywhere.
    if (!scopedName.empty() && LockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        shm_unlink(scopedName.c_str());
    close(fd);
}

} // namespace named_objects_cpp

std::uint32_t GetLastError()
{
    return named_objects_cpp::t_lastError;
}

HANDLE CreateFileMappingA(HANDLE file, void*, std::uint32_t protect, std::uint32_t sizeHigh, std::uint32_t sizeLow,
                          const char* name)
{
    if (file != kInvalidHandleValue)
    {
        named_objects_cpp::Fail(kErrorInvalidHandle); // file-backed mappings are not needed by the program
        return nullptr;
    }
    if (protect != kPageReadOnly && protect != kPageReadWrite)
    {
        named_objects_cpp::Fail(kErrorInvalidParameter);
        return nullptr;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if (size == 0 || size > named_objects_cpp::kMaxMappingBytes)
    {
        named_objects_cpp::Fail(size == 0 ? kErrorInvalidParameter : kErrorNotEnoughMemory);
        return nullptr;
    }
    int fd = -1;
    std::uint64_t actual = size;
    bool existed = false;
    std::string scoped;
    if (name == nullptr)
    {
        fd = memfd_create("halvane-mapping", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        {
            if (fd >= 0)
                close(fd);
            named_objects_cpp::Fail(kErrorNotEnoughMemory);
            return nullptr;
        }
    }
    else
    {
        if (!named_objects_cpp::ScopedName("map", name, &scoped))
            return nullptr;
        fd = named_objects_cpp::OpenSharedObject(scoped, size, &actual, &existed);
        if (fd < 0)
            return nullptr;
    }
    named_objects_cpp::ObjectRecord record;
    record.mapping = std::make_shared<named_objects_cpp::SharedDescriptor>(fd, scoped);
    record.size = actual;
    record.writable = protect == kPageReadWrite;
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    std::uintptr_t handle = registry.handles.Add(std::move(record));
    if (handle == 0)
    {
        named_objects_cpp::Fail(kErrorNotEnoughMemory);
        return nullptr;
    }
    named_objects_cpp::t_lastError = existed ? kErrorAlreadyExists : kErrorSuccess;
    return named_objects_cpp::ToHandle(handle);
}

void* MapViewOfFile(HANDLE mapping, std::uint32_t access, std::uint32_t offsetHigh, std::uint32_t offsetLow,
                    std::size_t bytes)
{
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    named_objects_cpp::ObjectRecord* record = registry.handles.Find(named_objects_cpp::FromHandle(mapping));
    if (record == nullptr || record->isMutex)
    {
        named_objects_cpp::Fail(kErrorInvalidHandle);
        return nullptr;
    }
    std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % named_objects_cpp::kViewAlignment != 0)
    {
        named_objects_cpp::Fail(kErrorMappedAlignment);
        return nullptr;
    }
    bool write = (access & kFileMapWrite) != 0;
    if ((write && !record->writable) || offset >= record->size)
    {
        named_objects_cpp::Fail(kErrorAccessDenied);
        return nullptr;
    }
    std::uint64_t length = bytes == 0 ? record->size - offset : bytes;
    if (length > record->size - offset)
    {
        named_objects_cpp::Fail(kErrorAccessDenied);
        return nullptr;
    }
    void* view = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, record->mapping->fd,
                      static_cast<off_t>(offset));
    if (view == MAP_FAILED)
    {
        named_objects_cpp::Fail(kErrorNotEnoughMemory);
        return nullptr;
    }
    registry.views[view] = named_objects_cpp::View{static_cast<std::size_t>(length), record->mapping};
    named_objects_cpp::t_lastError = kErrorSuccess;
    return view;
}

bool UnmapViewOfFile(const void* view)
{
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    auto it = registry.views.find(view);
    if (it == registry.views.end())
    {
        named_objects_cpp::Fail(kErrorInvalidParameter);
        return false;
    }
    munmap(const_cast<void*>(view), it->second.length);
    registry.views.erase(it);
    named_objects_cpp::t_lastError = kErrorSuccess;
    return true;
}

HANDLE CreateMutexA(void*, bool initialOwner, const char* name)
{
    std::string scoped;
    if (name != nullptr && !named_objects_cpp::ScopedName("mutex", name, &scoped))
        return nullptr;
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    std::shared_ptr<named_objects_cpp::MutexObject> object;
    bool existed = false;
    if (!scoped.empty())
    {
        auto it = registry.mutexes.find(scoped);
        if (it != registry.mutexes.end())
            object = it->second.lock();
        existed = object != nullptr;
    }
    if (object == nullptr)
    {
        object = std::make_shared<named_objects_cpp::MutexObject>();
        object->scopedName = scoped;
        if (!scoped.empty())
        {
            std::string presenceName;
            if (!named_objects_cpp::ScopedName("mutexopen", name, &presenceName))
                return nullptr;
            object->presence = named_objects_cpp::OpenPresence(presenceName);
            object->fd =
                object->presence != nullptr ? shm_open(scoped.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1;
            if (object->fd < 0)
            {
                named_objects_cpp::Fail(kErrorAccessDenied);
                return nullptr;
            }
            registry.mutexes[scoped] = object;
        }
    }
    named_objects_cpp::ObjectRecord record;
    record.isMutex = true;
    record.mutex = object;
    std::uintptr_t handle = registry.handles.Add(record);
    if (handle == 0)
    {
        named_objects_cpp::Fail(kErrorNotEnoughMemory);
        return nullptr;
    }
    ++object->handles;
    if (initialOwner)
        named_objects_cpp::TryOwn(*object);
    named_objects_cpp::t_lastError = existed ? kErrorAlreadyExists : kErrorSuccess;
    return named_objects_cpp::ToHandle(handle);
}

std::uint32_t WaitForSingleObject(HANDLE object, std::uint32_t milliseconds)
{
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        {
            std::lock_guard guard(registry.lock);
            named_objects_cpp::ObjectRecord* record = registry.handles.Find(named_objects_cpp::FromHandle(object));
            if (record == nullptr || !record->isMutex)
            {
                named_objects_cpp::Fail(kErrorInvalidHandle);
                return kWaitFailed;
            }
            if (named_objects_cpp::TryOwn(*record->mutex))
            {
                named_objects_cpp::t_lastError = kErrorSuccess;
                return kWaitObject0;
            }
        }
        if (milliseconds == 0 || (milliseconds != kInfinite && std::chrono::steady_clock::now() >= deadline))
        {
            named_objects_cpp::t_lastError = kErrorSuccess;
            return kWaitTimeout;
        }
        // The owner may be another process, which cannot wake us: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ReleaseMutex(HANDLE mutex)
{
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    named_objects_cpp::ObjectRecord* record = registry.handles.Find(named_objects_cpp::FromHandle(mutex));
    if (record == nullptr || !record->isMutex)
    {
        named_objects_cpp::Fail(kErrorInvalidHandle);
        return false;
    }
    named_objects_cpp::MutexObject& m = *record->mutex;
    if (m.recursion == 0 || m.owner != std::this_thread::get_id())
    {
        named_objects_cpp::Fail(kErrorNotOwner);
        return false;
    }
    if (--m.recursion == 0)
    {
        m.owner = std::thread::id{};
        if (m.fd >= 0)
            named_objects_cpp::LockRetrying(m.fd, LOCK_UN);
    }
    named_objects_cpp::t_lastError = kErrorSuccess;
    return true;
}

bool CloseHandle(HANDLE object)
{
    named_objects_cpp::Registry& registry = named_objects_cpp::GetRegistry();
    std::lock_guard guard(registry.lock);
    named_objects_cpp::ObjectRecord* record = registry.handles.Find(named_objects_cpp::FromHandle(object));
    if (record == nullptr)
    {
        named_objects_cpp::Fail(kErrorInvalidHandle);
        return false;
    }
    if (record->isMutex)
    {
        std::shared_ptr<named_objects_cpp::MutexObject> m = record->mutex;
        if (--m->handles == 0)
        {
            // The last handle takes the object with it, and with it any ownership still held; the
            // last process to let go of the name removes it (the presence lock says who is last).
            if (m->presence != nullptr && named_objects_cpp::LockRetrying(m->presence->fd, LOCK_EX | LOCK_NB) == 0)
                shm_unlink(m->scopedName.c_str());
            if (m->fd >= 0)
                close(m->fd);
            m->fd = -1;
            m->presence.reset();
            if (!m->scopedName.empty())
                registry.mutexes.erase(m->scopedName);
        }
    }

    registry.handles.Remove(named_objects_cpp::FromHandle(object));
    named_objects_cpp::t_lastError = kErrorSuccess;
    return true;
}

std::uint32_t SleepEx(std::uint32_t milliseconds, bool)
{
    if (milliseconds == 0)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

int HostProcess_RemoveNames()
{
    std::string probe;
    if (!named_objects_cpp::ScopedName("x", "x", &probe))
        return 0;
    // "/halvane.<hash>.x.x" -> "halvane.<hash>."
    std::string prefix = probe.substr(1, probe.size() - 4);
    int removed = 0;
    if (DIR* dir = opendir("/dev/shm"))
    {
        while (dirent* entry = readdir(dir))
        {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
                shm_unlink((std::string("/") + entry->d_name).c_str()) == 0)
                ++removed;
        }
        closedir(dir);
    }
    return removed;
}
