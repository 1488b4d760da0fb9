// halvane-sound: writes a tone cue sheet or checks the audio kit's files with the kit's readers.
//
//   halvane-sound OUT.csb [FREQUENCY SECONDS]       one mono cue (id 0) at 48 kHz (440 Hz, 1 s)
//   halvane-sound --archive OUT.cpk FILE...         a kit archive of the files (by file name)
//   halvane-sound --check FILE                      lists a cue sheet's cues or an archive's files
#include "../tool_main.h"
#include "host/media/audio_kit.h"
#include "sound_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

std::vector<std::uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const char* path, const std::vector<std::uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

int Check(const char* path)
{
    const std::vector<std::uint8_t> file = ReadFile(path);
    std::vector<KitCue> cues;
    std::vector<KitArchiveEntry> entries;
    const char* error = nullptr;
    if (KitCueSheet_Parse(file.data(), file.size(), &cues, &error))
    {
        for (const KitCue& cue : cues)
            std::printf("cue %u: %u frames, %u channels at %u Hz%s, %zu controls, text \"%s\"\n", cue.id, cue.frames,
                        cue.channels, cue.sampleRate, cue.loops ? ", loops" : "", cue.controls.size(),
                        cue.text.c_str());
        return 0;
    }
    const char* archiveError = nullptr;
    if (KitArchive_Parse(file.data(), file.size(), &entries, &archiveError))
    {
        for (const KitArchiveEntry& entry : entries)
            std::printf("%s: %llu bytes\n", entry.name.c_str(), static_cast<unsigned long long>(entry.size));
        return 0;
    }
    std::fprintf(stderr, "halvane-sound: %s: %s; %s\n", path, error, archiveError);
    return 1;
}

int Run(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return Check(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--archive") == 0)
    {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        for (int i = 3; i < argc; ++i)
            files.emplace_back(std::filesystem::path(argv[i]).filename().string(), ReadFile(argv[i]));
        return WriteFile(argv[2], KitArchiveWriter_Build(files)) ? 0 : 1;
    }
    if (argc == 2 || argc == 4)
    {
        CueSpec cue;
        const float frequency = argc == 4 ? std::strtof(argv[2], nullptr) : 440.0f;
        const float seconds = argc == 4 ? std::strtof(argv[3], nullptr) : 1.0f;
        if (!(frequency > 0.0f && frequency < 24000.0f) || !(seconds > 0.0f && seconds <= 60.0f))
        {
            std::fprintf(stderr, "halvane-sound: frequency 0..24000 Hz and 0..60 seconds\n");
            return 2;
        }
        cue.pcm = SoundWriter_Tone(frequency, seconds, 48000, 0.5f);
        return WriteFile(argv[1], CueSheetWriter_Build({cue})) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: halvane-sound OUT.csb [FREQUENCY SECONDS] | --archive OUT.cpk FILE... | --check FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-sound", Run, argc, argv);
}
