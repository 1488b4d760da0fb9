#include "par_reader.h"

#include <cstring>

namespace
{

bool SafeName(const char* name)
{
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

} // namespace

bool ParReader::Open(std::vector<std::uint8_t> bytes, std::string* error)
{
    image_ = std::move(bytes);
    entries_.clear();
    if (FAILED(archive_.Attach(image_.data(), image_.size())))
    {
        *error = "not a valid PAR archive";
        return false;
    }
    std::vector<bool> seen(archive_.dirCount, false);
    seen[0] = true;
    return Walk(0, "", 0, seen, error);
}

bool ParReader::Walk(std::int32_t dir, const std::string& prefix, int depth, std::vector<bool>& seen,
                     std::string* error)
{
    if (depth > 16)
    {
        *error = "directory tree deeper than 16 levels";
        return false;
    }
    char name[64];
    for (std::int32_t n = 0; n < archive_.SubdirCount(dir); ++n)
    {
        const std::int32_t sub = archive_.SubdirIndex(dir, n);
        archive_.DirName(sub, name, sizeof name);
        if (!SafeName(name))
        {
            *error = "unsafe directory name \"" + std::string(name) + "\" in \"" + prefix + "\"";
            return false;
        }
        if (seen[static_cast<std::size_t>(sub)])
        {
            *error = "directory \"" + prefix + name + "\" is reached twice";
            return false;
        }
        seen[static_cast<std::size_t>(sub)] = true;
        entries_.push_back(ParReaderEntry{prefix + name, 0, sub, false, true});
        if (!Walk(sub, prefix + name + "/", depth + 1, seen, error))
            return false;
    }
    for (std::int32_t n = 0; n < archive_.FileCount(dir); ++n)
    {
        const std::int32_t index = archive_.FileIndex(dir, n);
        archive_.FileNameAt(index, name, sizeof name);
        if (!SafeName(name))
        {
            *error = "unsafe file name \"" + std::string(name) + "\" in \"" + prefix + "\"";
            return false;
        }
        const ParFileEntry* e = archive_.FileEntry(index, nullptr);
        entries_.push_back(
            ParReaderEntry{prefix + name, e->rawSize, index, (e->flags & kParFileCompressed) != 0, false});
    }
    return true;
}

bool ParReader::Read(const ParReaderEntry& entry, std::vector<std::uint8_t>* out, std::string* error)
{
    out->assign(entry.size, 0);
    const std::int64_t n = archive_.ReadByIndex(entry.index, out->data(), out->size());
    if (n != static_cast<std::int64_t>(entry.size))
    {
        *error = "cannot read \"" + entry.path + "\"" + (entry.compressed ? " (damaged compressed data)" : "");
        return false;
    }
    return true;
}
