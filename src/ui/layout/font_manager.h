// The font manager: the game's four fonts, each drawn from a narrow glyph set (single-byte
// characters) and, when its description has blocks, a wide glyph set (double-byte Shift-JIS), and
// the queue of texts drawn each frame.
//
//   FontManager* fonts = FontManager_Get();
//   FontManager_Acquire(fonts, 2);                         // "kelmar": its sets are made
//   PreparedGlyph g;
//   if (FontManager_PrepareGlyph(fonts, 2, 'A', false, &g)) ... g.texture, g.rect
//   FontManager_ReleaseFont(fonts, 2);                     // last use: its sets are deleted
//
// Fonts come from "font.par" (mounted as "font"): the descriptions "font/font.fpf", page textures
// "font/%s/%s_%02d.dds" (page i when bit 63 - i of the page mask is set), block textures
// "font/%s/%s_%04x.dds" (a block word w serves lead byte w >> 8 on the left half and w & 0xFF on the
// right half), and the single-byte textures "font/%s/%s_ascii.dds" and "font/%s/%s_ascii_p.dds" with
// the proportional metrics "font/%s/%s_ascii_p.fpd". A missing texture leaves its glyphs blank.
//
// Glyph layout inside the textures (ours): a page or a single-byte texture is a 16 x 16 grid of the
// 256 codes; a block texture's half is a 12 x 16 grid of the trail bytes 64..255 (trail bytes below
// 64 draw nothing). The metrics block holds one advance byte per code after its 16-byte header.
// Thread contract: main thread, except the metrics hook (loader thread, one atomic store); the text
// queue is appended under the manager's lock (text_layout.h).
#pragma once

#include "core/lock.h"
#include "core/service_base.h"
#include "ui/layout/text_style.h"

#include <cstdint>

class FileRequest;
class FontDescRequest;
class FontMetricsRequest;
class TextureRequest;
struct FprfRecord;

inline constexpr int kServiceSlotFonts = 8;
inline constexpr int kFontCount = 4;
inline constexpr int kFontPhaseUpdate = 2;
inline constexpr int kFontPhaseDraw = 37;
inline constexpr int kFontQueueEntries = 256;
inline constexpr int kFontQueueEntryBytes = 512;

// A glyph ready to draw: its texture (-1 none), source rectangle (u0, v0, u1, v1), advance and size.
struct PreparedGlyph
{
    std::int32_t texture;
    float rect[4];
    float advance;
    float width;
    float height;
};

class GlyphSet
{
public:
    virtual ~GlyphSet();
    // Loads pending parts; true once ready.
    virtual bool Update();
    // The glyph of a single-byte code or a double-byte code (lead << 8 | trail); false when it
    // draws nothing (its advance still counts).
    virtual bool Prepare(std::uint32_t code, bool proportional, PreparedGlyph* out) = 0;
    // Width in pixels of a code.
    virtual float Advance(std::uint32_t code, bool proportional);

    std::int32_t font = 0;
    std::uint8_t ready = 0;
    std::uint8_t one = 1;
    float cellWidth = 0;
    float cellHeight = 0;
    float advance = 0;
    float lineFactor = 1.0f;
};

class FontPagedSet final : public GlyphSet
{
public:
    ~FontPagedSet() override;
    bool Prepare(std::uint32_t code, bool proportional, PreparedGlyph* out) override;

    TextureRequest* pages[64] = {};
};

class FontBlockSet final : public GlyphSet
{
public:
    ~FontBlockSet() override;
    bool Prepare(std::uint32_t code, bool proportional, PreparedGlyph* out) override;

    struct Block
    {
        TextureRequest* texture;
        float offset; // 0 left half, 0.5 right half
    };
    Block blocks[128] = {}; // by lead byte - 0x80
};

class FontAsciiSet final : public GlyphSet
{
public:
    ~FontAsciiSet() override;
    bool Update() override;
    bool Prepare(std::uint32_t code, bool proportional, PreparedGlyph* out) override;
    float Advance(std::uint32_t code, bool proportional) override;

    TextureRequest* fixed = nullptr;
    TextureRequest* proportionalTexture = nullptr;
    FontMetricsRequest* metrics = nullptr;
    std::uint32_t metricsReady = 0; // set by the metrics hook
};

class FontManager final : public ServiceBase
{
public:
    ~FontManager() override;
    // Ready once the descriptions have loaded either way (a missing table leaves the fonts empty).
    std::int32_t GetLoadState() override;

    FileRequest* archive = nullptr; // the "font.par" mount
    FontDescRequest* descriptions = nullptr;
    std::uint8_t references[kFontCount] = {};
    GlyphSet* narrow[kFontCount] = {};
    GlyphSet* wide[kFontCount] = {};
    RecursiveLock lock;
    FontQueueEntry* queue = nullptr; // kFontQueueEntries entries ("2D" heap)
    std::int32_t queued = 0;
    std::uint32_t dropped = 0; // texts refused this frame because the queue was full
};

std::int32_t BootStep_FontManager();
FontManager* FontManager_Get();

// The font names by index: 0 "mincho", 1 "gothic", 2 "kelmar", 3 "kigou"; null outside.
const char* FontManager_FontName(std::int32_t font);
// The font's description record, or null (no table yet, or no record of that name).
const FprfRecord* FontManager_FindDescription(const FontManager* manager, const char* name);
// One use more; the first creates the font's glyph sets from its description. False for a null
// manager or an index outside 0..3.
bool FontManager_Acquire(FontManager* manager, std::int32_t font);
// One use less; at 0 both sets are deleted.
void FontManager_ReleaseFont(FontManager* manager, std::int32_t font);
// Creates the sets of a font from a description (used by Acquire; tests give their own record).
void FontManager_CreateSets(FontManager* manager, std::int32_t font, const FprfRecord* description);
bool FontManager_AreDefaultFontsReady(const FontManager* manager);
// Phase 2: updates every set that is not ready.
void FontManager_UpdateSets(FontManager* manager);

// Per-font metrics by index: cell width, cell height, advance (the narrow set's, else the table's).
float FontManager_CellWidth(const FontManager* manager, std::int32_t font);
float FontManager_CellHeight(const FontManager* manager, std::int32_t font);
float FontManager_Advance(const FontManager* manager, std::int32_t font);
// The height of a line of the font: the wide set's cell height, else the narrow set's times its factor.
float FontManager_LineHeight(const FontManager* manager, std::int32_t font);
// The glyph of a code in the font's narrow (code < 256) or wide set; false when it draws nothing.
bool FontManager_PrepareGlyph(const FontManager* manager, std::int32_t font, std::uint32_t code, bool proportional,
                              PreparedGlyph* out);
float FontManager_GlyphAdvance(const FontManager* manager, std::int32_t font, std::uint32_t code, bool proportional);
