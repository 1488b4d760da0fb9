// Archive mounts through the loader, their lifetime rules, and the archive kinds with parses of
// their own (texture lists, particle shaders, stage zones).
#include "loader_test_support.h"
#include "platform/device_table.h"
#include "platform/par_archive.h"
#include "resource/archive_kinds.h"
#include "resource/request_pipeline.h"
#include "resource/texture_list_archive.h"

#include <string>

using namespace rtest;

namespace
{

std::vector<ParWriterFile> Members(int count, std::size_t size = 100)
{
    std::vector<ParWriterFile> files;
    for (int i = 0; i < count; ++i)
        files.push_back({"m" + std::to_string(100 + i) + ".bin", Pattern(size, static_cast<std::uint32_t>(i)), false});
    return files;
}

std::uint32_t DirectoryBytes(int directories, int files)
{
    return 32u + 96u * static_cast<std::uint32_t>(directories + files);
}

TEST(ArchiveRequestNames, TheMountNameIsThePathUpToItsLastDotUnlessGiven)
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    struct Case
    {
        const char* path;
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"db.par", nullptr, "db"},
        {"shader/sh_ptc_all_w32.par", nullptr, "shader/sh_ptc_all_w32"},
        {"sound/se_en.par", "sound/se", "sound/se"},
        {"noextension", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        auto* r = Request_New<ParArchiveRequest>(kHeapGlobal, c.path, 0u, c.given);
        EXPECT_STREQ(r->mountName, c.expected) << c.path;
        r->Destroy(1);
    }
}

class ArchiveMountTest : public LoaderTest
{
};

TEST_F(ArchiveMountTest, DbParIsMountedWholeUnderDbAndAnsweredThroughItsDevice)
{
    const std::vector<std::uint8_t> packed(2000, 'a');
    WriteFile("db.par", Archive({{"chara.bin", Pattern(3000, 7), false}, {"sub/x.bin", packed, true}}, true));
    FileRequest* db = ParArchive_RequestMountDevice("db.par", kHeapGlobal, 0);
    ASSERT_TRUE(RunUntilDone(db));
    ASSERT_TRUE(db->Succeeded());
    auto* archive = db->AsArchive();
    ASSERT_NE(archive->deviceInterface, nullptr);
    EXPECT_EQ(db->fileHandle, -1); // read whole and closed
    const std::int32_t index = ArchiveRequest_FindFile(archive, "DB/chara.bin");
    ASSERT_GE(index, 0);
    EXPECT_EQ(archive->deviceInterface->FileSize(index), 3000u);
    EXPECT_EQ(ArchiveRequest_FindFile(archive, "other/chara.bin"), -1);
    EXPECT_EQ(ArchiveRequest_FindFile(archive, "db/none.bin"), -1);

    ProbeLog log;
    ProbeRequest* member = Probe("db/sub/x.bin", &log);
    ASSERT_TRUE(RunUntilDone(member));
    EXPECT_NE(member->Flags() & kRequestInArchivePacked, 0u);
    EXPECT_EQ(member->seen, packed);
    ResourceLoader_Release(member);
    ResourceLoader_Release(db);
    EXPECT_EQ(File_Exists("db/chara.bin"), 0);
}

