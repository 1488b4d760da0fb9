// PAR archive writer: the writer side of platform/par_archive.h, used by halvane-par, the demo
// content builder and tests.
//
//   std::vector<ParWriterFile> files = {{"models/pl.bin", bytes, false}, {"readme.txt", text, false}};
//   ParWriterOptions options;
//   options.compress = true;                      // SLLZ members where that makes them smaller
//   std::vector<std::uint8_t> archive;
//   std::string error;
//   if (!ParWriter_Build(files, options, &archive, &error)) ... error says why
//
// Paths use '/' or '\'; components are lower-cased, 1..63 bytes, never "." or ".." and without ':';
// a path has at most 16 components and 259 bytes (what the game's file system can address). The
// folders listed in `folders` are made even when no file lies in them. Directories
// get consecutive indexes breadth first (the root is 0), each directory's subdirectories and files
// are consecutive runs sorted by name. Data follows the tables from the next 2048-byte boundary;
// a file of at most 2048 bytes never crosses a sector boundary, larger files start on one, and the
// archive ends on one. Thread contract: pure function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ParWriterFile
{
    std::string path;
    std::vector<std::uint8_t> data;
    bool compress = false; // compress this member (also with options.compress)
};

struct ParWriterOptions
{
    bool bigEndian = false; // every 32-bit field of the header and tables big-endian
    bool compress = false;  // compress every member where that makes it smaller
};

bool ParWriter_Build(const std::vector<ParWriterFile>& files, const ParWriterOptions& options,
                     std::vector<std::uint8_t>* out, std::string* error, const std::vector<std::string>& folders = {});

// Offset of file entry `index` inside a built archive (for tests that patch entries).
std::size_t ParWriter_FileEntryOffset(const std::vector<std::uint8_t>& archive, std::uint32_t index);
