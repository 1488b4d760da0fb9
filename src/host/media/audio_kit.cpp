#include "host/media/audio_kit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace audio_kit_cpp
{

std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t ReadU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(ReadU32(p)) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
}

bool RangeInside(std::uint64_t offset, std::uint64_t bytes, std::size_t size)
{
    return offset <= size && bytes <= size - offset;
}

struct PanState
{
    float angles[4] = {-60.0f, 60.0f, -135.0f, 135.0f};
};

PanState& ThePan()
{
    static PanState pan;
    return pan;
}

} // namespace audio_kit_cpp

bool KitCueSheet_Parse(const std::uint8_t* image, std::size_t size, std::vector<KitCue>* cues, const char** error)
{
    using audio_kit_cpp::RangeInside;
    using audio_kit_cpp::ReadU16;
    using audio_kit_cpp::ReadU32;
    const char* reason = nullptr;
    std::vector<KitCue> out;
    if (image == nullptr || size < kKitCueHeaderSize)
        reason = "cue sheet shorter than its header";
    else if (ReadU32(image) != kKitCueSheetMagic)
        reason = "not a cue sheet";
    else if (ReadU16(image + 4) != 1)
        reason = "unknown cue sheet version";
    else if (ReadU32(image + 12) != size)
        reason = "cue sheet size does not match the file";
    else
    {
        const std::uint32_t count = ReadU16(image + 6);
        const std::uint32_t table = ReadU32(image + 8);
        if (!RangeInside(table, static_cast<std::uint64_t>(count) * kKitCueRecordSize, size))
            reason = "cue table outside the file";
        for (std::uint32_t i = 0; reason == nullptr && i < count; ++i)
        {
            const std::uint8_t* r = image + table + i * kKitCueRecordSize;
            KitCue cue{};
            cue.id = ReadU16(r);
            cue.loops = (ReadU16(r + 2) & 1) != 0;
            cue.channels = ReadU16(r + 4);
            const std::uint32_t controlCount = ReadU16(r + 6);
            cue.sampleRate = ReadU32(r + 8);
            const std::uint32_t textOffset = ReadU32(r + 12), textBytes = ReadU32(r + 16);
            const std::uint32_t pcmOffset = ReadU32(r + 20), pcmBytes = ReadU32(r + 24);
            const std::uint32_t namesOffset = ReadU32(r + 28), namesBytes = ReadU32(r + 32);
            if (cue.channels != 1 && cue.channels != 2)
                reason = "cue with a channel count other than 1 or 2";
            else if (cue.sampleRate < 8000 || cue.sampleRate > 96000)
                reason = "cue sample rate outside 8000..96000";
            else if (controlCount > kKitMaxControls)
                reason = "cue with more than 16 controls";
            else if (!RangeInside(pcmOffset, pcmBytes, size) || pcmBytes % (2u * cue.channels) != 0 ||
                     pcmOffset % 2 != 0)
                reason = "cue PCM outside the file, not whole frames or not on a sample boundary";
            else if (!RangeInside(textOffset, textBytes, size))
                reason = "cue text outside the file";
            else if (!RangeInside(namesOffset, namesBytes, size))
                reason = "cue control names outside the file";
            if (reason != nullptr)
                break;
            cue.pcm = image + pcmOffset;
            cue.frames = pcmBytes / (2u * cue.channels);
            cue.hasText = textBytes != 0;
            cue.text.assign(reinterpret_cast<const char*>(image + textOffset), textBytes);
            std::uint32_t at = 0;
            for (std::uint32_t k = 0; k < controlCount; ++k)
            {
                if (at >= namesBytes)
                {
                    reason = "cue control names cut short";
                    break;
                }
                const std::uint32_t length = image[namesOffset + at];
                if (length == 0 || length > kKitMaxControlName || length > namesBytes - at - 1)
                {
                    reason = "cue control name empty, over 128 bytes or cut short";
                    break;
                }
                cue.controls.emplace_back(reinterpret_cast<const char*>(image + namesOffset + at + 1), length);
                at += 1 + length;
            }
            out.push_back(std::move(cue));
        }
    }
    if (error != nullptr)
        *error = reason;
    if (reason != nullptr)
        return false;
    if (cues != nullptr)
        *cues = std::move(out);
    return true;
}

