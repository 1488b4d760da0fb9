// The kinds that hand their image to another service: animations, script chunks, particle data,
// motion event maps, textures, layouts, string tables, cue sheets.
#include "loader_test_support.h"
#include "resource/content_requests.h"
#include "resource/handoff_requests.h"
#include "resource/sound_data_files.h"
#include "resource/string_table_block.h"
#include "strb_writer.h"

#include <algorithm>
#include <string>

using namespace rtest;

namespace
{

struct Received
{
    int animations = 0;
    std::uint32_t lastSize = 0;
    std::string lastName;
    void* lastOwner = nullptr;
    int effectCalls = 0;
    StrbBlock* storedBlock = nullptr;
    int released = 0;
    HRESULT scriptResult = S_OK;
    HRESULT mapResult = S_OK;
    std::int32_t mapReleasedSlot = -2;
};
Received g_got;
int g_animation = 0;

void* AnimationCreate(const void*, std::uint32_t size)
{
    g_got.animations += 1;
    g_got.lastSize = size;
    return &g_animation;
}
void AnimationRelease(void*)
{
    g_got.released += 1;
}
HRESULT ScriptLoad(void* owner, const void*, std::uint32_t size)
{
    g_got.lastOwner = owner;
    g_got.lastSize = size;
    return g_got.scriptResult;
}
HRESULT EffectLoad(const void*, std::uint32_t)
{
    g_got.effectCalls += 1;
    return S_OK;
}
HRESULT MapLoad(std::uint32_t key, void*, std::uint32_t, std::int32_t* slot)
{
    *slot = static_cast<std::int32_t>(key);
    return g_got.mapResult;
}
void MapRelease(std::int32_t* slot)
{
    g_got.mapReleasedSlot = *slot;
}
std::vector<std::string> g_textureNames;
std::int32_t TextureCreate(const char* name, void*, std::uint32_t size, std::int32_t group)
{
    g_textureNames.push_back(std::string(name) + "/" + std::to_string(group));
    g_got.lastSize = size;
    return 100 + group;
}
void TextureRelease(std::int32_t)
{
    g_got.released += 1;
}
HRESULT LayoutParse(void*, std::uint32_t, const char* name, void* user)
{
    g_got.lastName = name;
    g_got.lastOwner = user;
    return S_OK;
}
void StoreStrings(StrbBlock* block)
{
    g_got.storedBlock = block;
}

class HandoffTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        g_got = Received{};
        ResourceServiceHooks hooks;
        hooks.animationCreate = &AnimationCreate;
        hooks.animationRelease = &AnimationRelease;
        hooks.scriptChunkLoad = &ScriptLoad;
        hooks.effectLoadCommonData = &EffectLoad;
        hooks.motionEventsLoadMap = &MapLoad;
        hooks.motionEventsReleaseMap = &MapRelease;
        hooks.textureSlotCreateFromDds = &TextureCreate;
        hooks.textureSlotRelease = &TextureRelease;
        hooks.layoutParse = &LayoutParse;
        hooks.stringTableStore = &StoreStrings;
        ResourceServices_Set(hooks);
    }
};

TEST_F(HandoffTest, AnAnimationShorterThan128BytesCompletesWithoutAnObject)
{
    for (std::size_t size : {127u, 128u})
    {
        WriteFile("motion/walk.gmt", Pattern(size, 1));
        AnimationRequest* r = AnimationRequest_Create("motion/walk.gmt", kHeapResource);
        EXPECT_NE(r->Flags() & kRequestAnimation, 0u);
        NameKey key;
        NameKey_FromString("walk", &key);
        FileRequest* found = ResourceLoader_FindAnimationRequest(&key, loader_);
        EXPECT_EQ(found, r);
        ResourceLoader_Release(found);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_TRUE(r->Succeeded()) << size;
        EXPECT_EQ(r->buffer, nullptr);
        EXPECT_EQ(r->animation, size >= 128 ? &g_animation : nullptr);
        ResourceLoader_Release(r);
    }
    EXPECT_EQ(g_got.animations, 1);
    EXPECT_EQ(g_got.released, 1);
}

