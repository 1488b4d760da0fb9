#include "ui/layout/font_manager.h"

#include "core/heap.h"
#include "core/name_key.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "platform/file_api.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/content_requests.h"
#include "resource/font_blocks.h"
#include "resource/resource_loader.h"
#include "ui/layout/text_layout.h"

#include <cstring>
#include <initializer_list>

namespace font_manager_cpp
{

struct FontInfo
{
    const char* name;
    float cellSize;
    float advance;
    float halfWidth;
};
constexpr FontInfo kFonts[kFontCount] = {
    {"mincho", 24, 22, 12}, {"gothic", 24, 22, 12}, {"kelmar", 32, 30, 16}, {"kigou", 32, 30, 16}};

void Release(FileRequest* request)
{
    if (request != nullptr)
        ResourceLoader_Release(request);
}

TextureRequest* Texture(const char* format, const char* name, std::uint32_t number)
{
    char path[260];
    if (Path_BuildFromCurrentDir(path, format, name, name, number) <= 0)
        return nullptr;
    return FileRequest_CreateWithKeyAndEnqueue(path, 0, kHeap2D, nullptr);
}

// The texture slot of a finished texture request, or -1 (missing, failed or still loading).
std::int32_t Slot(const TextureRequest* request)
{
    return request != nullptr && request->Succeeded() ? request->textureHandle : -1;
}

// Cell (column, row) of a grid of `columns` x `rows` cells starting at u offset `u0` of width `uWidth`.
void GridRect(PreparedGlyph* out, std::uint32_t index, std::uint32_t columns, std::uint32_t rows, float u0,
              float uWidth)
{
    const float column = static_cast<float>(index % columns);
    const float row = static_cast<float>(index / columns);
    out->rect[0] = u0 + uWidth * column / static_cast<float>(columns);
    out->rect[1] = row / static_cast<float>(rows);
    out->rect[2] = u0 + uWidth * (column + 1) / static_cast<float>(columns);
    out->rect[3] = (row + 1) / static_cast<float>(rows);
}

void Common(GlyphSet* set, std::int32_t font, float cellWidth, float cellHeight, float advance)
{
    set->font = font;
    set->cellWidth = cellWidth;
    set->cellHeight = cellHeight;
    set->advance = advance;
}

ServiceBase* NewFontManager()
{
    auto* manager = new FontManager;
    if (manager != nullptr)
        manager->queue =
            static_cast<FontQueueEntry*>(Mem_AllocInHeap(16, sizeof(FontQueueEntry) * kFontQueueEntries, kHeap2D));
    return manager;
}

void UpdateTask(void* data, std::uint32_t, std::uint64_t)
{
    FontManager_UpdateSets(static_cast<FontManager*>(data));
}

void DrawTask(void* data, std::uint32_t, std::uint64_t)
{
    FontManager_DrawQueue(static_cast<FontManager*>(data));
}

HRESULT StartManager(ServiceBase* service)
{
    auto* manager = static_cast<FontManager*>(service);
    char path[260];
    // The descriptions and glyph textures live in "font.par" (mounted as "font"); loose files under
    // "font/" serve when the archive is absent.
    if (Path_BuildFromCurrentDir(path, "font.par") > 0 && File_Exists(path))
        manager->archive = ParArchive_RequestMountDevice(path, kHeapGlobal, kCreateMountKeepsFileOpen);
    if (Path_BuildFromCurrentDir(path, "font/font.fpf") > 0)
        manager->descriptions = FontDescRequest_Create(path);
    TaskNode_PushFront(&manager->tasks, TaskRegistry_Add(kFontPhaseUpdate, &UpdateTask, manager, 0));
    TaskNode_PushFront(&manager->tasks, TaskRegistry_Add(kFontPhaseDraw, &DrawTask, manager, 0));
    return S_OK;
}

} // namespace font_manager_cpp

GlyphSet::~GlyphSet() = default;

