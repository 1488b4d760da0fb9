// The graphics layer's hot paths.
//   texture_upload: filling every level of a 1024 x 1024 A8R8G8B8 texture (11 levels, 5.6 MB) whose
//                   locked pitch equals its row size, through Texture_Upload (lock, one copy per
//                   level, unlock), against plain memcpy of the same bytes into one buffer: a
//                   lower bound, hence texture_upload_vs_copy.
#include "core/heap.h"
#include "game/launcher_config.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/texture_object.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr std::uint32_t kSide = 1024;

struct UploadFixture
{
    TextureObject texture{};
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> destination;
    bool ready = false;

    UploadFixture()
    {
        if (Mem_InitHeaps() != S_OK)
            return;
        D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
        adapter.pitchAlignment = 4; // pitch == row bytes
        adapter.pitchPadding = 0;
        D3D9Host_SetAdapters({adapter});
        Device_ConfigureAdapter(adapter.identifier.DeviceName, adapter.identifier.Description);
        const DeviceCreateParams params = Device_OffscreenParams(640, 480);
        if (FAILED(Device_Create(&params)))
            return;
        if (FAILED(Texture_Create2D(&texture, nullptr, kSide, kSide, 0, kFormatA8R8G8B8, kTextureUsagePoolManaged)))
            return;
        pixels.resize(Texture_UploadSize(&texture));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 131 + (i >> 11));
        destination.resize(pixels.size());
        ready = true;
    }
};

UploadFixture& Fixture()
{
    static UploadFixture fixture;
    return fixture;
}

void TextureUploadOurs(benchmark::State& state)
{
    UploadFixture& f = Fixture();
    if (!f.ready)
    {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
    {
        HRESULT hr = Texture_Upload(f.pixels.data(), &f.texture);
        benchmark::DoNotOptimize(hr);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.pixels.size()));
}

void TextureUploadRef(benchmark::State& state)
{
    UploadFixture& f = Fixture();
    for (auto _ : state)
    {
        std::memcpy(f.destination.data(), f.pixels.data(), f.pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.pixels.size()));
}

} // namespace

BENCHMARK(TextureUploadOurs)->Name("texture_upload/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(TextureUploadRef)->Name("texture_upload/ref_copy")->Unit(benchmark::kMicrosecond);
