// gsgm_fixup_vs_copy: the fix-up of a big-endian model of about 8 MiB (two vertex streams of 32 and 24
// bytes per vertex, 600,000 indices, 256 nodes, 64 materials) against memcpy of its bytes, the physical
// limit of a pass over the image. Each fix-up runs on a fresh copy, restored outside the timing.
#include "gsgm_writer.h"
#include "render/model/gsgm.h"
#include "render/vertex_format.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <new>
#include <vector>

namespace
{

const std::vector<std::uint8_t>& LargeModel()
{
    static const std::vector<std::uint8_t> image = []
    {
        GsgmModel model = GsgmModel_Triangle();
        model.nodes.assign(256, model.nodes[0]);
        model.materials.assign(64, model.materials[0]);
        model.indices.resize(600000);
        for (std::size_t i = 0; i < model.indices.size(); ++i)
            model.indices[i] = static_cast<std::uint16_t>(i % 60000);
        const char* layouts[2] = {"GSP3NVTX1", "GSP4hNsDVTX2"};
        const std::uint32_t counts[2] = {160000, 70000};
        model.streams.clear();
        for (int s = 0; s < 2; ++s)
        {
            GsgmWriterStream stream;
            VertexFormat_ParseName(layouts[s], &stream.code, 1);
            stream.vertexCount = counts[s];
            stream.vertices.resize(std::size_t{counts[s]} * VertexFormat_Stride(stream.code));
            for (std::size_t i = 0; i < stream.vertices.size(); ++i)
                stream.vertices[i] = static_cast<std::uint8_t>(i * 13);
            model.streams.push_back(std::move(stream));
        }
        return GsgmWriter_Build(model, {.bigEndian = true, .version = 0x30000});
    }();
    return image;
}

struct AlignedCopy
{
    explicit AlignedCopy(std::size_t n)
        : bytes(static_cast<std::uint8_t*>(::operator new[](n, std::align_val_t{64}))), size(n)
    {
    }
    ~AlignedCopy() { ::operator delete[](bytes, std::align_val_t{64}); }
    AlignedCopy(const AlignedCopy&) = delete;
    AlignedCopy& operator=(const AlignedCopy&) = delete;
    std::uint8_t* bytes;
    std::size_t size;
};

void BM_FixupOurs(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = LargeModel();
    AlignedCopy image(file.size());
    std::memcpy(image.bytes, file.data(), file.size());
    if (Gsgm_Fixup(image.bytes, static_cast<std::uint32_t>(file.size())) != 0)
    {
        state.SkipWithError("the model does not fix up");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(image.bytes, file.data(), file.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(Gsgm_Fixup(image.bytes, static_cast<std::uint32_t>(file.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_FixupCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = LargeModel();
    AlignedCopy image(file.size());
    for (auto _ : state)
    {
        std::memcpy(image.bytes, file.data(), file.size());
        benchmark::DoNotOptimize(image.bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

BENCHMARK(BM_FixupOurs)->Name("gsgm_fixup_vs_copy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixupCopy)->Name("gsgm_fixup_vs_copy/ref")->Unit(benchmark::kMicrosecond);

} // namespace
