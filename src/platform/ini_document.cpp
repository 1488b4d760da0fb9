#include "platform/ini_document.h"

#include "core/diagnostics.h"
#include "core/merge_sort.h"
#include "platform/file_api.h"
#include "platform/platform_allocator.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace ini_document_cpp
{

constexpr std::int32_t kBucketGrowth = 16;
constexpr std::size_t kBucketAlignment = 4;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void CopyName(char* field, const char* text, std::size_t length);
IniKey* SetKeyBytes(IniSection* section, const char* name, const char* value, std::size_t length);

// Narrows [*from, *to) by the spaces and tabs at both ends.
void Trim(const char** from, const char** to)
{
    while (*from < *to && IsBlank(**from))
        ++*from;
    while (*to > *from && IsBlank((*to)[-1]))
        --*to;
}

// The key name trimmed into `out`; false when it is empty or longer than 255 characters.
bool TrimmedKeyName(const char* name, char* out)
{
    const char* from = name;
    const char* to = name + std::strlen(name);
    Trim(&from, &to);
    if (from == to || static_cast<std::size_t>(to - from) > kIniNameMax)
        return false;
    CopyName(out, from, static_cast<std::size_t>(to - from));
    return true;
}

// Grows a bucket to hold `needed` items: to max(needed, capacity + 16).
template <typename T>
bool Reserve(PlatformAllocator* a, IniBucket<T>& bucket, std::int32_t needed)
{
    if (needed <= bucket.capacity)
        return true;
    const std::int32_t capacity = needed > bucket.capacity + kBucketGrowth ? needed : bucket.capacity + kBucketGrowth;
    auto** items = static_cast<T**>(a->AllocAligned(sizeof(T*) * static_cast<std::size_t>(capacity), kBucketAlignment));
    if (items == nullptr)
        return false;
    if (bucket.count > 0)
        std::memcpy(items, bucket.items, sizeof(T*) * static_cast<std::size_t>(bucket.count));
    if (bucket.items != nullptr)
        a->FreeAligned(bucket.items);
    bucket.items = items;
    bucket.capacity = capacity;
    return true;
}

template <typename T>
void FreeBucket(PlatformAllocator* a, IniBucket<T>& bucket)
{
    if (bucket.items != nullptr)
        a->FreeAligned(bucket.items);
    bucket = IniBucket<T>{nullptr, 0, 0};
}

// Copies at most 255 characters of [text, text + length) into a name field.
void CopyName(char* field, const char* text, std::size_t length)
{
    if (length > kIniNameMax)
        length = kIniNameMax;
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Item pointers in creation order (stable, scratch from the allocator).
template <typename T>
bool SortByCreation(PlatformAllocator* a, T** items, std::size_t n)
{
    if (n < 2)
        return true;
    auto** scratch = static_cast<T**>(a->AllocAligned(sizeof(T*) * n, kBucketAlignment));
    if (scratch == nullptr)
        return false;
    StableSort(items, static_cast<int>(n), scratch, [](const T* x, const T* y) { return x->creation < y->creation; });
    a->FreeAligned(scratch);
    return true;
}

// All items of a bucket set, in creation order (the array comes from the allocator).
template <typename T, int Buckets>
T** GatherSorted(PlatformAllocator* a, const IniBucket<T> (&buckets)[Buckets], std::size_t* outCount)
{
    std::size_t n = 0;
    for (const IniBucket<T>& b : buckets)
        n += static_cast<std::size_t>(b.count);
    *outCount = n;
    if (n == 0)
        return nullptr;
    auto** all = static_cast<T**>(a->AllocAligned(sizeof(T*) * n, kBucketAlignment));
    if (all == nullptr)
        return nullptr;
    std::size_t k = 0;
    for (const IniBucket<T>& b : buckets)
        for (std::int32_t i = 0; i < b.count; ++i)
            all[k++] = b.items[i];
    if (!SortByCreation(a, all, n))
    {
        a->FreeAligned(all);
        return nullptr;
    }
    return all;
}

bool Writable(const IniKey* key)
{
    return key->name[0] != '\0' && key->zeroWord == 0;
}

// Walks the document in creation order; emit(text) receives each piece. False when out of memory.
template <typename Emit>
bool WalkText(const IniDocument* doc, Emit emit)
{
    PlatformAllocator* a = doc->allocator;
    std::size_t sectionCount = 0;
    IniSection** sections = GatherSorted(a, doc->sections, &sectionCount);
    if (sectionCount > 0 && sections == nullptr)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < sectionCount && ok; ++i)
    {
        const IniSection* s = sections[i];
        emit(1, s->name, nullptr);
        std::size_t keyCount = 0;
        IniKey** keys = GatherSorted(a, s->keys, &keyCount);
        if (keyCount > 0 && keys == nullptr)
        {
            ok = false;
            break;
        }
        for (std::size_t k = 0; k < keyCount; ++k)
            if (Writable(keys[k]))
                emit(2, keys[k]->name, keys[k]->value != nullptr ? keys[k]->value : "");
        emit(3, nullptr, nullptr);
        if (keys != nullptr)
            a->FreeAligned(keys);
    }
    if (sections != nullptr)
        a->FreeAligned(sections);
    return ok;
}

void FreeSection(PlatformAllocator* a, IniSection* s)
{
    for (IniBucket<IniKey>& bucket : s->keys)
    {
        for (std::int32_t i = 0; i < bucket.count; ++i)
        {
            IniKey* key = bucket.items[i];
            if (key->value != nullptr)
                a->Free16(key->value);
            a->Free16(key);
        }
        FreeBucket(a, bucket);
    }
    a->Free16(s);
}

} // namespace ini_document_cpp

