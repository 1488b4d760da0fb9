#include "par_writer.h"

#include "platform/par_format.h"
#include "platform/path_key.h"
#include "sllz_encoder.h"

#include <cstring>
#include <map>
#include <memory>

namespace
{

struct Dir
{
    std::string name;
    std::map<std::string, std::unique_ptr<Dir>> subdirs; // std::string orders by unsigned bytes
    std::map<std::string, const ParWriterFile*> files;
    std::uint32_t index = 0;
};

// Splits at '/' and '\\' and lower-cases A..Z, as the game looks names up; refuses what the game
// cannot address (platform/path_key.h limits) or the reader would refuse.
bool SplitPath(const std::string& path, std::vector<std::string>* parts, std::string* error)
{
    parts->clear();
    if (path.size() > static_cast<std::size_t>(kPathMaxChars))
    {
        *error = "path \"" + path + "\" is " + std::to_string(path.size()) +
                 " bytes long; the game reads paths of at most " + std::to_string(kPathMaxChars) + " bytes";
        return false;
    }
    std::string current;
    auto flush = [&]() -> bool
    {
        if (current.empty())
            return true;
        if (current == "." || current == "..")
        {
            *error = "path \"" + path + "\" has a \".\" or \"..\" component";
            return false;
        }
        if (current.size() > static_cast<std::size_t>(kPathKeyMaxChars))
        {
            *error = "name \"" + current + "\" in \"" + path + "\" is " + std::to_string(current.size()) +
                     " bytes long; archive names hold at most " + std::to_string(kPathKeyMaxChars) +
                     " bytes (a non-ASCII character takes 2 to 4 of them)";
            return false;
        }
        if (current.find(':') != std::string::npos)
        {
            *error = "name \"" + current + "\" in \"" + path + "\" holds a ':', which archive names cannot";
            return false;
        }
        parts->push_back(current);
        current.clear();
        return true;
    };
    for (char c : path)
    {
        if (c == '\0')
        {
            *error = "path \"" + path + "\" holds a zero byte";
            return false;
        }
        if (c == '/' || c == '\\')
        {
            if (!flush())
                return false;
            continue;
        }
        current.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c);
    }
    if (!flush())
        return false;
    if (parts->empty())
    {
        *error = "empty path";
        return false;
    }
    if (parts->size() > static_cast<std::size_t>(kPathMaxComponents))
    {
        *error = "path \"" + path + "\" is " + std::to_string(parts->size()) + " levels deep; the game reads at most " +
                 std::to_string(kPathMaxComponents);
        return false;
    }
    return true;
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    std::memcpy(out.data() + at, &v, 4);
}

} // namespace

