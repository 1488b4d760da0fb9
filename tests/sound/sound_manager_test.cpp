// The sound manager over writer-made content: readiness, the request queue, handles, cue sheets
// loaded through the resource loader, voices mixed by the kit, and the per-frame mixing rules.
#include "core/service_table.h"
#include "game/launcher_config.h"
#include "host/audio/audio_machine.h"
#include "host/media/audio_kit.h"
#include "loader_test_support.h"
#include "physics/engine/rigid_body.h"
#include "platform/frame/mode_word.h"
#include "player/weapon_base.h"
#include "resource/sound_data_files.h"
#include "sound/audio_backend.h"
#include "sound/bgm_manager.h"
#include "sound/cue_sheets.h"
#include "sound/event_sounds.h"
#include "sound/sound_manager.h"
#include "sound/sound_request.h"
#include "sound_data_writer.h"
#include "sound_writer.h"

#include <thread>

namespace sound_manager_test
{

constexpr std::int32_t kSheet = 0x30;
constexpr std::int32_t kStep = 0x30000D;  // text near-10,far-50,#x; category from the sheet's default (3)
constexpr std::int32_t kChime = 0x300001; // no text; category 5
constexpr std::int32_t kLoop = 0x300002;  // loops; control DISTANCE_SLOW; category 4

} // namespace sound_manager_test

using sound_manager_test::kChime;
using sound_manager_test::kLoop;
using sound_manager_test::kSheet;
using sound_manager_test::kStep;

class SoundManagerTest : public rtest::LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ServiceTable_Forget();
        HostAudio_Reset();
        HostAudio_Script().manualSink = true;
        AudioBackend_SetThreadEnabled(false);
        config_ = LauncherConfig_Get();
        saved_ = config_->config;
        std::snprintf(config_->config.soundDeviceId, sizeof config_->config.soundDeviceId, "%s", "Default");
        config_->config.volume = 100;
        SoundManager_SetWorldLinks(SoundWorldLinks{});
        WriteContent();
        ASSERT_GE(BootStep_SoundManager(), 0);
        manager_ = SoundManager_Get();
        ASSERT_NE(manager_, nullptr);
    }

    void TearDown() override
    {
        Services_Release(kServiceSlotSound);
        ServiceTable_Forget();
        SoundManager_SetWorldLinks(SoundWorldLinks{});
        ModeWord_Clear(0xFFFFFFFFu);
        config_->config = saved_;
        AudioBackend_SetThreadEnabled(true);
        HostAudio_Reset();
        LoaderTest::TearDown();
    }

    virtual void WriteContent()
    {
        CueSpec step;
        step.id = 0x0D;
        step.pcm = std::vector<std::int16_t>(48000, 8192);
        step.text = "NEAR-10,far-50,#x";
        CueSpec chime;
        chime.id = 0x01;
        chime.pcm = std::vector<std::int16_t>(48000, 4096);
        CueSpec loop;
        loop.id = 0x02;
        loop.loops = true;
        loop.pcm = std::vector<std::int16_t>(4800, 2048);
        loop.controls = {"DISTANCE_SLOW", "DRO_ENGINE"};
        std::filesystem::create_directories("sound");
        rtest::WriteFile("sound/se.par", rtest::Archive({{"se_common.csb", CueSheetWriter_Build({step, chime, loop})},
                                                         {"broken.csb", {1, 2, 3}}}));
        rtest::WriteFile("sound/stream.cpk", KitArchiveWriter_Build({{"x.bin", {1}}}));
        rtest::WriteFile("sound/aix.cpk", KitArchiveWriter_Build({{"y.bin", {2}}}));
        SoundDefSpec common{
            kSheet, 0, "se_common", {{0x0D, 0, 0xFFFF, 0}, {0x01, 5, 0xFFFF, 0}, {0x02, 4, 0xFFFF, 0}}, 3};
        SoundDefSpec broken{0x31, 0, "broken", {}, 0};
        rtest::WriteFile("sound/sounddef.bin", SoundDefWriter_Build(3, {common, broken}));
    }

    // Mounts and loads, then waits for readiness.
    void MakeReady()
    {
        SoundManager_LoadBanks(manager_, "");
        SoundManager_LoadDefinitions(manager_);
        ASSERT_TRUE(RunUntil([&] { return SoundManager_IsNotReady(manager_) == 0; }));
    }

    void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            SoundManager_Update(manager_, 0);
            ResourceLoader_Update(loader_, 0);
        }
    }

    void LoadSheet(std::int32_t sheet)
    {
        Sound_LoadBank(sheet);
        for (int i = 0; i < 500 && !Sound_IsBankReady(manager_, sheet); ++i)
            Update();
        Update(); // the sheet completes in the update after its request finishes
        ASSERT_EQ(Sound_GetBankState(manager_, sheet), 2);
    }

    Voice* VoiceOf(std::int32_t handle) { return Voice_Find(manager_, handle); }

    SoundManager* manager_ = nullptr;
    LauncherConfig* config_ = nullptr;
    UserConfig saved_{};
};

