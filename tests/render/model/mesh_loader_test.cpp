// The mesh loader: model jobs fixed up and built on its thread, textures read through its two slots
// from either folder, the white defaults for missing and unreadable textures, damaged images, the
// thread's shutdown, and a model request of the resource loader served end to end.
#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "gsgm_writer.h"
#include "par_writer.h"
#include "platform/async_file.h"
#include "platform/file_api.h"
#include "render/dds_image.h"
#include "render/device/texture_object.h"
#include "render/lifecycle_test_support.h"
#include "render/model/aligned_image.h"
#include "render/model/mesh_loader.h"
#include "render/model/model_table.h"
#include "render/model/render_model.h"
#include "render/resource_kinds.h"
#include "render/shader_effect.h"
#include "render/texture_table.h"
#include "resource/archive_request.h"
#include "resource/keyed_request.h"
#include "resource/model_worker.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "shader_blob_writer.h"
#include "support/temp_folder.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rendertest
{
namespace
{

void MeshLoaderQuiet(const char*) {}

// The image the job fixes up in place.
using MeshJobImage = AlignedImage;

// The one-triangle model with a material that samples the named textures.
GsgmModel MeshTexturedModel(const std::string& name, const std::vector<std::string>& textures)
{
    GsgmModel model = GsgmModel_Triangle();
    model.name = name;
    model.textureNames = textures;
    model.materials[0].textureCount = static_cast<std::uint32_t>(textures.size());
    for (std::uint32_t i = 0; i < textures.size(); ++i)
        model.materials[0].textures[i] = i;
    return model;
}

std::string MeshFileBytes(const std::vector<std::uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

class MeshLoaderTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        const std::vector<std::uint8_t> blob = ShaderBlob_NamedEffect("h_o1x", "GSP3NVTX1");
        effect = Effect_FromBlob(blob.data(), blob.size());
        ASSERT_GE(effect, 0);
        Effect_Register(effect, "h_o1x");
        previous = Diag_SetSink(&MeshLoaderQuiet);
        folder.emplace();
        tables = ModelTable_Count();
        models = RenderModel_LiveCount();
        loader = MeshLoader_Create();
        ASSERT_NE(loader, nullptr);
    }
    void TearDown() override
    {
        MeshLoader_Destroy(loader);
        EXPECT_EQ(ModelTable_Count(), tables) << "every registration is given back";
        EXPECT_EQ(RenderModel_LiveCount(), models);
        folder.reset();
        Diag_SetSink(previous);
        Effect_Release(effect);
        LifecycleTest::TearDown();
    }

    // Steps the job until it ends; INT_MIN when it has not ended after 30 seconds (a busy machine can
    // keep the file and mesh-loader threads waiting for a long while between steps).
    std::int32_t Run()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::int32_t r = MeshLoader_StepJob(loader);
            if (r < kMeshLoaderRunning)
                return r;
            Thread_Sleep(0);
        }
        return INT_MIN;
    }

    std::int32_t effect = -1;
    DiagSink previous = nullptr;
    std::optional<TempWorkFolder> folder;
    std::int32_t tables = 0;
    std::int32_t models = 0;
    MeshLoader* loader = nullptr;
};

