// Eight threads each push 512 requests per round through SoundManager_PushRequest, against the same
// threads copying the same requests into an equal array under a std::mutex. A round starts and ends
// at a barrier; the queue is emptied between rounds. The queued requests are compared once.
#include "core/heap.h"
#include "sound/sound_manager.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr int kThreads = 8;
constexpr int kPerThread = kSoundRequestCapacity / kThreads;

struct MutexQueue
{
    std::mutex lock;
    SoundRequest queue[kSoundRequestCapacity];
    std::int32_t count = 0;
    void Push(const SoundRequest& request)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (count < kSoundRequestCapacity)
            queue[count++] = request;
    }
};

// Eight pushing threads run `work` once per round.
class Pool
{
public:
    explicit Pool(std::function<void(int)> work) : work_(std::move(work)), start_(kThreads + 1), end_(kThreads + 1)
    {
        for (int t = 0; t < kThreads; ++t)
            threads_.emplace_back(
                [this, t]
                {
                    for (;;)
                    {
                        start_.arrive_and_wait();
                        if (quit_.load())
                            return;
                        work_(t);
                        end_.arrive_and_wait();
                    }
                });
    }
    ~Pool()
    {
        quit_.store(true);
        start_.arrive_and_wait();
        for (std::thread& t : threads_)
            t.join();
    }
    void Round()
    {
        start_.arrive_and_wait();
        end_.arrive_and_wait();
    }

private:
    std::function<void(int)> work_;
    std::barrier<> start_;
    std::barrier<> end_;
    std::atomic<bool> quit_{false};
    std::vector<std::thread> threads_;
};

SoundRequest Request(int thread, int i)
{
    SoundRequest r{};
    r.type = kSoundSetDistances;
    r.a[0] = static_cast<std::uint32_t>(thread << 16 | i);
    r.a[1] = SoundRequest_FloatBits(static_cast<float>(i));
    return r;
}

struct Fixture
{
    Fixture()
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        manager = new SoundManager;
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kPerThread; ++i)
                requests[t].push_back(Request(t, i));
    }
    SoundManager* manager = nullptr;
    MutexQueue reference;
    std::vector<SoundRequest> requests[kThreads];
};

Fixture& Shared()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// Sorted by the first word, the two queues must hold the same requests.
bool SameRequests(const SoundRequest* a, const SoundRequest* b, int count)
{
    std::vector<std::uint32_t> x, y;
    for (int i = 0; i < count; ++i)
    {
        x.push_back(a[i].a[0]);
        y.push_back(b[i].a[0]);
    }
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    Pool pool(
        [&f](int t)
        {
            for (const SoundRequest& r : f.requests[t])
                SoundManager_PushRequest(f.manager, r);
        });
    for (auto _ : s)
    {
        pool.Round();
        s.PauseTiming();
        f.manager->requestCount.store(0);
        s.ResumeTiming();
    }
}

void Ref(benchmark::State& s)
{
    Fixture& f = Shared();
    Pool pool(
        [&f](int t)
        {
            for (const SoundRequest& r : f.requests[t])
                f.reference.Push(r);
        });
    for (auto _ : s)
    {
        pool.Round();
        s.PauseTiming();
        f.reference.count = 0;
        s.ResumeTiming();
    }
}

void Check(benchmark::State& s)
{
    Fixture& f = Shared();
    {
        Pool ours(
            [&f](int t)
            {
                for (const SoundRequest& r : f.requests[t])
                    SoundManager_PushRequest(f.manager, r);
            });
        ours.Round();
    }
    {
        Pool ref(
            [&f](int t)
            {
                for (const SoundRequest& r : f.requests[t])
                    f.reference.Push(r);
            });
        ref.Round();
    }
    const bool same = static_cast<std::uint32_t>(f.manager->requestCount.load()) == kSoundRequestCapacity &&
                      f.reference.count == kSoundRequestCapacity &&
                      SameRequests(f.manager->queue, f.reference.queue, kSoundRequestCapacity);
    f.manager->requestCount.store(0);
    f.reference.count = 0;
    if (!same)
        s.SkipWithError("the queues differ");
    for (auto _ : s)
    {
    }
}

} // namespace

BENCHMARK(Check)->Iterations(1);
BENCHMARK(Ours)->Name("sound_push/ours");
BENCHMARK(Ref)->Name("sound_push/ref");
