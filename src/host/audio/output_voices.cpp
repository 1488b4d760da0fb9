#include "host/audio/audio_machine.h"
#include "host/audio/xaudio2.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

namespace output_voices_cpp
{

constexpr std::uint64_t kSinkRate = 48000;
constexpr std::uint64_t kSinkBlockFrames = 512;
constexpr std::size_t kKeptBlocks = 256;

struct QueuedBlock
{
    std::vector<float> samples;
    std::uint64_t framesLeft;
};

// The default sink behind the one source voice: a queue of copied blocks and a clock.
struct OutputSink
{
    std::mutex lock;
    bool voiceExists = false;
    bool started = false;
    std::uint32_t channels = 0;
    std::deque<QueuedBlock> queue;
    std::deque<std::vector<float>> submitted; // the newest blocks as they were submitted
    std::chrono::steady_clock::time_point mark;
    std::uint64_t owedFrames = 0; // frames the clock asked for that the queue has not covered yet
    HostAudioSinkStats stats;
};

OutputSink& TheSink()
{
    static OutputSink* sink = new OutputSink;
    return *sink;
}

// Consumes `frames` frames from the queue; every full block the queue could not supply is starved.
void Consume(OutputSink& sink, std::uint64_t frames)
{
    while (frames > 0 && !sink.queue.empty())
    {
        QueuedBlock& front = sink.queue.front();
        const std::uint64_t take = frames < front.framesLeft ? frames : front.framesLeft;
        front.framesLeft -= take;
        frames -= take;
        sink.stats.framesConsumed += take;
        if (front.framesLeft == 0)
        {
            sink.queue.pop_front();
            ++sink.stats.blocksConsumed;
        }
    }
    sink.owedFrames += frames;
    sink.stats.starvedBlocks += sink.owedFrames / kSinkBlockFrames;
    sink.owedFrames %= kSinkBlockFrames;
    if (!sink.queue.empty())
        sink.owedFrames = 0;
}

// Advances the real-time clock of a started voice (not with the manual sink).
void RunClock(OutputSink& sink)
{
    if (!sink.started || HostAudio_Script().manualSink)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - sink.mark).count();
    const std::uint64_t frames = static_cast<std::uint64_t>(elapsed) * kSinkRate / 1000000;
    if (frames == 0)
        return;
    sink.mark += std::chrono::microseconds(frames * 1000000 / kSinkRate);
    Consume(sink, frames);
}

} // namespace output_voices_cpp

void HostAudio_ResetSink()
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.queue.clear();
    sink.submitted.clear();
    sink.started = false;
    sink.owedFrames = 0;
    sink.stats = HostAudioSinkStats{};
}

HostAudioSinkStats HostAudio_SinkStats()
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    output_voices_cpp::RunClock(sink);
    return sink.stats;
}

void HostAudio_AdvanceSink(std::uint64_t frames)
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    output_voices_cpp::Consume(sink, frames);
}

std::vector<float> HostAudio_SubmittedSamples(std::size_t maxBlocks)
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    std::vector<float> out;
    const std::size_t first = sink.submitted.size() > maxBlocks ? sink.submitted.size() - maxBlocks : 0;
    for (std::size_t i = first; i < sink.submitted.size(); ++i)
        out.insert(out.end(), sink.submitted[i].begin(), sink.submitted[i].end());
    return out;
}

void XAudio2MasteringVoice::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) const
{
    if (details != nullptr)
        *details = details_;
}

void XAudio2MasteringVoice::DestroyVoice()
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.stats.outputChannels = 0;
    }
    delete this;
}

HRESULT XAudio2SourceVoice::Start(std::uint32_t /*flags*/)
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    if (!sink.started)
    {
        sink.started = true;
        sink.mark = std::chrono::steady_clock::now();
    }
    return S_OK;
}

HRESULT XAudio2SourceVoice::Stop(std::uint32_t /*flags*/)
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    output_voices_cpp::RunClock(sink);
    sink.started = false;
    return S_OK;
}

HRESULT XAudio2SourceVoice::FlushSourceBuffers()
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.queue.clear();
    return S_OK;
}

