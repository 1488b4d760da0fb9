// halvane-par: the project's tool for PAR archives.
//
//   halvane-par pack OUT.par DIR [--big-endian] [--compress]
//   halvane-par list IN.par                 one line per file: its path in the archive and its size
//   halvane-par extract IN.par OUTDIR [--force]
//
// Exit codes: 0 done, 1 failed (one line on standard error names the file and the reason), 2 wrong
// usage. `pack` checks the whole tree against what the game can read before it writes anything;
// `extract` checks every target before it writes anything, never follows a symbolic link inside
// OUTDIR and never writes outside it.
#include "../tool_main.h"
#include "par_reader.h"
#include "par_writer.h"
#include "platform/path_key.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kUsage = "usage: halvane-par pack OUT.par DIR [--big-endian] [--compress]\n"
                               "       halvane-par list IN.par\n"
                               "       halvane-par extract IN.par OUTDIR [--force]\n";

constexpr const char* kHelp =
    "\n"
    "pack     packs every file and folder under DIR into OUT.par (written only when the whole tree\n"
    "         can be packed). --compress stores members SLLZ-compressed where that is smaller;\n"
    "         --big-endian writes the tables big-endian, as authored content is.\n"
    "list     prints each file's path in the archive and its size.\n"
    "extract  writes the archive's files and folders under OUTDIR. An existing file is refused\n"
    "         unless --force is given; a symbolic link inside OUTDIR is never followed.\n"
    "\n"
    "What an archive keeps and changes:\n"
    "  - names are stored in lower case (the game looks them up that way): \"README.TXT\" is\n"
    "    stored as \"readme.txt\"; pack prints every such change, and two names that differ only\n"
    "    in case are refused;\n"
    "  - a name holds at most 63 bytes (a non-ASCII character takes 2 to 4), never '\\' or ':';\n"
    "    a path holds at most 16 levels and 259 bytes;\n"
    "  - empty folders are kept; file contents are kept byte for byte;\n"
    "  - a symbolic link to a file or folder inside DIR is packed as what it points at, under the\n"
    "    link's own name; a link that leaves DIR, or dangles, is refused;\n"
    "  - permissions, owners, times and anything that is not a file or folder are not kept.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane-par: %s\n", message.c_str());
    return 1;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Reads a whole regular file; false with the reason in `error`.
