// Profile INI documents: sections and keys kept in hashed buckets and written back in the order they
// were created.
//
//   IniDocument* doc = Ini_Load("profile.ini");         // null when the file is missing
//   int mode = doc != nullptr ? Ini_GetDaoInput(doc) : 0;
//   IniSection* s = IniDocument_AddSection(doc, "GameOption");
//   IniSection_SetKey(s, "DaoInput", "1");
//   doc->modified = 1;                                  // written back by Ini_Close
//   Ini_Close(doc);
//   IniDocument_Free(doc);
//
// Text format: lines separated by CR, LF or any run of both. "[name]" starts a section, '#' starts
// a comment, any other line is key=value (the key trimmed of spaces and tabs, the value kept as it
// is; a line without '=' is a key with an empty value). Written as "[%s]\r\n", "%s=%s\r\n" per key and
// a blank line after each section. Names compare exactly; a hash of the name with 'A'..'Z' lower-cased
// only picks the bucket. Lines before the first section, '[' lines without a closing ']' and names of
// 256 characters or more are ignored.
//
// Thread contract: a document is used by one thread at a time; nothing is locked. It allocates
// through the platform allocator it was created with.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

class PlatformAllocator;

inline constexpr int kIniNameMax = 255;
inline constexpr int kIniSectionBuckets = 64;
inline constexpr int kIniKeyBuckets = 16;

template <typename T>
struct IniBucket
{
    T** items;
    std::int32_t capacity;
    std::int32_t count;
};

struct IniKey
{
    std::uint32_t hash;
    std::uint32_t zeroWord; // must be 0 for the key to be found and written
    std::uint32_t creation;
    char* value; // null for an empty value
    char name[kIniNameMax + 1];
};

struct IniSection
{
    std::uint32_t hash;
    std::uint32_t creation;
    std::uint32_t keyCounter;
    char name[kIniNameMax + 1];
    IniBucket<IniKey> keys[kIniKeyBuckets];
    PlatformAllocator* allocator;
};

struct IniDocument
{
    std::int32_t modified;
    std::uint32_t sectionCounter;
    IniBucket<IniSection> sections[kIniSectionBuckets];
    char path[260];
    PlatformAllocator* allocator;
};

// h = h * 2 + c over the name, 'A'..'Z' lower-cased (32-bit, wrapping).
std::uint32_t Ini_NameHash(const char* name);

// Null when the file cannot be loaded (or the path is 260 characters or more, or memory runs out).
IniDocument* Ini_Load(const char* path);
// Parses text into the document (Ini_Load does this with the file's contents).
void Ini_Parse(IniDocument* document, const char* text, std::size_t size);
// Writes the document back when it is marked modified, then frees its sections, keys and arrays.
void Ini_Close(IniDocument* document);
// Frees the document record itself (after Ini_Close).
void IniDocument_Free(IniDocument* document);
// Writes the document's text to its path. E_OUTOFMEMORY when the text cannot be formed (the file is
// then left as it was), E_FAIL when the file cannot be written.
HRESULT Ini_Write(IniDocument* document);
// Bytes of the document's text, without a terminator; counting needs no memory, so 0 means an empty
// (or null) document and nothing else.
std::size_t Ini_TextSize(const IniDocument* document);
// Writes the text and a terminator into `out`, never past `capacity` bytes; the bytes written (without
// the terminator), or -1 when memory ran out or the text and its terminator do not fit (`out` then
// holds an empty text when it has room for one).
std::int64_t Ini_FormatText(const IniDocument* document, char* out, std::size_t capacity);

// GameOption/DaoInput as an integer; 0 when absent.
int Ini_GetDaoInput(const IniDocument* document);

IniSection* IniDocument_AddSection(IniDocument* document, const char* name);
IniSection* IniDocument_FindSection(const IniDocument* document, const char* name);
// The key, created when new; its value replaced by a copy (an empty value stores nothing). Null for
// an empty name, a name of 256 characters or more, a null value, or no memory.
IniKey* IniSection_SetKey(IniSection* section, const char* name, const char* value);
IniKey* IniSection_FindKey(const IniSection* section, const char* name);
