#include "sound/audio_backend.h"

#include "core/heap.h"
#include "core/thread.h"
#include "game/launcher_config.h"
#include "host/audio/audio_machine.h"
#include "host/audio/xaudio2.h"
#include "host/com/com.h"
#include "host/com/utf.h"
#include "host/media/audio_kit.h"
#include "platform/log_window.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <immintrin.h>
#include <new>
#include <string>
#include <unistd.h>
#include <xmmintrin.h>

const float kAudioDownMix[12] = {1.0f, 0.0f, 0.7071068f, 0.0f, 0.7071068f, 0.0f,
                                 0.0f, 1.0f, 0.7071068f, 0.0f, 0.0f,       0.7071068f};

namespace audio_backend_cpp
{

std::atomic<bool> g_mute{false};
std::atomic<bool> g_threadEnabled{true};

const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

std::uint64_t NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

float ConfiguredVolume()
{
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr)
        return 1.0f;
    return static_cast<float>(config->config.volume) * 0.01f;
}

std::uint32_t OutputThread(void* argument, void*)
{
    auto* backend = static_cast<AudioBackend*>(argument);
    std::uint64_t mark = NowMilliseconds();
    while (__atomic_load_n(&backend->quit, __ATOMIC_ACQUIRE) == 0)
    {
        if (backend->sourceVoice != nullptr)
        {
            XAUDIO2_VOICE_STATE state{};
            backend->sourceVoice->GetState(&state);
            for (std::uint32_t queued = state.BuffersQueued; queued < kAudioOutputBuffers; ++queued)
                AudioBackend_FeedOneBuffer(backend);
        }
        else
            AudioBackend_FeedOneBuffer(backend);
        const std::uint64_t now = NowMilliseconds();
        std::uint64_t sleep = 0;
        if (now >= mark)
        {
            const std::uint64_t elapsed = now - mark;
            if (elapsed < 10)
                sleep = 10 - elapsed;
        }
        mark = NowMilliseconds();
        if (sleep > 0)
            usleep(static_cast<useconds_t>(sleep * 1000));
    }
    __atomic_store_n(&backend->quit, 0, __ATOMIC_RELEASE);
    return 0;
}

} // namespace audio_backend_cpp

void Audio_SetOutputMute(bool mute)
{
    audio_backend_cpp::g_mute.store(mute);
}

bool Audio_OutputMuted()
{
    return audio_backend_cpp::g_mute.load();
}

void AudioBackend_SetThreadEnabled(bool enabled)
{
    audio_backend_cpp::g_threadEnabled.store(enabled);
}

AudioBackend* AudioBackend_Create()
{
    return new (std::nothrow) AudioBackend;
}

std::int32_t AudioBackend_Init(AudioBackend* backend)
{
    if (backend == nullptr || AudioBackend_OpenDevice(backend) == 0)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(backend->lock);
        backend->renderer = KitRenderer_Create(48000.0f, kAudioOutputChannels);
        backend->playerManager = KitPlayerManager_Create(backend->renderer, 128);
        if (backend->renderer == nullptr || backend->playerManager == nullptr)
            return 0;
        backend->ready = 1;
    }
    return 1;
}

