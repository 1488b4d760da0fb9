// The movie writer: the writer side of the media kit's container (host/media/movie.h), used by
// halvane-movie, the demo content builder and tests.
//
//   MovieWriterSpec spec{64, 36, 24, {}};                 // 64 x 36 at 24 frames per second
//   spec.frames.push_back(rgba);                          // width x height x 4 bytes each
//   std::vector<std::uint8_t> file;
//   std::string error;
//   if (!MovieWriter_Build(spec, &file, &error)) ... error says why
//   MovieWriter_LogoFrames(&spec, 48, 0xFF3060C0);        // the demo's logo: a bar that grows and fades
//
// Thread contract: pure functions (the file writer creates the folder and the file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieWriterSpec
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t framesPerSecond = 0;
    std::vector<std::vector<std::uint8_t>> frames; // RGBA8, width x height x 4 bytes each
};

// A movie's sound track: 16-bit PCM, frames x channels samples.
struct MovieWriterSound
{
    std::vector<std::int16_t> samples;
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
};

bool MovieWriter_Build(const MovieWriterSpec& spec, std::vector<std::uint8_t>* out, std::string* error);
bool MovieWriter_WriteFile(const std::string& path, const MovieWriterSpec& spec, std::string* error);
// The same with a sound track after the frames (none when `sound` is null or empty).
bool MovieWriter_BuildWithSound(const MovieWriterSpec& spec, const MovieWriterSound* sound,
                                std::vector<std::uint8_t>* out, std::string* error);
bool MovieWriter_WriteFileWithSound(const std::string& path, const MovieWriterSpec& spec, const MovieWriterSound* sound,
                                    std::string* error);
// A sine tone for the sound track: `seconds` of `frequency` at `amplitude` (0..1), mono.
std::vector<std::int16_t> MovieWriter_Tone(float frequency, float seconds, std::uint32_t rate, float amplitude);
// Replaces the frames with `count` frames of a logo: a bar of `colour` (0xAARRGGBB) on black that
// grows from the centre and fades out over the last quarter.
void MovieWriter_LogoFrames(MovieWriterSpec* spec, std::uint32_t count, std::uint32_t colour);
