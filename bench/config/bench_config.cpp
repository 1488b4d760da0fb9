// The configuration library's hot paths.
//   icon_pack: packing an icon six bits to a character and unpacking it again, against a plain
//              base64 encoder and decoder written here, on the same bytes.
//   user_config_load_save/figure: writing and reading back a user configuration with 32 pads
//              (the launcher's save and the game's start-up read), in a temporary folder.
#include "config/icon_writer.h"
#include "config/shared/icon_config.h"
#include "config/shared/key_config.h"
#include "config/shared/user_config.h"
#include "config/user_config_writer.h"
#include "support/work_folder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> IconBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 0x12345678;
    for (auto& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// A straightforward base64 codec, the usual table-driven form.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    if (i < size)
    {
        std::uint32_t v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[v >> 12 & 63];
        out += i + 1 < size ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::vector<std::uint8_t>& out)
{
    static const auto table = [] {
        std::vector<int> t(256, -1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlphabet[i])] = i;
        return t;
    }();
    out.clear();
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        int v = table[static_cast<unsigned char>(c)];
        if (v < 0)
            return false;
        accumulator = accumulator << 6 | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
        }
    }
    return true;
}

void IconPackOurs(benchmark::State& state)
{
    auto bytes = IconBytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> back(bytes.size());
    for (auto _ : state)
    {
        std::string text = IconCfg_PackText(bytes.data(), bytes.size());
        bool ok = IconCfg_UnpackText(text.data(), text.size(), back.data(), back.size());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(back.data());
    }
    if (back != bytes)
        state.SkipWithError("round trip failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void IconPackRef(benchmark::State& state)
{
    auto bytes = IconBytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> back;
    back.reserve(bytes.size());
    for (auto _ : state)
    {
        std::string text = Base64Encode(bytes.data(), bytes.size());
        bool ok = Base64Decode(text, back);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(back.data());
    }
    if (back != bytes)
        state.SkipWithError("round trip failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// 8320 bytes: the largest icon (64 x 32); 2064: the most common one.
BENCHMARK(IconPackOurs)->Name("icon_pack/ours")->Arg(2064)->Arg(8320);
BENCHMARK(IconPackRef)->Name("icon_pack/ref")->Arg(2064)->Arg(8320);

// Which half of the round trip to time: 0 both, 1 the save, 2 the load.
void UserConfigRoundTrip(benchmark::State& state)
{
    const auto part = state.range(0);
    BenchWorkFolder folder("config");
    if (!folder.Ready())
    {
        state.SkipWithError("no work folder");
        return;
    }
    std::filesystem::create_directories("savedata");

    KeyConfig* keys = KeyConfig_Get();
    for (int a = 0; a < kActionCount; ++a)
    {
        keys->keyboard.keyId[a] = 16 + a;
        keys->keyboard.mouseId[a] = -1;
    }
    keys->controllers.padCount = kMaxPads;
    for (int n = 0; n < kMaxPads; ++n)
    {
        keys->controllers.pads[n].productGuid = GUID{0x00060079u + static_cast<std::uint32_t>(n), 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
        for (int a = 0; a < kActionCount; ++a)
            keys->controllers.pads[n].actions[a] = PadActionInput{5, a};
    }
    UserConfig config;
    UserConfig_Construct(&config);
    std::strcpy(config.adapterDescription, "Halvane Software Adapter");
    UserConfig_Save(config);
    for (auto _ : state)
    {
        if (part != 2)
            UserConfig_Save(config);
        if (part == 1)
            continue;
        UserConfig loaded;
        UserConfig_Construct(&loaded);
        std::uint8_t read = 0;
        UserConfig_Load(&read, &loaded);
        if (read != 1)
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(loaded);
    }
}

BENCHMARK(UserConfigRoundTrip)->Name("user_config_load_save/figure")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(UserConfigRoundTrip)->Name("user_config_save/figure")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(UserConfigRoundTrip)->Name("user_config_load/figure")->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