TEST_F(SoundManagerTest, NotReadyUntilEverythingLoadedAndDropsRequestsMeanwhile)
{
    EXPECT_EQ(manager_->GetLoadState(), 1);
    SoundRequest request{};
    request.type = kSoundLoadSheet;
    request.a[0] = kSheet;
    SoundManager_PushRequest(manager_, request);
    Update();
    EXPECT_EQ(manager_->requestCount.load(), 0u);
    MakeReady();
    EXPECT_EQ(manager_->aixVolumeRegistered, 1);
    EXPECT_EQ(KitVolume_DefaultName(), "VOL_AIX");
    EXPECT_EQ(Sound_GetBankState(manager_, kSheet), 0); // the dropped load never ran
    KitVolume_SetDefaultName("other");
    EXPECT_EQ(SoundManager_IsNotReady(manager_), 0);
    EXPECT_EQ(KitVolume_DefaultName(), "other"); // registered once only
}

TEST_F(SoundManagerTest, AMissingArchiveKeepsTheManagerWaiting)
{
    std::filesystem::remove("sound/aix.cpk");
    SoundManager_LoadBanks(manager_, "");
    SoundManager_LoadDefinitions(manager_);
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(SoundManager_IsNotReady(manager_), 1);
    EXPECT_TRUE(manager_->missingArchiveLogged);
}

TEST_F(SoundManagerTest, PushesFromEightThreadsAllRunInTheNextUpdate)
{
    MakeReady();
    LoadSheet(kSheet);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 100; ++i)
                    Sound_SetDistances(-1, 1.0f, 2.0f);
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(static_cast<std::uint32_t>(manager_->requestCount.load()), 800u);
    Update();
    EXPECT_EQ(manager_->requestCount.load(), 0u);

    // Past the capacity the newest are dropped and reported, never written past the queue.
    for (int i = 0; i < kSoundRequestCapacity + 10; ++i)
        Sound_SetDistances(-1, 1.0f, 2.0f);
    EXPECT_EQ(manager_->droppedRequests.load(), 10);
    Update();
    EXPECT_EQ(manager_->droppedRequests.load(), 0);
}

TEST_F(SoundManagerTest, HandlesNameTheSlotAndSerialAndRunOut)
{
    MakeReady();
    EXPECT_EQ(SoundManager_AllocVoiceHandle(manager_, kStep, 1), -1); // sheet not loaded
    LoadSheet(kSheet);
    const std::int32_t first = SoundManager_AllocVoiceHandle(manager_, kStep, 1);
    ASSERT_NE(first, -1);
    EXPECT_EQ(first & 0xFF, 0);
    EXPECT_EQ(first >> 16, 0);
    std::vector<std::int32_t> handles{first};
    for (int i = 1; i < kVoiceSlots; ++i)
        handles.push_back(SoundManager_AllocVoiceHandle(manager_, kStep, 1));
    EXPECT_EQ(handles.back() & 0xFF, kVoiceSlots - 1);
    EXPECT_EQ((handles.back() >> 8) & 0xFF, kVoiceSlots - 1);
    EXPECT_EQ(SoundManager_AllocVoiceHandle(manager_, kStep, 1), -1);
    // Requests naming the reservations are never run: the update gives them back.
    Update();
    EXPECT_EQ(manager_->freeVoices.count, kVoiceSlots);
    // 256 reservations later the same slot gives the same handle again.
    std::int32_t again = -1;
    for (int i = 0; i < 256 - kVoiceSlots; ++i)
    {
        again = SoundManager_AllocVoiceHandle(manager_, kStep, 1);
        Update();
    }
    const std::int32_t wrapped = SoundManager_AllocVoiceHandle(manager_, kStep, 1);
    EXPECT_NE(again, -1);
    EXPECT_EQ((wrapped >> 8) & 0xFF, 0);
}

