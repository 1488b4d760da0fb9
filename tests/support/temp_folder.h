// A fresh folder under /tmp that becomes the working folder for the life of the object, for tests
// of code that reads and writes files relative to the working folder. Header-only.
//
//   TempWorkFolder folder;                        // cwd is now /tmp/halvane-test-XXXXXX
//   folder.Write("savedata/UserCFG.txt", text);   // parents are created
//   std::string back = folder.Read("savedata/UserCFG.txt");
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

class TempWorkFolder
{
public:
    TempWorkFolder()
    {
        char pattern[] = "/tmp/halvane-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "/tmp";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempWorkFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        if (path_ != "/tmp")
            std::filesystem::remove_all(path_, ec);
    }
    TempWorkFolder(const TempWorkFolder&) = delete;
    TempWorkFolder& operator=(const TempWorkFolder&) = delete;

    const std::string& Path() const { return path_; }

    void Write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::path file = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::path(path_) / relative);
    }
    void MakeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(path_) / relative);
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};