std::int32_t AudioBackend_OpenDevice(AudioBackend* backend)
{
    backend->comInitialised = SUCCEEDED(CoInitializeEx(nullptr, kCoInitMultithreaded));
    XAudio2Engine* engine = nullptr;
    HRESULT hr =
        CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, reinterpret_cast<void**>(&engine));
    if (SUCCEEDED(hr))
    {
        hr = engine->Initialize(0, kXAudio2AnyProcessor);
        if (FAILED(hr))
            engine->Release();
    }
    if (FAILED(hr))
    {
        LogWindow_Printf("sound: the audio engine is missing (0x%08X)\n", static_cast<unsigned>(hr));
        return 0;
    }
    backend->engine = engine;
    std::string id, name;
    if (LauncherConfig* config = LauncherConfig_Get())
    {
        id.assign(config->config.soundDeviceId, strnlen(config->config.soundDeviceId, 256));
        name.assign(config->config.soundDeviceName, strnlen(config->config.soundDeviceName, 256));
    }
    std::int64_t device = -1;
    if (id == "Default")
        device = 0;
    else if (id != "None")
    {
        std::uint32_t count = 0;
        engine->GetDeviceCount(&count);
        for (std::uint32_t i = 0; i < count && device < 0; ++i)
        {
            XAUDIO2_DEVICE_DETAILS details{};
            if (SUCCEEDED(engine->GetDeviceDetails(i, &details)) && HostUtf_16To8(details.DeviceID) == id &&
                HostUtf_16To8(details.DisplayName) == name)
                device = i;
        }
    }
    if (device >= 0 && SUCCEEDED(engine->CreateMasteringVoice(&backend->masteringVoice, 0, 48000, 0,
                                                              static_cast<std::uint32_t>(device), nullptr)))
    {
        XAUDIO2_VOICE_DETAILS details{};
        backend->masteringVoice->GetVoiceDetails(&details);
        backend->masterFlags = details.CreationFlags;
        backend->masterChannels = details.InputChannels;
        backend->masterRate = details.InputSampleRate;
    }
    else
        LogWindow_Printf("sound: no output device chosen (\"%s\"); the mix is not heard\n", id.c_str());
    if (backend->masteringVoice != nullptr)
    {
        const HostWaveFormat format{
            0xFFFE, kAudioOutputChannels, 48000, 1152000, 24, 32, 22, 32, 0x3F, audio_backend_cpp::kSubtypeFloat};
        if (SUCCEEDED(engine->CreateSourceVoice(&backend->sourceVoice, &format, 0, 2.0f, nullptr, nullptr, nullptr)) &&
            backend->masterChannels == 2)
            backend->sourceVoice->SetOutputMatrix(backend->masteringVoice, kAudioOutputChannels, 2, kAudioDownMix);
    }
    if (audio_backend_cpp::g_threadEnabled.load())
    {
        backend->thread = Thread_Create(&audio_backend_cpp::OutputThread, backend, nullptr, "audio_output", -1, 0);
        if (backend->thread == nullptr)
            return 0;
    }
    AudioBackend_FeedOneBuffer(backend);
    if (backend->sourceVoice != nullptr)
        backend->sourceVoice->Start(0);
    return 1;
}