TEST_F(MeshLoaderTest, TexturesComeFromEitherFolderAndMissingOnesTurnWhite)
{
    DdsSpec dxt;
    dxt.fourCC = D3DFMT_DXT1;
    dxt.width = dxt.height = 8;
    // Loose files of plain 2D textures: read straight into their levels once their header is cached.
    folder->Write("m/first.dds", MeshFileBytes(ArgbImage(4, 4, 0xFF00FF00u)));
    folder->Write("common/second.dds", MeshFileBytes(MakeDds(dxt)));
    const std::vector<std::uint8_t> bytes =
        GsgmWriter_Build(MeshTexturedModel("box", {"first", "second", "absent"}), {.bigEndian = true});

    struct Case
    {
        std::uint32_t flags;
        std::int32_t absent;
    };
    for (const Case& c : {Case{0, 3}, Case{kMeshJobCheckFiles, 25}})
    {
        MeshJobImage image(bytes);
        ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "m/", "common/", c.flags, 0), S_OK);
        EXPECT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "m/", nullptr, 0, 0), E_FAIL)
            << "one job at a time";
        const std::int32_t id = Run();
        ASSERT_GE(id, 0) << c.flags;
        EXPECT_EQ(loader->progress, kMeshLoaderTexturesDone | kMeshLoaderBuilt);
        MeshLoader_ResetJob(loader);
        RenderModel* model = ModelTable_GetAddRef(id);
        ASSERT_NE(model, nullptr);
        EXPECT_NE(model->built, 0);
        EXPECT_NE(model->vertexBuffers[0], nullptr) << "built for drawing, not only laid out";
        EXPECT_EQ(model->textureIds[0], Texture_FindByName(NameKey_Make("first"), 0));
        EXPECT_EQ(model->textureIds[1], Texture_FindByName(NameKey_Make("second"), 0));
        EXPECT_GT(model->textureIds[0], 25);
        EXPECT_GT(model->textureIds[1], 25);
        EXPECT_EQ(model->textureIds[2], c.absent);
        EXPECT_EQ(TextureSlot_Width(model->textureIds[1]), 8u);

        // Registered now: a second job finds it in one step and shares the slot.
        MeshJobImage again(bytes);
        ASSERT_EQ(MeshLoader_SetJob(loader, again.data, again.size, "m/", "common/", c.flags, 0), S_OK);
        EXPECT_EQ(MeshLoader_StepJob(loader), id);
        EXPECT_EQ(loader->progress, kMeshLoaderFound);
        MeshLoader_ResetJob(loader);
        EXPECT_EQ(RenderResource_ReleaseObject(model), 2);
        EXPECT_EQ(ModelTable_ReleaseIndex(id), 1);
        EXPECT_EQ(ModelTable_ReleaseIndex(id), 0);
    }
    EXPECT_EQ(MeshLoader_StepJob(loader), kMeshLoaderIdle);
}

TEST_F(MeshLoaderTest, UnreadableOrOversizedTexturesBecomeTheDefault)
{
    std::string big = MeshFileBytes(ArgbImage(4, 4, 0xFFFFFFFFu));
    big.resize(kTextureReadBufferBytes + 1, '\0');
    folder->Write("m/big.dds", big);
    folder->Write("m/junk.dds", std::string(300, 'x'));
    folder->Write("m/short.dds", "DDS ");
    MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("junk", {"big", "junk", "short"}), {}));
    ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "m/", nullptr, 0, 0), S_OK);
    const std::int32_t id = Run();
    ASSERT_GE(id, 0);
    RenderModel* model = ModelTable_GetAddRef(id);
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(model->textureIds[i], 3) << i;
    RenderResource_ReleaseObject(model);
    ModelTable_ReleaseIndex(id);
}

TEST_F(MeshLoaderTest, BadImagesFailTheJobAndLeaveNothingRegistered)
{
    std::vector<std::uint8_t> bytes = GsgmWriter_Build(MeshTexturedModel("bad", {}), {.bigEndian = true});
    {
        std::vector<std::uint8_t> wrong = bytes;
        wrong[0] = 'X';
        MeshJobImage image(wrong);
        EXPECT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "", nullptr, 0, 0), E_FAIL) << "not GSGM";
        EXPECT_EQ(MeshLoader_SetJob(loader, image.data, 100, "", nullptr, 0, 0), E_FAIL) << "shorter than a header";
    }
    {
        // The node table's offset points past the end: the fix-up refuses the image.
        std::vector<std::uint8_t> damaged = bytes;
        const std::uint32_t past = static_cast<std::uint32_t>(damaged.size() + 64);
        for (int i = 0; i < 4; ++i)
            damaged[48 + i] = static_cast<std::uint8_t>(past >> (24 - 8 * i));
        MeshJobImage image(damaged);
        ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "", nullptr, 0, 0), S_OK);
        EXPECT_EQ(Run(), -1);
    }
    {
        // Fixed up fine, but its effect exists nowhere: the build on the thread fails.
        GsgmModel model = MeshTexturedModel("noeffect", {});
        model.effectNames = {"s_missing"};
        MeshJobImage image(GsgmWriter_Build(model, {}));
        ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "", nullptr, 0, 0), S_OK);
        EXPECT_EQ(Run(), -1);
        EXPECT_EQ(ModelTable_FindIndex(NameKey_Make("noeffect"), 0), -1) << "the half-made model went";
    }
}