KitCueSheet* KitCueSheet_Create()
{
    return new KitCueSheet;
}

bool KitCueSheet_Load(KitCueSheet* sheet, const void* image, std::size_t size, const char** error)
{
    if (sheet == nullptr || image == nullptr)
    {
        if (error != nullptr)
            *error = "no cue sheet";
        return false;
    }
    sheet->image.assign(static_cast<const std::uint8_t*>(image), static_cast<const std::uint8_t*>(image) + size);
    sheet->loaded = KitCueSheet_Parse(sheet->image.data(), sheet->image.size(), &sheet->cues, error);
    if (!sheet->loaded)
    {
        sheet->cues.clear();
        sheet->image.clear();
    }
    return sheet->loaded;
}

void KitCueSheet_Destroy(KitCueSheet* sheet)
{
    if (sheet == nullptr)
        return;
    if (sheet->manager != nullptr)
        KitPlayerManager_UnregisterCueSheet(static_cast<KitPlayerManager*>(sheet->manager), sheet);
    delete sheet;
}

int KitCueSheet_FindCue(const KitCueSheet* sheet, std::uint16_t cueId)
{
    if (sheet == nullptr || !sheet->loaded)
        return -1;
    for (std::size_t i = 0; i < sheet->cues.size(); ++i)
        if (sheet->cues[i].id == cueId)
            return static_cast<int>(i);
    return -1;
}

KitCueObject* KitCueObject_Create(const KitCueSheet* sheet, std::uint16_t cueId)
{
    const int index = KitCueSheet_FindCue(sheet, cueId);
    if (index < 0)
        return nullptr;
    return new KitCueObject{sheet, index};
}

void KitCueObject_Release(KitCueObject* cue)
{
    delete cue;
}

float KitControl_Scale(const char* /*name*/, std::int32_t /*selector*/)
{
    return 1.0f;
}

struct KitPlayer
{
    KitPlayerManager* manager;
    bool inUse = false;
    const KitCueSheet* sheet = nullptr;
    int cueIndex = -1;
    std::int32_t status = kKitStatusStopped;
    bool paused = false;
    double position = 0.0;
    float volume = 1.0f;
    float level3D[2] = {0.0f, 1.0f};
    float pan = 0.0f;
    float pitch = 0.0f;
    float distance[2] = {0.0f, 0.0f};
    float send[2] = {0.0f, 0.0f};
    float pairA[2] = {0.0f, 1.0f};
    float pairB[2] = {1.0f, 1.0f};
    float channelLevels[2][8] = {};
    std::int32_t priority = 0;
    std::vector<std::pair<std::string, float>> controls;
};

struct KitRenderer
{
    float sampleRate;
    int channels;
    std::mutex lock;
    std::vector<KitPlayerManager*> managers;
};

struct KitPlayerManager
{
    KitRenderer* renderer;
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<KitPlayer>> players;
    std::vector<KitCueSheet*> sheets;
};

KitRenderer* KitRenderer_Create(float sampleRate, int channels)
{
    if (sampleRate <= 0.0f || channels != kKitChannels)
        return nullptr;
    auto* renderer = new KitRenderer;
    renderer->sampleRate = sampleRate;
    renderer->channels = channels;
    return renderer;
}

void KitRenderer_Release(KitRenderer* renderer)
{
    delete renderer;
}

void KitPan_Setup(float left, float right, float leftSurround, float rightSurround)
{
    audio_kit_cpp::PanState& pan = audio_kit_cpp::ThePan();
    pan.angles[0] = left;
    pan.angles[1] = right;
    pan.angles[2] = leftSurround;
    pan.angles[3] = rightSurround;
}