TEST_F(SoundManagerTest, CueSheetsCarryTheirDistancesAndControls)
{
    MakeReady();
    LoadSheet(kSheet);
    std::int32_t step = -1, chime = -1, loop = -1;
    Sound_Play2D(kStep, 0, 0, &step);
    Sound_Play2D(kChime, 0, 0, &chime);
    Sound_Play2D(kLoop, 0, 0, &loop);
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, step), 5);
    Update();
    ASSERT_NE(VoiceOf(step), nullptr);
    EXPECT_EQ(VoiceOf(step)->nearDistance, 10.0f);
    EXPECT_EQ(VoiceOf(step)->farDistance, 50.0f);
    EXPECT_EQ(VoiceOf(chime)->nearDistance, 7.0f);
    EXPECT_EQ(VoiceOf(chime)->farDistance, 30.0f);
    // DISTANCE_SLOW sets the DISTANCE bit; DRO_ENGINE sets its own bit and not ENGINE.
    EXPECT_EQ(VoiceOf(loop)->controlMask, (1u << kControlDistance) | (1u << 2));
    EXPECT_TRUE(Sound_IsLooping(manager_, loop));
    EXPECT_TRUE(Sound_IsPlaying(manager_, step));
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, step), kKitStatusPlaying);
    // Category from the definitions: the step's 0 takes the sheet's default 3, and keeps it.
    ASSERT_NE(VoiceOf(step)->categoryItem, nullptr);
    EXPECT_EQ(VoiceOf(step)->categoryItem->values[1], 3);
    EXPECT_EQ(VoiceOf(step)->priorityBase, 150);
    EXPECT_EQ(VoiceOf(loop)->priorityBase, 100);
}

TEST_F(SoundManagerTest, CueTextsAndControlNames)
{
    float nearDistance = 7.0f, farDistance = 30.0f;
    const std::string text = "near-10,far-50,#x";
    CueText_ParseDistances(text.data(), text.size(), &nearDistance, &farDistance);
    EXPECT_EQ(nearDistance, 10.0f);
    EXPECT_EQ(farDistance, 50.0f);
    // A text past the 2 KB buffer is cut: the far piece beyond it is not seen.
    std::string longText = std::string(3000, 'x') + ",far-99";
    farDistance = 30.0f;
    CueText_ParseDistances(longText.data(), longText.size(), &nearDistance, &farDistance);
    EXPECT_EQ(farDistance, 30.0f);
    const char* names[] = {"distance_slow", "DRO_ENGINE", "radio"};
    EXPECT_EQ(CueControls_Mask(names, 3), (1u << 0) | (1u << 2) | (1u << 10));
}

TEST_F(SoundManagerTest, AVoiceMixesToTheOutputAndStopsWithAFade)
{
    MakeReady();
    LoadSheet(kSheet);
    std::int32_t chime = -1;
    Sound_Play2D(kChime, 0, 0, &chime);
    Update();
    ASSERT_TRUE(Sound_IsPlaying(manager_, chime));
    AudioBackend_FeedOneBuffer(manager_->backend);
    const std::vector<float> block = HostAudio_SubmittedSamples(1);
    ASSERT_EQ(block.size(), 512u * 6u);
    // Mono at pan 0 goes to the front pair; the category fader (mode 0 starts at 1.0) and duck 1.0.
    const KitPlayerView view = KitPlayer_View(VoiceOf(chime)->player);
    const float expected = 4096.0f / 32768.0f * view.volume * view.level3D[1] * 0.70710677f;
    EXPECT_NEAR(block[6 * 5 + 0], expected, 1e-5f);
    EXPECT_NEAR(block[6 * 5 + 1], expected, 1e-5f);
    Sound_Stop(chime, 3, 0);
    Update(2);
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, chime), kKitStatusPlaying);
    EXPECT_NEAR(VoiceOf(chime)->stop.current, 1.0f / 3.0f, 1e-6f);
    Update();
    EXPECT_EQ(VoiceOf(chime), nullptr); // the fade ended, the player stopped and the voice retired
}

TEST_F(SoundManagerTest, FireAndForgetTwiceInOneFramePlaysOnce)
{
    MakeReady();
    LoadSheet(kSheet);
    const Vec4 at{1, 0, 1, 0};
    Sound_Play(kStep, at, 1.0f, 0, nullptr);
    Sound_Play(kStep, at, 1.0f, 0, nullptr);
    Update();
    EXPECT_EQ(manager_->activeVoices.count, 1);
}

