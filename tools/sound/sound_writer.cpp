#include "sound_writer.h"

#include "host/media/audio_kit.h"

#include <cmath>
#include <stdexcept>

namespace sound_writer_cpp
{

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutU64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value)
{
    PutU32(out, at, static_cast<std::uint32_t>(value));
    PutU32(out, at + 4, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t Append(std::vector<std::uint8_t>& out, const void* data, std::size_t size)
{
    if (out.size() % 2 != 0)
        out.push_back(0);
    const std::uint32_t at = static_cast<std::uint32_t>(out.size());
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return at;
}

} // namespace sound_writer_cpp

std::vector<std::uint8_t> CueSheetWriter_Build(const std::vector<CueSpec>& cues)
{
    using namespace sound_writer_cpp;
    if (cues.size() > 0xFFFF)
        throw std::invalid_argument("a cue sheet holds at most 65535 cues");
    std::vector<std::uint8_t> out(kKitCueHeaderSize + cues.size() * kKitCueRecordSize, 0);
    PutU32(out, 0, kKitCueSheetMagic);
    PutU16(out, 4, 1);
    PutU16(out, 6, static_cast<std::uint32_t>(cues.size()));
    PutU32(out, 8, kKitCueHeaderSize);
    for (std::size_t i = 0; i < cues.size(); ++i)
    {
        const CueSpec& cue = cues[i];
        if (cue.controls.size() > kKitMaxControls)
            throw std::invalid_argument("a cue has at most 16 controls");
        if (cue.channels != 1 && cue.channels != 2)
            throw std::invalid_argument("a cue has 1 or 2 channels");
        if (cue.pcm.size() % cue.channels != 0)
            throw std::invalid_argument("cue samples are not whole frames");
        std::vector<std::uint8_t> names;
        for (const std::string& name : cue.controls)
        {
            if (name.empty() || name.size() > kKitMaxControlName)
                throw std::invalid_argument("a control name has 1 to 128 bytes");
            names.push_back(static_cast<std::uint8_t>(name.size()));
            names.insert(names.end(), name.begin(), name.end());
        }
        std::vector<std::uint8_t> pcm(cue.pcm.size() * 2);
        for (std::size_t k = 0; k < cue.pcm.size(); ++k)
            PutU16(pcm, k * 2, static_cast<std::uint16_t>(cue.pcm[k]));
        const std::uint32_t pcmAt = Append(out, pcm.data(), pcm.size());
        const std::uint32_t textAt = Append(out, cue.text.data(), cue.text.size());
        const std::uint32_t namesAt = Append(out, names.data(), names.size());
        const std::size_t r = kKitCueHeaderSize + i * kKitCueRecordSize;
        PutU16(out, r, cue.id);
        PutU16(out, r + 2, cue.loops ? 1 : 0);
        PutU16(out, r + 4, cue.channels);
        PutU16(out, r + 6, static_cast<std::uint32_t>(cue.controls.size()));
        PutU32(out, r + 8, cue.sampleRate);
        PutU32(out, r + 12, textAt);
        PutU32(out, r + 16, static_cast<std::uint32_t>(cue.text.size()));
        PutU32(out, r + 20, pcmAt);
        PutU32(out, r + 24, static_cast<std::uint32_t>(pcm.size()));
        PutU32(out, r + 28, namesAt);
        PutU32(out, r + 32, static_cast<std::uint32_t>(names.size()));
    }
    PutU32(out, 12, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t>
KitArchiveWriter_Build(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files)
{
    using namespace sound_writer_cpp;
    if (files.size() > kKitArchiveMaxEntries)
        throw std::invalid_argument("a kit archive holds at most 65536 files");
    std::vector<std::uint8_t> out(kKitArchiveHeaderSize + files.size() * kKitArchiveEntrySize, 0);
    PutU32(out, 0, kKitArchiveMagic);
    PutU32(out, 4, 1);
    PutU32(out, 8, static_cast<std::uint32_t>(files.size()));
    PutU32(out, 12, kKitArchiveHeaderSize);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const std::string& name = files[i].first;
        if (name.empty() || name.size() > 63)
            throw std::invalid_argument("a kit archive name has 1 to 63 bytes");
        const std::uint32_t at = Append(out, files[i].second.data(), files[i].second.size());
        const std::size_t e = kKitArchiveHeaderSize + i * kKitArchiveEntrySize;
        for (std::size_t k = 0; k < name.size(); ++k)
            out[e + k] = static_cast<std::uint8_t>(name[k]);
        PutU64(out, e + 64, at);
        PutU64(out, e + 72, files[i].second.size());
    }
    return out;
}

std::vector<std::int16_t> SoundWriter_Tone(float frequency, float seconds, std::uint32_t sampleRate, float amplitude)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * static_cast<float>(sampleRate));
    std::vector<std::int16_t> pcm(frames);
    for (std::size_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(
            32767.0 * amplitude * std::sin(6.283185307179586 * frequency * static_cast<double>(i) / sampleRate)));
    return pcm;
}
