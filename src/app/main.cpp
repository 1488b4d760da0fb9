// The game program. Its working folder is its installation folder: content paths are relative to it.
#include <cstdio>

int main(int, char**)
{
    std::printf("Halvane: started\n");
    std::fflush(stdout);
    return 0;
}