TEST_F(ArchiveMountTest, ADirectoryMountReadsTheHeadThenExactlyTheDirectory)
{
    struct Case
    {
        int members;
        std::uint32_t createFlags;
    };
    for (const Case c : {Case{40, 0u}, Case{3, 0u}, Case{40, kCreateMountKeepsFileOpen}})
    {
        WriteFile("pack.par", Archive(Members(c.members)));
        const std::uint32_t directory = DirectoryBytes(1, c.members);
        WatchingOsBackend watching(FileBackend_Os());
        FileBackend_SetOs(&watching);
        FileRequest* mount = ParArchive_RequestMount("pack.par", kHeapGlobal, c.createFlags, nullptr);
        ASSERT_TRUE(RunUntilDone(mount));
        FileBackend_SetOs(nullptr);
        ASSERT_TRUE(mount->Succeeded()) << c.members;
        const std::vector<std::uint32_t> reads = watching.Reads();
        if (directory > 2048)
        {
            EXPECT_EQ(reads, (std::vector<std::uint32_t>{2048, directory - 2048})) << c.members;
        }
        else
        {
            EXPECT_EQ(reads, (std::vector<std::uint32_t>{2048})) << c.members;
        }
        EXPECT_NE(mount->fileHandle, -1); // the device reads through it
        if ((c.createFlags & kCreateMountKeepsFileOpen) != 0)
        {
            EXPECT_LT(mount->imageBytes, directory);
        }
        else
        {
            EXPECT_EQ(mount->imageBytes, directory);
        }
        ProbeLog log;
        ProbeRequest* member = Probe("pack/m101.bin", &log);
        ASSERT_TRUE(RunUntilDone(member));
        EXPECT_EQ(member->seen, Pattern(100, 1));
        ResourceLoader_Release(member);
        ResourceLoader_Release(mount);
        EXPECT_EQ(File_Exists("pack/m101.bin"), 0);
    }
}

TEST_F(ArchiveMountTest, BadArchivesFailTheirMount)
{
    std::vector<std::uint8_t> notPar = Archive(Members(2));
    notPar[0] = 'X';
    std::vector<std::uint8_t> truncated = Archive(Members(40));
    truncated.resize(2048); // the directory runs past the file
    std::vector<std::uint8_t> tiny = {'P', 'A', 'R', 'C'};
    struct Case
    {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
    };
    for (const Case c : {Case{"notpar", &notPar}, Case{"truncated", &truncated}, Case{"tiny", &tiny}})
    {
        const std::string path = std::string(c.name) + ".par";
        WriteFile(path, *c.bytes);
        for (bool whole : {false, true})
        {
            FileRequest* mount = whole ? ParArchive_RequestMountDevice(path.c_str(), kHeapGlobal, 0)
                                       : ParArchive_RequestMount(path.c_str(), kHeapGlobal, 0, nullptr);
            ASSERT_TRUE(RunUntilDone(mount));
            EXPECT_EQ(mount->Flags() & kRequestDoneMask, kRequestFailed) << c.name << " whole " << whole;
            EXPECT_EQ(mount->mountedDevice, -1);
            EXPECT_EQ(mount->buffer, nullptr);
            ResourceLoader_Release(mount);
        }
    }
}

TEST_F(ArchiveMountTest, AReleasedMountWaitsWhileARequestUnderItsNameIsPending)
{
    FileRequest* mount = MountArchive("pack.par", Members(2));
    ProbeLog log;
    ProbeRequest* member = Probe("pack/m100.bin", &log);
    ResourceLoader_Release(mount);
    EXPECT_EQ(mount->listIndex, kLoaderDestroyLater);
    EXPECT_EQ(File_Exists("pack/m100.bin"), 1);
    ASSERT_TRUE(RunUntilDone(member));
    EXPECT_TRUE(member->Succeeded());
    ResourceLoader_Release(member);
    ResourceLoader_Update(loader_, 0);
    EXPECT_EQ(loader_->lists[kLoaderDestroyLater].count, 0u);
    EXPECT_EQ(File_Exists("pack/m100.bin"), 0);
}

TEST_F(ArchiveMountTest, AReleasedMountGoesAtOnceWhenANewMountOfTheSameNameIsPending)
{
    FileRequest* mount = MountArchive("pack.par", Members(2));
    WriteFile("pack2.par", Archive(Members(3)));
    FileRequest* replacement = ParArchive_RequestMount("pack2.par", kHeapGlobal, 0, "pack");
    ProbeLog log;
    ProbeRequest* member = Probe("pack/m102.bin", &log);
    ResourceLoader_Release(mount); // gone at once: the archive is being replaced
    EXPECT_EQ(loader_->lists[kLoaderDestroyLater].count, 0u);
    ASSERT_TRUE(RunUntilDone(member));
    EXPECT_TRUE(member->Succeeded()); // m102 exists only in the replacement
    ResourceLoader_Release(member);
    ResourceLoader_Release(replacement);
}