TEST_F(SoundManagerTest, WhenLoadedVoicesWaitThenStartAndTheirForgetFormsToo)
{
    MakeReady();
    std::int32_t handle = -1;
    Sound_Play2DWhenLoaded(kChime, &handle);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, handle), 5);
    Update();
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, handle), 6);
    Sound_Play2DWhenLoaded(kStep, nullptr); // type 4
    for (int i = 0; i < 500 && Sound_GetOwnerStatus(manager_, handle) == 6; ++i)
        Update();
    EXPECT_EQ(Sound_GetOwnerStatus(manager_, handle), kKitStatusPlaying);
    EXPECT_TRUE(Sound_IsMarked(manager_, handle));
    EXPECT_EQ(VoiceOf(handle)->flags & kVoiceStartedAfterWait, kVoiceStartedAfterWait);
    Update(2);
    EXPECT_EQ(manager_->activeVoices.count, 2); // the type-4 cue plays as well
    // Stopping a voice that came through the wait marks it finished and gives back its sheet reference.
    Sound_Stop(handle, 0, 0);
    Update(2);
    EXPECT_EQ(VoiceOf(handle), nullptr);
}

TEST_F(SoundManagerTest, ReleasingAFailedSheetUnloadsItWhateverItsCount)
{
    MakeReady();
    Sound_LoadBank(0x31);
    Sound_LoadBank(0x31);
    Sound_LoadBank(0x31);
    for (int i = 0; i < 500 && Sound_GetBankState(manager_, 0x31) != 3; ++i)
        Update();
    ASSERT_EQ(Sound_GetBankState(manager_, 0x31), 3);
    EXPECT_TRUE(Sound_IsBankReady(manager_, 0x31));
    Sound_ReleaseBank(0x31);
    Update();
    EXPECT_EQ(Sound_GetBankState(manager_, 0x31), 0);
    EXPECT_EQ(manager_->freeSheets.count, kCueSheetSlots);
    // A sheet without a definition is ready at once and never loads.
    EXPECT_TRUE(Sound_IsBankReady(manager_, 0x77));
    Sound_LoadBank(0x77);
    Update();
    EXPECT_EQ(manager_->activeSheets.count, 0);
}

TEST_F(SoundManagerTest, VolumeRampsReadTheLowHalfOfTheStepWord)
{
    MakeReady();
    LoadSheet(kSheet);
    std::int32_t chime = -1;
    Sound_Play2D(kChime, 0, 0, &chime);
    Update();
    SoundRequest ramp{};
    ramp.type = kSoundVolumeRamp;
    ramp.a[0] = static_cast<std::uint32_t>(chime);
    ramp.a[1] = SoundRequest_FloatBits(0.0f);
    ramp.a[2] = 0x00050004u; // 4 steps
    SoundManager_PushRequest(manager_, ramp);
    Update();
    EXPECT_EQ(VoiceOf(chime)->volume.steps, 3);
    EXPECT_FLOAT_EQ(VoiceOf(chime)->volume.current, 0.75f);
    // Control indexes of 15 or more and types above 24 do nothing.
    SoundRequest control{};
    control.type = kSoundSetControl;
    control.a[0] = static_cast<std::uint32_t>(chime);
    control.a[1] = 15;
    SoundManager_PushRequest(manager_, control);
    SoundRequest odd{};
    odd.type = 200;
    SoundManager_PushRequest(manager_, odd);
    Update();
    EXPECT_TRUE(KitPlayer_View(VoiceOf(chime)->player).controls.empty());
}

TEST_F(SoundManagerTest, MixModesRampTheCategoriesAndLeaveAuthoredScenesALateUpdate)
{
    bool sequence = true;
    static bool* g_sequence = nullptr;
    g_sequence = &sequence;
    SoundWorldLinks links;
    links.sequenceExists = [] { return *g_sequence; };
    SoundManager_SetWorldLinks(links);
    MakeReady();
    ModeWord_Set(kModePaused);
    Update();
    EXPECT_EQ(manager_->mixMode, 3);
    Update(14);
    const float paused[kSoundCategories] = {0.95f, 0.75f, 0, 0.35f, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < kSoundCategories; ++c)
        EXPECT_NEAR(manager_->categories[c].current, paused[c], 1e-6f);
    ModeWord_Clear(kModePaused);
    ModeWord_Set(kModeHalfRate);
    Update();
    EXPECT_EQ(manager_->mixMode, 2);
    ModeWord_Clear(kModeHalfRate);
    Update();
    EXPECT_EQ(manager_->mixMode, 2); // one update late
    Update();
    EXPECT_EQ(manager_->mixMode, 0);
}