TEST_F(MeshLoaderTest, DestroyWaitsForTheRunningRequestAndTheThreadEnds)
{
    MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("busy", {}), {.bigEndian = true}));
    ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "", nullptr, 0, 0), S_OK);
    EXPECT_GE(MeshLoader_StepJob(loader), kMeshLoaderRunning); // the fix-up is with the thread
    MeshLoader_Destroy(loader);
    loader = MeshLoader_Create();
    ASSERT_NE(loader, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        MeshLoader* other = MeshLoader_Create();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->busy, 0) << "running and idle";
        MeshLoader_Destroy(other);
    }
}

// The resource loader's model requests, with the mesh loader as their worker and the registry's model
// objects finding the built model in the table.
class MeshLoaderRequestTest : public MeshLoaderTest
{
protected:
    // The model's first two textures loaded (not a default), then the model given back.
    static void ExpectTwoLoadedTexturesAndRelease(std::int32_t id)
    {
        RenderModel* model = ModelTable_GetAddRef(id);
        ASSERT_NE(model, nullptr);
        EXPECT_GT(model->textureIds[0], 25);
        EXPECT_GT(model->textureIds[1], 25);
        RenderResource_ReleaseObject(model);
        ModelTable_ReleaseIndex(id);
    }
    void SetUp() override
    {
        MeshLoaderTest::SetUp();
        TaskRegistry_Init();
        registry = RenderPhaseCallbacks_Create();
        ResourceServices_Set(ResourceServiceHooks{});
        MeshLoader_InstallModelWorker();
        resources = ResourceLoader_Create();
        ASSERT_NE(resources, nullptr);
        ASSERT_NE(resources->worker, nullptr);
    }
    void TearDown() override
    {
        ResourceLoader_Shutdown(resources);
        ResourceLoader_SetModelWorkerOps(nullptr);
        ModelResource_SetRenderOps(ModelResourceRenderOps{});
        RenderPhaseCallbacks_Destroy(registry);
        MeshLoaderTest::TearDown();
    }
    bool RunUntilDone(FileRequest* request)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            ResourceLoader_Update(resources, 0);
            Thread_Sleep(0);
        }
        return request->IsDone();
    }
    // Mounts "tex.par" holding a.dds, b.dds and c.dds (square images of `side` pixels in one colour);
    // null, with the failure reported, when the archive cannot be built or mounted.
    FileRequest* MountTextureArchive(std::uint32_t side, std::uint32_t argb)
    {
        std::vector<ParWriterFile> files;
        for (const char* name : {"a", "b", "c"})
            files.push_back({std::string(name) + ".dds", ArgbImage(side, side, argb)});
        std::vector<std::uint8_t> archive;
        std::string error;
        if (!ParWriter_Build(files, ParWriterOptions{}, &archive, &error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        folder->Write("tex.par", MeshFileBytes(archive));
        FileRequest* mount = ParArchive_RequestMount("tex.par", kHeapGlobal, 0, nullptr);
        if (mount != nullptr && RunUntilDone(mount) && mount->Succeeded())
            return mount;
        ADD_FAILURE() << "the texture archive was not mounted";
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        return nullptr;
    }
    // Steps the set job until its textures are read (state 6), it fails (0) or 30 seconds pass.
    void StepUntilTexturesRead()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (loader->state != 6 && loader->state != 0 && std::chrono::steady_clock::now() < deadline)
        {
            MeshLoader_StepJob(loader);
            Thread_Sleep(0);
        }
    }
    // Runs the job to its end and checks that its first `count` textures came from the files (not the
    // default set), then lets the built model go.
    void ExpectBuiltWithFileTextures(int count)
    {
        const std::int32_t id = Run();
        ASSERT_GE(id, 0);
        RenderModel* model = ModelTable_GetAddRef(id);
        ASSERT_NE(model, nullptr);
        for (int i = 0; i < count; ++i)
            EXPECT_GT(model->textureIds[i], 25) << i;
        RenderResource_ReleaseObject(model);
        ModelTable_ReleaseIndex(id);
    }
    // Mounts the files as the archive `name`.par; null, with the failure reported, when it cannot.
    FileRequest* MountArchive(const std::string& name, const std::vector<ParWriterFile>& files)
    {
        std::vector<std::uint8_t> archive;
        std::string error;
        if (!ParWriter_Build(files, ParWriterOptions{}, &archive, &error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        folder->Write(name + ".par", MeshFileBytes(archive));
        FileRequest* mount = ParArchive_RequestMount((name + ".par").c_str(), kHeapGlobal, 0, nullptr);
        if (mount != nullptr && RunUntilDone(mount) && mount->Succeeded())
            return mount;
        ADD_FAILURE() << name << " was not mounted";
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        return nullptr;
    }
    // Runs the set job to its end, noting every state its slots were left in between steps.
    std::int32_t RunNotingSlotStates(std::set<std::uint32_t>* seen)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::int32_t r = MeshLoader_StepJob(loader);
            for (const TextureLoadSlot& slot : loader->slots)
                seen->insert(slot.state);
            if (r < kMeshLoaderRunning)
                return r;
            Thread_Sleep(0);
        }
        return INT_MIN;
    }
    RenderPhaseCallbacks* registry = nullptr;
    ResourceLoader* resources = nullptr;
};

