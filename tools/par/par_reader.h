// Reads a whole PAR archive held in memory with the game's own archive code (attach, look-up,
// member reads), for halvane-par's list and extract and for tests that check what the writer made.
//
//   ParReader reader;
//   if (!reader.Open(std::move(bytes), &error)) ... malformed archive, error says why
//   for (const ParReaderEntry& e : reader.Entries()) { reader.Read(e, &data, &error); }
//
// Walking the tree refuses what could lead an extract astray: names that are empty, "." or "..", or
// hold a separator, directories reached twice and trees deeper than 16 levels.
// Thread contract: one reader per thread.
#pragma once

#include "platform/archive_device.h"

#include <cstdint>
#include <string>
#include <vector>

struct ParReaderEntry
{
    std::string path;   // inside the archive, '/' separated
    std::uint32_t size; // after decompression
    std::int32_t index;
    bool compressed;
    bool isDirectory; // directories are listed too, before their contents
};

class ParReader
{
public:
    ParReader() : archive_(kInvalidDeviceId) {}
    bool Open(std::vector<std::uint8_t> bytes, std::string* error);
    const std::vector<ParReaderEntry>& Entries() const { return entries_; }
    bool Read(const ParReaderEntry& entry, std::vector<std::uint8_t>* out, std::string* error);

private:
    bool Walk(std::int32_t dir, const std::string& prefix, int depth, std::vector<bool>& seen, std::string* error);

    std::vector<std::uint8_t> image_;
    MemoryArchive archive_;
    std::vector<ParReaderEntry> entries_;
};
