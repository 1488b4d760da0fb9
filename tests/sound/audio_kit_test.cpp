// The audio kit's readers and mixer, the output device's sink, and the backend's block feed.
#include "core/heap.h"
#include "game/launcher_config.h"
#include "host/audio/audio_machine.h"
#include "host/audio/xaudio2.h"
#include "host/media/audio_kit.h"
#include "host/media/movie.h"
#include "movie_writer.h"
#include "sound/audio_backend.h"
#include "sound/event_sounds.h"
#include "sound/sound_volume.h"
#include "sound_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace audio_kit_test
{

std::vector<std::uint8_t> OneCueSheet(std::vector<std::int16_t> pcm, std::uint16_t channels = 1)
{
    CueSpec cue;
    cue.id = 7;
    cue.channels = channels;
    cue.pcm = std::move(pcm);
    cue.text = "near-10,far-50";
    cue.controls = {"DISTANCE"};
    return CueSheetWriter_Build({cue});
}

void PutU32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct Mixer
{
    KitRenderer* renderer = KitRenderer_Create(48000.0f, kKitChannels);
    KitPlayerManager* manager = KitPlayerManager_Create(renderer, 8);
    std::vector<float> buffers = std::vector<float>(kKitChannels * 512, 0.0f);
    ~Mixer()
    {
        KitPlayerManager_Release(manager);
        KitRenderer_Release(renderer);
    }
    void Mix(int frames = 512)
    {
        std::fill(buffers.begin(), buffers.end(), 0.0f);
        float* channels[kKitChannels];
        for (int c = 0; c < kKitChannels; ++c)
            channels[c] = buffers.data() + c * 512;
        KitRenderer_Mix(renderer, channels, frames);
    }
    float At(int channel, int frame) const { return buffers[static_cast<std::size_t>(channel * 512 + frame)]; }
};

} // namespace audio_kit_test

using audio_kit_test::Mixer;
using audio_kit_test::OneCueSheet;
using audio_kit_test::PutU32;

TEST(AudioKit, WriterMadeSheetsReadBackWithTheirCues)
{
    const std::vector<std::uint8_t> image = OneCueSheet({100, -200, 300});
    std::vector<KitCue> cues;
    const char* error = nullptr;
    ASSERT_TRUE(KitCueSheet_Parse(image.data(), image.size(), &cues, &error)) << error;
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].id, 7);
    EXPECT_EQ(cues[0].frames, 3u);
    EXPECT_EQ(cues[0].text, "near-10,far-50");
    ASSERT_EQ(cues[0].controls.size(), 1u);
    EXPECT_EQ(cues[0].controls[0], "DISTANCE");
}

TEST(AudioKit, DamagedSheetsAreRefusedWithAReason)
{
    const std::vector<std::uint8_t> good = OneCueSheet({1, 2, 3, 4});
    CueSpec many;
    for (int i = 0; i < 16; ++i)
        many.controls.push_back("C" + std::to_string(i));
    std::vector<std::uint8_t> seventeen = CueSheetWriter_Build({many});
    seventeen[kKitCueHeaderSize + 6] = 17; // the control count
    CueSpec longName;
    longName.controls = {std::string(128, 'N')};
    std::vector<std::uint8_t> tooLong = CueSheetWriter_Build({longName});
    // The name's length byte follows the PCM and text (both empty): make it 129.
    const std::uint32_t namesAt = tooLong[kKitCueHeaderSize + 28] | (tooLong[kKitCueHeaderSize + 29] << 8);
    tooLong[namesAt] = 129;
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"cut inside the PCM", std::vector<std::uint8_t>(good.begin(), good.end() - 3)});
    std::vector<std::uint8_t> magic = good;
    magic[0] ^= 0xFF;
    cases.push_back({"wrong magic", magic});
    std::vector<std::uint8_t> count = good;
    count[6] = 0xFF;
    cases.push_back({"cue count past the table", count});
    std::vector<std::uint8_t> offset = good;
    PutU32(offset, kKitCueHeaderSize + 20, 0x7FFFFFF0u);
    cases.push_back({"PCM offset outside", offset});
    std::vector<std::uint8_t> length = good;
    PutU32(length, kKitCueHeaderSize + 24, static_cast<std::uint32_t>(good.size()));
    cases.push_back({"PCM length past the image", length});
    cases.push_back({"17 controls", seventeen});
    cases.push_back({"a name over 128 bytes", tooLong});
    for (const Case& c : cases)
    {
        const char* error = nullptr;
        EXPECT_FALSE(KitCueSheet_Parse(c.image.data(), c.image.size(), nullptr, &error)) << c.what;
        EXPECT_NE(error, nullptr) << c.what;
        KitCueSheet* sheet = KitCueSheet_Create();
        EXPECT_FALSE(KitCueSheet_Load(sheet, c.image.data(), c.image.size(), &error)) << c.what;
        EXPECT_TRUE(sheet->cues.empty());
        KitCueSheet_Destroy(sheet);
    }
}