// Every byte of every level of a 2D texture slot, read through locks, rows without their padding.
std::vector<std::uint8_t> MeshTextureBytes(std::int32_t slot)
{
    const TextureObject* object = TextureSlot_Object(slot);
    auto* texture = static_cast<IDirect3DTexture9*>(object->texture);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t level = 0; level < object->levelCount; ++level)
    {
        D3DSURFACE_DESC sd{};
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(texture->GetLevelDesc(level, &sd), S_OK);
        EXPECT_EQ(texture->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), S_OK);
        const std::uint32_t rowBytes = Texture_RowBytes(object->format, sd.Width);
        for (std::uint32_t row = 0; row < Texture_RowCount(object->format, sd.Height); ++row)
        {
            const auto* p = static_cast<const std::uint8_t*>(lr.pBits) + std::size_t{row} * lr.Pitch;
            bytes.insert(bytes.end(), p, p + rowBytes);
        }
        texture->UnlockRect(level);
    }
    return bytes;
}

// Textures the mesh loader may read straight into their levels (the large one too large to be read
// inside a step), and two it may not (a swizzled normal map and sides that are not powers of two),
// each named with a prefix.
std::vector<ParWriterFile> MeshDirectTextureFiles(const std::string& prefix, bool compress)
{
    DdsSpec dxt5;
    dxt5.width = dxt5.height = 64;
    dxt5.mips = 7;
    dxt5.fourCC = D3DFMT_DXT5;
    DdsSpec argb; // its small levels' rows are narrower than the 128-byte pitch
    argb.width = 32;
    argb.height = 16;
    argb.mips = 6;
    DdsSpec normal;
    normal.width = normal.height = 8;
    normal.fourCC = D3DFMT_DXT5;
    normal.bitCount = D3DMakeFourCC('x', 'G', 'x', 'R');
    DdsSpec odd;
    odd.width = 12;
    odd.height = 4;
    DdsSpec large = dxt5;
    large.width = 1024;
    large.height = 512;
    large.mips = 11;
    return {
        {prefix + "large.dds", MakeDds(large), compress}, {prefix + "dxt5.dds", MakeDds(dxt5), compress},
        {prefix + "argb.dds", MakeDds(argb), compress},   {prefix + "normal.dds", MakeDds(normal), compress},
        {prefix + "odd.dds", MakeDds(odd), compress},
    };
}