TEST_F(ArchiveMountTest, AnArchiveInsideAnArchiveKeepsTheOuterOneMounted)
{
    const std::vector<std::uint8_t> inner = Archive(Members(2));
    FileRequest* outer = MountArchive("outer.par", {{"inner.par", inner, false}});
    FileRequest* nested = ParArchive_RequestMount("outer/inner.par", kHeapGlobal, 0, nullptr);
    ASSERT_TRUE(RunUntilDone(nested));
    ASSERT_TRUE(nested->Succeeded());
    EXPECT_EQ(nested->parentArchive, outer);
    ResourceLoader_Release(outer);
    EXPECT_EQ(File_Exists("outer/inner/m100.bin"), 1);
    ProbeLog log;
    ProbeRequest* member = Probe("outer/inner/m101.bin", &log);
    ASSERT_TRUE(RunUntilDone(member));
    EXPECT_EQ(member->seen, Pattern(100, 1));
    ResourceLoader_Release(member);
    ResourceLoader_Release(nested);
    RunUntil([&] { return loader_->lists[kLoaderDestroyLater].count == 0; }, 10);
    EXPECT_EQ(File_Exists("outer/inner.par"), 0);
    EXPECT_EQ(loader_->lists[kLoaderMounted].count, 0u);
}

// ---- Texture-list archives -------------------------------------------------------------------------------

struct TextureSetCalls
{
    std::vector<std::pair<std::int32_t, std::string>> loads;
    bool usable = true;
};
TextureSetCalls g_sets;

bool SetUsable(std::int32_t)
{
    return g_sets.usable;
}
void SetLoad(std::int32_t, std::int32_t index, const char* path)
{
    g_sets.loads.emplace_back(index, path);
}

std::vector<std::uint8_t> Text(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class TextureListTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        g_sets = TextureSetCalls{};
        ResourceServiceHooks hooks;
        hooks.uiTextureSetUsable = &SetUsable;
        hooks.uiTextureSetLoadTexture = &SetLoad;
        ResourceServices_Set(hooks);
    }

    FileRequest* Load(const std::vector<ParWriterFile>& files)
    {
        WriteFile("ui/menu_tex.par", Archive(files));
        TextureListArchiveRequest* r = TextureListArchive_Request("ui/menu_tex.par", 3);
        EXPECT_TRUE(RunUntilDone(r));
        return r;
    }
};

TEST_F(TextureListTest, TexturesGoToTheirSetUnderTheirListNumbers)
{
    FileRequest* r = Load({{"0000list.txt", Text("3\r\nignored\r\n\r\ntex/B.DDS\nc.dds\r\na.dds"), false},
                           {"a.dds", Pattern(64, 1), false},
                           {"b.dds", Pattern(64, 2), false},
                           {"c.dds", Pattern(64, 3), false},
                           {"d.dds", Pattern(64, 4), false}});
    ASSERT_TRUE(r->Succeeded());
    auto* list = static_cast<TextureListArchiveRequest*>(r);
    EXPECT_EQ(list->nameCount, 3);
    using Load = std::pair<std::int32_t, std::string>;
    EXPECT_EQ(g_sets.loads,
              (std::vector<Load>{{2, "ui/menu_tex/a.dds"}, {0, "ui/menu_tex/b.dds"}, {1, "ui/menu_tex/c.dds"}}));
    ResourceLoader_Release(r);
}

