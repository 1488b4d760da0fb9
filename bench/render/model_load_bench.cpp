// model_load_vs_read: a model with 32 textures (512 x 512 DXT5 with their mip chains, 11 MB in all)
// in one archive, from the model request to the ready render model: the image read, fixed up and
// built on the mesh loader thread, every texture read in file order, parsed and created on the device
// (the software device, which keeps real texture memory). The reference is one sequential read() of
// the archive file from the page cache, the physical limit of bringing the same bytes in. Each run
// releases the request, so the model and its textures are freed and read again in the next.
#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "gsgm_writer.h"
#include "host/d3d9/d3d9.h"
#include "par_writer.h"
#include "platform/file_api.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/model/mesh_loader.h"
#include "render/model/model_table.h"
#include "render/model/render_model.h"
#include "render/shader_effect.h"
#include "resource/archive_request.h"
#include "resource/keyed_request.h"
#include "resource/resource_loader.h"
#include "shader_blob_writer.h"
#include "support/loader_request.h"
#include "support/sequential_read.h"
#include "support/work_folder.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int kTextures = 32;
constexpr std::uint32_t kSide = 512;

void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value)
{
    std::memcpy(v.data() + at, &value, 4);
}

// A DXT5 file with its whole mip chain, the blocks filled from `seed`.
std::vector<std::uint8_t> Dxt5File(std::uint32_t side, std::uint32_t seed)
{
    std::uint32_t levels = 0;
    std::size_t bytes = 0;
    for (std::uint32_t s = side; s >= 1; s /= 2, ++levels)
        bytes += std::size_t{std::max(1u, s / 4)} * std::max(1u, s / 4) * 16;
    std::vector<std::uint8_t> v(128 + bytes);
    std::memcpy(v.data(), "DDS ", 4);
    Put32(v, 4, 124);
    Put32(v, 8, 0x000A1007);
    Put32(v, 12, side);
    Put32(v, 16, side);
    Put32(v, 20, std::max(1u, side / 4) * std::max(1u, side / 4) * 16);
    Put32(v, 28, levels);
    Put32(v, 76, 32);
    Put32(v, 80, 0x4);
    std::memcpy(v.data() + 84, "DXT5", 4);
    Put32(v, 108, 0x401008);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 128; i < v.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}

struct Fixture
{
    BenchWorkFolder folder{"model_load"};
    ResourceLoader* loader = nullptr;
    RenderPhaseCallbacks* callbacks = nullptr;
    FileRequest* mount = nullptr;
    std::int32_t effect = -1;
    bool ready = false;

    Fixture()
    {
        if (!folder.Ready() || (!Mem_HeapsReady() && FAILED(Mem_InitHeaps())))
            return;
        GsgmModel model = GsgmModel_Triangle();
        model.name = "pl";
        model.textureNames.clear();
        std::vector<ParWriterFile> files;
        for (int i = 0; i < kTextures; ++i)
        {
            const std::string name = "skin" + std::to_string(i);
            model.textureNames.push_back(name);
            files.push_back({"pl/" + name + ".dds", Dxt5File(kSide, static_cast<std::uint32_t>(i))});
        }
        model.materials.assign(4, model.materials[0]);
        for (std::uint32_t m = 0; m < 4; ++m)
        {
            model.materials[m].groupCount = m == 0 ? 1 : 0;
            model.materials[m].textureCount = 8;
            for (std::uint32_t t = 0; t < 8; ++t)
                model.materials[m].textures[t] = m * 8 + t;
        }
        files.push_back({"pl/pl.gmd", GsgmWriter_Build(model, {.bigEndian = true})});
        std::vector<std::uint8_t> image;
        std::string error;
        if (!ParWriter_Build(files, ParWriterOptions{}, &image, &error))
            return;
        std::ofstream("model.par", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

        D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
        D3D9Host_SetAdapters({adapter});
        Device_ConfigureAdapter(adapter.identifier.DeviceName, adapter.identifier.Description);
        const DeviceCreateParams params = Device_OffscreenParams(640, 480);
        if (FAILED(Device_Create(&params)))
            return;
        // Threaded, as the program runs: the device textures are filled on the mesh loader thread.
        GraphicsLock_Init(true);
        const std::vector<std::uint8_t> blob = ShaderBlob_NamedEffect("h_o1x", "GSP3NVTX1");
        effect = Effect_FromBlob(blob.data(), blob.size());
        if (effect < 0 || !Effect_Register(effect, "h_o1x") || FAILED(FileSystem_Init()))
            return;
        TaskRegistry_Init();
        callbacks = RenderPhaseCallbacks_Create();
        MeshLoader_InstallModelWorker();
        loader = ResourceLoader_Create();
        if (loader == nullptr || loader->worker == nullptr)
            return;
        mount = ParArchive_RequestMount("model.par", kHeapGlobal, 0, nullptr);
        ready = Bench_FinishRequest(loader, mount);
    }

    ~Fixture()
    {
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        ResourceLoader_Shutdown(loader);
        RenderPhaseCallbacks_Destroy(callbacks);
        if (FileSystem_Started())
            FileSystem_Shutdown();
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ready)
    {
        state.SkipWithError("fixture not ready");
        return;
    }
    for (auto _ : state)
    {
        ModelRequest* request = ModelRequest_Create("model/pl/pl.gmd", "model/pl/", nullptr, 0);
        while (!request->IsDone())
            ResourceLoader_Update(f.loader, 0);
        const auto* model = static_cast<const RenderModel*>(request->renderModel);
        if (model == nullptr || model->textureIds[kTextures - 1] == 3)
        {
            state.SkipWithError("the model or its textures did not load");
            ResourceLoader_Release(request);
            return;
        }
        benchmark::DoNotOptimize(model->textureIds[0]);
        ResourceLoader_Release(request);
    }
}

void Sequential(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ready)
    {
        state.SkipWithError("fixture not ready");
        return;
    }
    const std::filesystem::path path = f.folder.Root() / "model.par";
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::filesystem::file_size(path)));
    for (auto _ : state)
    {
        const std::size_t done = Bench_ReadWholeFile(path.c_str(), buffer);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Ours)->Name("model_load/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sequential)->Name("model_load/ref_read")->Unit(benchmark::kMillisecond)->UseRealTime();