bool ParWriter_Build(const std::vector<ParWriterFile>& files, const ParWriterOptions& options,
                     std::vector<std::uint8_t>* out, std::string* error, const std::vector<std::string>& folders)
{
    std::string scratchError;
    if (error == nullptr)
        error = &scratchError;
    if (out == nullptr)
    {
        *error = "no output";
        return false;
    }
    Dir root;
    std::vector<std::string> parts;
    auto descend = [&](std::size_t levels) -> Dir*
    {
        Dir* dir = &root;
        for (std::size_t i = 0; i < levels; ++i)
        {
            std::unique_ptr<Dir>& child = dir->subdirs[parts[i]];
            if (!child)
            {
                child = std::make_unique<Dir>();
                child->name = parts[i];
            }
            dir = child.get();
        }
        return dir;
    };
    for (const std::string& folder : folders)
    {
        if (!SplitPath(folder, &parts, error))
            return false;
        descend(parts.size());
    }
    for (const ParWriterFile& file : files)
    {
        if (!SplitPath(file.path, &parts, error))
            return false;
        if (file.data.size() > 0x7FFFFFFFu)
        {
            *error = "file \"" + file.path + "\" is larger than 2 GB";
            return false;
        }
        Dir* dir = descend(parts.size() - 1);
        auto [at, added] = dir->files.emplace(parts.back(), &file);
        if (!added)
        {
            *error = at->second->path == file.path
                         ? "file \"" + file.path + "\" appears twice"
                         : "files \"" + at->second->path + "\" and \"" + file.path +
                               "\" have the same name in the archive, which keeps names in lower case";
            return false;
        }
    }

    // Breadth first: each directory's subdirectories get consecutive indexes.
    std::vector<Dir*> dirs{&root};
    for (std::size_t i = 0; i < dirs.size(); ++i)
        for (auto& [name, child] : dirs[i]->subdirs)
        {
            child->index = static_cast<std::uint32_t>(dirs.size());
            dirs.push_back(child.get());
        }
    std::vector<const ParWriterFile*> fileOrder;
    std::vector<std::string> fileNames;
    std::vector<std::uint32_t> firstFile(dirs.size());
    for (std::size_t i = 0; i < dirs.size(); ++i)
    {
        firstFile[i] = static_cast<std::uint32_t>(fileOrder.size());
        for (auto& [name, file] : dirs[i]->files)
        {
            fileOrder.push_back(file);
            fileNames.push_back(name);
        }
    }
    const std::uint64_t d = dirs.size();
    const std::uint64_t f = fileOrder.size();
    const std::uint64_t names = kParHeaderSize;
    const std::uint64_t dirTable = names + (d + f) * kParNameSize;
    const std::uint64_t fileTable = dirTable + d * kParEntrySize;
    const std::uint64_t headEnd = fileTable + f * kParEntrySize;
    if (headEnd > 0x7FFFFFFFu)
    {
        *error = std::to_string(d) + " folders and " + std::to_string(f) +
                 " files are more than the archive's tables can address";
        return false;
    }

    // Member data: stored, or one SLLZ block when that is smaller.
    std::vector<std::vector<std::uint8_t>> packed(f);
    std::vector<bool> compressed(f, false);
    std::vector<std::uint64_t> offsets(f);
    std::uint64_t at = (headEnd + 2047) & ~std::uint64_t{2047};
    for (std::size_t i = 0; i < f; ++i)
    {
        const ParWriterFile& file = *fileOrder[i];
        if ((options.compress || file.compress) && !file.data.empty())
        {
            std::vector<std::uint8_t> block = SllzEncoder_Encode(file.data.data(), file.data.size(), options.bigEndian);
            if (block.size() < file.data.size())
            {
                packed[i] = std::move(block);
                compressed[i] = true;
            }
        }
        const std::uint64_t stored = compressed[i] ? packed[i].size() : file.data.size();
        const std::uint64_t within = at % 2048;
        if (stored > 2048 ? within != 0 : within + stored > 2048)
            at = (at + 2047) & ~std::uint64_t{2047};
        offsets[i] = at;
        at += stored;
    }
    const std::uint64_t total = (at + 2047) & ~std::uint64_t{2047};
    if (total >= (std::uint64_t{1} << 36))
    {
        *error = "archive would exceed the 64 GB that 36-bit offsets address";
        return false;
    }

    std::vector<std::uint8_t>& image = *out;
    image.assign(static_cast<std::size_t>(total), 0);
    std::memcpy(image.data(), "PARC", 4);
    Put32(image, 16, static_cast<std::uint32_t>(d));
    Put32(image, 20, static_cast<std::uint32_t>(dirTable));
    Put32(image, 24, static_cast<std::uint32_t>(f));
    Put32(image, 28, static_cast<std::uint32_t>(fileTable));
    for (std::size_t i = 0; i < d; ++i)
    {
        const Dir& dir = *dirs[i];
        std::memcpy(image.data() + names + i * kParNameSize, dir.name.data(), dir.name.size());
        const std::size_t e = static_cast<std::size_t>(dirTable + i * kParEntrySize);
        Put32(image, e + 0, static_cast<std::uint32_t>(dir.subdirs.size()));
        Put32(image, e + 4, dir.subdirs.empty() ? 0 : dir.subdirs.begin()->second->index);
        Put32(image, e + 8, static_cast<std::uint32_t>(dir.files.size()));
        Put32(image, e + 12, dir.files.empty() ? 0 : firstFile[i]);
    }
    for (std::size_t i = 0; i < f; ++i)
    {
        std::memcpy(image.data() + names + (d + i) * kParNameSize, fileNames[i].data(), fileNames[i].size());
        const std::size_t e = static_cast<std::size_t>(fileTable + i * kParEntrySize);
        const std::vector<std::uint8_t>& bytes = compressed[i] ? packed[i] : fileOrder[i]->data;
        Put32(image, e + 0, compressed[i] ? kParFileCompressed : 0);
        Put32(image, e + 4, static_cast<std::uint32_t>(fileOrder[i]->data.size()));
        Put32(image, e + 8, static_cast<std::uint32_t>(bytes.size()));
        Put32(image, e + 12, static_cast<std::uint32_t>(offsets[i]));
        Put32(image, e + 20, static_cast<std::uint32_t>(offsets[i] >> 32));
        if (!bytes.empty())
            std::memcpy(image.data() + offsets[i], bytes.data(), bytes.size());
    }
    if (options.bigEndian)
    {
        image[5] = 1;
        auto swapWords = [&image](std::uint64_t from, std::uint64_t count)
        {
            for (std::uint64_t k = 0; k < count; ++k)
            {
                std::uint32_t v;
                std::memcpy(&v, image.data() + from + 4 * k, 4);
                v = __builtin_bswap32(v);
                std::memcpy(image.data() + from + 4 * k, &v, 4);
            }
        };
        swapWords(8, 6);
        swapWords(dirTable, d * 8);
        swapWords(fileTable, f * 8);
    }
    return true;
}

std::size_t ParWriter_FileEntryOffset(const std::vector<std::uint8_t>& archive, std::uint32_t index)
{
    std::uint32_t fileTable = 0;
    std::memcpy(&fileTable, archive.data() + 28, 4);
    if (archive[5] != 0)
        fileTable = __builtin_bswap32(fileTable);
    return fileTable + std::size_t{index} * kParEntrySize;
}
