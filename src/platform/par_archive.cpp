#include "platform/par_archive.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/lock.h"
#include "platform/text_helpers.h"

#include <cstring>

namespace
{

// Every archive object holding an attached image, so that attaching an image again learns how it was
// attached without a mark in the image: every header byte a file carries is the file's own.
SpinLock g_attachedLock = 0;
ParArchive* g_attachedHead = nullptr;
std::int32_t g_liveArchives = 0; // atomic access

// The live archive that attached `image`, or null. Under g_attachedLock.
const ParArchive* FindAttachedImage(const std::uint8_t* image)
{
    for (const ParArchive* a = g_attachedHead; a != nullptr; a = a->nextAttached)
        if (a->image == image)
            return a;
    return nullptr;
}

// Under g_attachedLock.
void UnlinkAttached(ParArchive* archive)
{
    for (ParArchive** link = &g_attachedHead; *link != nullptr; link = &(*link)->nextAttached)
        if (*link == archive)
        {
            *link = archive->nextAttached;
            archive->nextAttached = nullptr;
            return;
        }
}

std::uint32_t ReadWord(const std::uint8_t* p, bool bigEndian)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return bigEndian ? __builtin_bswap32(v) : v;
}

void SwapWordsInPlace(std::uint8_t* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

// Plain, lower-cased text of a 64-byte name field, either as stored in a file (plain) or in the key
// form of an attached image. Returns the length, or -1 when the field has no terminator.
int PlainName(const std::uint8_t* field, bool keyForm, char out[64])
{
    std::uint8_t plain[64];
    if (keyForm)
    {
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b)
                plain[8 * g + b] = field[8 * g + 7 - b];
    }
    else
    {
        std::memcpy(plain, field, 64);
    }
    int length = 0;
    while (length < 64 && plain[length] != 0)
        ++length;
    if (length == 64)
        return -1;
    std::memcpy(out, plain, static_cast<std::size_t>(length));
    std::memset(out + length, 0, static_cast<std::size_t>(64 - length));
    Text_ToLowerAscii(out);
    return length;
}

bool RangesOverlap(std::uint64_t a, std::uint64_t aSize, std::uint64_t b, std::uint64_t bSize)
{
    return aSize != 0 && bSize != 0 && a < b + bSize && b < a + aSize;
}

// What the checks learned about the image, in its file byte order.
struct Layout
{
    bool bigEndian;
    bool keyForm; // names already in key form (image attached with names kept by a live archive)
    std::uint32_t dirCount;
    std::uint32_t dirOffset;
    std::uint32_t fileCount;
    std::uint32_t fileOffset;
};