std::uint32_t Ini_NameHash(const char* name)
{
    std::uint32_t h = 0;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    {
        const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c + ('a' - 'A')) : *c;
        h = h * 2 + static_cast<std::uint32_t>(static_cast<unsigned char>(lower));
    }
    return h;
}

IniDocument* Ini_Load(const char* path)
{
    if (path == nullptr || strnlen(path, 260) > 259)
        return nullptr;
    PlatformAllocator* a = PlatformAllocator_Get();
    auto* doc = static_cast<IniDocument*>(a->Alloc16(sizeof(IniDocument)));
    if (doc == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(doc), 0, sizeof *doc);
    doc->allocator = a;
    std::strcpy(doc->path, path);
    FileImage* image = File_Load(path, kFileLoadTwoZeros);
    if (image == nullptr)
    {
        a->Free16(doc);
        return nullptr;
    }
    Ini_Parse(doc, reinterpret_cast<const char*>(image->data), image->dataSize);
    FileImage_Release(image);
    return doc;
}

void Ini_Parse(IniDocument* doc, const char* text, std::size_t size)
{
    if (doc == nullptr || text == nullptr)
        return;
    const char* end = text + strnlen(text, size);
    IniSection* section = nullptr;
    const char* p = text;
    while (p < end)
    {
        const char* line = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        const char* lineEnd = p;
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
        const std::size_t length = static_cast<std::size_t>(lineEnd - line);
        if (length == 0 || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            if (length >= 2 && lineEnd[-1] == ']')
            {
                char name[kIniNameMax + 1];
                ini_document_cpp::CopyName(name, line + 1, length - 2);
                section = IniDocument_AddSection(doc, name);
            }
            continue; // a '[' line without its ']' is ignored
        }
        if (section == nullptr)
            continue; // keys before the first section have nowhere to go
        const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
        const std::size_t keyLength = equals != nullptr ? static_cast<std::size_t>(equals - line) : length;
        if (keyLength > kIniNameMax)
        {
            Diag_Print("ini: key of %zu characters in \"%s\" ignored\n", keyLength, doc->path);
            continue;
        }
        char key[kIniNameMax + 1];
        ini_document_cpp::CopyName(key, line, keyLength);
        if (equals == nullptr)
        {
            IniSection_SetKey(section, key, "");
            continue;
        }
        ini_document_cpp::SetKeyBytes(section, key, equals + 1, static_cast<std::size_t>(lineEnd - equals - 1));
    }
}

