#include "host/state_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace state_file
{

std::atomic<HostFileFaultHook> g_faultHook{nullptr};

bool Fails(HostFileStep step, const std::string& target)
{
    const HostFileFaultHook hook = g_faultHook.load();
    return hook != nullptr && hook(step, target);
}

// Ends at the first failed or zero-byte write, so a full disk cannot keep it looping.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable: the folder's entry is flushed too.
void SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

} // namespace state_file

bool HostFile_MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string partial = path.substr(0, slash);
        if (!partial.empty() && partial.back() != '/' && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

void HostFile_SetFaultHook(HostFileFaultHook hook)
{
    state_file::g_faultHook.store(hook);
}

bool HostFile_WriteAtomically(const std::string& path, const std::string& text)
{
    return HostFile_WriteAtomically(path, text.data(), text.size());
}

bool HostFile_WriteAtomically(const std::string& path, const void* data, std::size_t size, bool syncFolder)
{
    std::string target = path;
    struct stat info;
    bool exists = lstat(path.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode))
    {
        // Replace what the link points at, not the link.
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            target = resolved;
        exists = stat(target.c_str(), &info) == 0;
    }
    // A read-only file stays as it is (its mode bits decide even for a user whom access() lets write
    // anything).
    if (exists && (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0))
        return false;

    static std::atomic<unsigned> serial{0};
    const std::string temp = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
    if (state_file::Fails(HostFileStep::open, target))
        return false;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0)
        return false;
    bool ok = !state_file::Fails(HostFileStep::write, target) &&
              state_file::WriteAll(fd, static_cast<const char*>(data), size);
    if (ok && exists)
        ok = fchmod(fd, info.st_mode & 07777) == 0;
    ok = ok && !state_file::Fails(HostFileStep::flush, target) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && !state_file::Fails(HostFileStep::rename, target) && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        unlink(temp.c_str());
        return false;
    }
    if (syncFolder)
        state_file::SyncFolderOf(target);
    return true;
}
