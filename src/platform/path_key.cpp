#include "platform/path_key.h"

#include "platform/format.h"
#include "platform/text_helpers.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

std::uint64_t LoadLe64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

} // namespace

PathKey PathKey_FromChars(const char* text, std::size_t length)
{
    if (text == nullptr)
        length = 0;
    if (length > kPathKeyMaxChars)
        length = kPathKeyMaxChars;
    PathKey key;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::size_t w = 0;
    for (; 8 * w + 8 <= length; ++w)
        key.words[w] = __builtin_bswap64(LoadLe64(bytes + 8 * w));
    if (8 * w < length)
    {
        // The last characters, first one in the most significant byte, zero-padded.
        std::uint64_t word = 0;
        for (std::size_t i = 8 * w; i < length; ++i)
            word = word << 8 | bytes[i];
        key.words[w] = word << (8 * (8 * w + 8 - length));
        ++w;
    }
    for (; w < 8; ++w)
        key.words[w] = 0;
    return key;
}

PathKey PathKey_FromText(const char* text)
{
    return PathKey_FromChars(text, text != nullptr ? strnlen(text, kPathKeyMaxChars) : 0);
}

int PathKey_ToText(const PathKey& key, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return 0;
    char text[64];
    for (int i = 0; i < 8; ++i)
    {
        const std::uint64_t plain = __builtin_bswap64(key.words[i]);
        std::memcpy(text + 8 * i, &plain, 8);
    }
    const int length = static_cast<int>(strnlen(text, 63));
    const int n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, text, static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
}

int PathKey_Length(const PathKey& key)
{
    char text[64];
    return PathKey_ToText(key, text, sizeof text);
}

namespace path_key_cpp
{

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// High bit of the first byte of `word` that is 0, and possibly of later bytes.
inline std::uint64_t ZeroBytes(std::uint64_t word)
{
    return (word - kEveryByte) & ~word & kHighBits;
}

// Position of the first '/', '\' or terminator at or after `at` in a zero-padded text.
inline std::size_t NextSeparator(const std::uint8_t* text, std::size_t at)
{
    for (;; at += 8)
    {
        const std::uint64_t word = LoadLe64(text + at);
        const std::uint64_t found =
            ZeroBytes(word) | ZeroBytes(word ^ ('/' * kEveryByte)) | ZeroBytes(word ^ ('\\' * kEveryByte));
        if (found != 0)
            return at + static_cast<std::size_t>(__builtin_ctzll(found) >> 3);
    }
}

// Key of `length` (at most 63) characters of a text followed by at least 64 readable bytes.
inline PathKey KeyOfPadded(const std::uint8_t* text, std::size_t length)
{
    PathKey key;
    for (std::size_t w = 0; w < 8; ++w)
    {
        const std::size_t first = 8 * w;
        std::uint64_t word = first < length ? LoadLe64(text + first) : 0;
        if (length - first < 8)
            word &= (std::uint64_t{1} << (8 * (length - first))) - 1;
        key.words[w] = __builtin_bswap64(word);
    }
    return key;
}

} // namespace path_key_cpp

int Path_SplitComponents(const char* path, PathComponents* out)
{
    if (out == nullptr)
        return -1;
    out->capacity = kPathMaxComponents;
    out->count = 0;
    if (path == nullptr)
        return -1;
    const std::size_t total = strnlen(path, kPathBufferSize);
    if (total > kPathMaxChars)
        return -1;
    // A zero-padded copy: separators are found and key words read eight bytes at a time.
    std::uint8_t text[kPathBufferSize + 72];
    std::memcpy(text, path, total);
    std::memset(text + total, 0, 72);
    std::size_t at = 0;
    while (at < total)
    {
        while (text[at] == '/' || text[at] == '\\')
            ++at;
        const std::size_t start = at;
        at = path_key_cpp::NextSeparator(text, at);
        const std::size_t length = at - start;
        if (length == 0 || (length == 1 && text[start] == '.'))
            continue;
        if (length > kPathKeyMaxChars || out->count == kPathMaxComponents)
        {
            out->count = 0;
            return -1;
        }
        out->keys[out->count++] = path_key_cpp::KeyOfPadded(text + start, length);
    }
    return out->count;
}