HRESULT XAudio2SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer)
{
    const std::uint32_t frameBytes = channels_ * sizeof(float);
    if (buffer == nullptr || buffer->pAudioData == nullptr || frameBytes == 0 || buffer->AudioBytes == 0 ||
        buffer->AudioBytes % frameBytes != 0)
        return E_INVALIDARG;
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    output_voices_cpp::RunClock(sink);
    if (sink.queue.size() >= kXAudio2MaxQueuedBuffers)
        return E_INVALIDARG;
    std::vector<float> samples(buffer->AudioBytes / sizeof(float));
    std::memcpy(samples.data(), buffer->pAudioData, buffer->AudioBytes);
    sink.queue.push_back({samples, buffer->AudioBytes / frameBytes});
    sink.submitted.push_back(std::move(samples));
    if (sink.submitted.size() > output_voices_cpp::kKeptBlocks)
        sink.submitted.pop_front();
    ++sink.stats.blocksSubmitted;
    return S_OK;
}

void XAudio2SourceVoice::GetState(XAUDIO2_VOICE_STATE* state)
{
    if (state == nullptr)
        return;
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    output_voices_cpp::RunClock(sink);
    state->pCurrentBufferContext = nullptr;
    state->BuffersQueued = static_cast<std::uint32_t>(sink.queue.size());
    state->SamplesPlayed = sink.stats.framesConsumed;
}

HRESULT XAudio2SourceVoice::SetVolume(float volume)
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.stats.sourceVolume = volume;
    return S_OK;
}

HRESULT XAudio2SourceVoice::SetOutputMatrix(void* /*destination*/, std::uint32_t sourceChannels,
                                            std::uint32_t destinationChannels, const float* levels)
{
    if (levels == nullptr || sourceChannels != channels_ || destinationChannels == 0 || destinationChannels > 8)
        return E_INVALIDARG;
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.stats.outputMatrix.assign(levels, levels + sourceChannels * destinationChannels);
    return S_OK;
}

void XAudio2SourceVoice::DestroyVoice()
{
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.voiceExists = false;
        sink.started = false;
        sink.queue.clear();
    }
    delete this;
}

HRESULT XAudio2Engine::CreateMasteringVoice(XAudio2MasteringVoice** voice, std::uint32_t channels,
                                            std::uint32_t sampleRate, std::uint32_t flags, std::uint32_t deviceIndex,
                                            const void* /*effectChain*/)
{
    if (voice == nullptr)
        return E_POINTER;
    *voice = nullptr;
    if (!initialised_)
        return XAUDIO2_E_INVALID_CALL;
    const std::vector<HostAudioOutputDevice> devices = HostAudio_OutputDevices();
    if (deviceIndex >= devices.size())
        return E_INVALIDARG;
    auto* made = new XAudio2MasteringVoice;
    made->details_ = {flags, channels != 0 ? channels : devices[deviceIndex].channels,
                      sampleRate != 0 ? sampleRate : 48000u};
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.stats.outputChannels = made->details_.InputChannels;
    }
    *voice = made;
    return S_OK;
}

HRESULT XAudio2Engine::CreateSourceVoice(XAudio2SourceVoice** voice, const HostWaveFormat* format,
                                         std::uint32_t /*flags*/, float /*maxFrequencyRatio*/, void* /*callback*/,
                                         const void* /*sends*/, const void* /*effects*/)
{
    if (voice == nullptr || format == nullptr)
        return E_POINTER;
    *voice = nullptr;
    if (!initialised_)
        return XAUDIO2_E_INVALID_CALL;
    if (format->bitsPerSample != 32 || format->channels == 0 || format->channels > 8 ||
        format->blockAlign != format->channels * 4)
        return E_INVALIDARG;
    output_voices_cpp::OutputSink& sink = output_voices_cpp::TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    if (sink.voiceExists)
        return XAUDIO2_E_INVALID_CALL;
    auto* made = new XAudio2SourceVoice;
    made->channels_ = format->channels;
    sink.voiceExists = true;
    sink.started = false;
    sink.queue.clear();
    sink.submitted.clear();
    const std::uint32_t outputs = sink.stats.outputChannels;
    sink.stats = HostAudioSinkStats{};
    sink.stats.outputChannels = outputs;
    *voice = made;
    return S_OK;
}

void XAudio2Engine::StopEngine() {}
