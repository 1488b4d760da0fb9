// The UI subsystem's long-lived services as the boot makes them: the string table (boot step 8,
// service slot 7, ui/layout/string_table.h), the font manager (step 9, slot 8, here) and the 2D
// layout manager (step 18, slot 17, ui/layout/layout_manager.h).
//
// The font manager asks for the font descriptions ("font/font.fpf") and reports ready once the
// request has finished (a missing file leaves the fonts empty, it does not stop the boot). Fonts are
// counted by use: the first acquire of a font looks its description up by name, the last release
// forgets it.
//
//   BootStep_FontManager();
//   if (FontManager_Get()->GetLoadState() == 0) FontManager_Acquire(FontManager_Get(), 2);   // "kelmar"
//   FontManager_ReleaseFont(FontManager_Get(), 2);
//
// Thread contract: main thread.
#pragma once

#include "core/service_base.h"
#include "ui/layout/layout_manager.h"
#include "ui/layout/string_table.h"

#include <cstdint>

class FileRequest;
class FontDescRequest;
struct FprfRecord;

inline constexpr int kServiceSlotFonts = 8;
inline constexpr int kFontCount = 4;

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

    FileRequest* archive = nullptr; // the "font.par" mount
    FontDescRequest* descriptions = nullptr;
    FontUse fonts[kFontCount] = {};
};

std::int32_t BootStep_FontManager();

FontManager* FontManager_Get();
// The font names by index: 0 "mincho", 1 "gothic", 2 "kelmar", 3 "kigou"; null outside.
const char* FontManager_FontName(std::int32_t font);
// One use more; the first looks the description up. False for a null manager or an index outside.
bool FontManager_Acquire(FontManager* manager, std::int32_t font);
// One use less; at 0 the font's description is forgotten.
void FontManager_ReleaseFont(FontManager* manager, std::int32_t font);
