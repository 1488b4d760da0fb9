// A fresh per-user folder for one test: HALVANE_HOME points at a new temporary folder while the
// object lives, so state files and named objects of the stand-ins never meet those of other tests
// (ctest runs test cases as separate processes, in parallel). Header-only.
//
//   TempHome home;                       // HALVANE_HOME=/tmp/halvane-test-XXXXXX
//   RunProcess({program}, {{"HALVANE_HOME", home.Path()}});
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class TempHome
{
public:
    TempHome()
    {
        if (const char* old = std::getenv("HALVANE_HOME"))
            previous_ = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "halvane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        setenv("HALVANE_HOME", path_.c_str(), 1);
    }
    ~TempHome()
    {
        if (previous_)
            setenv("HALVANE_HOME", previous_->c_str(), 1);
        else
            unsetenv("HALVANE_HOME");
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> previous_;
};