// Checks everything the attach and the later look-ups rely on, without changing the image.
HRESULT CheckImage(const std::uint8_t* image, std::size_t size, bool compact, bool keyForm, std::int64_t dataLimit,
                   bool lowOffsetOnly, Layout* layout)
{
    if (image == nullptr)
        return E_FAIL;
    if (size < kParHeaderSize)
    {
        Diag_Print("PAR: image of %zu bytes is shorter than the header\n", size);
        return E_FAIL;
    }
    if (ReadWord(image, false) != kParMagic)
    {
        Diag_Print("PAR: wrong magic (not \"PARC\")\n");
        return E_FAIL;
    }
    const bool be = image[5] != 0;
    layout->bigEndian = be;
    layout->keyForm = keyForm;
    const std::uint64_t d = ReadWord(image + 16, be);
    const std::uint64_t dirOffset = ReadWord(image + 20, be);
    const std::uint64_t f = ReadWord(image + 24, be);
    const std::uint64_t fileOffset = ReadWord(image + 28, be);
    layout->dirCount = static_cast<std::uint32_t>(d);
    layout->dirOffset = static_cast<std::uint32_t>(dirOffset);
    layout->fileCount = static_cast<std::uint32_t>(f);
    layout->fileOffset = static_cast<std::uint32_t>(fileOffset);

    if (d == 0)
    {
        Diag_Print("PAR: archive has no root directory\n");
        return E_FAIL;
    }
    const std::uint64_t nameBytes = (d + f) * kParNameSize;
    if (kParHeaderSize + nameBytes > size || dirOffset + d * kParEntrySize > size ||
        fileOffset + f * kParEntrySize > size)
    {
        Diag_Print("PAR: %llu directories and %llu files do not fit in an image of %zu bytes\n",
                   static_cast<unsigned long long>(d), static_cast<unsigned long long>(f), size);
        return E_FAIL;
    }
    if (dirOffset < kParHeaderSize || (f != 0 && fileOffset < kParHeaderSize) ||
        RangesOverlap(kParHeaderSize, nameBytes, dirOffset, d * kParEntrySize) ||
        RangesOverlap(kParHeaderSize, nameBytes, fileOffset, f * kParEntrySize) ||
        RangesOverlap(dirOffset, d * kParEntrySize, fileOffset, f * kParEntrySize))
    {
        Diag_Print("PAR: header, name table and entry tables overlap\n");
        return E_FAIL;
    }
    if ((reinterpret_cast<std::uintptr_t>(image + dirOffset) & 3) != 0 ||
        (reinterpret_cast<std::uintptr_t>(image + fileOffset) & 3) != 0)
    {
        Diag_Print("PAR: entry tables are not on 4-byte boundaries\n");
        return E_FAIL;
    }
    if (compact && (dirOffset < kParHeaderSize + nameBytes || fileOffset != dirOffset + d * kParEntrySize))
    {
        Diag_Print("PAR: compact attach needs the file table right after the directory table\n");
        return E_FAIL;
    }

    // Names: a terminator in every field.
    char names[2][64];
    for (std::uint64_t i = 0; i < d + f; ++i)
        if (PlainName(image + kParHeaderSize + i * kParNameSize, layout->keyForm, names[0]) < 0)
        {
            Diag_Print("PAR: name %llu has no terminator\n", static_cast<unsigned long long>(i));
            return E_FAIL;
        }

    // Runs: inside the tables and sorted strictly ascending by their lower-cased names.
    auto checkRun = [&](std::uint64_t dirIndex, std::uint64_t first, std::uint64_t count, std::uint64_t limit,
                        std::uint64_t nameBase, const char* what) -> bool
    {
        if (first + count > limit)
        {
            Diag_Print("PAR: directory %llu lists %s %llu..%llu beyond the %llu in the archive\n",
                       static_cast<unsigned long long>(dirIndex), what, static_cast<unsigned long long>(first),
                       static_cast<unsigned long long>(first + count - 1), static_cast<unsigned long long>(limit));
            return false;
        }
        // Each name is decoded once: the one read last is the next pair's first.
        auto nameAt = [&](std::uint64_t k, char* out)
        { PlainName(image + kParHeaderSize + (nameBase + first + k) * kParNameSize, layout->keyForm, out); };
        if (count > 1)
            nameAt(0, names[0]);
        for (std::uint64_t k = 1; k < count; ++k)
        {
            char* previous = names[(k - 1) & 1];
            char* current = names[k & 1];
            nameAt(k, current);
            if (std::memcmp(previous, current, 64) >= 0)
            {
                Diag_Print("PAR: %s of directory %llu are not sorted (\"%s\" before \"%s\")\n", what,
                           static_cast<unsigned long long>(dirIndex), previous, current);
                return false;
            }
        }
        return true;
    };
    for (std::uint64_t i = 0; i < d; ++i)
    {
        const std::uint8_t* e = image + dirOffset + i * kParEntrySize;
        if (!checkRun(i, ReadWord(e + 4, be), ReadWord(e + 0, be), d, 0, "subdirectories") ||
            !checkRun(i, ReadWord(e + 12, be), ReadWord(e + 8, be), f, d, "files"))
            return E_FAIL;
    }

    // File data must lie inside the image (archives held in memory) or the backing file.
    if (dataLimit >= 0)
        for (std::uint64_t i = 0; i < f; ++i)
        {
            const std::uint8_t* e = image + fileOffset + i * kParEntrySize;
            std::uint64_t offset = ReadWord(e + 12, be);
            if (!lowOffsetOnly)
                offset |= static_cast<std::uint64_t>(ReadWord(e + 20, be) & 15u) << 32;
            const std::uint64_t stored = ReadWord(e + 8, be);
            if (offset + stored > static_cast<std::uint64_t>(dataLimit))
            {
                Diag_Print("PAR: data of file %llu (%llu bytes at %llu) lies beyond the %lld bytes of the %s\n",
                           static_cast<unsigned long long>(i), static_cast<unsigned long long>(stored),
                           static_cast<unsigned long long>(offset), static_cast<long long>(dataLimit),
                           lowOffsetOnly ? "image" : "archive file");
                return E_FAIL;
            }
        }
    return S_OK;
}