void KitPan_Gains(float azimuth, float gains[kKitChannels])
{
    for (int c = 0; c < kKitChannels; ++c)
        gains[c] = 0.0f;
    if (!std::isfinite(azimuth))
        azimuth = 0.0f;
    float a = std::fmod(azimuth, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    if (a <= -180.0f)
        a += 360.0f;
    // The loudspeakers around the listener, in increasing angle, with their renderer channels.
    const audio_kit_cpp::PanState& pan = audio_kit_cpp::ThePan();
    struct Speaker
    {
        float angle;
        int channel;
    } ring[4] = {{pan.angles[2], 2}, {pan.angles[0], 0}, {pan.angles[1], 1}, {pan.angles[3], 3}};
    std::sort(ring, ring + 4, [](const Speaker& x, const Speaker& y) { return x.angle < y.angle; });
    for (int i = 0; i < 4; ++i)
    {
        const Speaker& from = ring[i];
        const Speaker& to = ring[(i + 1) % 4];
        float span = to.angle - from.angle;
        float offset = a - from.angle;
        if (i == 3)
        {
            span += 360.0f;
            if (offset < 0.0f)
                offset += 360.0f;
        }
        if (span > 0.0f && offset >= 0.0f && offset <= span)
        {
            const float t = offset / span * 1.5707964f;
            gains[from.channel] = std::cos(t);
            gains[to.channel] += std::sin(t);
            return;
        }
    }
    gains[0] = gains[1] = 0.70710677f;
}

namespace audio_kit_cpp
{

float ControlGain(const KitPlayer& player)
{
    float gain = 1.0f;
    for (const auto& control : player.controls)
        if (control.first.compare(0, 8, "DISTANCE") == 0)
            gain *= 1.0f - std::min(std::max(control.second, 0.0f), 1.0f);
    return gain;
}

// Adds one player's next `frames` frames to the channels and moves it on.
void MixPlayer(KitPlayer& player, float outputRate, float* const* channels, int frames)
{
    const KitCue& cue = player.sheet->cues[static_cast<std::size_t>(player.cueIndex)];
    if (cue.frames == 0)
    {
        player.status = kKitStatusEnded;
        return;
    }
    const float gain = player.volume * player.level3D[1] * ControlGain(player);
    float gains[kKitChannels];
    KitPan_Gains(player.pan, gains);
    float left[kKitChannels] = {gain, 0, 0, 0, 0, 0}, right[kKitChannels] = {0, gain, 0, 0, 0, 0};
    if (cue.channels == 1)
        for (float& g : gains)
            g *= gain;
    const double step = static_cast<double>(cue.sampleRate) / outputRate * std::exp2(player.pitch / 1200.0);
    const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(cue.pcm);
    if (gain == 0.0f)
    {
        player.position += step * frames;
    }
    else if (cue.channels == 1 && step == 1.0 && player.position + frames <= cue.frames &&
             player.position == std::floor(player.position))
    {
        // The common case: a mono cue at the output rate, channel by channel over whole samples.
        const std::int16_t* source = samples + static_cast<std::size_t>(player.position);
        for (int c = 0; c < kKitChannels; ++c)
        {
            const float g = gains[c] * (1.0f / 32768.0f);
            if (g == 0.0f)
                continue;
            float* out = channels[c];
            for (int i = 0; i < frames; ++i)
                out[i] += static_cast<float>(source[i]) * g;
        }
        player.position += frames;
    }
    else
    {
        for (int i = 0; i < frames; ++i)
        {
            if (player.position >= cue.frames)
            {
                if (!cue.loops)
                    break;
                player.position = std::fmod(player.position, static_cast<double>(cue.frames));
            }
            const std::size_t at = static_cast<std::size_t>(player.position);
            if (cue.channels == 1)
            {
                const float s = samples[at] * (1.0f / 32768.0f);
                for (int c = 0; c < kKitChannels; ++c)
                    channels[c][i] += s * gains[c];
            }
            else
            {
                const float l = samples[at * 2] * (1.0f / 32768.0f), r = samples[at * 2 + 1] * (1.0f / 32768.0f);
                for (int c = 0; c < kKitChannels; ++c)
                    channels[c][i] += l * left[c] + r * right[c];
            }
            player.position += step;
        }
    }
    if (player.position >= cue.frames)
    {
        if (cue.loops)
            player.position = std::fmod(player.position, static_cast<double>(cue.frames));
        else
            player.status = kKitStatusEnded;
    }
}

} // namespace audio_kit_cpp

int KitRenderer_Mix(KitRenderer* renderer, float* const* channels, int frames)
{
    if (renderer == nullptr || channels == nullptr || frames <= 0)
        return frames;
    std::lock_guard<std::mutex> guard(renderer->lock);
    for (KitPlayerManager* manager : renderer->managers)
    {
        std::lock_guard<std::recursive_mutex> managerGuard(manager->lock);
        for (auto& player : manager->players)
            if (player->status == kKitStatusPlaying && !player->paused && player->sheet != nullptr)
                audio_kit_cpp::MixPlayer(*player, renderer->sampleRate, channels, frames);
    }
    return frames;
}

KitPlayerManager* KitPlayerManager_Create(KitRenderer* renderer, int players)
{
    if (renderer == nullptr || players <= 0)
        return nullptr;
    auto* manager = new KitPlayerManager;
    manager->renderer = renderer;
    for (int i = 0; i < players; ++i)
    {
        manager->players.push_back(std::make_unique<KitPlayer>());
        manager->players.back()->manager = manager;
    }
    std::lock_guard<std::mutex> guard(renderer->lock);
    renderer->managers.push_back(manager);
    return manager;
}

void KitPlayerManager_Release(KitPlayerManager* manager)
{
    if (manager == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(manager->renderer->lock);
        auto& list = manager->renderer->managers;
        list.erase(std::remove(list.begin(), list.end(), manager), list.end());
    }
    for (KitCueSheet* sheet : manager->sheets)
        sheet->manager = nullptr;
    delete manager;
}

void KitPlayerManager_StopAll(KitPlayerManager* manager)
{
    if (manager == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (auto& player : manager->players)
        player->status = kKitStatusStopped;
}

void KitPlayerManager_RegisterCueSheet(KitPlayerManager* manager, KitCueSheet* sheet)
{
    if (manager == nullptr || sheet == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (sheet->manager == manager)
        return;
    sheet->manager = manager;
    manager->sheets.push_back(sheet);
}

void KitPlayerManager_UnregisterCueSheet(KitPlayerManager* manager, KitCueSheet* sheet)
{
    if (manager == nullptr || sheet == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (auto& player : manager->players)
        if (player->sheet == sheet)
        {
            player->status = kKitStatusStopped;
            player->sheet = nullptr;
            player->cueIndex = -1;
        }
    manager->sheets.erase(std::remove(manager->sheets.begin(), manager->sheets.end(), sheet), manager->sheets.end());
    sheet->manager = nullptr;
}

int KitPlayerManager_VoicesInUse(KitPlayerManager* manager)
{
    if (manager == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    int count = 0;
    for (auto& player : manager->players)
        count += player->inUse && player->status == kKitStatusPlaying ? 1 : 0;
    return count;
}

KitPlayer* KitPlayer_Create(KitPlayerManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (auto& player : manager->players)
        if (!player->inUse)
        {
            player->inUse = true;
            return player.get();
        }
    return nullptr;
}

void KitPlayer_Release(KitPlayer* player)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    KitPlayerManager* manager = player->manager;
    *player = KitPlayer{};
    player->manager = manager;
}

int KitPlayer_SetCueById(KitPlayer* player, const KitCueSheet* sheet, std::uint16_t cueId)
{
    if (player == nullptr)
        return -1;
    const int index = KitCueSheet_FindCue(sheet, cueId);
    if (index < 0)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->sheet = sheet;
    player->cueIndex = index;
    player->controls.clear();
    return 0;
}

int KitPlayer_SetCueObject(KitPlayer* player, const KitCueObject* cue)
{
    if (player == nullptr || cue == nullptr || cue->sheet == nullptr || !cue->sheet->loaded ||
        cue->index >= static_cast<int>(cue->sheet->cues.size()))
        return -1;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->sheet = cue->sheet;
    player->cueIndex = cue->index;
    player->controls.clear();
    return 0;
}

bool KitPlayer_CueLoops(const KitPlayer* player)
{
    return player != nullptr && player->sheet != nullptr && player->cueIndex >= 0 &&
           player->sheet->cues[static_cast<std::size_t>(player->cueIndex)].loops;
}

void KitPlayer_Prepare(KitPlayer* player)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->position = 0.0;
    player->paused = false;
    player->status = player->sheet != nullptr && player->cueIndex >= 0 ? kKitStatusPlaying : kKitStatusError;
}

std::int32_t KitPlayer_Status(KitPlayer* player)
{
    if (player == nullptr)
        return kKitStatusStopped;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    return player->status;
}

void KitPlayer_Stop(KitPlayer* player, std::int32_t /*mode*/)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->status = kKitStatusStopped;
    player->paused = false;
}

void KitPlayer_Pause(KitPlayer* player, bool pause)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->paused = pause;
}

bool KitPlayer_IsPaused(KitPlayer* player)
{
    if (player == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    return player->paused;
}

void KitPlayer_ResetParameters(KitPlayer* player)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->volume = 1.0f;
    player->level3D[0] = 0.0f;
    player->level3D[1] = 1.0f;
    player->pan = player->pitch = 0.0f;
    player->send[0] = player->send[1] = 0.0f;
    player->priority = 0;
    player->controls.clear();
    std::memset(player->channelLevels, 0, sizeof player->channelLevels);
}

void KitPlayer_Reset3D(KitPlayer* player)
{
    if (player == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    player->level3D[0] = 0.0f;
    player->level3D[1] = 1.0f;
    player->pan = player->pitch = 0.0f;
    player->distance[0] = player->distance[1] = 0.0f;
}

#define KIT_PLAYER_SET(body)                                                                                           \
    if (player == nullptr)                                                                                             \
        return;                                                                                                        \
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);                                                \
    body

void KitPlayer_SetVolume(KitPlayer* player, float volume)
{
    KIT_PLAYER_SET(player->volume = volume;)
}

void KitPlayer_Set3DLevel(KitPlayer* player, float first, float second)
{
    KIT_PLAYER_SET(player->level3D[0] = first; player->level3D[1] = second;)
}

void KitPlayer_SetPan(KitPlayer* player, float azimuth, float /*second*/)
{
    KIT_PLAYER_SET(player->pan = azimuth;)
}

void KitPlayer_SetPitch(KitPlayer* player, float cents, float /*second*/)
{
    KIT_PLAYER_SET(player->pitch = std::isfinite(cents) ? std::min(std::max(cents, -2400.0f), 2400.0f) : 0.0f;)
}

void KitPlayer_SetPriority(KitPlayer* player, std::int32_t priority)
{
    KIT_PLAYER_SET(player->priority = priority;)
}

void KitPlayer_SetDistancePair(KitPlayer* player, float first, float second)
{
    KIT_PLAYER_SET(player->distance[0] = first; player->distance[1] = second;)
}

void KitPlayer_SetSendLevel(KitPlayer* player, int /*bus*/, float level, float second)
{
    KIT_PLAYER_SET(player->send[0] = level; player->send[1] = second;)
}

void KitPlayer_SetPairA(KitPlayer* player, float first, float second)
{
    KIT_PLAYER_SET(player->pairA[0] = first; player->pairA[1] = second;)
}

void KitPlayer_SetPairB(KitPlayer* player, float first, float second)
{
    KIT_PLAYER_SET(player->pairB[0] = first; player->pairB[1] = second;)
}

void KitPlayer_SetChannelLevels(KitPlayer* player, const float first[8], const float second[8])
{
    KIT_PLAYER_SET(std::memcpy(player->channelLevels[0], first, sizeof(float) * 8);
                   std::memcpy(player->channelLevels[1], second, sizeof(float) * 8);)
}

#undef KIT_PLAYER_SET

void KitPlayer_SetControl(KitPlayer* player, const char* name, float value)
{
    if (player == nullptr || name == nullptr || std::strlen(name) > kKitMaxControlName)
        return;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    for (auto& control : player->controls)
        if (control.first == name)
        {
            control.second = value;
            return;
        }
    if (player->controls.size() < kKitMaxControls)
        player->controls.emplace_back(name, value);
}

void KitPlayer_ApplyParameters(KitPlayer* /*player*/)
{
    // Parameters take effect at the next mix.
}

KitPlayerView KitPlayer_View(KitPlayer* player)
{
    KitPlayerView view{};
    if (player == nullptr)
        return view;
    std::lock_guard<std::recursive_mutex> guard(player->manager->lock);
    view.status = player->status;
    view.paused = player->paused;
    view.volume = player->volume;
    std::memcpy(view.level3D, player->level3D, sizeof view.level3D);
    view.pan = player->pan;
    view.pitch = player->pitch;
    std::memcpy(view.distance, player->distance, sizeof view.distance);
    std::memcpy(view.send, player->send, sizeof view.send);
    std::memcpy(view.pairA, player->pairA, sizeof view.pairA);
    std::memcpy(view.pairB, player->pairB, sizeof view.pairB);
    view.priority = player->priority;
    view.cueId = player->sheet != nullptr && player->cueIndex >= 0
                     ? player->sheet->cues[static_cast<std::size_t>(player->cueIndex)].id
                     : 0;
    view.position = player->position;
    view.controls = player->controls;
    return view;
}

bool KitArchive_Parse(const std::uint8_t* image, std::size_t size, std::vector<KitArchiveEntry>* entries,
                      const char** error)
{
    using audio_kit_cpp::RangeInside;
    using audio_kit_cpp::ReadU32;
    using audio_kit_cpp::ReadU64;
    const char* reason = nullptr;
    std::vector<KitArchiveEntry> out;
    if (image == nullptr || size < kKitArchiveHeaderSize)
        reason = "archive shorter than its header";
    else if (ReadU32(image) != kKitArchiveMagic)
        reason = "not a kit archive";
    else if (ReadU32(image + 4) != 1)
        reason = "unknown kit archive version";
    else
    {
        const std::uint32_t count = ReadU32(image + 8), table = ReadU32(image + 12);
        if (count > kKitArchiveMaxEntries)
            reason = "kit archive with too many entries";
        else if (!RangeInside(table, static_cast<std::uint64_t>(count) * kKitArchiveEntrySize, size))
            reason = "kit archive entry table outside the file";
        for (std::uint32_t i = 0; reason == nullptr && i < count; ++i)
        {
            const std::uint8_t* e = image + table + static_cast<std::size_t>(i) * kKitArchiveEntrySize;
            const void* end = std::memchr(e, 0, 64);
            if (end == nullptr)
            {
                reason = "kit archive entry name not terminated";
                break;
            }
            KitArchiveEntry entry{std::string(reinterpret_cast<const char*>(e)), ReadU64(e + 64), ReadU64(e + 72)};
            if (!RangeInside(entry.offset, entry.size, size))
            {
                reason = "kit archive entry outside the file";
                break;
            }
            out.push_back(std::move(entry));
        }
    }
    if (error != nullptr)
        *error = reason;
    if (reason != nullptr)
        return false;
    if (entries != nullptr)
        *entries = std::move(out);
    return true;
}

namespace audio_kit_cpp
{

struct Bind
{
    KitBinder* binder;
    std::int32_t status;
    std::string path;                  // the loose file, or the archive's own path
    std::vector<std::uint8_t> archive; // an archive's image (empty for a bound file)
    std::vector<KitArchiveEntry> entries;
    bool isArchive;
};

struct KitState
{
    std::mutex lock;
    std::map<std::int32_t, Bind> binds;
    std::int32_t nextBind = 1;
    std::map<std::string, KitBinder*> volumes;
    std::string defaultVolume;
};

KitState& TheKit()
{
    static KitState* kit = new KitState;
    return *kit;
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    file.seekg(0);
    out->resize(static_cast<std::size_t>(size));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(out->data()), size));
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry of a path in one of the binder's archives (matched by full path or by file name).
bool FindInBinder(KitState& kit, KitBinder* binder, const std::string& path, const Bind** bind,
                  const KitArchiveEntry** entry)
{
    const std::string base = BaseName(path);
    for (const auto& [id, b] : kit.binds)
        if (b.binder == binder && b.isArchive && b.status == kKitBindComplete)
            for (const auto& e : b.entries)
                if (e.name == path || e.name == base)
                {
                    *bind = &b;
                    *entry = &e;
                    return true;
                }
    return false;
}

} // namespace audio_kit_cpp

