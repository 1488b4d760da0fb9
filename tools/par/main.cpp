// halvane-par: the project's tool for PAR archives.
//
//   halvane-par pack OUT.par DIR [--big-endian] [--compress]
//   halvane-par list IN.par                 one line per file: its path in the archive and its size
//   halvane-par extract IN.par OUTDIR
//
// A malformed archive makes it print an error and exit with 1; wrong usage exits with 2.
#include "core/diagnostics.h"
#include "par_reader.h"
#include "par_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: halvane-par pack OUT.par DIR [--big-endian] [--compress]\n"
                         "       halvane-par list IN.par\n"
                         "       halvane-par extract IN.par OUTDIR\n");
    return 2;
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane-par: %s\n", message.c_str());
    return 1;
}

int Pack(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    ParWriterOptions options;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            options.bigEndian = true;
        else if (std::strcmp(argv[i], "--compress") == 0)
            options.compress = true;
        else
            return Usage();
    }
    const fs::path root(argv[3]);
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return Fail("\"" + root.string() + "\" is not a folder");
    std::vector<ParWriterFile> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file())
            continue;
        ParWriterFile file;
        file.path = fs::relative(it->path(), root).generic_string();
        if (!ReadFile(it->path(), &file.data))
            return Fail("cannot read \"" + it->path().string() + "\"");
        files.push_back(std::move(file));
    }
    if (ec)
        return Fail("cannot list \"" + root.string() + "\": " + ec.message());
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(files, options, &archive, &error))
        return Fail(error);
    if (!WriteFile(argv[2], archive))
        return Fail(std::string("cannot write \"") + argv[2] + "\"");
    return 0;
}

bool OpenArchive(const char* path, ParReader* reader, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, &bytes))
    {
        *error = std::string("cannot read \"") + path + "\"";
        return false;
    }
    return reader->Open(std::move(bytes), error);
}

int List(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    ParReader reader;
    std::string error;
    if (!OpenArchive(argv[2], &reader, &error))
        return Fail(std::string(argv[2]) + ": " + error);
    for (const ParReaderEntry& e : reader.Entries())
        if (!e.isDirectory)
            std::printf("%s %u\n", e.path.c_str(), e.size);
    return 0;
}

int Extract(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    ParReader reader;
    std::string error;
    if (!OpenArchive(argv[2], &reader, &error))
        return Fail(std::string(argv[2]) + ": " + error);
    const fs::path root(argv[3]);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        return Fail("cannot create \"" + root.string() + "\": " + ec.message());
    std::vector<std::uint8_t> data;
    for (const ParReaderEntry& e : reader.Entries())
    {
        const fs::path target = root / e.path;
        if (e.isDirectory)
        {
            fs::create_directories(target, ec);
            if (ec)
                return Fail("cannot create \"" + target.string() + "\": " + ec.message());
            continue;
        }
        if (!reader.Read(e, &data, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        if (!WriteFile(target, data))
            return Fail("cannot write \"" + target.string() + "\"");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "pack")
        return Pack(argc, argv);
    if (command == "list")
        return List(argc, argv);
    if (command == "extract")
        return Extract(argc, argv);
    return Usage();
}