TEST(AudioKit, ArchivesListTheirFilesAndRefuseEntriesOutside)
{
    const std::vector<std::uint8_t> archive = KitArchiveWriter_Build({{"a.csb", {1, 2, 3}}, {"b.aix", {4}}});
    std::vector<KitArchiveEntry> entries;
    const char* error = nullptr;
    ASSERT_TRUE(KitArchive_Parse(archive.data(), archive.size(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "b.aix");
    EXPECT_EQ(archive[entries[1].offset], 4);

    std::vector<std::uint8_t> outside = archive;
    outside[kKitArchiveHeaderSize + 64] = 0xF0; // first entry's offset
    std::vector<std::uint8_t> unterminated = archive;
    std::memset(unterminated.data() + kKitArchiveHeaderSize, 'x', 64);
    std::vector<std::uint8_t> count = archive;
    PutU32(count, 8, 3);
    for (const auto& bad :
         {outside, unterminated, count, std::vector<std::uint8_t>(archive.begin(), archive.begin() + 8)})
        EXPECT_FALSE(KitArchive_Parse(bad.data(), bad.size(), nullptr, &error));
}

TEST(AudioKit, PlayersMixStereoToTheFrontPairAndMonoByPan)
{
    Mixer mixer;
    KitCueSheet* stereo = KitCueSheet_Create();
    const std::vector<std::uint8_t> stereoImage = OneCueSheet(std::vector<std::int16_t>(2048, 0), 2);
    std::vector<std::uint8_t> patched = stereoImage;
    ASSERT_TRUE(KitCueSheet_Load(stereo, patched.data(), patched.size(), nullptr));
    // Left 16384 (0.5), right -8192 (-0.25) in every frame.
    auto* samples = const_cast<std::uint8_t*>(stereo->cues[0].pcm);
    for (std::uint32_t i = 0; i < stereo->cues[0].frames; ++i)
    {
        const std::int16_t l = 16384, r = -8192;
        std::memcpy(samples + i * 4, &l, 2);
        std::memcpy(samples + i * 4 + 2, &r, 2);
    }
    KitPlayerManager_RegisterCueSheet(mixer.manager, stereo);
    KitPlayer* player = KitPlayer_Create(mixer.manager);
    ASSERT_EQ(KitPlayer_SetCueById(player, stereo, 7), 0);
    KitPlayer_Prepare(player);
    mixer.Mix();
    EXPECT_FLOAT_EQ(mixer.At(0, 100), 0.5f);
    EXPECT_FLOAT_EQ(mixer.At(1, 100), -0.25f);
    for (int c = 2; c < kKitChannels; ++c)
        EXPECT_EQ(mixer.At(c, 100), 0.0f);
    EXPECT_EQ(KitPlayerManager_VoicesInUse(mixer.manager), 1);

    // Mono half-way between the front pair: equal power in both.
    float gains[kKitChannels];
    KitPan_Gains(0.0f, gains);
    EXPECT_NEAR(gains[0], 0.70710677f, 1e-6f);
    EXPECT_NEAR(gains[1], 0.70710677f, 1e-6f);
    KitPan_Gains(180.0f, gains);
    EXPECT_NEAR(gains[2], 0.70710677f, 1e-6f);
    EXPECT_NEAR(gains[3], 0.70710677f, 1e-6f);
    KitPan_Gains(60.0f, gains);
    EXPECT_NEAR(gains[1], 1.0f, 1e-6f);

    // Unregistering the sheet stops its players before the image goes.
    KitCueSheet_Destroy(stereo);
    EXPECT_EQ(KitPlayer_Status(player), kKitStatusStopped);
    mixer.Mix();
    EXPECT_EQ(mixer.At(0, 100), 0.0f);
}

TEST(AudioKit, ACueThatDoesNotLoopEndsAndALoopingOneWraps)
{
    Mixer mixer;
    CueSpec once;
    once.id = 1;
    once.pcm = std::vector<std::int16_t>(600, 1000);
    CueSpec loop = once;
    loop.id = 2;
    loop.loops = true;
    const std::vector<std::uint8_t> image = CueSheetWriter_Build({once, loop});
    KitCueSheet* sheet = KitCueSheet_Create();
    ASSERT_TRUE(KitCueSheet_Load(sheet, image.data(), image.size(), nullptr));
    KitPlayer* a = KitPlayer_Create(mixer.manager);
    KitPlayer* b = KitPlayer_Create(mixer.manager);
    KitPlayer_SetCueById(a, sheet, 1);
    KitPlayer_SetCueById(b, sheet, 2);
    KitPlayer_Prepare(a);
    KitPlayer_Prepare(b);
    mixer.Mix();
    mixer.Mix();
    EXPECT_EQ(KitPlayer_Status(a), kKitStatusEnded);
    EXPECT_EQ(KitPlayer_Status(b), kKitStatusPlaying);
    EXPECT_NEAR(KitPlayer_View(b).position, 1024 - 600, 1e-9);
    KitCueSheet_Destroy(sheet);
}

TEST(AudioSink, ConsumesTheQueueAndCountsStarvedBlocks)
{
    HostAudio_Reset();
    HostAudio_Script().manualSink = true;
    ASSERT_EQ(CoInitializeEx(nullptr, kCoInitMultithreaded) >= 0, true);
    XAudio2Engine* engine = nullptr;
    ASSERT_EQ(
        CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, reinterpret_cast<void**>(&engine)),
        S_OK);
    ASSERT_EQ(engine->Initialize(0, kXAudio2AnyProcessor), S_OK);
    XAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 0, 48000, 0, 0, nullptr), S_OK);
    XAudio2MasteringVoice* absent = nullptr;
    EXPECT_EQ(engine->CreateMasteringVoice(&absent, 0, 48000, 0, 5, nullptr), E_INVALIDARG);
    const HostWaveFormat format{0xFFFE, 6, 48000, 1152000, 24, 32, 22, 32, 0x3F, GUID{}};
    XAudio2SourceVoice* source = nullptr;
    ASSERT_EQ(engine->CreateSourceVoice(&source, &format, 0, 2.0f, nullptr, nullptr, nullptr), S_OK);
    std::vector<float> block(512 * 6, 0.25f);
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = static_cast<std::uint32_t>(block.size() * sizeof(float));
    buffer.pAudioData = reinterpret_cast<const std::uint8_t*>(block.data());
    ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
    ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
    source->Start(0);
    HostAudio_AdvanceSink(512);
    XAUDIO2_VOICE_STATE state{};
    source->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 1u);
    HostAudio_AdvanceSink(512 + 1024);
    HostAudioSinkStats stats = HostAudio_SinkStats();
    EXPECT_EQ(stats.blocksConsumed, 2u);
    EXPECT_EQ(stats.starvedBlocks, 2u);
    const std::vector<float> samples = HostAudio_SubmittedSamples(1);
    ASSERT_EQ(samples.size(), block.size());
    EXPECT_EQ(samples[5], 0.25f);
    buffer.AudioBytes = 7;
    EXPECT_EQ(source->SubmitSourceBuffer(&buffer), E_INVALIDARG);
    source->DestroyVoice();
    master->DestroyVoice();
    engine->Release();
    CoUninitialize();
    HostAudio_Reset();
}

class SoundBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        HostAudio_Reset();
        HostAudio_Script().manualSink = true;
        AudioBackend_SetThreadEnabled(false);
        config_ = LauncherConfig_Get();
        ASSERT_NE(config_, nullptr);
        saved_ = config_->config;
        SetDevice("Default", "");
        config_->config.volume = 100;
    }
    void TearDown() override
    {
        AudioBackend_Destroy(backend_);
        config_->config = saved_;
        Audio_SetOutputMute(false);
        AudioBackend_SetThreadEnabled(true);
        HostAudio_Reset();
    }
    void SetDevice(const char* id, const char* name)
    {
        std::snprintf(config_->config.soundDeviceId, sizeof config_->config.soundDeviceId, "%s", id);
        std::snprintf(config_->config.soundDeviceName, sizeof config_->config.soundDeviceName, "%s", name);
    }
    void Open()
    {
        backend_ = AudioBackend_Create();
        ASSERT_EQ(AudioBackend_Init(backend_), 1);
    }
    LauncherConfig* config_ = nullptr;
    UserConfig saved_{};
    AudioBackend* backend_ = nullptr;
};

TEST_F(SoundBackendTest, A2DCueAtFullVolumeReachesTheBlocksInOutputChannelOrder)
{
    HostAudio_SetOutputDevices({{u"{dev-6}", u"Surround", 6}});
    Open();
    ASSERT_NE(backend_->sourceVoice, nullptr);
    EXPECT_TRUE(HostAudio_SinkStats().outputMatrix.empty()); // six device channels: no down-mix
    const std::vector<std::uint8_t> image = OneCueSheet(std::vector<std::int16_t>(4096, 16384), 2);
    KitCueSheet* sheet = KitCueSheet_Create();
    ASSERT_TRUE(KitCueSheet_Load(sheet, image.data(), image.size(), nullptr));
    KitPlayerManager_RegisterCueSheet(backend_->playerManager, sheet);
    KitPlayer* player = KitPlayer_Create(backend_->playerManager);
    KitPlayer_SetCueById(player, sheet, 7);
    KitPlayer_Prepare(player);
    AudioBackend_FeedOneBuffer(backend_);
    const std::vector<float> block = HostAudio_SubmittedSamples(1);
    ASSERT_EQ(block.size(), 512u * 6u);
    EXPECT_FLOAT_EQ(block[6 * 10 + 0], 0.5f);
    EXPECT_FLOAT_EQ(block[6 * 10 + 1], 0.5f);
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ(block[6 * 10 + c], 0.0f);

    // The interleave itself: renderer channels 0, 1, 4, 5, 2, 3 make each output frame.
    float channels[6][kAudioBlockFrames];
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < kAudioBlockFrames; ++i)
            channels[c][i] = static_cast<float>(c * 1000 + i);
    // Every frame, for whole blocks and for counts that end inside the wide and the four-frame steps;
    // nothing is written past the last frame.
    const int order[6] = {0, 1, 4, 5, 2, 3};
    for (int frames : {kAudioBlockFrames, 37, 18, 3})
    {
        std::vector<float> out(kAudioBlockFrames * 6, -1.0f);
        AudioBackend_Interleave(channels, frames, out.data());
        int wrong = 0;
        for (int i = 0; i < kAudioBlockFrames; ++i)
            for (int k = 0; k < 6; ++k)
                wrong += out[static_cast<std::size_t>(6 * i + k)] !=
                         (i < frames ? static_cast<float>(order[k] * 1000 + i) : -1.0f);
        EXPECT_EQ(wrong, 0) << frames << " frames";
    }

    // Mute: silent blocks keep coming.
    Audio_SetOutputMute(true);
    AudioBackend_FeedOneBuffer(backend_);
    const std::vector<float> silent = HostAudio_SubmittedSamples(1);
    ASSERT_EQ(silent.size(), 512u * 6u);
    for (float s : silent)
        ASSERT_EQ(s, 0.0f);
    KitCueSheet_Destroy(sheet);
}