TEST_F(SoundManagerTest, TheDuckClosesATenthOfTheGapEachUpdate)
{
    MakeReady();
    Update(); // no request yet: the duck aims at 1.0
    // Without the player present the request is not cleared by the room pass, so it holds.
    manager_->duckRequest = 1;
    Update(2);
    std::vector<float> levels;
    for (int i = 0; i < 4; ++i)
    {
        levels.push_back(manager_->duck.current);
        Update();
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(levels[i] - 0.55f, (levels[i - 1] - 0.55f) * 0.9f, 1e-5f);
    EXPECT_GT(levels.back(), 0.55f);
    manager_->duckRequest = 0;
    ModeWord_Set(kModeHalfRate); // clears the request every update
    levels.clear();
    Update(2);
    for (int i = 0; i < 3; ++i)
    {
        levels.push_back(manager_->duck.current);
        Update();
    }
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(1.0f - levels[i], (1.0f - levels[i - 1]) * 0.9f, 1e-5f);
    EXPECT_LT(levels.back(), 1.0f);
}

TEST_F(SoundManagerTest, AMovieHeldByTheSequenceSilencesEveryVoice)
{
    static bool holds = false;
    SoundWorldLinks links;
    links.sequenceExists = [] { return true; };
    links.sequenceHoldsMovie = [] { return holds; };
    SoundManager_SetWorldLinks(links);
    MakeReady();
    LoadSheet(kSheet);
    std::int32_t chime = -1;
    Sound_Play2D(kChime, 0, 0, &chime);
    Update();
    EXPECT_GT(KitPlayer_View(VoiceOf(chime)->player).volume, 0.0f);
    holds = true;
    Update();
    EXPECT_EQ(KitPlayer_View(VoiceOf(chime)->player).volume, 0.0f);
    holds = false;
}

TEST_F(SoundManagerTest, PastSeventyPlayersLowPriorityVoicesStop)
{
    MakeReady();
    LoadSheet(kSheet);
    std::vector<std::int32_t> handles(75, -1);
    for (std::int32_t& h : handles)
        Sound_Play2D(kLoop, 0, 0, &h); // priority 100
    std::int32_t chime = -1;
    Sound_Play2D(kChime, 0, 0, &chime); // category 5, priority 0
    Update();
    EXPECT_GE(KitPlayerManager_VoicesInUse(AudioBackend_PlayerManager(manager_->backend)), 70);
    Update();
    EXPECT_EQ(VoiceOf(chime), nullptr);
    EXPECT_TRUE(Sound_IsPlaying(manager_, handles[0]));
}

TEST(SoundMath, FadersRampAndLand)
{
    Fader fader{0, 0, 0, 1.0f};
    Fader_Program(&fader, 0.0f, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Fader_Step(&fader));
    EXPECT_TRUE(Fader_Step(&fader));
    EXPECT_EQ(fader.current, 0.0f);
    EXPECT_FALSE(Fader_Step(&fader));
    Fader_Program(&fader, 0.5f, 0);
    EXPECT_EQ(fader.current, 0.5f);
}

TEST(SoundMath, AzimuthDistanceAndDoppler)
{
    // 16-bit angle units truncated toward zero: 4836.03 gives 4836, -4836.03 gives -4836.
    const Vec4 front{1, 0, 0, 0};
    EXPECT_NEAR(Voice_Azimuth(Vec4{2, 0, 1, 0}, front), 4836 * 0.0054931640625f, 1e-5f);
    EXPECT_NEAR(Voice_Azimuth(Vec4{2, 0, -1, 0}, front), ((-4836) & 0xFFFF) * 0.0054931640625f, 1e-5f);
    EXPECT_FLOAT_EQ(Voice_DistanceRatio(20.0f, 10.0f, 30.0f, true), 0.5f);
    EXPECT_FLOAT_EQ(Voice_DistanceRatio(5.0f, 10.0f, 30.0f, true), 0.0f);
    EXPECT_NEAR(Voice_DistanceRatio(17.0f, 7.0f, 107.0f, false), 0.5f, 1e-5f);
    // Near = far, or a logarithmic span of 1 or less: 0 up to near, 1 beyond.
    EXPECT_EQ(Voice_DistanceRatio(10.0f, 10.0f, 10.0f, true), 0.0f);
    EXPECT_EQ(Voice_DistanceRatio(10.5f, 10.0f, 10.0f, true), 1.0f);
    EXPECT_EQ(Voice_DistanceRatio(10.5f, 10.0f, 11.0f, false), 1.0f);
    EXPECT_EQ(Voice_DistanceRatio(9.0f, 10.0f, 11.0f, false), 0.0f);
    EXPECT_NEAR(Voice_DopplerCents(1.0f, 2.0f), 3986.711f * std::log10((11.333333f - 1.0f) / (11.333333f - 2.0f)),
                1e-3f);
    EXPECT_EQ(Voice_DopplerCents(0.0f, 11.333333f), 0.0f);
}

TEST_F(SoundManagerTest, BaseMusicAlternatesAndAltStopsFollowUp)
{
    BgmManager* bgm = BgmManager_Create();
    ASSERT_NE(bgm, nullptr);
    EXPECT_EQ(BgmManager_Get(), bgm);
    BGMStart(bgm, 0x120000);
    EXPECT_EQ(bgm->currentBase, 1);
    EXPECT_EQ(bgm->base[1], 0x120000);
    BGMStart(bgm, 0x120000); // the current piece: nothing
    EXPECT_EQ(bgm->currentBase, 1);
    EXPECT_EQ(bgm->activeFaders.count, 1);
    BGMStart(bgm, 0x130000);
    EXPECT_EQ(bgm->currentBase, 0);
    EXPECT_EQ(bgm->base[0], 0x130000);
    EXPECT_EQ(bgm->base[1], kNoCue);
    EXPECT_EQ(bgm->activeFaders.count, 1); // the old piece stopped without a fade

    BGMAltStart(bgm, 0xD90000);
    ASSERT_EQ(bgm->alt[0], 0xD90000);
    BGMAltStop(bgm, 30, 0xD90000, 0);
    EXPECT_EQ(bgm->alt[0], kNoCue);
    bool followed = false;
    for (std::int32_t i = bgm->activeFaders.head; i >= 0; i = bgm->faders[i].links.next)
    {
        EXPECT_NE(bgm->faders[i].cueId, 0xD90000);
        if (bgm->faders[i].cueId == 0xD80000)
            followed = bgm->faders[i].value == 10; // the forced fade, not 30
    }
    EXPECT_TRUE(followed);

    // Eight faders at most: a ninth start does nothing.
    while (bgm->freeFaders.count > 0)
        BgmManager_StartCue(bgm, 0x140000 + bgm->freeFaders.count, 0);
    BgmManager_StartCue(bgm, 0x150000, 0);
    EXPECT_EQ(bgm->activeFaders.count, kBgmFaders);
    BgmManager_Destroy(bgm);
    EXPECT_EQ(BgmManager_Get(), nullptr);
}

TEST_F(SoundManagerTest, AtMostFiveSceneSoundsPlayAndPauseReachesTheStreams)
{
    MakeReady();
    LoadSheet(kSheet);
    BgmManager* bgm = BgmManager_Create();
    SceneSoundRecord records[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        records[i].cueId = kChime;
        records[i].ids[0] = static_cast<std::uint32_t>(i);
        records[i].handle = kNoVoice;
        records[i].orderKey = static_cast<std::uint32_t>(6 - i); // queued in reverse order
        BgmManager_QueueSceneSound(bgm, &records[i], 1);
    }
    EXPECT_EQ(bgm->nodes[bgm->waiting.head].record, &records[5]);
    BgmManager_Update(bgm);
    EXPECT_EQ(bgm->playing.count, 5);
    EXPECT_EQ(bgm->waiting.count, 1);
    EXPECT_EQ(bgm->nodes[bgm->waiting.head].record, &records[0]);
    Update();
    EXPECT_EQ(BgmManager_AreSceneSoundsReady(bgm), 1); // prepared voices hold their players, paused
    BgmManager_CancelSceneSound(bgm, &records[5]);
    EXPECT_EQ(bgm->playing.count, 4);
    EXPECT_EQ(records[5].handle, kNoVoice);

    BgmStreamOwner owner;
    BgmManager_AddStreamOwner(bgm, &owner);
    Sound_PauseAll(1, 0);
    Update();
    EXPECT_EQ(owner.pauseWord, 2u);
    Sound_PauseAll(0, 0);
    Update();
    EXPECT_EQ(owner.pauseWord, 0u);
    BgmManager_RemoveStreamOwner(bgm, &owner);
    BgmManager_Destroy(bgm);
}

class SoundManagerBadDefinitionsTest : public SoundManagerTest
{
protected:
    void WriteContent() override
    {
        SoundManagerTest::WriteContent();
        std::vector<std::uint8_t> defs = SoundDefWriter_Build(3, {{kSheet, 0, "se_common", {}, 0}});
        defs.resize(defs.size() / 2); // cut short
        rtest::WriteFile("sound/sounddef.bin", defs);
    }
};

TEST_F(SoundManagerBadDefinitionsTest, ADamagedDefinitionFileLeavesTheGameSilentNotStuck)
{
    MakeReady();
    EXPECT_EQ(SoundDef_IndexOf(manager_, kSheet), -1);
    EXPECT_TRUE(Sound_IsBankReady(manager_, kSheet)); // nothing to wait for
    Sound_LoadBank(kSheet);
    Update();
    EXPECT_EQ(manager_->activeSheets.count, 0);
    std::int32_t handle = 0;
    EXPECT_EQ(Sound_Play2D(kChime, 0, 0, &handle), 1);
    EXPECT_EQ(handle, -1);
    Update();
    EXPECT_EQ(manager_->activeVoices.count, 0);
}

namespace sound_manager_test
{

// What the weapon-event selector reads of the world, set per case.
std::int32_t g_assigned = 0;
bool g_attackHit = false;
bool g_ownerHasSound = false;
int g_ownerPlays = 0;

std::int32_t Assigned(std::int32_t, const Entity*)
{
    return g_assigned;
}
std::int32_t WeaponCue(std::int32_t, const Entity*)
{
    return 0x170099;
}
Entity* Owner(const Entity*)
{
    static Entity* const kSomeone = reinterpret_cast<Entity*>(0x1000);
    return g_ownerHasSound ? kSomeone : nullptr;
}
bool OwnerPlays(Entity*, std::int32_t, const Vec4&)
{
    ++g_ownerPlays;
    return true;
}
bool AttackTest(const Vec4&)
{
    return g_attackHit;
}

} // namespace sound_manager_test

// Each case: the weapon, the world's answers, and the requests queued as (type, first word).
TEST_F(SoundManagerTest, WeaponEventsPickTheirCueFromTheAssignmentAndTheWeapon)
{
    using namespace sound_manager_test;
    MakeReady();
    LoadSheet(kSheet);
    SoundWorldLinks links{};
    links.soundAssign = &Assigned;
    links.weaponCueId = &WeaponCue;
    links.weaponOwner = &Owner;
    links.entitySoundPlay = &OwnerPlays;
    links.attackTest = &AttackTest;
    SoundManager_SetWorldLinks(links);
    using Queued = std::vector<std::pair<int, std::uint32_t>>;
    struct Case
    {
        const char* what;
        std::int32_t kind;
        SoundWeaponEvent weapon;
        std::int32_t assigned;
        bool attackHit, ownerHasSound, inBooth;
        Queued queued;
        int ownerPlays;
    } cases[] = {
        {"no cue, kind byte 11, event 13", 13, {nullptr, 7, 11, 0, 0}, 0, false, false, false, {{1, 0x120012}}, 0},
        {"no cue otherwise", 2, {nullptr, 7, 11, 0, 0}, 0, false, false, false, {}, 0},
        {"type 196 does not fire", 1, {nullptr, 196, 0, 0, 0}, 0x300001, false, false, false, {}, 0},
        {"type 1835 has no event 11", 11, {nullptr, 1835, 0, 0, 0}, 0x300001, true, false, false, {}, 0},
        {"event 11 at an attack", 11, {nullptr, 7, 6, 0, 0}, 0x300001, true, false, false, {{1, 0x17001A}}, 0},
        {"a quieter firing variant",
         1,
         {nullptr, 53, 6, 2, 0},
         0x300001,
         false,
         false,
         false,
         {{3, 0x300001}, {12, 0}},
         0},
        {"the owner's sound module plays firing",
         1,
         {nullptr, 53, 6, 0, kWeaponOwnCue},
         0x300001,
         false,
         true,
         false,
         {{21, 0xFFFFFFFFu}},
         1},
        {"the player's weapon leaves its tail",
         1,
         {nullptr, 53, 0, 0, 0},
         0x300001,
         false,
         false,
         false,
         {{3, 0x300001}, {21, 0}, {2, 0x170006}},
         0},
        {"no tail inside a sound booth",
         1,
         {nullptr, 53, 0, 0, 0},
         0x300001,
         false,
         false,
         true,
         {{3, 0x300001}, {21, 0}},
         0},
        {"kind byte 5 adds its own cue",
         4,
         {nullptr, 53, 5, 0, 0},
         0x300001,
         false,
         false,
         false,
         {{3, 0x300001}, {21, 0}, {1, 0x17001F}},
         0},
    };
    for (const Case& c : cases)
    {
        Update();
        g_assigned = c.assigned;
        g_attackHit = c.attackHit;
        g_ownerHasSound = c.ownerHasSound;
        g_ownerPlays = 0;
        manager_->boothPreset = c.inBooth ? 3 : 255;
        manager_->singleInstanceHandle = kNoVoice;
        Sound_PlayEntityEvent(c.kind, Vec4{1, 2, 3, 0}, c.weapon);
        Queued queued;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(manager_->requestCount.load()); ++i)
        {
            const SoundRequest& r = manager_->queue[i];
            // Handles differ from run to run: only their absence (-1) is compared.
            const bool handleFirst = r.type == kSoundVolumeRamp || r.type == kSoundSetPriority;
            queued.emplace_back(r.type, handleFirst && r.a[0] != 0xFFFFFFFFu ? 0u : r.a[0]);
        }
        EXPECT_EQ(queued, c.queued) << c.what;
        EXPECT_EQ(g_ownerPlays, c.ownerPlays) << c.what;
    }

    // A tail still playing is stopped before the next one.
    Update();
    std::int32_t playing = kNoVoice;
    Sound_Play2D(kChime, 0, 0, &playing);
    Update(2);
    ASSERT_EQ(Sound_GetOwnerStatusGlobal(playing), 2);
    manager_->singleInstanceHandle = playing;
    manager_->boothPreset = 255;
    g_assigned = kChime;
    Sound_PlayEntityEvent(1, Vec4{1, 2, 3, 0}, SoundWeaponEvent{nullptr, 53, 0, 0, 0});
    bool stopped = false;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(manager_->requestCount.load()); ++i)
        stopped = stopped || (manager_->queue[i].type == kSoundStop &&
                              manager_->queue[i].a[0] == static_cast<std::uint32_t>(playing));
    EXPECT_TRUE(stopped);
    EXPECT_NE(manager_->singleInstanceHandle, playing) << "the new tail is the single instance";
    Update();
}

