// A play save of one 0x40000-byte slot, from the post to the thread's return to idle (temporary file,
// flushed, renamed over the slot's file), against an fsync'd write of the same bytes over a file in
// the same folder. The folder, the save files and the thread are made outside the timing; the file
// each side leaves is compared with the bytes once.
#include "core/heap.h"
#include "game/save_data_thread.h"
#include "game/save_files.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

struct Fixture
{
    Fixture() : bytes(kSaveWorkBufferSize)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
        char pattern[] = "/tmp/halvane-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr || Mem_InitHeaps() != S_OK)
            std::abort();
        folder = pattern;
        std::filesystem::current_path(folder);
        if (SaveData_StartThread() != S_OK)
            std::abort();
        Wait();
        SaveData_PostCreate();
        Wait();
        SaveData_PostRequest5(); // every file exists from here on
        Wait();
        if (SaveData_GetState() < 3)
            std::abort();
    }
    ~Fixture()
    {
        SaveData_StopThread();
        std::error_code ignored;
        std::filesystem::current_path("/tmp", ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    static void Wait()
    {
        while (!(SaveData_IsDone() && SaveData_GetRequest() == kSaveRequestNone))
            std::this_thread::yield();
    }
    std::vector<std::uint8_t> FileBytes(const std::string& relative) const
    {
        std::ifstream in(folder + "/" + relative, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::vector<std::uint8_t> bytes;
    std::string folder;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        SaveData_RequestWritePlay(0, f.bytes.data());
        Fixture::Wait();
    }
    if (SaveData_GetResult() != 0 || f.FileBytes("savedata/playdata00.pp") != f.bytes)
        s.SkipWithError("the slot's file does not hold the saved bytes");
}

void Reference(benchmark::State& s)
{
    Fixture& f = Shared();
    const std::string path = f.folder + "/savedata/reference.pp";
    for (auto _ : s)
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, f.bytes.data(), f.bytes.size()) != static_cast<ssize_t>(f.bytes.size()) ||
            fsync(fd) != 0)
            s.SkipWithError("the reference write failed");
        close(fd);
    }
    if (f.FileBytes("savedata/reference.pp") != f.bytes)
        s.SkipWithError("the reference file does not hold the bytes");
}

} // namespace

BENCHMARK(Ours)->Name("save_play_slot/ours");
BENCHMARK(Reference)->Name("save_play_slot/ref");