TEST_F(MeshLoaderRequestTest, AModelRequestIsBuiltWithItsTexturesAndSharedByKey)
{
    folder->Write("chara/tex/skin.dds", MeshFileBytes(ArgbImage(4, 4, 0xFF0000FFu)));
    folder->Write("chara/pl.gmd",
                  MeshFileBytes(GsgmWriter_Build(MeshTexturedModel("pl", {"skin"}), {.bigEndian = true})));
    ModelRequest* request = ModelRequest_Create("chara/pl.gmd", "chara/tex/", nullptr, 0);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(RunUntilDone(request));
    ASSERT_TRUE(request->Succeeded());
    EXPECT_EQ(request->buffer, nullptr) << "the image went once the model was built";
    auto* model = static_cast<RenderModel*>(request->renderModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ModelTable_GetAddRef(request->modelIndex), model);
    RenderResource_ReleaseObject(model);
    EXPECT_NE(model->built, 0);
    EXPECT_EQ(model->textureIds[0], Texture_FindByName(NameKey_Make("skin"), 0));

    // A model object of the same file finds the built model at once.
    ModelResource object;
    EXPECT_EQ(ModelResource_Bind(&object, "other/pl.gmd", nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(object.model, model);
    EXPECT_EQ(model->refCount, 3) << "the request's index and model, and the object";
    object.FreeContent(true);
    ResourceLoader_Release(request);
}

TEST_F(MeshLoaderRequestTest, TexturesAreReadInDeviceThenFileOrder)
{
    folder->Write("common/loose.dds", MeshFileBytes(ArgbImage(4, 4, 0xFF445566u)));
    FileRequest* mount = MountTextureArchive(4, 0xFF112233u);
    ASSERT_NE(mount, nullptr);

    MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("ordered", {"loose", "c", "a", "b"}), {}));
    ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "tex/", "common/", 0, 0), S_OK);
    StepUntilTexturesRead();
    ASSERT_EQ(loader->state, 6u);
    // The archive's members by their place in it, then the loose file.
    const std::uint16_t expected[] = {2, 3, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loader->order[i], expected[i]) << i;
    ExpectBuiltWithFileTextures(4);
    ResourceLoader_Release(mount);
}

TEST_F(MeshLoaderRequestTest, ReadsOfArchiveTexturesStartInThePassThatGivesThemASlot)
{
    // A member of a mounted archive opens at once, so the pass that hands a slot its texture also
    // starts the read: the file-access thread gets it without waiting for another pass.
    FileRequest* mount = MountTextureArchive(64, 0xFF102030u);
    ASSERT_NE(mount, nullptr);

    MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("eager", {"a", "b", "c"}), {}));
    ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "tex/", "", 0, 0), S_OK);
    StepUntilTexturesRead();
    ASSERT_EQ(loader->state, 6u);
    EXPECT_GE(MeshLoader_StepJob(loader), kMeshLoaderRunning);
    for (const TextureLoadSlot& slot : loader->slots)
        EXPECT_NE(slot.state, 1u) << "no slot holds an open file without its read";
    EXPECT_GE(loader->nextTexture, 2u);
    ExpectBuiltWithFileTextures(3);
    ResourceLoader_Release(mount);
}

