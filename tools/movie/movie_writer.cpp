#include "movie_writer.h"

#include "host/media/movie.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace movie_writer_cpp
{

void PutU16(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    out->push_back(static_cast<std::uint8_t>(value));
    out->push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFFu);
    PutU16(out, value >> 16);
}

} // namespace movie_writer_cpp

bool MovieWriter_BuildWithSound(const MovieWriterSpec& spec, const MovieWriterSound* sound,
                                std::vector<std::uint8_t>* out, std::string* error)
{
    if (spec.width == 0 || spec.height == 0 || spec.width > kMovieMaxSide || spec.height > kMovieMaxSide)
    {
        *error = "the frame size must be 1..2048 on each side";
        return false;
    }
    if (spec.framesPerSecond == 0 || spec.framesPerSecond > kMovieMaxRate)
    {
        *error = "the frame rate must be 1..240";
        return false;
    }
    if (spec.frames.empty() || spec.frames.size() > kMovieMaxFrames)
    {
        *error = "a movie has 1..100000 frames";
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(spec.width) * spec.height * 4u;
    for (const std::vector<std::uint8_t>& frame : spec.frames)
    {
        if (frame.size() != frameBytes)
        {
            *error = "every frame must hold width x height x 4 bytes";
            return false;
        }
    }
    out->clear();
    movie_writer_cpp::PutU32(out, kMovieMagic);
    movie_writer_cpp::PutU16(out, kMovieVersion);
    movie_writer_cpp::PutU16(out, kMovieHeaderSize);
    movie_writer_cpp::PutU16(out, spec.width);
    movie_writer_cpp::PutU16(out, spec.height);
    movie_writer_cpp::PutU32(out, static_cast<std::uint32_t>(spec.frames.size()));
    movie_writer_cpp::PutU32(out, spec.framesPerSecond);
    movie_writer_cpp::PutU32(out, kMoviePixelRgba8);
    movie_writer_cpp::PutU32(out, kMovieHeaderSize);
    movie_writer_cpp::PutU32(out, 0);
    for (const std::vector<std::uint8_t>& frame : spec.frames)
        out->insert(out->end(), frame.begin(), frame.end());
    if (sound != nullptr && !sound->samples.empty())
    {
        if ((sound->channels != 1 && sound->channels != 2) || sound->rate < 8000 || sound->rate > 96000 ||
            sound->samples.size() % sound->channels != 0)
        {
            *error = "the sound track needs 1 or 2 channels, 8000..96000 Hz and whole frames";
            return false;
        }
        if (out->size() % 2 != 0)
            out->push_back(0);
        const std::uint32_t at = static_cast<std::uint32_t>(out->size());
        for (int i = 0; i < 4; ++i)
            (*out)[28 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at >> (8 * i));
        movie_writer_cpp::PutU32(out, kMovieAudioMagic);
        movie_writer_cpp::PutU16(out, sound->channels);
        movie_writer_cpp::PutU16(out, 0);
        movie_writer_cpp::PutU32(out, sound->rate);
        movie_writer_cpp::PutU32(out, static_cast<std::uint32_t>(sound->samples.size() / sound->channels));
        for (std::int16_t sample : sound->samples)
            movie_writer_cpp::PutU16(out, static_cast<std::uint16_t>(sample));
    }
    return true;
}

bool MovieWriter_Build(const MovieWriterSpec& spec, std::vector<std::uint8_t>* out, std::string* error)
{
    return MovieWriter_BuildWithSound(spec, nullptr, out, error);
}

bool MovieWriter_WriteFile(const std::string& path, const MovieWriterSpec& spec, std::string* error)
{
    return MovieWriter_WriteFileWithSound(path, spec, nullptr, error);
}

bool MovieWriter_WriteFileWithSound(const std::string& path, const MovieWriterSpec& spec, const MovieWriterSound* sound,
                                    std::string* error)
{
    std::vector<std::uint8_t> file;
    if (!MovieWriter_BuildWithSound(spec, sound, &file, error))
        return false;
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!stream)
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

void MovieWriter_LogoFrames(MovieWriterSpec* spec, std::uint32_t count, std::uint32_t colour)
{
    spec->frames.assign(count, std::vector<std::uint8_t>(static_cast<std::size_t>(spec->width) * spec->height * 4u));
    const std::uint32_t fadeFrom = count - count / 4;
    for (std::uint32_t f = 0; f < count; ++f)
    {
        const float grow = count > 1 ? static_cast<float>(f) / static_cast<float>(fadeFrom > 0 ? fadeFrom : 1) : 1.0f;
        const float half = (grow > 1.0f ? 1.0f : grow) * static_cast<float>(spec->width) * 0.4f;
        const float level =
            f < fadeFrom ? 1.0f : static_cast<float>(count - 1 - f) / static_cast<float>(count - fadeFrom);
        std::vector<std::uint8_t>& frame = spec->frames[f];
        for (std::uint32_t y = spec->height / 3; y < spec->height - spec->height / 3; ++y)
        {
            for (std::uint32_t x = 0; x < spec->width; ++x)
            {
                const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(spec->width) * 0.5f;
                if (dx < -half || dx > half)
                    continue;
                std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * spec->width + x) * 4u];
                p[0] = static_cast<std::uint8_t>(static_cast<float>((colour >> 16) & 0xFFu) * level);
                p[1] = static_cast<std::uint8_t>(static_cast<float>((colour >> 8) & 0xFFu) * level);
                p[2] = static_cast<std::uint8_t>(static_cast<float>(colour & 0xFFu) * level);
                p[3] = 0xFF;
            }
        }
        for (std::size_t i = 3; i < frame.size(); i += 4)
            frame[i] = 0xFF;
    }
}

std::vector<std::int16_t> MovieWriter_Tone(float frequency, float seconds, std::uint32_t rate, float amplitude)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    std::vector<std::int16_t> pcm(frames);
    for (std::size_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<std::int16_t>(
            std::lround(32767.0 * amplitude * std::sin(6.283185307179586 * frequency * static_cast<double>(i) / rate)));
    return pcm;
}