namespace audio_backend_cpp
{

// The six-channel interleave, sixteen frames at a time with 512-bit registers. The output order
// pairs the channels (0, 1), (4, 5), (2, 3); a frame is then three 64-bit pairs, and eight frames
// are three registers of eight pairs. Pair p of frame j lands at pair position 3j + p, which is lane
// (3j + p) mod 8 of register (3j + p) / 8; since 3 and 8 are coprime, one two-source permute per
// channel pair puts all eight of its frames in their lanes at once, and two blends per register pick
// each lane's pair.
// The shuffles are not what bounds the loop: on our Xeons, while any 512-bit instruction is in flight
// loads and stores stop overlapping, and the twelve 64-byte accesses per sixteen frames take about a
// cycle each, shuffles or not; the same loads and stores with no shuffle at all run within a few
// percent of this loop. A 256-bit form keeps them overlapped (its bare loads and stores take two
// thirds of the time) but needs a lane-crossing permute, which only one port runs, and two blends for
// every eight output floats; it is bound by instruction issue and measured a fifth slower.
struct InterleaveTables
{
    alignas(64) std::int32_t index[2][3][16]; // [half of the sixteen frames][pair]
    std::uint16_t middle[3];                  // lanes of register k taken from pair 1
    std::uint16_t last[3];                    // lanes of register k taken from pair 2
};

constexpr InterleaveTables MakeInterleaveTables()
{
    InterleaveTables t{};
    for (int half = 0; half < 2; ++half)
        for (int pair = 0; pair < 3; ++pair)
            for (int j = 0; j < 8; ++j)
            {
                const int lane = (3 * j + pair) % 8;
                t.index[half][pair][2 * lane] = 8 * half + j;          // first channel of the pair
                t.index[half][pair][2 * lane + 1] = 16 + 8 * half + j; // second channel
            }
    for (int k = 0; k < 3; ++k)
        for (int lane = 0; lane < 8; ++lane)
        {
            const int pair = (8 * k + lane) % 3;
            const auto bits = static_cast<std::uint16_t>(3u << (2 * lane));
            if (pair == 1)
                t.middle[k] = static_cast<std::uint16_t>(t.middle[k] | bits);
            if (pair == 2)
                t.last[k] = static_cast<std::uint16_t>(t.last[k] | bits);
        }
    return t;
}

constexpr InterleaveTables kInterleave = MakeInterleaveTables();
static_assert(kInterleave.index[0][0][0] == 0 && kInterleave.index[0][0][1] == 16 && kInterleave.index[1][2][4] == 8,
              "frame 0 of each pair opens its register; frame 8 of the last pair sits in lane 2");
static_assert((kInterleave.middle[0] & kInterleave.last[0]) == 0 &&
                  (kInterleave.middle[0] | kInterleave.last[0]) == 0xCF3C,
              "register 0 takes pairs 0, 1, 2, 0, 1, 2, 0, 1");

// Each channel vector feeds both halves' permutes. Left alone, the compiler folds the load into both
// permutes and the loop reads every channel line twice; the reloads, not the shuffles, were a third
// of the loop's time. The empty statement pins the loaded value in its register.
__attribute__((target("avx512f"))) inline void HoldInRegister(__m512& v)
{
    asm("" : "+v"(v));
}

// The channels are addressed from the one block base so the loop keeps no pointer table that the
// output stores could alias (the compiler would reload it every pass).
__attribute__((target("avx512f"))) int InterleaveAvx512(const float (*channels)[kAudioBlockFrames], int frames,
                                                        float* __restrict out)
{
    const __mmask16 middle[3] = {kInterleave.middle[0], kInterleave.middle[1], kInterleave.middle[2]};
    const __mmask16 last[3] = {kInterleave.last[0], kInterleave.last[1], kInterleave.last[2]};
    // Renderer channels of each output pair: (0, 1), (4, 5), (2, 3).
    constexpr int kFirst[3] = {0, 4, 2};
    __m512i index[2][3];
    for (int half = 0; half < 2; ++half)
        for (int pair = 0; pair < 3; ++pair)
            index[half][pair] = _mm512_load_si512(kInterleave.index[half][pair]);
    const float* base = channels[0];
    int i = 0;
    for (; i + 16 <= frames; i += 16)
    {
        __m512 channel[6];
        for (int pair = 0; pair < 3; ++pair)
        {
            channel[2 * pair] = _mm512_loadu_ps(base + kFirst[pair] * kAudioBlockFrames + i);
            channel[2 * pair + 1] = _mm512_loadu_ps(base + (kFirst[pair] + 1) * kAudioBlockFrames + i);
            HoldInRegister(channel[2 * pair]);
            HoldInRegister(channel[2 * pair + 1]);
        }
        for (int half = 0; half < 2; ++half)
        {
            __m512 placed[3];
            for (int pair = 0; pair < 3; ++pair)
                placed[pair] = _mm512_permutex2var_ps(channel[2 * pair], index[half][pair], channel[2 * pair + 1]);
            float* o = out + (i + 8 * half) * kAudioOutputChannels;
            for (int k = 0; k < 3; ++k)
            {
                const __m512 two = _mm512_mask_blend_ps(middle[k], placed[0], placed[1]);
                _mm512_storeu_ps(o + 16 * k, _mm512_mask_blend_ps(last[k], two, placed[2]));
            }
        }
    }
    return i;
}

bool HasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

} // namespace audio_backend_cpp

void AudioBackend_Interleave(const float (*channels)[kAudioBlockFrames], int frames, float* out)
{
    // Output order: renderer channels 0, 1, 4, 5, 2, 3.
    const float* a = channels[0];
    const float* b = channels[1];
    const float* c = channels[4];
    const float* d = channels[5];
    const float* e = channels[2];
    const float* f = channels[3];
    int i = 0;
    if (audio_backend_cpp::HasAvx512())
    {
        i = audio_backend_cpp::InterleaveAvx512(channels, frames, out);
    }
    // Four frames at a time: the first four channels transposed, the last two paired.
    for (; i + 4 <= frames; i += 4)
    {
        __m128 r0 = _mm_loadu_ps(a + i);
        __m128 r1 = _mm_loadu_ps(b + i);
        __m128 r2 = _mm_loadu_ps(c + i);
        __m128 r3 = _mm_loadu_ps(d + i);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 e4 = _mm_loadu_ps(e + i);
        const __m128 f4 = _mm_loadu_ps(f + i);
        const __m128 low = _mm_unpacklo_ps(e4, f4);
        const __m128 high = _mm_unpackhi_ps(e4, f4);
        float* o = out + i * kAudioOutputChannels;
        _mm_storeu_ps(o, r0);
        _mm_storeu_ps(o + 4, _mm_movelh_ps(low, r1));
        _mm_storeu_ps(o + 8, _mm_movehl_ps(low, r1));
        _mm_storeu_ps(o + 12, r2);
        _mm_storeu_ps(o + 16, _mm_movelh_ps(high, r3));
        _mm_storeu_ps(o + 20, _mm_movehl_ps(high, r3));
    }
    for (; i < frames; ++i)
    {
        float* frame = out + i * kAudioOutputChannels;
        frame[0] = a[i];
        frame[1] = b[i];
        frame[2] = c[i];
        frame[3] = d[i];
        frame[4] = e[i];
        frame[5] = f[i];
    }
}