bool GlyphSet::Update()
{
    return ready != 0;
}

float GlyphSet::Advance(std::uint32_t, bool)
{
    return advance;
}

FontPagedSet::~FontPagedSet()
{
    for (TextureRequest* page : pages)
        font_manager_cpp::Release(page);
}

bool FontPagedSet::Prepare(std::uint32_t code, bool, PreparedGlyph* out)
{
    *out = PreparedGlyph{-1, {0, 0, 0, 0}, advance, cellWidth, cellHeight};
    out->texture = font_manager_cpp::Slot(pages[(code >> 8) & 63]);
    if (out->texture < 0)
        return false;
    font_manager_cpp::GridRect(out, code & 0xFF, 16, 16, 0.0f, 1.0f);
    return true;
}

FontBlockSet::~FontBlockSet()
{
    // Two blocks share a texture: each request is released once, by its left-half entry.
    for (const Block& block : blocks)
        if (block.offset == 0.0f)
            font_manager_cpp::Release(block.texture);
}

bool FontBlockSet::Prepare(std::uint32_t code, bool, PreparedGlyph* out)
{
    *out = PreparedGlyph{-1, {0, 0, 0, 0}, advance, cellWidth, cellHeight};
    const std::uint32_t lead = code >> 8 & 0xFF;
    const std::uint32_t trail = code & 0xFF;
    if (lead < 0x80 || trail < 64)
        return false;
    const Block& block = blocks[lead - 0x80];
    out->texture = font_manager_cpp::Slot(block.texture);
    if (out->texture < 0)
        return false;
    font_manager_cpp::GridRect(out, trail - 64, 12, 16, block.offset, 0.5f);
    return true;
}

FontAsciiSet::~FontAsciiSet()
{
    font_manager_cpp::Release(fixed);
    font_manager_cpp::Release(proportionalTexture);
    font_manager_cpp::Release(metrics);
}

bool FontAsciiSet::Update()
{
    if (ready == 0 && metrics != nullptr && metrics->IsDone())
        ready = 1; // failed metrics leave the cell advance
    return ready != 0;
}

float FontAsciiSet::Advance(std::uint32_t code, bool proportional)
{
    if (!proportional || metrics == nullptr || !metrics->Succeeded() || metrics->image == nullptr ||
        metrics->size < 16 + 256)
        return advance;
    return static_cast<float>(static_cast<const std::uint8_t*>(metrics->image)[16 + (code & 0xFF)]);
}

bool FontAsciiSet::Prepare(std::uint32_t code, bool proportional, PreparedGlyph* out)
{
    *out = PreparedGlyph{-1, {0, 0, 0, 0}, Advance(code, proportional), cellWidth, cellHeight};
    const TextureRequest* texture = proportional && proportionalTexture != nullptr ? proportionalTexture : fixed;
    if (texture == nullptr)
        texture = proportionalTexture;
    out->texture = font_manager_cpp::Slot(texture);
    if (out->texture < 0)
        return false;
    font_manager_cpp::GridRect(out, code & 0xFF, 16, 16, 0.0f, 1.0f);
    return true;
}

FontManager::~FontManager()
{
    for (int font = 0; font < kFontCount; ++font)
    {
        delete narrow[font];
        delete wide[font];
    }
    font_manager_cpp::Release(descriptions);
    font_manager_cpp::Release(archive);
    Mem_Free(queue);
}

std::int32_t FontManager::GetLoadState()
{
    return descriptions != nullptr && !descriptions->IsDone() ? 1 : 0;
}

std::int32_t BootStep_FontManager()
{
    return Services_RunBootStep(kServiceSlotFonts, &font_manager_cpp::NewFontManager, &font_manager_cpp::StartManager);
}

FontManager* FontManager_Get()
{
    return static_cast<FontManager*>(ServiceSlots_Get(kServiceSlotFonts));
}

