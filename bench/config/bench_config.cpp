// The configuration library's hot paths.
//   icon_pack: packing an icon six bits to a character and unpacking it again, against OpenSSL's
//              base64 block encoder and decoder (EVP_EncodeBlock / EVP_DecodeBlock) on the same
//              bytes; each side's round trip must give the bytes back.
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
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace
{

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

// OpenSSL's base64 block codec: the same six bits to a character, into a text sized once and back
// into a buffer sized once (the decoder also writes the bytes of the padding, hence the slack).
void IconPackRef(benchmark::State& state)
{
    auto bytes = IconBytes(static_cast<std::size_t>(state.range(0)));
    const int size = static_cast<int>(bytes.size());
    std::vector<std::uint8_t> back(bytes.size() + 2);
    for (auto _ : state)
    {
        std::string text(static_cast<std::size_t>((size + 2) / 3 * 4), '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), size);
        const int decoded = EVP_DecodeBlock(back.data(), reinterpret_cast<const unsigned char*>(text.data()), length);
        benchmark::DoNotOptimize(decoded);
        benchmark::DoNotOptimize(back.data());
    }
    back.resize(bytes.size());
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
        keys->controllers.pads[n].productGuid =
            GUID{0x00060079u + static_cast<std::uint32_t>(n), 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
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

} // namespace
