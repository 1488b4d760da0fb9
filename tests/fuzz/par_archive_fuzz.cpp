// Fuzz target: the archive reader. Any bytes are attached in both name forms; whatever attaches is
// searched, walked and read member by member. Nothing may crash or read outside the image.
#include "core/diagnostics.h"
#include "platform/archive_device.h"
#include "platform/par_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void Quiet(const char*) {}

void Exercise(ParArchive& archive)
{
    char name[64];
    std::int32_t index = -1;
    for (const char* path : {"a/b/c.bin", "readme.txt", "models/pl.bin", "x", ""})
        archive.FindFileByPath(path, &index);
    for (std::int32_t dir = 0; dir < static_cast<std::int32_t>(archive.dirCount); ++dir)
    {
        for (std::int32_t n = 0; n < archive.SubdirCount(dir); ++n)
        {
            const int length = archive.SubdirName(dir, n, name, sizeof name);
            PathComponents parts;
            parts.count = 1;
            parts.keys[0] = PathKey_FromChars(name, static_cast<std::size_t>(length));
            std::int32_t found = -1;
            ParArchive_FindPath(&archive, parts.keys, 0, 1, &found);
        }
        for (std::int32_t n = 0; n < archive.FileCount(dir); ++n)
        {
            archive.FileName(dir, n, name, sizeof name);
            archive.FindFileByPath(name, &index);
        }
    }
    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(archive.fileCount) && i < 64; ++i)
    {
        const std::uint32_t size = archive.FileSize(i);
        out.assign(size < (1u << 20) ? size : (1u << 20), 0);
        archive.ReadByIndex(i, out.data(), out.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Diag_SetSink(&Quiet);
    ParHead_Size(data, size);
    {
        std::vector<std::uint8_t> image(data, data + size);
        MemoryArchive archive(kInvalidDeviceId);
        if (SUCCEEDED(archive.Attach(image.data(), image.size())))
        {
            Exercise(archive);
            MemoryArchive again(kInvalidDeviceId);
            if (SUCCEEDED(again.Attach(image.data(), image.size())))
                Exercise(again);
        }
    }
    {
        std::vector<std::uint8_t> image(data, data + size);
        CompactStreamedArchive archive(kInvalidDeviceId, kInvalidFileHandle);
        if (SUCCEEDED(archive.Attach(image.data(), image.size())))
            Exercise(archive);
    }
    return 0;
}
