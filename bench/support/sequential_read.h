// The plain reference the file-loading benchmarks compare against: one open, read() to the end,
// close — what a program without an archive layer would do for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// Reads the whole file into `buffer` (already sized to the file) and returns the bytes read.
inline std::size_t Bench_ReadWholeFile(const char* path, std::vector<std::uint8_t>& buffer)
{
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < buffer.size())
    {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done;
}