bool ReadRegularFile(const std::string& path, std::vector<std::uint8_t>* out, std::string* error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        *error = Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        *error = Quoted(path) + (S_ISDIR(info.st_mode) ? ": is a folder, not a file" : ": is not a regular file");
        close(fd);
        return false;
    }
    out->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < out->size())
    {
        const ssize_t n = read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            *error = Quoted(path) + ": " + (n < 0 ? std::strerror(errno) : "the file shrank while it was read");
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The archive file: written beside its place and renamed over it, so a failed write leaves no
// half archive and an existing one unchanged.
bool WriteArchive(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
    {
        *error = Quoted(path) + ": is a folder";
        return false;
    }
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        *error = Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    const int writeErrno = errno;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        *error = Quoted(path) + ": " + std::strerror(ok ? errno : writeErrno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// ---- pack ----

struct PackState
{
    fs::path root;     // as given
    fs::path realRoot; // with every link resolved
    std::vector<ParWriterFile> files;
    std::vector<std::string> folders;
    std::string error;
};

bool Inside(const fs::path& realRoot, const fs::path& target)
{
    auto r = realRoot.begin();
    auto t = target.begin();
    for (; r != realRoot.end(); ++r, ++t)
        if (t == target.end() || *r != *t)
            return false;
    return true;
}

// Reports a name the archive will store differently (lower case).
void NoteNameChange(const std::string& relative)
{
    std::string lowered = relative;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    if (lowered != relative)
        std::fprintf(stderr, "halvane-par: %s is stored as %s (archive names are lower case)\n",
                     Quoted(relative).c_str(), Quoted(lowered).c_str());
}

// Walks `folder` (a path under the root, `relative` inside the archive, `real` with links resolved).
bool PackFolder(PackState& state, const fs::path& folder, const std::string& relative, const fs::path& real, int depth)
{
    if (depth > kPathMaxComponents)
    {
        state.error = Quoted(folder.string()) + " is more than " + std::to_string(kPathMaxComponents) +
                      " levels deep; the game reads at most " + std::to_string(kPathMaxComponents);
        return false;
    }
    std::error_code ec;
    std::vector<fs::directory_entry> children;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        children.push_back(*it);
    if (ec)
    {
        state.error = "cannot list " + Quoted(folder.string()) + ": " + ec.message();
        return false;
    }
    if (children.empty() && !relative.empty())
        state.folders.push_back(relative);
    for (const fs::directory_entry& child : children)
    {
        const std::string name = child.path().filename().string();
        const std::string inside = relative.empty() ? name : relative + "/" + name;
        const std::string shown = child.path().string();
        if (name.find('\\') != std::string::npos)
        {
            state.error = Quoted(shown) + ": an archive name cannot hold '\\' (the game reads it as a folder)";
            return false;
        }
        fs::file_status status = child.symlink_status(ec);
        fs::path childReal = real / name;
        if (!ec && fs::is_symlink(status))
        {
            childReal = fs::canonical(child.path(), ec);
            if (ec)
            {
                state.error = "link " + Quoted(shown) + " points at nothing";
                return false;
            }
            if (!Inside(state.realRoot, childReal))
            {
                state.error = "link " + Quoted(shown) + " points outside " + Quoted(state.root.string()) + " (to " +
                              Quoted(childReal.string()) + ")";
                return false;
            }
            status = fs::status(childReal, ec);
            if (!ec && fs::is_directory(status) && Inside(childReal, real))
            {
                state.error = "link " + Quoted(shown) + " points at a folder that holds it (a loop)";
                return false;
            }
        }
        if (ec)
        {
            state.error = Quoted(shown) + ": " + ec.message();
            return false;
        }
        NoteNameChange(name);
        if (fs::is_directory(status))
        {
            if (!PackFolder(state, child.path(), inside, childReal, depth + 1))
                return false;
        }
        else if (fs::is_regular_file(status))
        {
            ParWriterFile file;
            file.path = inside;
            if (!ReadRegularFile(child.path().string(), &file.data, &state.error))
                return false;
            state.files.push_back(std::move(file));
        }
        else
        {
            state.error = Quoted(shown) + " is neither a file nor a folder";
            return false;
        }
    }
    return true;
}

int Pack(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    ParWriterOptions options;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            options.bigEndian = true;
        else if (std::strcmp(argv[i], "--compress") == 0)
            options.compress = true;
        else
        {
            std::fprintf(stderr, "halvane-par: unknown option %s\n", argv[i]);
            return Usage();
        }
    }
    PackState state;
    state.root = argv[3];
    std::error_code ec;
    if (!fs::is_directory(state.root, ec))
        return Fail(Quoted(state.root.string()) + " is not a folder");
    state.realRoot = fs::canonical(state.root, ec);
    if (ec)
        return Fail(Quoted(state.root.string()) + ": " + ec.message());
    if (!PackFolder(state, state.root, "", state.realRoot, 0))
        return Fail(state.error);
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(state.files, options, &archive, &error, state.folders))
        return Fail(error);
    if (!WriteArchive(argv[2], archive, &error))
        return Fail(error);
    return 0;
}

// ---- list and extract ----

bool OpenArchive(const char* path, ParReader* reader, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadRegularFile(path, &bytes, error))
        return false;
    if (!reader->Open(std::move(bytes), error))
    {
        *error = Quoted(path) + ": " + *error;
        return false;
    }
    return true;
}

int List(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    ParReader reader;
    std::string error;
    if (!OpenArchive(argv[2], &reader, &error))
        return Fail(error);
    for (const ParReaderEntry& e : reader.Entries())
        if (!e.isDirectory)
            std::printf("%s %u\n", e.path.c_str(), e.size);
    return 0;
}

// One folder descriptor per step of an archive path, opened without following links.
class DestinationWalker
{
public:
    explicit DestinationWalker(int root) : root_(root) {}

    // Opens (creating when `create`) the folders of `path` below the root, each one refused when it
    // is a link; returns the descriptor of the last one (the root's own for a top-level name), -1 on
    // failure, or kMissing when one does not exist and `create` is not set. The caller closes a
    // descriptor unless IsRoot says it is the root's.
    int OpenParents(const std::string& path, bool create, std::string* error) const
    {
        int dir = root_;
        std::size_t start = 0;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start))
        {
            const std::string name = path.substr(start, slash - start);
            const int next = OpenFolder(dir, name, path.substr(0, slash), create, error);
            if (dir != root_)
                close(dir);
            if (next < 0)
                return next;
            dir = next;
            start = slash + 1;
        }
        return dir;
    }

    int OpenFolder(int dir, const std::string& name, const std::string& shown, bool create, std::string* error) const
    {
        int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create)
        {
            if (mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST)
            {
                *error = "cannot create " + Quoted(shown) + ": " + std::strerror(errno);
                return -1;
            }
            fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
        {
            if (errno == ENOENT && !create)
                return kMissing;
            *error = Quoted(shown) + " in the destination " + Describe(dir, name) + "; not followed";
            return -1;
        }
        return fd;
    }

    static std::string Describe(int dir, const std::string& name)
    {
        struct stat info;
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        {
            if (S_ISLNK(info.st_mode))
                return "is a symbolic link";
            if (!S_ISDIR(info.st_mode))
                return "is not a folder";
        }
        return "cannot be opened (" + std::string(std::strerror(errno)) + ")";
    }

    bool IsRoot(int fd) const { return fd == root_; }

    static constexpr int kMissing = -2;