HRESULT AttachImage(ParArchive* archive, void* imageArg, std::size_t size, bool compact, std::int64_t dataLimit,
                    bool lowOffsetOnly)
{
    if (archive == nullptr)
        return E_FAIL;
    auto* image = static_cast<std::uint8_t*>(imageArg);
    SpinLockGuard guard(&g_attachedLock);
    // The same image attached again while an archive holds it: with names kept it is already in its
    // searchable form and attaches as it is; anything else would change tables in use.
    const ParArchive* holder = FindAttachedImage(image);
    if (holder != nullptr && (holder->compact || compact))
    {
        Diag_Print("PAR: image is attached already (%s names); a %s attach would change it under that archive\n",
                   holder->compact ? "compact" : "kept", compact ? "compact" : "name-keeping");
        return E_FAIL;
    }
    Layout layout{};
    if (FAILED(CheckImage(image, size, compact, holder != nullptr, dataLimit, lowOffsetOnly, &layout)))
        return E_FAIL;
    UnlinkAttached(archive);

    const std::uint32_t d = layout.dirCount;
    const std::uint32_t f = layout.fileCount;
    const bool be = layout.bigEndian;
    archive->image = image;
    archive->imageSize = size;

    if (be)
    {
        SwapWordsInPlace(image + 8, 2);
        SwapWordsInPlace(image + 16, 4);
    }
    std::uint8_t* names = image + kParHeaderSize;
    auto* dirs = reinterpret_cast<ParDirEntry*>(image + layout.dirOffset);
    auto* files = reinterpret_cast<ParFileEntry*>(image + layout.fileOffset);

    if (!layout.keyForm)
    {
        // Lower-case every name up to its terminator (the check found one in every field).
        for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(d) + f; ++i)
            Text_ToLowerAscii(reinterpret_cast<char*>(names + i * kParNameSize));
    }
    if (!compact && !layout.keyForm)
    {
        // Key form: every 8-byte group reversed, so a group read as a little-endian word has the
        // first character in its most significant byte.
        const std::uint64_t groups = (static_cast<std::uint64_t>(d) + f) * (kParNameSize / 8);
        for (std::uint64_t g = 0; g < groups; ++g)
        {
            std::uint64_t v;
            std::memcpy(&v, names + 8 * g, 8);
            v = __builtin_bswap64(v);
            std::memcpy(names + 8 * g, &v, 8);
        }
    }
    if (be)
    {
        SwapWordsInPlace(reinterpret_cast<std::uint8_t*>(dirs), static_cast<std::size_t>(d) * 8);
        SwapWordsInPlace(reinterpret_cast<std::uint8_t*>(files), static_cast<std::size_t>(f) * 8);
    }

    if (compact)
    {
        // Pack the name tails over the name table. The cursor advances by at most 59 bytes per name
        // while the names lie 64 bytes apart, so it never passes the name being read.
        std::size_t cursor = kParHeaderSize;
        char plain[64];
        for (std::uint32_t i = 0; i < d + f; ++i)
        {
            const int length = PlainName(names + static_cast<std::size_t>(i) * kParNameSize, layout.keyForm, plain);
            std::uint8_t head[4];
            std::memcpy(head, plain, 4);
            std::uint32_t tail = 0;
            if (length > 4)
            {
                tail = static_cast<std::uint32_t>(cursor);
                std::memmove(image + cursor, plain + 4, static_cast<std::size_t>(length - 4));
                cursor += static_cast<std::size_t>(length - 4);
            }
            if (i < d)
            {
                dirs[i].compactLength = static_cast<std::uint32_t>(length);
                std::memcpy(dirs[i].compactHead, head, 4);
                dirs[i].compactTail = tail;
            }
            else
            {
                ParFileEntry& e = files[i - d];
                e.offsetHigh = (e.offsetHigh & 0x00FFFFFFu) | (static_cast<std::uint32_t>(length) << 24);
                std::memcpy(e.compactHead, head, 4);
                e.compactTail = tail;
                e.flags |= kParFileCompactName;
            }
        }
        cursor = kParHeaderSize + ((cursor - kParHeaderSize + 31) & ~static_cast<std::size_t>(31));
        const std::size_t tableBytes = (static_cast<std::size_t>(d) + f) * kParEntrySize;
        std::memmove(image + cursor, dirs, tableBytes);
        archive->dirs = reinterpret_cast<ParDirEntry*>(image + cursor);
        archive->files = reinterpret_cast<ParFileEntry*>(image + cursor + static_cast<std::size_t>(d) * kParEntrySize);
        archive->nameTable = nullptr;
        archive->compactHeadSize = cursor + tableBytes;
    }
    else
    {
        archive->dirs = dirs;
        archive->files = files;
        archive->nameTable = names;
        archive->compactHeadSize = 0;
    }
    archive->dirCount = d;
    archive->fileCount = f;
    archive->compact = compact;
    // The byte order is fixed now: a second attach swaps nothing.
    image[5] = 0;
    archive->nextAttached = g_attachedHead;
    g_attachedHead = archive;
    return S_OK;
}