struct KitBinder
{
    int unused = 0;
};

KitBinder* KitBinder_Create()
{
    return new KitBinder;
}

void KitBinder_Destroy(KitBinder* binder)
{
    if (binder == nullptr)
        return;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    {
        std::lock_guard<std::mutex> guard(kit.lock);
        for (auto it = kit.binds.begin(); it != kit.binds.end();)
            it = it->second.binder == binder ? kit.binds.erase(it) : std::next(it);
        for (auto it = kit.volumes.begin(); it != kit.volumes.end();)
            it = it->second == binder ? kit.volumes.erase(it) : std::next(it);
    }
    delete binder;
}

std::int32_t KitBinder_BindArchive(KitBinder* binder, KitBinder* parent, const char* path)
{
    if (binder == nullptr || path == nullptr)
        return -1;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    audio_kit_cpp::Bind bind{binder, kKitBindError, path, {}, {}, true};
    const audio_kit_cpp::Bind* outer = nullptr;
    const KitArchiveEntry* entry = nullptr;
    bool read = false;
    if (parent != nullptr && audio_kit_cpp::FindInBinder(kit, parent, path, &outer, &entry))
    {
        bind.archive.assign(outer->archive.begin() + static_cast<std::ptrdiff_t>(entry->offset),
                            outer->archive.begin() + static_cast<std::ptrdiff_t>(entry->offset + entry->size));
        read = true;
    }
    else
        read = audio_kit_cpp::ReadWholeFile(path, &bind.archive);
    const char* error = nullptr;
    if (read && KitArchive_Parse(bind.archive.data(), bind.archive.size(), &bind.entries, &error))
        bind.status = kKitBindComplete;
    else
        bind.archive.clear();
    const std::int32_t id = kit.nextBind++;
    kit.binds.emplace(id, std::move(bind));
    return id;
}

