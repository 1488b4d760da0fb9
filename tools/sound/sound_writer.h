// Writers of the audio kit's files: cue sheets ("HCSB") of 16-bit PCM cues and kit archives
// ("HKAR"), the writer side of host/media/audio_kit.h.
//
//   CueSpec tone; tone.id = 3; tone.pcm = SoundWriter_Tone(440.0f, 0.5f, 48000, 0.25f); tone.text = "near-10,far-50";
//   std::vector<std::uint8_t> sheet = CueSheetWriter_Build({tone});
//   std::vector<std::uint8_t> cpk = KitArchiveWriter_Build({{"bgm.csb", sheet}});
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CueSpec
{
    std::uint16_t id = 0;
    bool loops = false;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::vector<std::int16_t> pcm; // frames x channels
    std::string text;              // empty: none
    std::vector<std::string> controls;
};

std::vector<std::uint8_t> CueSheetWriter_Build(const std::vector<CueSpec>& cues);
std::vector<std::uint8_t>
KitArchiveWriter_Build(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files);
// A sine tone of `seconds` at `amplitude` (0..1), mono.
std::vector<std::int16_t> SoundWriter_Tone(float frequency, float seconds, std::uint32_t sampleRate, float amplitude);
