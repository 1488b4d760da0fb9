#include "ui/ui_services.h"

#include "core/name_key.h"
#include "core/service_table.h"
#include "game/game_options.h"
#include "platform/file_api.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/font_blocks.h"
#include "resource/resource_loader.h"
#include "resource/string_table_block.h"

namespace ui_services_cpp
{

constexpr const char* kFontNames[kFontCount] = {"mincho", "gothic", "kelmar", "kigou"};

bool Loading(const FileRequest* request)
{
    return request != nullptr && !request->IsDone();
}

ServiceBase* NewFontManager()
{
    return new FontManager;
}

HRESULT RequestDescriptions(ServiceBase* service)
{
    auto* manager = static_cast<FontManager*>(service);
    char path[260];
    // The descriptions and glyph textures live in "font.par" (mounted as "font"); loose files under
    // "font/" serve when the archive is absent.
    if (Path_BuildFromCurrentDir(path, "font.par") > 0 && File_Exists(path))
        manager->archive = ParArchive_RequestMountDevice(path, kHeapGlobal, kCreateMountKeepsFileOpen);
    if (Path_BuildFromCurrentDir(path, "font/font.fpf") > 0)
        manager->descriptions = FontDescRequest_Create(path);
    return S_OK;
}

} // namespace ui_services_cpp

FontManager::~FontManager()
{
    if (archive != nullptr)
        ResourceLoader_Release(archive);
    if (descriptions != nullptr)
        ResourceLoader_Release(descriptions);
}

std::int32_t FontManager::GetLoadState()
{
    return ui_services_cpp::Loading(descriptions) ? 1 : 0;
}

std::int32_t BootStep_FontManager()
{
    return Services_RunBootStep(kServiceSlotFonts, &ui_services_cpp::NewFontManager,
                                &ui_services_cpp::RequestDescriptions);
}

FontManager* FontManager_Get()
{
    return static_cast<FontManager*>(ServiceSlots_Get(kServiceSlotFonts));
}

const char* FontManager_FontName(std::int32_t font)
{
    return font >= 0 && font < kFontCount ? ui_services_cpp::kFontNames[font] : nullptr;
}

bool FontManager_Acquire(FontManager* manager, std::int32_t font)
{
    if (manager == nullptr || font < 0 || font >= kFontCount)
        return false;
    FontUse& use = manager->fonts[font];
    if (use.useCount == 0 && manager->descriptions != nullptr && manager->descriptions->Succeeded())
    {
        NameKey key{};
        NameKey_FromString(ui_services_cpp::kFontNames[font], &key);
        use.description = FontDescRequest_Find(manager->descriptions, &key);
    }
    use.useCount += 1;
    return true;
}

void FontManager_ReleaseFont(FontManager* manager, std::int32_t font)
{
    if (manager == nullptr || font < 0 || font >= kFontCount || manager->fonts[font].useCount == 0)
        return;
    FontUse& use = manager->fonts[font];
    use.useCount -= 1;
    if (use.useCount == 0)
        use.description = nullptr;
}