TEST(SoundOutput, TheInterleaveMovesEverySampleBitForBitAtEveryLength)
{
    // The wide paths only move samples, so NaN payloads, signalling NaNs, infinities, negative zero
    // and denormals must come out with the same bits a plain frame-by-frame loop gives. Odd frames
    // carry a value unique to their channel and frame, so a sample put in the wrong place shows.
    const std::uint32_t extremes[] = {0x7FC00001u, 0xFFC12345u, 0x7F800001u, 0xFFBFFFFFu, 0x7F800000u, 0xFF800000u,
                                      0x80000000u, 0x00000001u, 0x807FFFFFu, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x00800000u};
    constexpr int kExtremes = sizeof extremes / sizeof extremes[0];
    alignas(64) static float channels[kAudioOutputChannels][kAudioBlockFrames];
    for (int c = 0; c < kAudioOutputChannels; ++c)
        for (int i = 0; i < kAudioBlockFrames; ++i)
        {
            const float unique = static_cast<float>(c * 1000 + i);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &unique, sizeof bits);
            if (i % 2 == 0)
                bits = extremes[(c + i / 2) % kExtremes];
            std::memcpy(&channels[c][i], &bits, sizeof bits);
        }
    const int order[kAudioOutputChannels] = {0, 1, 4, 5, 2, 3};
    std::vector<int> lengths;
    for (int frames = 0; frames <= 48; ++frames)
        lengths.push_back(frames);
    for (int frames : {255, 256, 257, 500, 509, 510, 511, kAudioBlockFrames})
        lengths.push_back(frames);
    constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
    for (int frames : lengths)
    {
        std::vector<std::uint32_t> expected(kAudioBlockFrames * kAudioOutputChannels + 16, kUntouched);
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < kAudioOutputChannels; ++k)
                std::memcpy(&expected[static_cast<std::size_t>(i * kAudioOutputChannels + k)], &channels[order[k]][i],
                            sizeof(float));
        // The output starts one float past a 64-byte line as well as on it: the backend's blocks are
        // aligned, but nothing in the interleave may depend on that.
        for (int shift : {0, 1})
        {
            alignas(64) static std::uint32_t out[kAudioBlockFrames * kAudioOutputChannels + 32];
            std::fill(std::begin(out), std::end(out), kUntouched);
            AudioBackend_Interleave(channels, frames, reinterpret_cast<float*>(out + shift));
            EXPECT_EQ(std::memcmp(out + shift, expected.data(), expected.size() * sizeof(std::uint32_t)), 0)
                << frames << " frames, output shifted by " << shift;
            if (shift == 1)
            {
                EXPECT_EQ(out[0], kUntouched) << "written before the output at " << frames << " frames";
            }
        }
    }
}

