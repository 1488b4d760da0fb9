// The installation folder the file-loading benchmarks run in, and the archive of random members
// they read.
//
//   BenchWorkFolder folder("async");                 // cwd is /tmp/halvane_bench_async_XXXXXX
//   std::vector<std::string> names; std::vector<std::uint8_t> image;
//   Bench_WriteRandomArchive("data/pack.par", 16, 2 << 20, 9, 0, &names, &image);   // "m0.bin", ...
#pragma once

#include "par_writer.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A fresh folder under /tmp that is the working folder while the object lives; removed with it.
class BenchWorkFolder
{
public:
    explicit BenchWorkFolder(const std::string& tag)
    {
        std::string pattern = "/tmp/halvane_bench_" + tag + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = pattern;
        std::filesystem::current_path(root_);
    }
    ~BenchWorkFolder()
    {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

    bool Ready() const { return !root_.empty(); }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Writes `path` (parent folders created) as an archive of `count` members "m<firstNumber + i>.bin"
// of `size` random bytes each, from `seed`. Gives the member names in order and the archive image.
inline bool Bench_WriteRandomArchive(const std::string& path, int count, std::size_t size, unsigned seed,
                                     int firstNumber, std::vector<std::string>* names,
                                     std::vector<std::uint8_t>* image)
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