void AudioBackend_FeedOneBuffer(AudioBackend* backend)
{
    std::lock_guard<std::recursive_mutex> guard(backend->lock);
    int frames = kAudioBlockFrames;
    if (backend->renderer != nullptr)
    {
        // The renderer adds into its buffers, so each block starts from silence.
        std::memset(backend->channels, 0, sizeof backend->channels);
        float* buffers[kAudioOutputChannels];
        for (int c = 0; c < kAudioOutputChannels; ++c)
            buffers[c] = backend->channels[c];
        frames = KitRenderer_Mix(backend->renderer, buffers, kAudioBlockFrames);
    }
    if (audio_backend_cpp::g_mute.load(std::memory_order_relaxed))
        std::memset(backend->channels, 0, sizeof backend->channels);
    float* out = backend->output[backend->nextBuffer];
    AudioBackend_Interleave(backend->channels, frames, out);
    if (backend->sourceVoice != nullptr && frames > 0)
    {
        backend->sourceVoice->SetVolume(audio_backend_cpp::ConfiguredVolume());
        XAUDIO2_BUFFER buffer{};
        buffer.AudioBytes = static_cast<std::uint32_t>(frames * kAudioOutputChannels * sizeof(float));
        buffer.pAudioData = reinterpret_cast<const std::uint8_t*>(out);
        backend->sourceVoice->SubmitSourceBuffer(&buffer);
    }
    backend->nextBuffer = (backend->nextBuffer + 1) % kAudioOutputBuffers;
}

void AudioBackend_CloseDevice(AudioBackend* backend)
{
    if (backend->thread != nullptr)
    {
        __atomic_store_n(&backend->quit, 1, __ATOMIC_RELEASE);
        Thread_Join(backend->thread);
        backend->thread = nullptr;
    }
    if (backend->sourceVoice != nullptr)
    {
        const HostAudioSinkStats stats = HostAudio_SinkStats();
        LogWindow_Printf("sound: output closed after %llu blocks, %llu starved\n",
                         static_cast<unsigned long long>(stats.blocksSubmitted),
                         static_cast<unsigned long long>(stats.starvedBlocks));
        backend->sourceVoice->Stop(0);
        backend->sourceVoice->FlushSourceBuffers();
        backend->sourceVoice->DestroyVoice();
        backend->sourceVoice = nullptr;
    }
    if (backend->masteringVoice != nullptr)
    {
        backend->masteringVoice->DestroyVoice();
        backend->masteringVoice = nullptr;
    }
    if (backend->engine != nullptr)
    {
        backend->engine->StopEngine();
        backend->engine->Release();
        backend->engine = nullptr;
    }
    if (backend->comInitialised)
    {
        CoUninitialize();
        backend->comInitialised = false;
    }
}

void AudioBackend_Destroy(AudioBackend* backend)
{
    if (backend == nullptr)
        return;
    // The thread goes first so that no mix runs while the kit is taken down.
    AudioBackend_CloseDevice(backend);
    {
        std::lock_guard<std::recursive_mutex> guard(backend->lock);
        KitPlayerManager_StopAll(backend->playerManager);
        KitPlayerManager_Release(backend->playerManager);
        backend->playerManager = nullptr;
        KitRenderer_Release(backend->renderer);
        backend->renderer = nullptr;
    }
    delete backend;
}

void AudioBackend_SetReady(AudioBackend* backend, bool ready)
{
    if (backend == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(backend->lock);
    backend->ready = ready ? 1 : 0;
}

bool AudioBackend_IsReady(AudioBackend* backend)
{
    if (backend == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(backend->lock);
    return backend->ready != 0;
}

KitPlayerManager* AudioBackend_PlayerManager(AudioBackend* backend)
{
    return backend != nullptr ? backend->playerManager : nullptr;
}