TEST_F(SoundBackendTest, StereoDevicesGetTheDownMixAndTheVolumeOption)
{
    config_->config.volume = 0;
    Open();
    EXPECT_EQ(backend_->masterChannels, 2u);
    const std::vector<float> matrix = HostAudio_SinkStats().outputMatrix;
    ASSERT_EQ(matrix.size(), 12u);
    EXPECT_EQ(matrix[3], 0.0f); // no low frequency on the left
    EXPECT_EQ(matrix[9], 0.0f); // nor on the right
    EXPECT_FLOAT_EQ(matrix[2], 0.7071068f);
    AudioBackend_FeedOneBuffer(backend_);
    EXPECT_EQ(HostAudio_SinkStats().sourceVolume, 0.0f);
    config_->config.volume = 100;
    AudioBackend_FeedOneBuffer(backend_);
    EXPECT_EQ(HostAudio_SinkStats().sourceVolume, 1.0f);
}

TEST_F(SoundBackendTest, TheDeviceMustMatchByIdAndName)
{
    HostAudio_SetOutputDevices({{u"{a}", u"Speakers", 2}, {u"{b}", u"Headphones", 2}});
    struct Case
    {
        const char* id;
        const char* name;
        bool voice;
    } cases[] = {{"{b}", "Headphones", true}, {"{b}", "Speakers", false}, {"None", "", false}, {"Default", "", true}};
    for (const Case& c : cases)
    {
        SetDevice(c.id, c.name);
        Open();
        EXPECT_EQ(backend_->sourceVoice != nullptr, c.voice) << c.id << " " << c.name;
        AudioBackend_Destroy(backend_);
        backend_ = nullptr;
    }
}

