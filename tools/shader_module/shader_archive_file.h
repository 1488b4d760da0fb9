// Writing a built shader archive where the boot looks for it: the folders on the way are made first,
// and a file that could not be written whole is reported, with the path in *error (when given).
// Thread contract: pure function (creates the folder and the file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

inline bool ShaderArchive_WriteFile(const std::string& path, const std::vector<std::uint8_t>& archive,
                                    std::string* error)
{
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    file.close();
    if (!file)
    {
        if (error != nullptr)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}
