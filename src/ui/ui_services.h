// The UI subsystem's long-lived services as the boot makes them: the string table (boot step 8,
// service slot 7), the font manager (step 9, slot 8) and the 2D layout manager (step 18, slot 17).
//
// What exists so far is their loading: the string table asks for the text language's table
// ("string_tbl/string_tbl_<language>.stb") and the font manager for the font descriptions
// ("font/font.fpf"); each reports ready once its request has finished (a missing file leaves the
// texts or fonts empty, it does not stop the boot). Fonts are counted by use: the first acquire of a
// font looks its description up by name, the last release forgets it.
//
//   BootStep_FontManager();
//   if (FontManager_Get()->GetLoadState() == 0) FontManager_Acquire(FontManager_Get(), 2);   // "kelmar"
//   FontManager_ReleaseFont(FontManager_Get(), 2);
//
// Thread contract: main thread.
#pragma once

#include "core/service_base.h"

#include <cstdint>

class FileRequest;
class FontDescRequest;
class StringTableRequest;
struct FprfRecord;

inline constexpr int kServiceSlotStringTable = 7;
inline constexpr int kServiceSlotFonts = 8;
inline constexpr int kServiceSlotLayouts = 17;
inline constexpr int kFontCount = 4;

class StringTable final : public ServiceBase
{
public:
    ~StringTable() override;
    std::int32_t GetLoadState() override;

    StringTableRequest* table = nullptr;
    std::int32_t language = -1;
};

struct FontUse
{
    std::int32_t useCount;
    const FprfRecord* description; // null when font.fpf has no record of that name
};

class FontManager final : public ServiceBase
{
public:
    ~FontManager() override;
    std::int32_t GetLoadState() override;

    FontDescRequest* descriptions = nullptr;
    FontUse fonts[kFontCount] = {};
};

class SBLayoutManager final : public ServiceBase
{
};

std::int32_t BootStep_StringTable();
std::int32_t BootStep_FontManager();
std::int32_t BootStep_SBLayoutManager();

// The text language's table file name part: "jp", "en", "ge", "fr", "sp", "it" ("en" outside 0..5).
const char* StringTable_LanguageName(std::int32_t textLanguage);
// Asks for the table of the language; an earlier table is given back first.
void StringTable_LoadLanguage(StringTable* table, std::int32_t textLanguage);

FontManager* FontManager_Get();
// The font names by index: 0 "mincho", 1 "gothic", 2 "kelmar", 3 "kigou"; null outside.
const char* FontManager_FontName(std::int32_t font);
// One use more; the first looks the description up. False for a null manager or an index outside.
bool FontManager_Acquire(FontManager* manager, std::int32_t font);
// One use less; at 0 the font's description is forgotten.
void FontManager_ReleaseFont(FontManager* manager, std::int32_t font);
