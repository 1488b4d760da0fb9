// Writing test fixtures to disk. Header-only.
//
//   testfiles::WriteFile("data/a/x.bin", bytes);   // parent folders are created
//   testfiles::WriteText("inbox/001", "text\n");
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testfiles
{

inline void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace testfiles