TEST_F(HandoffTest, ScriptChunksPassOnTheScriptServicesResult)
{
    WriteFile("lua/boot.luc", Pattern(50, 1));
    int owner = 0;
    for (HRESULT result : {S_OK, E_FAIL})
    {
        g_got.scriptResult = result;
        ScriptChunkRequest* r = ScriptChunkRequest_Create("lua/boot.luc", &owner);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_EQ(g_got.lastOwner, &owner);
        EXPECT_EQ(g_got.lastSize, 50u);
        EXPECT_EQ(r->Succeeded(), result == S_OK);
        EXPECT_EQ(r->buffer, nullptr);
        ResourceLoader_Release(r);
    }
}

TEST_F(HandoffTest, ParticleDataWithoutAnImageFailsWithoutCallingTheEffectManager)
{
    WriteFile("particle/empty.pcd", {});
    WriteFile("particle/ptc_cmn_dat.pcd", Pattern(64, 1));
    ParticleCommonDataRequest* empty = ParticleCommonDataRequest_Create("particle/empty.pcd");
    ParticleCommonDataRequest* full = ParticleCommonDataRequest_Create("particle/ptc_cmn_dat.pcd");
    ASSERT_TRUE(RunUntil([&] { return empty->IsDone() && full->IsDone(); }));
    EXPECT_EQ(empty->Flags() & kRequestDoneMask, kRequestFailed);
    EXPECT_TRUE(full->Succeeded());
    EXPECT_EQ(g_got.effectCalls, 1);
    ResourceLoader_Release(empty);
    ResourceLoader_Release(full);
}

TEST_F(HandoffTest, MotionEventMapsKeepTheirImageAndGiveTheirSlotBack)
{
    WriteFile("motion_event/mapper_pl_a.imv", Pattern(80, 1));
    for (HRESULT result : {S_OK, static_cast<HRESULT>(1)})
    {
        g_got.mapResult = result;
        MotionEventMapRequest* r = MotionEventMapper_Request("motion_event/mapper_pl_a.imv", 33);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_EQ(r->Succeeded(), result == S_OK);
        if (result == S_OK)
        {
            EXPECT_NE(r->buffer, nullptr);
            EXPECT_EQ(r->resultSlot, 33);
        }
        ResourceLoader_Release(r);
        EXPECT_EQ(g_got.mapReleasedSlot, 33);
    }
}

TEST_F(HandoffTest, TexturesAreNamedByTheirKeyAndReleaseTheirSlot)
{
    WriteFile("ui/tex/Logo_Main.DDS", Pattern(300, 1));
    TextureRequest* built =
        FileRequest_CreateWithKeyAndEnqueue("ui/tex/Logo_Main.DDS", 2, kHeapCurrentAtCreation, nullptr);
    NameKey given;
    NameKey_FromString("given_name", &given);
    TextureRequest* keyed = FileRequest_CreateWithKeyAndEnqueue("ui/tex/Logo_Main.DDS", 3, kHeapGlobal, &given);
    EXPECT_TRUE(NameKey_Equal(keyed->key, given));
    FileRequest* found = ResourceLoader_FindTextureRequest(&given, loader_, 3);
    EXPECT_EQ(found, keyed);
    ResourceLoader_Release(found);
    EXPECT_EQ(ResourceLoader_FindTextureRequest(&given, loader_, 2), nullptr);
    g_textureNames.clear();
    ASSERT_TRUE(RunUntil([&] { return built->IsDone() && keyed->IsDone(); }));
    std::sort(g_textureNames.begin(), g_textureNames.end());
    EXPECT_EQ(g_textureNames, (std::vector<std::string>{"given_name/3", "logo_main/2"}));
    EXPECT_EQ(built->textureHandle, 102);
    EXPECT_EQ(keyed->textureHandle, 103);
    EXPECT_EQ(keyed->buffer, nullptr);
    ResourceLoader_Release(built);
    ResourceLoader_Release(keyed);
    EXPECT_EQ(g_got.released, 2);
}

TEST_F(HandoffTest, LayoutsGoToThe2DSystemUnderTheirPathWithoutExtension)
{
    WriteFile("ui/layout/title.srb", Pattern(40, 1));
    int menu = 0;
    LayoutRequest* r = LayoutRequest_Create("ui/layout/title.srb", &menu);
    EXPECT_EQ(r->Priority(), 0x3FFFu);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_TRUE(r->Succeeded());
    EXPECT_EQ(g_got.lastName, "ui/layout/title");
    EXPECT_EQ(g_got.lastOwner, &menu);
    ResourceLoader_Release(r);
}

