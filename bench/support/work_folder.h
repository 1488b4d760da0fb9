// The work folder of a benchmark that reads or writes files. Header-only.
//
//   BenchWorkFolder folder("config");   // cwd is /tmp/halvane_bench_config_XXXXXX until it goes
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// A fresh folder under /tmp that is the working folder while the object lives; removed with it.
class BenchWorkFolder
{
public:
    explicit BenchWorkFolder(const std::string& tag)
    {
        std::string pattern = "/tmp/halvane_bench_" + tag + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~BenchWorkFolder()
    {
        std::error_code ec;
        if (root_.empty())
            return;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

    bool Ready() const { return !root_.empty(); }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};