TEST_F(TextureListTest, TheListMustComeFirstAndMustNameSomething)
{
    struct Case
    {
        const char* name;
        std::vector<ParWriterFile> files;
    };
    const Case cases[] = {
        {"texture before the list", {{"00.dds", Pattern(8, 1), false}, {"0000list.txt", Text("1\n\n00.dds\n"), false}}},
        {"empty list", {{"0000list.txt", Text("0\n\n"), false}, {"a.dds", Pattern(8, 1), false}}},
        {"no list", {{"a.dds", Pattern(8, 1), false}}},
    };
    for (const Case& c : cases)
    {
        g_sets.loads.clear();
        FileRequest* r = Load(c.files);
        EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed) << c.name;
        EXPECT_TRUE(g_sets.loads.empty()) << c.name;
        ResourceLoader_Release(r);
    }
}

TEST_F(TextureListTest, AnUnusableSetLoadsNothingButTheArchiveParses)
{
    g_sets.usable = false;
    FileRequest* r = Load({{"0000list.txt", Text("1\nheader\na.dds\n"), false}, {"a.dds", Pattern(8, 1), false}});
    EXPECT_TRUE(r->Succeeded());
    EXPECT_TRUE(g_sets.loads.empty());
    ResourceLoader_Release(r);
}

TEST(TextureListParse, LinesEndAtAnyRunOfLineEndsAndLongLinesAreRefused)
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    const std::string tooLong = std::string(140, 'x') + ".dds";
    struct Case
    {
        const char* name;
        std::string text;
        std::int32_t count;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"plain", "2\nheader\nA/B/One.DDS\ntwo.dds\n", 2, {"one.dds", "two.dds"}},
        {"crlf runs", "2\r\n\r\nheader\r\n\n\rone.dds\r\r\ntwo.dds", 2, {"one.dds", "two.dds"}},
        {"count beyond the lines", "9\nheader\none.dds\n", 1, {"one.dds"}},
        {"negative count", "-4\nheader\none.dds\n", 0, {}},
        {"line over 127 characters",
         "3\nheader\none.dds\n" + tooLong + "\nthree.dds\n",
         3,
         {"one.dds", "", "three.dds"}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases)
    {
        auto* r = Request_New<TextureListArchiveRequest>("x.par", 0);
        TextureList_Parse(r, c.text.data(), c.text.size());
        EXPECT_EQ(r->nameCount, c.count) << c.name;
        for (std::size_t i = 0; i < c.names.size() && r->nameTable != nullptr; ++i)
        {
            EXPECT_STREQ(r->nameTable[i], c.names[i].c_str()) << c.name;
        }
        EXPECT_EQ(TextureList_Find(r, ""), -1);
        r->Destroy(1);
    }
}

// ---- Particle shader archive ------------------------------------------------------------------------------

struct ShaderCalls
{
    int pixel = 0;
    int vertex = 0;
    int failAt = -1;
    FakeClock* clock = nullptr;
};
ShaderCalls g_shaders;

HRESULT LoadPixel(std::int32_t index)
{
    if (index == g_shaders.failAt)
        return E_FAIL;
    EXPECT_EQ(index, g_shaders.pixel);
    g_shaders.pixel += 1;
    g_shaders.clock->now += 1000;
    return S_OK;
}
HRESULT LoadVertex(std::int32_t index)
{
    EXPECT_EQ(index, g_shaders.vertex);
    g_shaders.vertex += 1;
    g_shaders.clock->now += 1000;
    return S_OK;
}

class ParticleShaderArchiveTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        g_shaders = ShaderCalls{};
        g_shaders.clock = &clock_;
        ParticleShadersReady.store(0);
        ResourceServiceHooks hooks;
        hooks.particleLoadPixelShader = &LoadPixel;
        hooks.particleLoadVertexShader = &LoadVertex;
        ResourceServices_Set(hooks);
        WriteFile("shader/sh_ptc_all_w32.par", Archive({{"ps_ptc_xx_x_x_x_x_x.pso", Pattern(40, 1), false}}));
    }
};