TEST_F(HandoffTest, AStringTableIsPublishedOnlyWhenItIsAccepted)
{
    std::vector<StrbMessageSpec> messages = {StrbText(42, "ready")};
    StrbOptions old;
    old.version = 0x10003;
    WriteFile("string_tbl/string_tbl_en.stb", StrbWriter_Build(messages, StrbOptions{true, 0x10004}));
    WriteFile("string_tbl/string_tbl_jp.stb", StrbWriter_Build(messages, old));
    StringTableRequest* en = StringTableRequest_Create("string_tbl/string_tbl_en.stb");
    ASSERT_TRUE(RunUntilDone(en));
    ASSERT_EQ(g_got.storedBlock, en->buffer);
    EXPECT_STREQ(Strb_Text(g_got.storedBlock, 42), "ready");
    g_got.storedBlock = nullptr;
    StringTableRequest* jp = StringTableRequest_Create("string_tbl/string_tbl_jp.stb");
    ASSERT_TRUE(RunUntilDone(jp));
    EXPECT_EQ(jp->Flags() & kRequestDoneMask, kRequestFailed);
    EXPECT_EQ(g_got.storedBlock, nullptr);
    EXPECT_EQ(jp->buffer, nullptr);
    ResourceLoader_Release(en);
    ResourceLoader_Release(jp);
}

struct CueSheetKit
{
    int loads = 0;
    int releases = 0;
    std::uint32_t size = 0;
};
CueSheetKit g_kit;
void* KitCreate(FileRequest*)
{
    return &g_kit;
}
HRESULT KitLoad(void* sheet, void*, std::uint32_t size)
{
    static_cast<CueSheetKit*>(sheet)->loads += 1;
    static_cast<CueSheetKit*>(sheet)->size = size;
    return S_OK;
}
void KitRelease(void* sheet)
{
    static_cast<CueSheetKit*>(sheet)->releases += 1;
}
ResourceBudgetState g_state;
void State(ResourceBudgetState* out)
{
    *out = g_state;
}

TEST_F(LoaderTest, CueSheetsTakeTheirImageFromTheSoundHeapAndAreUrgentUnlessTheScreenIsHidden)
{
    g_kit = CueSheetKit{};
    ResourceServiceHooks hooks;
    hooks.cueSheetCreate = &KitCreate;
    hooks.cueSheetLoad = &KitLoad;
    hooks.cueSheetRelease = &KitRelease;
    hooks.budgetState = &State;
    ResourceServices_Set(hooks);
    WriteFile("sound/se/common.csb", Pattern(700, 1));
    for (bool hidden : {false, true})
    {
        g_state = ResourceBudgetState{};
        g_state.sequenceExists = hidden;
        g_state.holdWord = hidden ? 1 : 0;
        CueSheetRequest* r = CueSheetRequest_Create("sound/se/common.csb");
        EXPECT_EQ(r->Priority(), hidden ? kDefaultRequestPriority : kUrgentRequestPriority);
        EXPECT_EQ(r->allocator, SoundHeapAllocator_Get());
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_TRUE(r->Succeeded());
        EXPECT_EQ(g_kit.size, 700u);
        ResourceLoader_Release(r);
    }
    EXPECT_EQ(g_kit.loads, 2);
    EXPECT_EQ(g_kit.releases, 2);
}

HRESULT KitRefuse(void* sheet, void*, std::uint32_t)
{
    static_cast<CueSheetKit*>(sheet)->loads += 1;
    return E_FAIL;
}

TEST_F(LoaderTest, ACueSheetTheKitCannotReadFailsItsRequest)
{
    g_kit = CueSheetKit{};
    ResourceServiceHooks hooks;
    hooks.cueSheetCreate = &KitCreate;
    hooks.cueSheetLoad = &KitRefuse;
    hooks.cueSheetRelease = &KitRelease;
    hooks.budgetState = &State;
    ResourceServices_Set(hooks);
    g_state = ResourceBudgetState{};
    WriteFile("sound/se/damaged.csb", Pattern(64, 3));
    CueSheetRequest* r = CueSheetRequest_Create("sound/se/damaged.csb");
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_FALSE(r->Succeeded());
    EXPECT_EQ(g_kit.loads, 1);
    ResourceLoader_Release(r);
    EXPECT_EQ(g_kit.releases, 1) << "the kit's sheet goes back with its request";
}

} // namespace