IniSection* IniDocument_FindSection(const IniDocument* doc, const char* name)
{
    if (doc == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    char exact[kIniNameMax + 1];
    ini_document_cpp::CopyName(exact, name, std::strlen(name));
    const std::uint32_t h = Ini_NameHash(exact);
    const IniBucket<IniSection>& bucket = doc->sections[h & (kIniSectionBuckets - 1)];
    for (std::int32_t i = 0; i < bucket.count; ++i)
        if (bucket.items[i]->hash == h && std::strcmp(bucket.items[i]->name, exact) == 0)
            return bucket.items[i];
    return nullptr;
}

IniSection* IniDocument_AddSection(IniDocument* doc, const char* name)
{
    if (doc == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    if (IniSection* existing = IniDocument_FindSection(doc, name))
        return existing;
    PlatformAllocator* a = doc->allocator;
    auto* s = static_cast<IniSection*>(a->Alloc16(sizeof(IniSection)));
    if (s == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    ini_document_cpp::CopyName(s->name, name, std::strlen(name));
    s->hash = Ini_NameHash(s->name);
    s->allocator = a;
    IniBucket<IniSection>& bucket = doc->sections[s->hash & (kIniSectionBuckets - 1)];
    if (!ini_document_cpp::Reserve(a, bucket, bucket.count + 1))
    {
        a->Free16(s);
        return nullptr;
    }
    s->creation = ++doc->sectionCounter;
    bucket.items[bucket.count++] = s;
    return s;
}

IniKey* IniSection_FindKey(const IniSection* section, const char* name)
{
    char trimmed[kIniNameMax + 1];
    if (section == nullptr || name == nullptr || !ini_document_cpp::TrimmedKeyName(name, trimmed))
        return nullptr;
    const std::uint32_t h = Ini_NameHash(trimmed);
    const IniBucket<IniKey>& bucket = section->keys[h & (kIniKeyBuckets - 1)];
    for (std::int32_t i = 0; i < bucket.count; ++i)
    {
        const IniKey* key = bucket.items[i];
        if (key->hash == h && key->zeroWord == 0 && std::strcmp(key->name, trimmed) == 0)
            return bucket.items[i];
    }
    return nullptr;
}

namespace ini_document_cpp
{

// Sets a key to the `length` bytes at value, which need not end in a terminator (a line of the file).
IniKey* SetKeyBytes(IniSection* section, const char* name, const char* value, std::size_t length)
{
    char trimmed[kIniNameMax + 1];
    if (section == nullptr || name == nullptr || value == nullptr || !TrimmedKeyName(name, trimmed))
        return nullptr;
    PlatformAllocator* a = section->allocator;
    IniKey* key = IniSection_FindKey(section, trimmed);
    if (key == nullptr)
    {
        key = static_cast<IniKey*>(a->Alloc16(sizeof(IniKey)));
        if (key == nullptr)
            return nullptr;
        std::memset(static_cast<void*>(key), 0, sizeof *key);
        std::strcpy(key->name, trimmed);
        key->hash = Ini_NameHash(key->name);
        IniBucket<IniKey>& bucket = section->keys[key->hash & (kIniKeyBuckets - 1)];
        if (!Reserve(a, bucket, bucket.count + 1))
        {
            a->Free16(key);
            return nullptr;
        }
        key->creation = ++section->keyCounter;
        bucket.items[bucket.count++] = key;
    }
    char* copy = nullptr;
    if (length > 0)
    {
        copy = static_cast<char*>(a->Alloc16(length + 1));
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, value, length);
        copy[length] = '\0';
    }
    if (key->value != nullptr)
        a->Free16(key->value);
    key->value = copy;
    return key;
}

} // namespace ini_document_cpp

IniKey* IniSection_SetKey(IniSection* section, const char* name, const char* value)
{
    return value != nullptr ? ini_document_cpp::SetKeyBytes(section, name, value, std::strlen(value)) : nullptr;
}

std::size_t Ini_TextSize(const IniDocument* doc)
{
    if (doc == nullptr)
        return 0;
    // The order does not change the size: count straight from the buckets, without the sorted copies.
    std::size_t size = 0;
    for (const IniBucket<IniSection>& sections : doc->sections)
    {
        for (std::int32_t i = 0; i < sections.count; ++i)
        {
            const IniSection* s = sections.items[i];
            size += std::strlen(s->name) + 4 + 2; // "[%s]\r\n", then the blank line after the section
            for (const IniBucket<IniKey>& keys : s->keys)
                for (std::int32_t k = 0; k < keys.count; ++k)
                    if (ini_document_cpp::Writable(keys.items[k]))
                        size += std::strlen(keys.items[k]->name) +
                                (keys.items[k]->value != nullptr ? std::strlen(keys.items[k]->value) : 0) +
                                3; // "%s=%s\r\n"
        }
    }
    return size;
}

std::int64_t Ini_FormatText(const IniDocument* doc, char* out, std::size_t capacity)
{
    if (doc == nullptr || out == nullptr || capacity == 0)
        return -1;
    std::size_t at = 0;
    bool fits = true;
    // Appends the pieces of one line when they and the final terminator fit.
    auto append = [&](std::initializer_list<const char*> pieces)
    {
        std::size_t length = 0;
        for (const char* piece : pieces)
            length += std::strlen(piece);
        if (!fits || length >= capacity - at)
        {
            fits = false;
            return;
        }
        for (const char* piece : pieces)
        {
            const std::size_t n = std::strlen(piece);
            std::memcpy(out + at, piece, n);
            at += n;
        }
    };
    const bool walked = ini_document_cpp::WalkText(doc,
                                                   [&append](int what, const char* name, const char* value)
                                                   {
                                                       if (what == 1)
                                                           append({"[", name, "]\r\n"});
                                                       else if (what == 2)
                                                           append({name, "=", value, "\r\n"});
                                                       else
                                                           append({"\r\n"});
                                                   });
    if (!walked || !fits)
    {
        out[0] = '\0';
        return -1;
    }
    out[at] = '\0';
    return static_cast<std::int64_t>(at);
}

HRESULT Ini_Write(IniDocument* doc)
{
    if (doc == nullptr)
        return E_FAIL;
    PlatformAllocator* a = doc->allocator;
    const std::size_t size = Ini_TextSize(doc);
    auto* text = static_cast<char*>(a->Alloc16(size + 1));
    if (text == nullptr)
    {
        Diag_Print("ini: out of memory writing \"%s\"; the file is left as it was\n", doc->path);
        return E_OUTOFMEMORY;
    }
    const std::int64_t written = Ini_FormatText(doc, text, size + 1);
    if (written < 0)
    {
        a->Free16(text);
        Diag_Print("ini: out of memory writing \"%s\"; the file is left as it was\n", doc->path);
        return E_OUTOFMEMORY;
    }
    const FileHandle h = File_Create(doc->path);
    if (h == kInvalidFileHandle)
    {
        a->Free16(text);
        Diag_Print("ini: cannot create \"%s\"\n", doc->path);
        return E_FAIL;
    }
    const std::int64_t n = written > 0 ? File_Write(h, text, static_cast<std::uint32_t>(written)) : 0;
    FileDevice_Close(h);
    a->Free16(text);
    return n == written ? S_OK : E_FAIL;
}

void Ini_Close(IniDocument* doc)
{
    if (doc == nullptr)
        return;
    if (doc->modified != 0)
        Ini_Write(doc);
    PlatformAllocator* a = doc->allocator;
    for (IniBucket<IniSection>& bucket : doc->sections)
    {
        for (std::int32_t i = 0; i < bucket.count; ++i)
            ini_document_cpp::FreeSection(a, bucket.items[i]);
        ini_document_cpp::FreeBucket(a, bucket);
    }
}

void IniDocument_Free(IniDocument* doc)
{
    if (doc != nullptr)
        doc->allocator->Free16(doc);
}

int Ini_GetDaoInput(const IniDocument* doc)
{
    const IniKey* key = IniSection_FindKey(IniDocument_FindSection(doc, "GameOption"), "DaoInput");
    if (key == nullptr || key->value == nullptr)
        return 0;
    const char* from = key->value;
    const char* to = from + std::strlen(from);
    ini_document_cpp::Trim(&from, &to);
    if (from < to && *from == '"')
        ++from;
    if (to > from && to[-1] == '"')
        --to;
    char number[32];
    std::size_t n = static_cast<std::size_t>(to - from);
    if (n >= sizeof number)
        n = sizeof number - 1;
    std::memcpy(number, from, n);
    number[n] = '\0';
    // atoi's result, without its undefined behaviour for numbers out of range.
    const long value = std::strtol(number, nullptr, 10);
    return value > 0x7FFFFFFFL ? 0x7FFFFFFF : (value < -0x7FFFFFFFL - 1 ? -0x7FFFFFFF - 1 : static_cast<int>(value));
}