// Compact name of an entry: 4 head bytes, the tail, and its length.
struct CompactName
{
    const std::uint8_t* head;
    const std::uint8_t* tail;
    std::uint32_t length;
};

CompactName DirCompactName(const ParArchive* a, std::uint32_t index)
{
    const ParDirEntry& e = a->dirs[index];
    return {e.compactHead, e.compactTail != 0 ? a->image + e.compactTail : nullptr, e.compactLength};
}

CompactName FileCompactName(const ParArchive* a, std::uint32_t index)
{
    const ParFileEntry& e = a->files[index];
    return {e.compactHead, e.compactTail != 0 ? a->image + e.compactTail : nullptr, e.offsetHigh >> 24};
}

int CompactNameText(const CompactName& n, char* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    char text[64] = {};
    std::memcpy(text, n.head, 4);
    if (n.length > 4 && n.tail != nullptr)
        std::memcpy(text + 4, n.tail, n.length - 4);
    const int length = static_cast<int>(n.length < 63 ? n.length : 63);
    const int copied = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(buffer, text, static_cast<std::size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}

// Kept names: binary search over a sorted run of name fields in key form.
int SearchKeptNames(const std::uint8_t* firstField, std::uint32_t n, const PathKey& key)
{
    return PathKey_SearchSorted(n, key,
                                [firstField](std::uint32_t i)
                                { return PathKey_FromStoredField(firstField + std::size_t{i} * kParNameSize); });
}

// Compact names: first four bytes as a big-endian number, then the tail, then the length.
template <typename NameOf>
int SearchCompactNames(std::uint32_t first, std::uint32_t n, const PathKey& key, NameOf nameOf)
{
    char keyText[64];
    const int keyLength = PathKey_ToText(key, keyText, sizeof keyText);
    std::memset(keyText + keyLength, 0, sizeof keyText - static_cast<std::size_t>(keyLength));
    const std::uint32_t keyHead = (std::uint32_t{static_cast<std::uint8_t>(keyText[0])} << 24) |
                                  (std::uint32_t{static_cast<std::uint8_t>(keyText[1])} << 16) |
                                  (std::uint32_t{static_cast<std::uint8_t>(keyText[2])} << 8) |
                                  std::uint32_t{static_cast<std::uint8_t>(keyText[3])};
    std::uint32_t lo = 0;
    std::uint32_t hi = n;
    while (lo < hi)
    {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const CompactName name = nameOf(first + mid);
        const std::uint32_t head = (std::uint32_t{name.head[0]} << 24) | (std::uint32_t{name.head[1]} << 16) |
                                   (std::uint32_t{name.head[2]} << 8) | std::uint32_t{name.head[3]};
        int c = head < keyHead ? -1 : (head > keyHead ? 1 : 0);
        if (c == 0 && name.length > 4 && name.tail != nullptr)
            c = std::memcmp(name.tail, keyText + 4, name.length - 4);
        if (c == 0)
            c = static_cast<int>(name.length) - keyLength;
        if (c == 0)
            return static_cast<int>(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int SearchSubdirs(const ParArchive* a, std::uint32_t dir, const PathKey& key)
{
    const ParDirEntry& e = a->dirs[dir];
    if (a->compact)
        return SearchCompactNames(e.firstSubdir, e.subdirCount, key,
                                  [a](std::uint32_t i) { return DirCompactName(a, i); });
    return SearchKeptNames(a->nameTable + std::size_t{e.firstSubdir} * kParNameSize, e.subdirCount, key);
}

int SearchFiles(const ParArchive* a, std::uint32_t dir, const PathKey& key)
{
    const ParDirEntry& e = a->dirs[dir];
    if (a->compact)
        return SearchCompactNames(e.firstFile, e.fileCount, key,
                                  [a](std::uint32_t i) { return FileCompactName(a, i); });
    return SearchKeptNames(a->nameTable + (std::size_t{a->dirCount} + e.firstFile) * kParNameSize, e.fileCount, key);
}

} // namespace

std::int64_t ParHead_Size(const void* header, std::size_t bytes)
{
    if (header == nullptr || bytes < kParHeaderSize)
        return -1;
    const auto* h = static_cast<const std::uint8_t*>(header);
    if (ReadWord(h, false) != kParMagic)
        return -1;
    const bool be = h[5] != 0;
    const std::int64_t d = ReadWord(h + 16, be);
    const std::int64_t f = ReadWord(h + 24, be);
    return (3 * d + 3 * f + 1) * 32;
}

void* ParArchive::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Mem_AllocAligned(size, 16);
}

void ParArchive::operator delete(void* block) noexcept
{
    Mem_Free(block);
}

void ParArchive::operator delete(void* block, const std::nothrow_t&) noexcept
{
    Mem_Free(block);
}

ParArchive::ParArchive(DeviceId id) : deviceId(id)
{
    __atomic_fetch_add(&g_liveArchives, 1, __ATOMIC_RELAXED);
    DeviceTable_Bind(id, this);
}

ParArchive::~ParArchive()
{
    {
        SpinLockGuard guard(&g_attachedLock);
        UnlinkAttached(this);
    }
    DeviceTable_Unbind(deviceId, this);
    __atomic_fetch_sub(&g_liveArchives, 1, __ATOMIC_RELAXED);
}

int ParArchive_LiveCount()
{
    return __atomic_load_n(&g_liveArchives, __ATOMIC_RELAXED);
}

const ParFileEntry* ParArchive::FileEntry(std::int32_t index, const std::uint8_t** outData) const
{
    if (outData != nullptr)
        *outData = nullptr;
    if (image == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= fileCount)
        return nullptr;
    return &files[index];
}

void ParArchive::Release()
{
    if (--refCount <= 0)
        delete this;
}

std::int32_t ParArchive::SubdirCount(std::int32_t dir) const
{
    if (image == nullptr || dir < 0 || static_cast<std::uint32_t>(dir) >= dirCount)
        return 0;
    return static_cast<std::int32_t>(dirs[dir].subdirCount);
}

std::int32_t ParArchive::SubdirIndex(std::int32_t dir, std::int32_t n) const
{
    if (n < 0 || n >= SubdirCount(dir))
        return -1;
    return static_cast<std::int32_t>(dirs[dir].firstSubdir) + n;
}

int ParArchive::SubdirName(std::int32_t dir, std::int32_t n, char* buffer, int capacity) const
{
    return DirName(SubdirIndex(dir, n), buffer, capacity);
}

std::int32_t ParArchive::FileCount(std::int32_t dir) const
{
    if (image == nullptr || dir < 0 || static_cast<std::uint32_t>(dir) >= dirCount)
        return 0;
    return static_cast<std::int32_t>(dirs[dir].fileCount);
}

std::int32_t ParArchive::FileIndex(std::int32_t dir, std::int32_t n) const
{
    if (n < 0 || n >= FileCount(dir))
        return -1;
    return static_cast<std::int32_t>(dirs[dir].firstFile) + n;
}

int ParArchive::FileName(std::int32_t dir, std::int32_t n, char* buffer, int capacity) const
{
    return FileNameAt(FileIndex(dir, n), buffer, capacity);
}

int ParArchive::DirName(std::int32_t index, char* buffer, int capacity) const
{
    if (buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    if (image == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= dirCount)
        return 0;
    if (compact)
        return CompactNameText(DirCompactName(this, static_cast<std::uint32_t>(index)), buffer, capacity);
    return PathKey_ToText(PathKey_FromStoredField(nameTable + std::size_t(index) * kParNameSize), buffer, capacity);
}

int ParArchive::FileNameAt(std::int32_t index, char* buffer, int capacity) const
{
    if (buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    if (image == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= fileCount)
        return 0;
    if (compact)
        return CompactNameText(FileCompactName(this, static_cast<std::uint32_t>(index)), buffer, capacity);
    return PathKey_ToText(PathKey_FromStoredField(nameTable + (std::size_t{dirCount} + index) * kParNameSize), buffer,
                          capacity);
}

int ParArchive::FindFileByPath(const char* path, std::int32_t* outIndex) const
{
    if (outIndex != nullptr)
        *outIndex = -1;
    if (image == nullptr)
        return E_FAIL;
    PathComponents parts;
    if (Path_SplitComponents(path, &parts) <= 0)
        return 1;
    return ParArchive_FindFile(this, parts.keys, parts.count, outIndex);
}

std::int64_t ParArchive::ReadByIndex(std::int32_t, void*, std::size_t)
{
    return 0;
}

std::uint32_t ParArchive::FileSize(std::int32_t index) const
{
    const ParFileEntry* e = FileEntry(index, nullptr);
    return e != nullptr ? e->rawSize : 0;
}

HRESULT ParArchive_Attach(ParArchive* archive, void* image, std::size_t imageSize)
{
    const bool inMemory = archive != nullptr && archive->IsInMemory() != 0;
    return AttachImage(archive, image, imageSize, true, inMemory ? static_cast<std::int64_t>(imageSize) : -1, inMemory);
}

HRESULT ParArchive_AttachKeepNames(ParArchive* archive, void* image, std::size_t imageSize)
{
    const bool inMemory = archive != nullptr && archive->IsInMemory() != 0;
    return AttachImage(archive, image, imageSize, false, inMemory ? static_cast<std::int64_t>(imageSize) : -1,
                       inMemory);
}

HRESULT ParArchive_AttachChecked(ParArchive* archive, void* image, std::size_t imageSize, bool compactNames,
                                 std::int64_t dataLimit, bool lowOffsetOnly)
{
    return AttachImage(archive, image, imageSize, compactNames, dataLimit, lowOffsetOnly);
}

HRESULT ParArchive_FindPath(const ParArchive* archive, const PathKey* components, int first, int end,
                            std::int32_t* outDir)
{
    if (archive == nullptr || archive->image == nullptr)
        return E_FAIL;
    std::uint32_t dir = 0;
    for (int i = first; i < end; ++i)
    {
        if (archive->dirs[dir].subdirCount == 0)
            return E_FAIL;
        const int found = SearchSubdirs(archive, dir, components[i]);
        if (found < 0)
            return E_FAIL;
        dir = archive->dirs[dir].firstSubdir + static_cast<std::uint32_t>(found);
    }
    if (outDir != nullptr)
        *outDir = static_cast<std::int32_t>(dir);
    return S_OK;
}

int ParArchive_FindFile(const ParArchive* archive, const PathKey* components, int count, std::int32_t* outFile)
{
    if (outFile != nullptr)
        *outFile = -1;
    if (archive == nullptr || archive->image == nullptr)
        return E_FAIL;
    if (count <= 0 || components == nullptr)
        return 1;
    std::int32_t dir = 0;
    if (FAILED(ParArchive_FindPath(archive, components, 0, count - 1, &dir)))
        return 1;
    const int found = SearchFiles(archive, static_cast<std::uint32_t>(dir), components[count - 1]);
    if (found < 0)
        return 1;
    if (outFile != nullptr)
        *outFile = static_cast<std::int32_t>(archive->dirs[dir].firstFile) + found;
    return 0;
}
