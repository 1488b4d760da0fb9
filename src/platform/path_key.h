// Path names as the file system searches them, and the small path-string helpers.
//
//   PathComponents parts;
//   int n = Path_SplitComponents("data\\chara/./x.bin", &parts);   // 3: "data", "chara", "x.bin"
//   if (n < 0) ...                                                  // refused: too long or too deep
//   PathKey_Equal(parts.keys[0], PathKey_FromText("data"));        // true
//
// A PathKey is a name in a 64-byte zero-padded field read as eight 64-bit words, each holding eight
// characters with the first one in the most significant byte, so two names compare eight bytes at a
// time and the order of the words is the byte order of the names. Archives keep their names in this
// form (par_archive.h). Thread contract: pure functions on caller storage, any thread.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kPathMaxChars = 259;     // a path holds at most 259 characters
inline constexpr int kPathBufferSize = 260;   // ... plus its terminator
inline constexpr int kPathMaxComponents = 16; // a path has at most 16 components
inline constexpr int kPathKeyMaxChars = 63;   // a component holds at most 63 characters

struct PathKey
{
    std::uint64_t words[8];
};
static_assert(sizeof(PathKey) == 64, "a name key is one 64-byte name field");

struct PathComponents
{
    int capacity = kPathMaxComponents;
    int count = 0;
    PathKey keys[kPathMaxComponents];
};

// Key of a text of at most 63 characters (longer text is cut; callers that must refuse long names
// test the length first).
PathKey PathKey_FromText(const char* text);
PathKey PathKey_FromChars(const char* text, std::size_t length);
// Key of a 64-byte name field whose groups are already in the key's byte order (a name-keeping
// archive's name table).
inline PathKey PathKey_FromStoredField(const void* field64)
{
    PathKey key;
    std::memcpy(key.words, field64, 64);
    return key;
}
// Writes the key back as plain text (at most 63 characters and a terminator); returns its length.
int PathKey_ToText(const PathKey& key, char* out, int capacity);
int PathKey_Length(const PathKey& key);

// -1, 0 or 1 by the first unequal word, compared as unsigned numbers (the names' byte order). Inline:
// every path resolution compares a few keys per component.
inline int PathKey_Compare(const PathKey& a, const PathKey& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.words[i] != b.words[i])
            return a.words[i] < b.words[i] ? -1 : 1;
    return 0;
}

inline bool PathKey_Equal(const PathKey& a, const PathKey& b)
{
    std::uint64_t difference = 0;
    for (int i = 0; i < 8; ++i)
        difference |= a.words[i] ^ b.words[i];
    return difference == 0;
}

// Position of `key` in a run of `count` keys sorted ascending, keyAt(i) giving the i-th; -1 when it is
// not there. Binary search with the middle rounded up, then one exact test: the archives' name runs
// and the mount tree's device lists are searched alike.
template <typename KeyAt>
int PathKey_SearchSorted(std::uint32_t count, const PathKey& key, KeyAt keyAt)
{
    if (count == 0)
        return -1;
    std::uint32_t lo = 0;
    std::uint32_t hi = count - 1;
    while (lo < hi)
    {
        const std::uint32_t mid = lo + (hi - lo + 1) / 2;
        const int c = PathKey_Compare(keyAt(mid), key);
        if (c < 0)
            lo = mid + 1 < hi ? mid + 1 : hi;
        else if (c > 0)
            hi = mid - 1 > lo ? mid - 1 : lo;
        else
            return static_cast<int>(mid);
    }
    return PathKey_Equal(keyAt(lo), key) ? static_cast<int>(lo) : -1;
}

// Splits a path at '/' or '\' into components, skipping empty components and ".". Returns the count,
// or -1 for a path the file system refuses: null, 260 characters or more, more than 16 components,
// or a component of 64 characters or more. ".." is an ordinary name here: paths for the operating
// system are checked by Path_ToOsPath.
int Path_SplitComponents(const char* path, PathComponents* out);

// The directory part of a path as components and its base name without extension as a key
// ("data/chara.par" gives "data" and "chara"). A path without '/' has no directory part: the archive
// is mounted at the root of the mount tree.
// E_FAIL for a path Path_SplitComponents refuses or an empty name.
HRESULT Path_SplitDirAndName(const char* path, PathComponents* dir, PathKey* name);

// Parts of a path (separators '/', '\' and ':'):
//   0 the text after the last separator, cut at its first '.'
//   1 the text after the last '.' of the whole path, empty when there is none
//   2 the text after the last separator (the whole path when there is none)
//   3 the path up to and including the last separator, empty when there is none
//   4 the path cut at its last '.', unless that '.' is its first character or there is none
// Flag bit 31 lower-cases 'A'..'Z' of the result; otherwise bit 30 upper-cases 'a'..'z'. The result is
// at most 259 characters; out must hold 260. A mode above 4 gives the empty text.
inline constexpr std::uint32_t kPathPartLower = 0x80000000u;
inline constexpr std::uint32_t kPathPartUpper = 0x40000000u;
void Path_GetPart(const char* path, std::uint32_t modeAndFlags, char* out);

// The current directory (the installation folder), '/', then the formatted text. The formatted
// part is lower-cased ('A'..'Z'): content files are stored lower-case, while the folder the game is
// installed in keeps its own spelling. Returns the length, or -1 when the result would not fit in
// 260 characters (out then holds the empty text). out must hold 260 characters.
// A thread asks the operating system for the directory once and again only after a change of it
// (chdir, fchdir or chroot, which this layer counts, std::filesystem::current_path included).
int Path_BuildFromCurrentDir(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Path_BuildFromCurrentDir(out, "%s", relative) without the formatter: the same text and result.
int Path_JoinCurrentDir(char* out, const char* relative);

// While one lives, Path_BuildFromCurrentDir on the same thread takes the current directory read when
// it was made instead of asking the operating system for every path: for a batch of paths built in
// one go (the parameter tables registered at boot), during which nothing changes directory. Nests;
// a snapshot that could not read the directory leaves the builder asking.
//
//   { ScopedCurrentDir dir;  for (...) Path_BuildFromCurrentDir(path, "%s", name); }
class ScopedCurrentDir
{
public:
    ScopedCurrentDir();
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

    // The directory with '/' separators (no trailing '/' added), or null when it could not be read.
    const char* Text() const { return length_ >= 0 ? text_ : nullptr; }
    int Length() const { return length_; }

private:
    ScopedCurrentDir* outer_;
    int length_;
    char text_[kPathBufferSize];
};

// Turns a path given by the program or by content into the path handed to the operating system:
// '\' becomes '/', and ".." may not climb above the folder the path starts in: the installation
// folder for a relative path or a path inside it, the file-system root otherwise. Returns S_OK, or
// E_INVALIDARG for a null, empty or refused path (260 characters or more, or climbing out).
HRESULT Path_ToOsPath(const char* path, char* out, std::size_t capacity);
