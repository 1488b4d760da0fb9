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

bool MovieWriter_Build(const MovieWriterSpec& spec, std::vector<std::uint8_t>* out, std::string* error);
bool MovieWriter_WriteFile(const std::string& path, const MovieWriterSpec& spec, std::string* error);
// Replaces the frames with `count` frames of a logo: a bar of `colour` (0xAARRGGBB) on black that
// grows from the centre and fades out over the last quarter.
void MovieWriter_LogoFrames(MovieWriterSpec* spec, std::uint32_t count, std::uint32_t colour);
