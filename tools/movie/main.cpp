// halvane-movie: writes a logo movie in the media kit's container and reads it back through the kit.
//
//   halvane-movie OUT.sfd [WIDTH HEIGHT FRAMES FPS]     (64 36 48 24 by default)
//   halvane-movie --check FILE.sfd                      prints the header, or why the file is refused
#include "../tool_main.h"
#include "host/media/movie.h"
#include "movie_writer.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{

bool ParseNumber(const char* text, std::uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value > 100000)
        return false;
    *out = static_cast<std::uint32_t>(value);
    return true;
}

int Check(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MovieHeader header{};
    const char* error = nullptr;
    if (!Movie_ReadHeader(file.data(), file.size(), &header, &error))
    {
        std::fprintf(stderr, "halvane-movie: %s: %s\n", path, error);
        return 1;
    }
    std::printf("%s: %ux%u, %u frames at %u per second\n", path, header.width, header.height, header.frameCount,
                header.framesPerSecond);
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return Check(argv[2]);
    if (argc != 2 && argc != 6)
    {
        std::fputs("usage: halvane-movie OUT.sfd [WIDTH HEIGHT FRAMES FPS] | --check FILE.sfd\n", stderr);
        return 2;
    }
    MovieWriterSpec spec{64, 36, 24, {}};
    std::uint32_t frames = 48;
    if (argc == 6 && (!ParseNumber(argv[2], &spec.width) || !ParseNumber(argv[3], &spec.height) ||
                      !ParseNumber(argv[4], &frames) || !ParseNumber(argv[5], &spec.framesPerSecond)))
    {
        std::fputs("halvane-movie: WIDTH HEIGHT FRAMES FPS are whole numbers\n", stderr);
        return 2;
    }
    if (frames == 0)
    {
        std::fputs("halvane-movie: a movie has at least one frame\n", stderr);
        return 2;
    }
    MovieWriter_LogoFrames(&spec, frames, 0xFF3060C0);
    std::string error;
    if (!MovieWriter_WriteFile(argv[1], spec, &error))
    {
        std::fprintf(stderr, "halvane-movie: %s\n", error.c_str());
        return 1;
    }
    return Check(argv[1]);
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-movie", Run, argc, argv);
}
