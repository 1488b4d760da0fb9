// Shared set-up of the file-system tests: the heaps, a fresh installation folder (a temporary
// folder made current for the test) and a started file system, plus small content builders.
#pragma once

#include "core/heap.h"
#include "par_writer.h"
#include "platform/file_api.h"
#include "platform/file_backend.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fstest
{

inline void EnsureHeaps()
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
}

inline std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Deterministic content of three kinds: text, structured binary, and noise that does not compress.
inline std::vector<std::uint8_t> TextData(std::size_t size, std::uint32_t seed = 1)
{
    static const char* words[] = {"the ",   "squad ",    "moves ", "through ", "rain ",    "under ",
                                  "fire, ", "covering ", "each ",  "other.\n", "Halvane ", "station "};
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size)
    {
        const char* w = words[rng() % 12];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

inline std::vector<std::uint8_t> BinaryData(std::size_t size, std::uint32_t seed = 2)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i % 64 < 32) ? (i / 64) & 0xFF : rng() % 8);
    return out;
}

inline std::vector<std::uint8_t> NoiseData(std::size_t size, std::uint32_t seed = 3)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

inline std::vector<std::uint8_t> BuildArchive(const std::vector<ParWriterFile>& files, bool bigEndian = false,
                                              bool compress = false)
{
    ParWriterOptions options;
    options.bigEndian = bigEndian;
    options.compress = compress;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(ParWriter_Build(files, options, &out, &error)) << error;
    return out;
}

using testfiles::WriteFile;

// Wraps the OS back end to count the reads the OS queue's thread makes.
class CountingOsBackend final : public FileBackend
{
public:
    explicit CountingOsBackend(FileBackend* real) : real_(real) {}
    int Open(const char* path, FileHandle h) override { return real_->Open(path, h); }
    int Create(const char* path, FileHandle h) override { return real_->Create(path, h); }
    int Delete(const char* path) override { return real_->Delete(path); }
    int Close(FileHandle h) override { return real_->Close(h); }
    int Exists(const char* path) override { return real_->Exists(path); }
    std::int64_t Read(FileHandle h, void* b, std::uint32_t n) override
    {
        reads.fetch_add(1);
        return real_->Read(h, b, n);
    }
    std::int64_t Write(FileHandle h, const void* b, std::uint32_t n) override { return real_->Write(h, b, n); }
    std::int64_t Size(FileHandle h) override { return real_->Size(h); }
    int Seek(FileHandle h, std::int64_t o, int c) override { return real_->Seek(h, o, c); }
    int BeginRequest(int p) override { return real_->BeginRequest(p); }

    std::atomic<int> reads{0};

private:
    FileBackend* real_;
};

// A temporary installation folder made current, and the file system started in it.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureHeaps();
        ASSERT_NE(folder_.Path(), "/tmp") << "no temporary folder";
        ASSERT_EQ(FileSystem_Init(), S_OK);
    }

    void TearDown() override { FileSystem_Shutdown(); }

    TempWorkFolder folder_; // current for the whole test, removed after TearDown
    std::filesystem::path root_{folder_.Path()};
};

} // namespace fstest