TEST_F(MeshLoaderRequestTest, StoredArchiveTexturesAreReadStraightIntoTheirLevelsWithTheSameBytes)
{
    // The same files stored as they are (read straight into the textures' levels: inside the step
    // when small and at hand, else by the file-access thread in slot state 9) and compressed (read
    // into the buffer and filled on the thread, as before).
    FileRequest* plain = MountArchive("plain", MeshDirectTextureFiles("p_", false));
    FileRequest* packed = MountArchive("packed", MeshDirectTextureFiles("c_", true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(packed, nullptr);
    const std::vector<std::string> kinds = {"large", "dxt5", "argb", "normal", "odd"};
    std::vector<std::int32_t> ids[2];
    std::int32_t models[2] = {-1, -1}; // kept until the textures are compared
    for (int archive = 0; archive < 2; ++archive)
    {
        const std::string prefix = archive == 0 ? "p_" : "c_";
        std::vector<std::string> names;
        for (const std::string& kind : kinds)
            names.push_back(prefix + kind);
        MeshJobImage image(GsgmWriter_Build(MeshTexturedModel(prefix + "model", names), {}));
        ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, archive == 0 ? "plain/" : "packed/", "", 0, 0),
                  S_OK);
        std::set<std::uint32_t> seen;
        const std::uint32_t readsAtOnce = loader->readsAtOnce;
        const std::int32_t id = RunNotingSlotStates(&seen);
        ASSERT_GE(id, 0);
        EXPECT_EQ(seen.count(9), archive == 0 ? 1u : 0u) << prefix << ": the large texture";
        // The archive file was just written: its small stored textures are at hand where the file system
        // can say so without waiting, and the first slot reads them inside its step.
        const FileHandle probe = File_Open("plain/p_dxt5.dds");
        std::uint8_t head[16];
        const bool atHand = File_ReadAtHand(probe, 0, head, sizeof head) == 16;
        FileDevice_Close(probe);
        if (archive == 0 && atHand)
        {
            EXPECT_GE(loader->readsAtOnce - readsAtOnce, 1u);
        }
        else
        {
            EXPECT_EQ(loader->readsAtOnce, readsAtOnce) << prefix;
        }
        EXPECT_TRUE(seen.count(7) != 0 || seen.count(6) != 0) << "the swizzled map and the odd sides take the thread";
        RenderModel* model = ModelTable_GetAddRef(id);
        ASSERT_NE(model, nullptr);
        for (std::size_t i = 0; i < kinds.size(); ++i)
        {
            EXPECT_GT(model->textureIds[i], 25) << prefix << kinds[i];
            EXPECT_EQ(model->textureIds[i], Texture_FindByName(NameKey_Make(names[i].c_str()), 0));
            ids[archive].push_back(model->textureIds[i]);
        }
        RenderResource_ReleaseObject(model);
        models[archive] = id;
    }
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        SCOPED_TRACE(kinds[i]);
        EXPECT_EQ(TextureSlot_Width(ids[0][i]), TextureSlot_Width(ids[1][i]));
        const std::vector<std::uint8_t> direct = MeshTextureBytes(ids[0][i]);
        EXPECT_FALSE(direct.empty());
        EXPECT_TRUE(direct == MeshTextureBytes(ids[1][i]));
    }
    ModelTable_ReleaseIndex(models[0]);
    ModelTable_ReleaseIndex(models[1]);
    ResourceLoader_Release(plain);
    ResourceLoader_Release(packed);
}

TEST_F(MeshLoaderRequestTest, AJobResetWhileATextureIsReadIntoItsLevelsLetsTheTextureGo)
{
    FileRequest* plain = MountArchive("plain", MeshDirectTextureFiles("r_", false));
    ASSERT_NE(plain, nullptr);
    const std::vector<std::string> names = {"r_dxt5", "r_large"};
    for (int round = 0; round < 2; ++round)
    {
        MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("reset_model", names), {}));
        ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "plain/", "", 0, 0), S_OK);
        if (round == 0)
        {
            // Stopped as soon as a slot waits for its read: a slot stays in state 9 at least until the
            // step after the one that started the read.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool reading = false;
            while (!reading && loader->state != 0 && std::chrono::steady_clock::now() < deadline)
            {
                const std::int32_t r = MeshLoader_StepJob(loader);
                reading = loader->slots[0].state == 9 || loader->slots[1].state == 9;
                if (r < kMeshLoaderRunning && r >= 0)
                {
                    ModelTable_ReleaseIndex(r);
                    break;
                }
            }
            EXPECT_TRUE(reading);
            MeshLoader_ResetJob(loader);
            for (const TextureLoadSlot& slot : loader->slots)
            {
                EXPECT_EQ(slot.state, 0u);
                EXPECT_EQ(slot.levels.lockedLevels, 0u);
            }
            for (const std::string& name : names)
            {
                if (reading)
                {
                    EXPECT_EQ(Texture_FindByName(NameKey_Make(name.c_str()), 0), -1) << name << " went with the job";
                }
            }
            continue;
        }
        // The same textures load in full afterwards: nothing was left locked or registered.
        const std::int32_t id = Run();
        ASSERT_GE(id, 0);
        ExpectTwoLoadedTexturesAndRelease(id);
    }
    ResourceLoader_Release(plain);
}