private:
    int root_;
};

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The checks before anything is written: no link on the way, nothing to overwrite without --force.
bool CheckTarget(const DestinationWalker& walker, const ParReaderEntry& e, bool force, std::string* error)
{
    std::string parentError;
    const int dir = walker.OpenParents(e.path, false, &parentError);
    if (dir == DestinationWalker::kMissing)
        return true; // the folders will be made fresh
    if (dir < 0)
    {
        *error = parentError; // a link or a file where a folder of the path should be
        return false;
    }
    struct stat info;
    const std::string name = BaseName(e.path);
    const bool exists = fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!walker.IsRoot(dir))
        close(dir);
    if (!exists)
        return true;
    if (S_ISLNK(info.st_mode))
        *error = Quoted(e.path) + " in the destination is a symbolic link; not followed";
    else if (e.isDirectory)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        *error = Quoted(e.path) + " in the destination is a file where the archive has a folder";
    }
    else if (S_ISDIR(info.st_mode))
        *error = Quoted(e.path) + " in the destination is a folder where the archive has a file";
    else if (!S_ISREG(info.st_mode))
        *error = Quoted(e.path) + " in the destination is not a regular file";
    else if (!force)
        *error = Quoted(e.path) + " already exists in the destination (--force overwrites it)";
    else
        return true;
    return false;
}

bool WriteMember(const DestinationWalker& walker, const ParReaderEntry& e, const std::vector<std::uint8_t>& data,
                 bool force, std::string* error)
{
    const int dir = walker.OpenParents(e.path, true, error);
    if (dir < 0)
        return false;
    const std::string name = BaseName(e.path);
    bool ok;
    if (e.isDirectory)
    {
        ok = mkdirat(dir, name.c_str(), 0755) == 0 || errno == EEXIST;
        if (ok)
        {
            const int check = walker.OpenFolder(dir, name, e.path, false, error);
            ok = check >= 0;
            if (ok)
                close(check);
        }
        else
            *error = "cannot create " + Quoted(e.path) + ": " + std::strerror(errno);
    }
    else
    {
        const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
        const int fd = openat(dir, name.c_str(), flags, 0644);
        ok = fd >= 0;
        if (ok)
        {
            ok = WriteAll(fd, data);
            ok = close(fd) == 0 && ok;
        }
        if (!ok)
            *error = "cannot write " + Quoted(e.path) + ": " +
                     (errno == ELOOP ? "it is a symbolic link; not followed" : std::strerror(errno));
    }
    if (!walker.IsRoot(dir))
        close(dir);
    return ok;
}

int Extract(int argc, char** argv)
{
    bool force = false;
    std::vector<const char*> operands;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--force") == 0)
            force = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-')
        {
            std::fprintf(stderr, "halvane-par: unknown option %s\n", argv[i]);
            return Usage();
        }
        else
            operands.push_back(argv[i]);
    }
    if (operands.size() != 2)
        return Usage();
    ParReader reader;
    std::string error;
    if (!OpenArchive(operands[0], &reader, &error))
        return Fail(error);
    const fs::path root(operands[1]);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        return Fail("cannot create " + Quoted(root.string()) + ": " + ec.message());
    const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return Fail(Quoted(root.string()) + ": " + std::strerror(errno));
    const DestinationWalker walker(rootFd);
    // Everything is checked (targets and member data) before the first byte is written.
    std::vector<std::uint8_t> data;
    for (const ParReaderEntry& e : reader.Entries())
    {
        if (!CheckTarget(walker, e, force, &error) || (!e.isDirectory && !reader.Read(e, &data, &error)))
        {
            close(rootFd);
            return Fail(Quoted(root.string()) + ": " + error);
        }
    }
    for (const ParReaderEntry& e : reader.Entries())
    {
        if ((!e.isDirectory && !reader.Read(e, &data, &error)) || !WriteMember(walker, e, data, force, &error))
        {
            close(rootFd);
            return Fail(Quoted(root.string()) + ": " + error);
        }
    }
    close(rootFd);
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (ToolMain_IsHelp(argv[1]))
    {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    for (int i = 2; i < argc; ++i)
        if (ToolMain_IsHelp(argv[i]))
        {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
    if (command == "pack")
        return Pack(argc, argv);
    if (command == "list")
        return List(argc, argv);
    if (command == "extract")
        return Extract(argc, argv);
    std::fprintf(stderr, "halvane-par: unknown command %s\n", argv[1]);
    return Usage();
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-par", Run, argc, argv);
}
