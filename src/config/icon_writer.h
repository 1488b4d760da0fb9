// Composing the 69 button-prompt icons from the library's templates and the launcher's key caps,
// and writing them, packed six bits to a character, into "savedata/IconCFG.txt".
//
//   _SetKeyCapData(pixels, size, x, y, w, h, 0, slot, dik);   // for each key cap (slots 0..68)
//   _SaveKeyCapData();                                        // composes and writes the file
//
// Packing: each group of three bytes b0, b1, b2 (v = b0 + 256 b1 + 65536 b2) becomes four
// characters (v >> 0, 6, 12, 18 each & 63) + 63, lowest bits first; a last group of one or two
// bytes is padded with zeros. Every character lies in '?'..'~'.
// Thread contract: the launcher's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

inline constexpr int kKeyCapSlots = 69;

// Packs three bytes into four characters.
void IconCfg_EncodeGroup(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, char* out);
// Packs a whole image: 4 * ceil(size / 3) characters.
std::string IconCfg_PackText(const std::uint8_t* data, std::size_t size);
// Adds an icon element named `name` with "BinSize" and the packed text under `parent`.
void IconCfg_WriteBinary(TiXmlElement* parent, const char* name, const std::uint8_t* data, std::size_t size);

// The four ways a key cap is placed on an icon (both B, G, R, A pixels; the icon's rows `pitch`
// bytes apart). A cap that does not lie wholly inside the icon is not placed.
enum class GlyphOp
{
    Blend,     // colours mixed by the cap's alpha; the icon's alpha kept
    CutOut,    // the icon's alpha reduced by the cap's alpha; colours kept
    CopyAlpha, // the icon's alpha replaced by the cap's; colours kept
    Copy,      // all four bytes replaced
};
void Icon_PlaceGlyph(GlyphOp op, std::uint8_t* icon, int iconWidth, int iconHeight, int pitch, const std::uint8_t* cap,
                     int x, int y, int width, int height);

// Composes every icon and writes the file with this icon-set value; returns whether it was written.
bool IconConfig_Save(std::int32_t iconSet);
// The document IconConfig_Save writes, as text.
std::string IconConfig_BuildText(std::int32_t iconSet);

// Empties the key-cap table (library unload).
void KeyCapTable_Shutdown();
