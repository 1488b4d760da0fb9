// halvane-db: writes the demo's parameter tables.
//
//   halvane-db archive OUT.par [--big-endian]      the 46 tables and "db/WeaponParam.bin" as one PAR
//   halvane-db tables OUTDIR [--big-endian]        the same tables as loose files under OUTDIR/db/
//   halvane-db fuzz-seeds OUTDIR                    seeds of the table fuzz target: a selector byte
//                                                   (table slot, or 47 + decoder) and a table, both
//                                                   byte orders
#include "demo_tables.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: halvane-db archive OUT.par | tables OUTDIR [--big-endian]\n");
        return 2;
    }
    const bool bigEndian = argc > 3 && std::strcmp(argv[3], "--big-endian") == 0;
    if (std::strcmp(argv[1], "archive") == 0)
    {
        std::vector<std::uint8_t> archive;
        std::string error;
        if (!DbDemo_Archive(bigEndian, &archive, &error) || !WriteBytes(argv[2], archive))
        {
            std::fprintf(stderr, "halvane-db: cannot write %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "tables") == 0)
    {
        for (const DbTableFile& table : DbDemo_Tables())
            if (!WriteBytes(std::filesystem::path(argv[2]) / table.path, DbDemo_TableBytes(table, bigEndian)))
            {
                std::fprintf(stderr, "halvane-db: cannot write %s\n", table.path.c_str());
                return 1;
            }
        return 0;
    }
    if (std::strcmp(argv[1], "fuzz-seeds") == 0)
    {
        const std::vector<DbTableFile> tables = DbDemo_Tables();
        // Decoder d reads the table of slot kDecoderSlot[d].
        constexpr int kDecoderSlot[] = {19, 21, 20, 22, 28, 13, 26, 15, 8, 9, 16, 24, 11, 12, 10, 31, 32};
        auto seed = [&](int selector, const DbTableFile& table, bool bigEndian)
        {
            std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(selector)};
            const std::vector<std::uint8_t> image = DbDemo_TableBytes(table, bigEndian);
            bytes.insert(bytes.end(), image.begin(), image.end());
            char name[64];
            std::snprintf(name, sizeof name, "sel%02d_%s", selector, bigEndian ? "be" : "le");
            return WriteBytes(std::filesystem::path(argv[2]) / name, bytes);
        };
        for (int s = 0; s < static_cast<int>(tables.size()); ++s)
            if (!seed(s, tables[static_cast<std::size_t>(s)], false) ||
                !seed(s, tables[static_cast<std::size_t>(s)], true))
                return 1;
        for (int d = 0; d < static_cast<int>(std::size(kDecoderSlot)); ++d)
            if (!seed(static_cast<int>(tables.size()) + d, tables[static_cast<std::size_t>(kDecoderSlot[d])],
                      d % 2 == 0))
                return 1;
        return 0;
    }
    std::fprintf(stderr, "halvane-db: unknown command %s\n", argv[1]);
    return 2;
}
