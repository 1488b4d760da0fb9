// sllz_decode: whole-block SLLZ decoding on the same 256 KB blocks of text, binary and already-
// compressed data against LZ4 (sllz_decode_vs_lz4: the peer of the same kind, byte-aligned LZ77
// without entropy coding; goal at most 1.0 on text and binary, 2.0 on already-compressed data) and,
// for information, zlib's inflate (sllz_decode_vs_zlib: Huffman decoding and a checksum on top).
// Every side's output is compared with the input.
#include "bench_corpus.h"
#include "platform/sllz.h"
#include "sllz_encoder.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

struct Corpus
{
    const char* name;
    std::vector<std::uint8_t> raw;
};

const std::vector<Corpus>& Corpora()
{
    static const std::vector<Corpus> corpora = {
        {"text", fsbench::Text(fsbench::kBlockSize, 1)},
        {"binary", fsbench::Binary(fsbench::kBlockSize, 2)},
        {"compressed", fsbench::Compressed(fsbench::kBlockSize, 3)},
    };
    return corpora;
}

void Finish(benchmark::State& state, const std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& raw)
{
    if (out != raw)
        state.SkipWithError("decoded data differs from the input");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(raw.size()));
}

void Ours(benchmark::State& state, const Corpus* c)
{
    const std::vector<std::uint8_t> block = SllzEncoder_Encode(c->raw.data(), c->raw.size(), false);
    std::vector<std::uint8_t> out(c->raw.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Sllz_DecodeBlock(block.data(), block.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    Finish(state, out, c->raw);
}

void Zlib(benchmark::State& state, const Corpus* c)
{
    uLongf packedSize = compressBound(static_cast<uLong>(c->raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, c->raw.data(), static_cast<uLong>(c->raw.size()), Z_DEFAULT_COMPRESSION);
    std::vector<std::uint8_t> out(c->raw.size());
    for (auto _ : state)
    {
        uLongf outSize = static_cast<uLongf>(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
        benchmark::ClobberMemory();
    }
    Finish(state, out, c->raw);
}

void Lz4(benchmark::State& state, const Corpus* c)
{
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(c->raw.size()))));
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(c->raw.data()), packed.data(),
                                                static_cast<int>(c->raw.size()), static_cast<int>(packed.size()));
    std::vector<std::uint8_t> out(c->raw.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), reinterpret_cast<char*>(out.data()), packedSize,
                                                     static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    }
    Finish(state, out, c->raw);
}

const bool kRegistered = []
{
    for (const Corpus& c : Corpora())
    {
        const std::string suffix = std::string("/") + c.name;
        benchmark::RegisterBenchmark(("sllz_decode/ours" + suffix).c_str(), Ours, &c);
        benchmark::RegisterBenchmark(("sllz_decode/ref_lz4" + suffix).c_str(), Lz4, &c);
        benchmark::RegisterBenchmark(("sllz_decode/ref_zlib" + suffix).c_str(), Zlib, &c);
    }
    return true;
}();

} // namespace
