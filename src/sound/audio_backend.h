// The audio backend: connects the audio kit's mixer to the output device. It sets up the kit (its
// renderer of six 48 kHz channels and a player manager of 128 players, from which every voice takes
// its player), opens the output device chosen in the user configuration, and runs the output thread
// that mixes blocks of 512 frames and keeps four of them queued on one float source voice.
//
//   AudioBackend* backend = AudioBackend_Create();
//   if (AudioBackend_Init(backend) == 0) { AudioBackend_Destroy(backend); ... no sound manager }
//   KitPlayer* p = KitPlayer_Create(AudioBackend_PlayerManager(backend));
//   AudioBackend_Destroy(backend);                     // stops the thread and closes the device
//
// Output frames are interleaved from the renderer's channels 0, 1, 4, 5, 2, 3 (front left, front
// right, centre, low frequency, back left, back right); a stereo device gets the down-mix without the
// low-frequency channel. While the output-mute flag is set, silence is submitted.
// Thread contract: Create, Init and Destroy on the main thread; the output thread and the callers of
// FeedOneBuffer share the renderer under the backend's lock.
#pragma once

#include <cstdint>
#include <mutex>

struct KitRenderer;
struct KitPlayerManager;
struct ThreadRecord;
class XAudio2Engine;
class XAudio2MasteringVoice;
class XAudio2SourceVoice;

inline constexpr int kAudioBlockFrames = 512;
inline constexpr int kAudioOutputChannels = 6;
inline constexpr int kAudioOutputBuffers = 4;

class AudioBackend
{
public:
    XAudio2Engine* engine = nullptr;
    XAudio2MasteringVoice* masteringVoice = nullptr;
    XAudio2SourceVoice* sourceVoice = nullptr;
    std::uint32_t masterFlags = 0, masterChannels = 0, masterRate = 0;
    alignas(64) float output[kAudioOutputBuffers][2048 * kAudioOutputChannels] = {};
    ThreadRecord* thread = nullptr;
    volatile std::int32_t quit = 0;
    std::int32_t nextBuffer = 0;
    KitRenderer* renderer = nullptr;
    KitPlayerManager* playerManager = nullptr;
    std::recursive_mutex lock;
    std::int32_t ready = 0;
    alignas(64) float channels[kAudioOutputChannels][kAudioBlockFrames] = {};
    bool comInitialised = false;
};

// Constructed, nothing open; null when memory runs out.
AudioBackend* AudioBackend_Create();
// 1 on success, 0 when the engine or the output thread cannot be made.
std::int32_t AudioBackend_Init(AudioBackend* backend);
std::int32_t AudioBackend_OpenDevice(AudioBackend* backend);
void AudioBackend_FeedOneBuffer(AudioBackend* backend);
void AudioBackend_CloseDevice(AudioBackend* backend);
// Everything closed and freed; null is ignored.
void AudioBackend_Destroy(AudioBackend* backend);
void AudioBackend_SetReady(AudioBackend* backend, bool ready);
bool AudioBackend_IsReady(AudioBackend* backend);
KitPlayerManager* AudioBackend_PlayerManager(AudioBackend* backend);
// Interleaves `frames` frames of the six renderer channels into `out` (0, 1, 4, 5, 2, 3 order).
void AudioBackend_Interleave(const float (*channels)[kAudioBlockFrames], int frames, float* out);
// The creation argument of the output thread: false makes the thread never start (tests).
void AudioBackend_SetThreadEnabled(bool enabled);

// The program's output mute (the window lost focus with the mute option, or the game asked): the
// backend submits silence while it is set.
void Audio_SetOutputMute(bool mute);
bool Audio_OutputMuted();
// The 6-to-2 down-mix levels, destination-major: left row then right row, each over the source
// channels front left, front right, front centre, low frequency, back left, back right.
extern const float kAudioDownMix[12];