// A charging weapon's firing cue is the one its charge record gives for the event; a flagged weapon
// without a charge record, or an entity that is no weapon, has none, and nothing plays.
TEST_F(SoundManagerTest, AChargingWeaponFiresTheCueOfItsChargeRecord)
{
    using namespace sound_manager_test;
    MakeReady();
    SoundWorldLinks links{};
    links.soundAssign = &Assigned;
    links.weaponCueId = &Weapon_GetCueIdOfEntity;
    links.weaponOwner = &Weapon_GetOwnerOfEntity;
    SoundManager_SetWorldLinks(links);
    WeaponBase charged;
    charged.flags = kWeaponCharging;
    charged.extraKind = kWeaponExtraCharge;
    charged.variant = 1;
    WeaponBase plain;
    plain.flags = kWeaponCharging;
    plain.variant = 1;
    Entity notAWeapon;
    struct Case
    {
        Entity* weapon;
        std::vector<std::uint32_t> played; // the cues of the queued 3D plays
    } cases[] = {{&charged, {0x390A0001u}}, {&plain, {}}, {&notAWeapon, {}}};
    for (const Case& c : cases)
    {
        Update();
        g_assigned = 0x300001;
        Sound_PlayEntityEvent(1, Vec4{1, 2, 3, 0}, SoundWeaponEvent{c.weapon, 53, 6, 1, kWeaponOwnCue});
        std::vector<std::uint32_t> played;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(manager_->requestCount.load()); ++i)
        {
            if (manager_->queue[i].type == 3)
                played.push_back(manager_->queue[i].a[0]);
        }
        EXPECT_EQ(played, c.played) << c.weapon->TypeName();
    }
    Update();
}