HRESULT Path_SplitDirAndName(const char* path, PathComponents* dir, PathKey* name)
{
    if (dir == nullptr || name == nullptr || path == nullptr)
        return E_FAIL;
    dir->count = 0;
    const std::size_t total = strnlen(path, kPathBufferSize);
    if (total > kPathMaxChars)
        return E_FAIL;
    char copy[kPathBufferSize];
    std::memcpy(copy, path, total);
    copy[total] = '\0';
    std::size_t length = total;
    if (length > 0 && (copy[length - 1] == '/' || copy[length - 1] == '\\'))
        copy[--length] = '\0';
    char* lastSlash = nullptr;
    for (char* c = copy; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            lastSlash = c;
    char* baseName = copy;
    if (lastSlash != nullptr)
    {
        *lastSlash = '\0';
        baseName = lastSlash + 1;
    }
    char* dot = std::strrchr(baseName, '.');
    if (dot != nullptr)
        *dot = '\0';
    const std::size_t nameLength = std::strlen(baseName);
    if (nameLength == 0 || nameLength > kPathKeyMaxChars)
        return E_FAIL;
    // Without a '/' the archive hangs at the root: "db.par" is mounted as "db".
    if (lastSlash != nullptr && Path_SplitComponents(copy, dir) < 0)
        return E_FAIL;
    *name = PathKey_FromChars(baseName, nameLength);
    return S_OK;
}

void Path_GetPart(const char* path, std::uint32_t modeAndFlags, char* out)
{
    if (out == nullptr)
        return;
    out[0] = '\0';
    if (path == nullptr)
        return;
    const std::size_t length = strnlen(path, kPathMaxChars);
    const char* end = path + length;
    const char* afterSeparator = path;
    const char* lastDot = nullptr;
    for (const char* c = path; c < end; ++c)
    {
        if (IsSeparator(*c))
            afterSeparator = c + 1;
        else if (*c == '.')
            lastDot = c;
    }
    const char* from = path;
    const char* to = path;
    switch (modeAndFlags & 0xFFFFu)
    {
    case 0:
        from = afterSeparator;
        to = from;
        while (to < end && *to != '.')
            ++to;
        break;
    case 1:
        if (lastDot != nullptr && lastDot >= afterSeparator)
        {
            from = lastDot + 1;
            to = end;
        }
        break;
    case 2:
        from = afterSeparator;
        to = end;
        break;
    case 3:
        to = afterSeparator;
        break;
    case 4:
        to = (lastDot != nullptr && lastDot != path && lastDot >= afterSeparator) ? lastDot : end;
        break;
    default:
        break;
    }
    const std::size_t n = static_cast<std::size_t>(to - from);
    std::memcpy(out, from, n);
    out[n] = '\0';
    if ((modeAndFlags & kPathPartLower) != 0)
        Text_ToLowerAscii(out);
    else if ((modeAndFlags & kPathPartUpper) != 0)
        Text_ToUpperAscii(out);
}

HRESULT Path_ToOsPath(const char* path, char* out, std::size_t capacity)
{
    if (path == nullptr || out == nullptr || capacity == 0)
        return E_INVALIDARG;
    out[0] = '\0';
    const std::size_t length = strnlen(path, kPathBufferSize);
    if (length == 0 || length > kPathMaxChars || length >= capacity)
        return E_INVALIDARG;
    std::memcpy(out, path, length);
    out[length] = '\0';
    Text_BackslashToSlash(out);

    // The part of the path below its starting folder, where ".." is counted.
    const char* below = out;
    if (out[0] == '/')
    {
        below = out + 1;
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr)
        {
            const std::size_t cwdLength = std::strlen(cwd);
            if (cwdLength > 1 && std::strncmp(out, cwd, cwdLength) == 0 &&
                (out[cwdLength] == '/' || out[cwdLength] == '\0'))
                below = out + cwdLength;
        }
    }
    int depth = 0;
    const char* p = below;
    while (*p != '\0')
    {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p != '\0' && *p != '/')
            ++p;
        const std::size_t n = static_cast<std::size_t>(p - start);
        if (n == 2 && start[0] == '.' && start[1] == '.')
        {
            if (--depth < 0)
            {
                out[0] = '\0';
                return E_INVALIDARG;
            }
        }
        else if (n > 0 && !(n == 1 && start[0] == '.'))
        {
            ++depth;
        }
    }
    return S_OK;
}