const char* FontManager_FontName(std::int32_t font)
{
    return font >= 0 && font < kFontCount ? font_manager_cpp::kFonts[font].name : nullptr;
}

const FprfRecord* FontManager_FindDescription(const FontManager* manager, const char* name)
{
    if (manager == nullptr || name == nullptr || manager->descriptions == nullptr ||
        !manager->descriptions->Succeeded())
        return nullptr;
    NameKey key{};
    NameKey_FromString(name, &key);
    return FontDescRequest_Find(manager->descriptions, &key);
}

void FontManager_CreateSets(FontManager* manager, std::int32_t font, const FprfRecord* description)
{
    if (manager == nullptr || font < 0 || font >= kFontCount || description == nullptr)
        return;
    const font_manager_cpp::FontInfo& info = font_manager_cpp::kFonts[font];
    const char* name = info.name;
    if (description->hasFixedAscii != 0 || description->hasProportionalAscii != 0)
    {
        auto* set = new (std::nothrow) FontAsciiSet;
        if (set != nullptr)
        {
            font_manager_cpp::Common(set, font, info.halfWidth, info.cellSize, info.halfWidth);
            set->lineFactor = 1.2f;
            if (description->hasFixedAscii != 0)
                set->fixed = font_manager_cpp::Texture("font/%s/%s_ascii.dds", name, 0);
            if (description->hasProportionalAscii != 0)
            {
                set->proportionalTexture = font_manager_cpp::Texture("font/%s/%s_ascii_p.dds", name, 0);
                char path[260];
                if (description->hasMetrics != 0 &&
                    Path_BuildFromCurrentDir(path, "font/%s/%s_ascii_p.fpd", name, name) > 0)
                    set->metrics = FontMetricsRequest_Create(path, set);
            }
            set->ready = set->metrics == nullptr ? 1 : 0;
            manager->narrow[font] = set;
        }
    }
    else
    {
        const std::uint64_t mask = std::uint64_t{description->pageMask[0]} | std::uint64_t{description->pageMask[1]}
                                                                                 << 32;
        if (mask != 0)
        {
            auto* set = new (std::nothrow) FontPagedSet;
            if (set != nullptr)
            {
                font_manager_cpp::Common(set, font, info.cellSize, info.cellSize, info.advance);
                for (std::uint32_t page = 0; page < 64; ++page)
                    if ((mask >> (63 - page) & 1u) != 0)
                        set->pages[page] = font_manager_cpp::Texture("font/%s/%s_%02d.dds", name, page);
                set->ready = 1;
                manager->narrow[font] = set;
            }
        }
    }
    if (description->blockCount != 0)
    {
        auto* set = new (std::nothrow) FontBlockSet;
        if (set != nullptr)
        {
            font_manager_cpp::Common(set, font, info.cellSize, info.cellSize, info.advance);
            const std::uint32_t blocks = description->blockCount < 32 ? description->blockCount : 32;
            for (std::uint32_t b = 0; b < blocks; ++b)
            {
                const std::uint32_t word = description->blockWords[b];
                const std::uint32_t left = word >> 8 & 0xFF;
                const std::uint32_t right = word & 0xFF;
                // Only lead bytes 0x80..0xFF have blocks; a texture already given to a block keeps it.
                if (left < 0x80 || right < 0x80 || set->blocks[left - 0x80].texture != nullptr ||
                    set->blocks[right - 0x80].texture != nullptr || left == right)
                    continue;
                TextureRequest* texture = font_manager_cpp::Texture("font/%s/%s_%04x.dds", name, word & 0xFFFF);
                set->blocks[left - 0x80] = {texture, 0.0f};
                set->blocks[right - 0x80] = {texture, 0.5f};
            }
            set->ready = 1;
            manager->wide[font] = set;
        }
    }
}