// Holds the thread of the mounted archives' queue inside a read's callback until opened. The gate
// outlives the callback: opening it waits until the callback has left (a read's wait can end before
// its callback returns), and a test that ends early opens it on the way out.
struct MeshQueueGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    bool left = false;

    ~MeshQueueGate() { Open(); }

    static void Hold(FileHandle, std::uint32_t, void* context)
    {
        auto* gate = static_cast<MeshQueueGate*>(context);
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [gate] { return gate->open; });
        gate->left = true;
        gate->changed.notify_all();
    }
    void Open()
    {
        std::unique_lock<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
        changed.wait(lock, [this] { return left || !entered; });
    }
};

TEST_F(MeshLoaderRequestTest, ReadsTheFileThreadHasNotBegunAreTakenBackAndReadInTheStep)
{
    // The file-access thread of mounted archives is held up: the second slot's reads wait in its
    // queue, and the next step of the slot takes each back and reads it itself.
    FileRequest* plain = MountArchive("plain", MeshDirectTextureFiles("t_", false));
    ASSERT_NE(plain, nullptr);
    const FileHandle probe = File_Open("plain/t_odd.dds");
    std::uint8_t head[16];
    if (File_ReadAtHand(probe, 0, head, sizeof head) != 16)
    {
        FileDevice_Close(probe);
        ResourceLoader_Release(plain);
        GTEST_SKIP() << "the file system cannot tell what it has cached";
    }
    MeshQueueGate gate;
    std::uint8_t sink[16];
    ASSERT_EQ(File_ReadAsyncSimple(probe, sizeof sink, 0, sink, &MeshQueueGate::Hold, &gate), S_OK);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    MeshJobImage image(GsgmWriter_Build(MeshTexturedModel("taken_back", {"t_dxt5", "t_argb"}), {}));
    ASSERT_EQ(MeshLoader_SetJob(loader, image.data, image.size, "plain/", "", 0, 0), S_OK);
    const std::uint32_t readsAtOnce = loader->readsAtOnce;
    const std::int32_t id = Run(); // ends while the thread is still held
    gate.Open();
    File_Wait(probe);
    FileDevice_Close(probe);
    ASSERT_GE(id, 0);
    EXPECT_EQ(loader->readsAtOnce - readsAtOnce, 2u) << "both read in the loader's steps";
    ExpectTwoLoadedTexturesAndRelease(id);
    ResourceLoader_Release(plain);
}

TEST_F(MeshLoaderRequestTest, AModelThatCannotBeBuiltFailsItsRequest)
{
    folder->Write("chara/bad.gmd", std::string(400, 'z'));
    GsgmModel model = MeshTexturedModel("noeff", {});
    model.effectNames = {"s_none"};
    folder->Write("chara/noeff.gmd", MeshFileBytes(GsgmWriter_Build(model, {})));
    for (const char* path : {"chara/bad.gmd", "chara/noeff.gmd"})
    {
        ModelRequest* request = ModelRequest_Create(path, nullptr, nullptr, 0);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(RunUntilDone(request)) << path;
        EXPECT_EQ(request->Flags() & kRequestDoneMask, kRequestFailed) << path;
        EXPECT_EQ(request->renderModel, nullptr);
        ResourceLoader_Release(request);
    }
}

} // namespace
} // namespace rendertest