TEST_F(SoundManagerTest, BodyImpactsAreLoudAsTheirBodyIsFast)
{
    MakeReady();
    Update();
    RigidBody body{};
    body.kind = kBodyKindRigid;
    body.position = Vec4{4, 5, 6, 1};
    body.linearVelocity = Vec4{1.5f, 0, 0, 0}; // s2 = 2.25: silent
    Sound_PlayBodyImpact(&body, kStep);
    EXPECT_EQ(static_cast<std::uint32_t>(manager_->requestCount.load()), 0u);
    body.linearVelocity = Vec4{0, 1.5f, 1.5f, 0}; // s2 = 4.5: full volume
    Sound_PlayBodyImpact(&body, kStep);
    ASSERT_EQ(static_cast<std::uint32_t>(manager_->requestCount.load()), 1u);
    const SoundRequest& r = manager_->queue[0];
    EXPECT_EQ(r.type, kSoundPlay3D);
    float volume = 0.0f;
    float x = 0.0f;
    std::memcpy(&volume, &r.a[4], sizeof volume);
    std::memcpy(&x, &r.a[1], sizeof x);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_FLOAT_EQ(x, 4.0f);
    body.kind = kBodyKindStatic; // a body that does not move counts as still
    Sound_PlayBodyImpact(&body, kStep);
    EXPECT_EQ(static_cast<std::uint32_t>(manager_->requestCount.load()), 1u);
    Update();
}
