// The archive of random members that the file-loading benchmarks read, written in their work folder.
//
//   BenchWorkFolder folder("async");                 // support/work_folder.h
//   std::vector<std::string> names; std::vector<std::uint8_t> image;
//   Bench_WriteRandomArchive("data/pack.par", 16, 2 << 20, 9, 0, &names, &image);   // "m0.bin", ...
#pragma once

#include "par_writer.h"
#include "support/work_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Writes `path` (parent folders created) as an archive of `count` members "m<firstNumber + i>.bin"
// of `size` random bytes each, from `seed`. Gives the member names in order and the archive image.
inline bool Bench_WriteRandomArchive(const std::string& path, int count, std::size_t size, unsigned seed,
                                     int firstNumber, std::vector<std::string>* names, std::vector<std::uint8_t>* image)
{
    std::vector<ParWriterFile> files;
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i)
    {
        ParWriterFile f;
        f.path = "m" + std::to_string(firstNumber + i) + ".bin";
        f.data.resize(size);
        for (auto& b : f.data)
            b = static_cast<std::uint8_t>(rng());
        names->push_back(f.path);
        files.push_back(std::move(f));
    }
    std::string error;
    if (!ParWriter_Build(files, ParWriterOptions{}, image, &error))
        return false;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    return static_cast<bool>(out);
}