std::int32_t KitBinder_BindFile(KitBinder* binder, const char* path)
{
    if (binder == nullptr || path == nullptr)
        return -1;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    audio_kit_cpp::Bind bind{binder, kKitBindError, path, {}, {}, false};
    const audio_kit_cpp::Bind* outer = nullptr;
    const KitArchiveEntry* entry = nullptr;
    std::ifstream probe(path, std::ios::binary);
    if (audio_kit_cpp::FindInBinder(kit, binder, path, &outer, &entry) || probe)
        bind.status = kKitBindComplete;
    const std::int32_t id = kit.nextBind++;
    kit.binds.emplace(id, std::move(bind));
    return id;
}

std::int32_t KitBinder_Status(std::int32_t bindId)
{
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    const auto it = kit.binds.find(bindId);
    return it == kit.binds.end() ? kKitBindError : it->second.status;
}

void KitBinder_Unbind(std::int32_t bindId)
{
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.binds.erase(bindId);
}

std::int64_t KitBinder_FindSize(KitBinder* binder, const char* path)
{
    if (path == nullptr)
        return -1;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    const audio_kit_cpp::Bind* outer = nullptr;
    const KitArchiveEntry* entry = nullptr;
    if (audio_kit_cpp::FindInBinder(kit, binder, path, &outer, &entry))
        return static_cast<std::int64_t>(entry->size);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::int64_t>(file.tellg()) : -1;
}

