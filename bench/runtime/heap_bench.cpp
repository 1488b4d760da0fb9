// heap_pool_pair: 32-byte allocate/free pairs through the "GLOBAL" pool against glibc.
// heap_batch: 1,024 live blocks of 16 to 256 bytes, freed in a shuffled order, against glibc (and
// mimalloc for information). Inputs come from a fixed-seed generator, the same for every allocator.
//
// heap_batch_threaded: heap_batch with a second, idle thread alive, for information: with one thread
// both allocators skip their locks (the C library's single-thread test); with two they take them.
// Registered last, since the thread stays for the rest of the process.
//
// The mimalloc figures come from a program of their own (bench_heap_mimalloc, this file built with
// HALVANE_BENCH_MIMALLOC): linking its shared library replaces malloc and free for the whole process,
// and the glibc reference would silently measure mimalloc instead.
#include "core/heap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(HALVANE_BENCH_MIMALLOC)
#include <mimalloc.h>
#endif

namespace
{

constexpr int kBatch = 1024;

struct BatchInput
{
    std::vector<std::size_t> sizes;
    std::vector<int> freeOrder;
};

const BatchInput& Input()
{
    static const BatchInput input = []
    {
        BatchInput in;
        std::uint32_t x = 2024;
        auto next = [&x]
        {
            x = x * 1664525u + 1013904223u;
            return x >> 8;
        };
        for (int i = 0; i < kBatch; ++i)
        {
            in.sizes.push_back(16 + next() % 241);
            in.freeOrder.push_back(i);
        }
        for (int i = kBatch - 1; i > 0; --i)
        {
            std::swap(in.freeOrder[i], in.freeOrder[next() % (i + 1)]);
        }
        return in;
    }();
    return input;
}

void EnsureHeaps()
{
    static const bool ready = [] { return Mem_InitHeaps() == S_OK; }();
    (void)ready;
}

template <void* (*Alloc)(std::size_t), void (*Free)(void*)>
void PoolPair(benchmark::State& state)
{
    EnsureHeaps();
    for (auto _ : state)
    {
        void* p = Alloc(32);
        benchmark::DoNotOptimize(p);
        Free(p);
    }
}

template <void* (*Alloc)(std::size_t), void (*Free)(void*)>
void Batch(benchmark::State& state)
{
    EnsureHeaps();
    const BatchInput& in = Input();
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = Alloc(in.sizes[i]);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (int i : in.freeOrder)
        {
            Free(blocks[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

#if defined(HALVANE_BENCH_MIMALLOC)
void* MiAlloc(std::size_t size)
{
    return mi_malloc(size);
}

void MiFree(void* p)
{
    mi_free(p);
}
#else
// True when malloc is the C library's own (no allocator library has replaced it in this process).
bool MallocIsGlibc()
{
    void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    const bool own = libc != nullptr && dlsym(libc, "malloc") == dlsym(RTLD_DEFAULT, "malloc") &&
                     dlsym(libc, "free") == dlsym(RTLD_DEFAULT, "free");
    if (libc != nullptr)
    {
        dlclose(libc);
    }
    return own;
}

template <void (*Run)(benchmark::State&)>
void GlibcOnly(benchmark::State& state)
{
    static const bool glibc = MallocIsGlibc();
    if (!glibc)
    {
        state.SkipWithError("malloc is not glibc's in this process: the reference would measure another allocator");
        return;
    }
    Run(state);
}

// Starts a thread that sleeps for the rest of the process, then runs the benchmark.
template <void (*Run)(benchmark::State&)>
void WithSecondThread(benchmark::State& state)
{
    static const bool started = []
    {
        std::thread(
            []
            {
                for (;;)
                {
                    pause();
                }
            })
            .detach();
        return true;
    }();
    (void)started;
    Run(state);
}

void* GlibcAlloc(std::size_t size)
{
    return std::malloc(size);
}

void GlibcFree(void* p)
{
    std::free(p);
}
#endif

const int kRegistered = []
{
#if defined(HALVANE_BENCH_MIMALLOC)
    benchmark::RegisterBenchmark("heap_pool_pair/ref_mimalloc", PoolPair<&MiAlloc, &MiFree>);
    benchmark::RegisterBenchmark("heap_batch/ref_mimalloc", Batch<&MiAlloc, &MiFree>);
#else
    benchmark::RegisterBenchmark("heap_pool_pair/ours", PoolPair<&Mem_Alloc, &Mem_Free>);
    benchmark::RegisterBenchmark("heap_pool_pair/ref", GlibcOnly<PoolPair<&GlibcAlloc, &GlibcFree>>);
    benchmark::RegisterBenchmark("heap_batch/ours", Batch<&Mem_Alloc, &Mem_Free>);
    benchmark::RegisterBenchmark("heap_batch/ref", GlibcOnly<Batch<&GlibcAlloc, &GlibcFree>>);
    benchmark::RegisterBenchmark("heap_batch_threaded/ours", WithSecondThread<Batch<&Mem_Alloc, &Mem_Free>>);
    benchmark::RegisterBenchmark("heap_batch_threaded/ref",
                                 WithSecondThread<GlibcOnly<Batch<&GlibcAlloc, &GlibcFree>>>);
#endif
    return 0;
}();

} // namespace