TEST_F(SoundBackendTest, NoEngineMeansNoBackend)
{
    HostAudio_Script().engineMissing = true;
    backend_ = AudioBackend_Create();
    EXPECT_EQ(AudioBackend_Init(backend_), 0);
}

TEST(MovieSound, KitUnitsOfLinearVolumes)
{
    EXPECT_EQ(Volume_ToKitUnits(0.002f), -960);
    EXPECT_EQ(Volume_ToKitUnits(0.0f), -960);
    EXPECT_EQ(Volume_ToKitUnits(1.0f), 0);
    EXPECT_NEAR(Volume_ToKitUnits(0.5f), -100, 1);
    EXPECT_NEAR(Volume_FromKitUnits(Volume_ToKitUnits(0.5f)), 0.5f, 0.005f);
}

TEST(MovieSound, AMovieSoundTrackIsCheckedAgainstTheFile)
{
    MovieWriterSpec spec{4, 2, 24, {}};
    MovieWriter_LogoFrames(&spec, 24, 0xFF3060C0);
    MovieWriterSound sound;
    sound.samples = std::vector<std::int16_t>(48000, 16384);
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(MovieWriter_BuildWithSound(spec, &sound, &file, &error)) << error;
    MovieHeader header{};
    const char* why = nullptr;
    ASSERT_TRUE(Movie_ReadHeader(file.data(), file.size(), &header, &why)) << why;
    EXPECT_EQ(header.audioFrames, 48000u);
    // A sound track cut short or pointing outside the file is refused.
    std::vector<std::uint8_t> cut(file.begin(), file.end() - 2);
    EXPECT_FALSE(Movie_ReadHeader(cut.data(), cut.size(), nullptr, &why));
    std::vector<std::uint8_t> outside = file;
    PutU32(outside, 28, static_cast<std::uint32_t>(file.size()));
    EXPECT_FALSE(Movie_ReadHeader(outside.data(), outside.size(), nullptr, &why));
}

TEST(EventSounds, SurfaceTablesAndBodySpeeds)
{
    EXPECT_EQ(SoundEvent_StepCue(true, 9, true), 0x300019);
    EXPECT_EQ(SoundEvent_StepCue(true, 9, false), 0x30001A);
    EXPECT_EQ(SoundEvent_StepCue(false, 9, true), 0x30000D);
    EXPECT_EQ(SoundEvent_StepCue(true, 11, false), -1);
    EXPECT_EQ(SoundEvent_StepCue(true, 40, false), 0x30000D);
    EXPECT_EQ(SoundEvent_DropCue(24), 0x17001E);
    EXPECT_EQ(SoundEvent_DropCue(3), 0x17000A);
    EXPECT_EQ(SoundEvent_DropCue(26), -1);
    EXPECT_EQ(SoundEvent_BulletImpactCue(65, 9), 0x1F0003);
    EXPECT_EQ(SoundEvent_BulletImpactCue(1053, 9), -1);
    EXPECT_EQ(SoundEvent_BulletImpactCue(-1, 9), 0x300017);
    EXPECT_LT(SoundEvent_BodyImpactVolume(2.25f), 0.0f);
    EXPECT_FLOAT_EQ(SoundEvent_BodyImpactVolume(4.5f), 1.0f);
    EXPECT_NEAR(SoundEvent_BodyImpactVolume(2.8125f), 0.5f, 1e-6f);
}
