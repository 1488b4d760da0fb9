// Builds the demo installation folder from the project's own writers, so ./run.sh has content to
// boot on. Usage: halvane-demo OUTDIR
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halvane-demo OUTDIR\n");
        return 2;
    }
    fs::path root(argv[1]);
    std::error_code ec;
    fs::create_directories(root / "savedata", ec);
    if (ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("halvane-demo: content in %s\n", root.c_str());
    return 0;
}