TEST_F(ParticleShaderArchiveTest, ShadersLoadInSlicesUntilAllAreInThenTheArchiveGoes)
{
    UseFakeClock();
    FileRequest* r = ParticleShaderArchive_Request("shader/sh_ptc_all_w32.par");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Priority(), kUrgentRequestPriority);
    int slices = 0;
    int lastTotal = 0;
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const int total = g_shaders.pixel + g_shaders.vertex;
            if (total != lastTotal)
            {
                // A slice ends once more than 12 ms have passed: 13 shaders of 1 ms each.
                EXPECT_LE(total - lastTotal, 13 * 2);
                ++slices;
                lastTotal = total;
            }
            return ParticleShadersReady.load() == 1;
        }));
    EXPECT_EQ(g_shaders.pixel, 104);
    EXPECT_EQ(g_shaders.vertex, 120);
    EXPECT_GE(slices, 224 / 26);
    // ReleaseWhenLoaded: destroyed, and its archive unmounted.
    ResourceLoader_Update(loader_, 0);
    EXPECT_EQ(loader_->lists[kLoaderMounted].count + loader_->lists[kLoaderFinished].count, 0u);
    EXPECT_EQ(File_Exists("shader/sh_ptc_all_w32/ps_ptc_xx_x_x_x_x_x.pso"), 0);
}

TEST_F(ParticleShaderArchiveTest, AShaderThatFailsFailsTheArchiveAndLeavesTheFlagClear)
{
    g_shaders.failAt = 50;
    ParticleShaderArchive_Request("shader/sh_ptc_all_w32.par");
    ASSERT_TRUE(RunUntil([&] { return g_shaders.pixel == 50 && loader_->active[0] == nullptr; }));
    EXPECT_EQ(ParticleShadersReady.load(), 0u);
    EXPECT_EQ(g_shaders.vertex, 0);
    EXPECT_EQ(File_Exists("shader/sh_ptc_all_w32/ps_ptc_xx_x_x_x_x_x.pso"), 0);
}

// ---- Zone archives ----------------------------------------------------------------------------------------

FileRequest* g_zoneLoaded = nullptr;
void ZoneLoaded(FileRequest* request)
{
    g_zoneLoaded = request;
}

TEST_F(LoaderTest, AZoneArchiveMountsAndTellsTheStageManager)
{
    ResourceServiceHooks hooks;
    hooks.stageZoneArchiveLoaded = &ZoneLoaded;
    ResourceServices_Set(hooks);
    g_zoneLoaded = nullptr;
    WriteFile("stage/a01.par", Archive({{"tex/wall.dds", Pattern(16, 1), false}}));
    ZoneArchiveRequest* zone = ZoneArchive_Request("stage/a01.par");
    EXPECT_STREQ(zone->textureFolder, "stage/a01/tex/");
    EXPECT_STREQ(zone->commonTextureFolder, "stage/a01/tex_common/");
    ASSERT_TRUE(RunUntilDone(zone));
    EXPECT_TRUE(zone->Succeeded());
    EXPECT_EQ(g_zoneLoaded, zone);
    EXPECT_EQ(File_Exists("stage/a01/tex/wall.dds"), 1);
    ArchiveFolderCursor cursor;
    ASSERT_EQ(ArchiveFolder_Open("stage/a01/tex", zone, &cursor), S_OK);
    char path[260];
    ASSERT_EQ(ArchiveFolder_Next(path, &cursor), S_OK);
    EXPECT_STREQ(path, "stage/a01/tex/wall.dds");
    EXPECT_LT(ArchiveFolder_Next(path, &cursor), 0);
    ArchiveFolder_Close(&cursor);
    EXPECT_EQ(ArchiveFolder_Open("stage/a01/none", zone, &cursor), E_FAIL);
    EXPECT_EQ(cursor.listing, nullptr);
    ResourceLoader_Release(zone);
}

} // namespace