namespace path_key_cpp
{

// The innermost snapshot of the calling thread, or null.
thread_local ScopedCurrentDir* t_currentDir = nullptr;

// Changes of the process's current directory (or root) so far, counted by the chdir, fchdir and chroot
// below once the change is made. Asking the kernel costs a system call (over a microsecond under a
// hypervisor), and every content path starts with the directory: a thread keeps the text it last read
// and asks again only when the count moved since.
std::atomic<std::uint64_t> g_directoryChanges{1};

struct KnownDirectory
{
    std::uint64_t changes = 0; // the count when `text` was read; 0: nothing read yet
    int length = -1;
    char text[kPathBufferSize];
};
thread_local KnownDirectory t_knownDirectory;

// The current directory as the builder uses it ('\' turned into '/'); its length, or -1.
int ReadCurrentDir(char* out)
{
    KnownDirectory& known = t_knownDirectory;
    // Before the kernel is asked: a change made meanwhile leaves the text kept under the old count.
    const std::uint64_t changes = g_directoryChanges.load(std::memory_order_acquire);
    if (known.changes == changes)
    {
        std::memcpy(out, known.text, static_cast<std::size_t>(known.length) + 1);
        return known.length;
    }
    if (getcwd(out, kPathBufferSize) == nullptr)
        return -1;
    const int length = static_cast<int>(std::strlen(Text_BackslashToSlash(out)));
    std::memcpy(known.text, out, static_cast<std::size_t>(length) + 1);
    known.length = length;
    known.changes = changes;
    return length;
}

void CountDirectoryChange()
{
    g_directoryChanges.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace path_key_cpp

// The process's own chdir, fchdir and chroot, in front of the C library's (the program's definitions
// come first for every module, std::filesystem::current_path included): the same system calls, then
// the count of changes moves on, so no thread keeps a directory text past a change. They stay in this
// file, beside the reader of the count, so that a program that keeps a text also counts.
extern "C" int chdir(const char* path) noexcept
{
    const int result = static_cast<int>(syscall(SYS_chdir, path));
    path_key_cpp::CountDirectoryChange();
    return result;
}

extern "C" int fchdir(int fd) noexcept
{
    const int result = static_cast<int>(syscall(SYS_fchdir, fd));
    path_key_cpp::CountDirectoryChange();
    return result;
}

extern "C" int chroot(const char* path) noexcept
{
    const int result = static_cast<int>(syscall(SYS_chroot, path));
    path_key_cpp::CountDirectoryChange();
    return result;
}

ScopedCurrentDir::ScopedCurrentDir() : outer_(path_key_cpp::t_currentDir), length_(-1)
{
    if (outer_ != nullptr && outer_->length_ >= 0)
    {
        length_ = outer_->length_;
        std::memcpy(text_, outer_->text_, static_cast<std::size_t>(length_) + 1);
    }
    else
    {
        length_ = path_key_cpp::ReadCurrentDir(text_);
    }
    path_key_cpp::t_currentDir = this;
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    path_key_cpp::t_currentDir = outer_;
}

namespace path_key_cpp
{

inline char LowerAscii(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return static_cast<char>(static_cast<unsigned char>(u - 'A') < 26u ? u + ('a' - 'A') : u);
}

// `length` characters of `from` into `to`, A..Z lower-cased, reading and writing nothing beyond them:
// 16 at a time, the last (partial) group as the 16 characters that end the text, which overlap the
// group before; shorter texts one by one.
void CopyLowerAscii(char* to, const char* from, std::size_t length)
{
#if defined(__SSE2__)
    if (length >= 16)
    {
        const auto fold = [](__m128i bytes)
        {
            // 'A'..'Z' moved to the 26 smallest signed values, then 0x20 added to those alone.
            const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
            const __m128i upper = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
            return _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
        };
        const __m128i last = fold(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16)));
        for (std::size_t i = 0; i + 16 <= length; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             fold(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16), last);
        return;
    }
#endif
    for (std::size_t i = 0; i < length; ++i)
        to[i] = LowerAscii(from[i]);
}

// The current directory and a '/' into out (the snapshot's, else read now): the length written, or
// -1 (out then holds the empty text).
int CurrentDirPrefix(char* out)
{
    out[0] = '\0';
    char read[kPathBufferSize];
    const ScopedCurrentDir* snapshot = t_currentDir;
    const char* cwd = snapshot != nullptr ? snapshot->Text() : nullptr;
    int cwdLength = snapshot != nullptr ? snapshot->Length() : -1;
    if (cwd == nullptr)
    {
        cwd = read;
        cwdLength = ReadCurrentDir(read);
    }
    if (cwdLength < 0)
        return -1;
    std::size_t length = static_cast<std::size_t>(cwdLength);
    if (length + 1 > kPathMaxChars)
        return -1;
    std::memcpy(out, cwd, length);
    if (length == 0 || out[length - 1] != '/')
        out[length++] = '/';
    out[length] = '\0';
    return static_cast<int>(length);
}

} // namespace path_key_cpp

int Path_BuildFromCurrentDir(char* out, const char* format, ...)
{
    if (out == nullptr)
        return -1;
    const int prefix = path_key_cpp::CurrentDirPrefix(out);
    if (prefix < 0)
        return -1;
    const std::size_t length = static_cast<std::size_t>(prefix);
    va_list args;
    va_start(args, format);
    const int n = format != nullptr ? Format_Bounded(out + length, kPathBufferSize - length, format, args) : 0;
    va_end(args);
    if (n < 0)
    {
        out[0] = '\0';
        return -1;
    }
    // Only the part below the installation folder: content is stored lower-case, the folder the game
    // was installed in keeps its own spelling.
    Text_ToLowerAscii(out + length);
    return static_cast<int>(length) + n;
}

int Path_JoinCurrentDir(char* out, const char* relative)
{
    if (out == nullptr)
        return -1;
    const int prefix = path_key_cpp::CurrentDirPrefix(out);
    if (prefix < 0)
        return -1;
    const char* from = relative != nullptr ? relative : "(null)";
    // A name that does not fit leaves the empty text, as the formatting builder does.
    const std::size_t length = strnlen(from, kPathBufferSize);
    if (static_cast<std::size_t>(prefix) + length > static_cast<std::size_t>(kPathMaxChars))
    {
        out[0] = '\0';
        return -1;
    }
    path_key_cpp::CopyLowerAscii(out + prefix, from, length);
    out[prefix + static_cast<int>(length)] = '\0';
    return prefix + static_cast<int>(length);
}