bool FontManager_Acquire(FontManager* manager, std::int32_t font)
{
    if (manager == nullptr || font < 0 || font >= kFontCount)
        return false;
    if (manager->references[font] == 0)
        FontManager_CreateSets(manager, font,
                               FontManager_FindDescription(manager, font_manager_cpp::kFonts[font].name));
    if (manager->references[font] < 0xFF)
        manager->references[font] += 1;
    return true;
}

void FontManager_ReleaseFont(FontManager* manager, std::int32_t font)
{
    if (manager == nullptr || font < 0 || font >= kFontCount || manager->references[font] == 0)
        return;
    manager->references[font] -= 1;
    if (manager->references[font] != 0)
        return;
    delete manager->narrow[font];
    delete manager->wide[font];
    manager->narrow[font] = nullptr;
    manager->wide[font] = nullptr;
}

bool FontManager_AreDefaultFontsReady(const FontManager* manager)
{
    if (manager == nullptr || manager->narrow[2] == nullptr || manager->narrow[2]->ready == 0)
        return false;
    return manager->wide[2] == nullptr || manager->wide[2]->ready != 0;
}

void FontManager_UpdateSets(FontManager* manager)
{
    for (int font = 0; font < kFontCount; ++font)
        for (GlyphSet* set : {manager->narrow[font], manager->wide[font]})
            if (set != nullptr && set->ready == 0)
                set->Update();
}

float FontManager_CellWidth(const FontManager* manager, std::int32_t font)
{
    if (font < 0 || font >= kFontCount)
        return 0;
    const GlyphSet* set = manager != nullptr ? manager->narrow[font] : nullptr;
    return set != nullptr ? set->cellWidth : font_manager_cpp::kFonts[font].cellSize;
}

float FontManager_CellHeight(const FontManager* manager, std::int32_t font)
{
    if (font < 0 || font >= kFontCount)
        return 0;
    const GlyphSet* set = manager != nullptr ? manager->narrow[font] : nullptr;
    return set != nullptr ? set->cellHeight : font_manager_cpp::kFonts[font].cellSize;
}

float FontManager_Advance(const FontManager* manager, std::int32_t font)
{
    if (font < 0 || font >= kFontCount)
        return 0;
    const GlyphSet* set = manager != nullptr ? manager->narrow[font] : nullptr;
    return set != nullptr ? set->advance : font_manager_cpp::kFonts[font].advance;
}

float FontManager_LineHeight(const FontManager* manager, std::int32_t font)
{
    if (font < 0 || font >= kFontCount)
        return 0;
    if (manager != nullptr && manager->wide[font] != nullptr)
        return manager->wide[font]->cellHeight;
    if (manager != nullptr && manager->narrow[font] != nullptr)
        return manager->narrow[font]->cellHeight * manager->narrow[font]->lineFactor;
    return font_manager_cpp::kFonts[font].cellSize;
}

bool FontManager_PrepareGlyph(const FontManager* manager, std::int32_t font, std::uint32_t code, bool proportional,
                              PreparedGlyph* out)
{
    *out = PreparedGlyph{-1, {0, 0, 0, 0}, 0, 0, 0};
    if (manager == nullptr || font < 0 || font >= kFontCount)
        return false;
    GlyphSet* set = code < 0x100 ? manager->narrow[font] : manager->wide[font];
    if (set == nullptr)
    {
        out->advance = FontManager_GlyphAdvance(manager, font, code, proportional);
        return false;
    }
    return set->Prepare(code, proportional, out);
}

float FontManager_GlyphAdvance(const FontManager* manager, std::int32_t font, std::uint32_t code, bool proportional)
{
    if (font < 0 || font >= kFontCount)
        return 0;
    GlyphSet* set = manager != nullptr ? (code < 0x100 ? manager->narrow[font] : manager->wide[font]) : nullptr;
    if (set != nullptr)
        return set->Advance(code, proportional);
    // A font without sets still takes room: half a cell for a single byte, a cell for two.
    return code < 0x100 ? font_manager_cpp::kFonts[font].halfWidth : font_manager_cpp::kFonts[font].advance;
}