std::int64_t KitBinder_Read(KitBinder* binder, const char* path, std::uint64_t offset, void* buffer, std::uint64_t size)
{
    if (path == nullptr || (buffer == nullptr && size != 0))
        return -1;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    const audio_kit_cpp::Bind* outer = nullptr;
    const KitArchiveEntry* entry = nullptr;
    if (audio_kit_cpp::FindInBinder(kit, binder, path, &outer, &entry))
    {
        if (offset >= entry->size)
            return 0;
        const std::uint64_t n = std::min(size, entry->size - offset);
        std::memcpy(buffer, outer->archive.data() + entry->offset + offset, n);
        return static_cast<std::int64_t>(n);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return -1;
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file)
        return 0;
    file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::int64_t>(file.gcount());
}

bool KitVolume_Add(const char* name, KitBinder* binder)
{
    if (name == nullptr || binder == nullptr)
        return false;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.volumes[name] = binder;
    return true;
}

void KitVolume_SetDefaultName(const char* name)
{
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.defaultVolume = name != nullptr ? name : "";
}

std::string KitVolume_DefaultName()
{
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    return kit.defaultVolume;
}

KitBinder* KitVolume_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    const auto it = kit.volumes.find(name);
    return it == kit.volumes.end() ? nullptr : it->second;
}

void KitVolume_Reset()
{
    audio_kit_cpp::KitState& kit = audio_kit_cpp::TheKit();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.volumes.clear();
    kit.defaultVolume.clear();
}
